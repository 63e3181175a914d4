#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

/** Texts on which JUCE 7.0.5's XML parser never returns: a numeric character reference
    without ';' swallows the next '<', and the processing instruction left over inside a
    closing tag, comment or CDATA section sends the child-element loop back to its start. */
inline const char* const hangingXmlTexts[] {
    "<a>&#123456789012</a<?x?>b>",
    "<a>&#12345678901<!--<?x?>b--></a>",
    "<a>&#12345678901<![CDATA[<?x?>b]]></a>",
};

/** The text as a state blob: magic, length of the text, text and a zero byte. */
inline std::vector<std::uint8_t> wrapTextInStateBlob (const std::string& text)
{
    const auto length = (std::uint32_t) text.size();
    std::vector<std::uint8_t> blob (8 + text.size() + 1, 0);
    const std::uint8_t header[] { 0x56, 0x43, 0x32, 0x21, (std::uint8_t) length, (std::uint8_t) (length >> 8),
                                  (std::uint8_t) (length >> 16), (std::uint8_t) (length >> 24) };
    std::copy (std::begin (header), std::end (header), blob.begin());
    std::copy (text.begin(), text.end(), blob.begin() + 8);
    return blob;
}

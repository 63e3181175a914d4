#include "UntrustedXml.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace
{
constexpr int maximumDepth = 64;

bool isStrictUtf8 (std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text.data());
    const auto size = text.size();

    for (std::size_t i = 0; i < size;)
    {
        const auto lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        std::size_t continuationBytes = 0;

        if (lead >= 0xc2 && lead <= 0xdf)       continuationBytes = 1;
        else if (lead >= 0xe0 && lead <= 0xef)  continuationBytes = 2;
        else if (lead >= 0xf0 && lead <= 0xf4)  continuationBytes = 3;
        else                                    return false;

        if (size - i <= continuationBytes)
            return false;

        // Overlong forms, UTF-16 surrogates and code points above U+10FFFF.
        const auto second = bytes[i + 1];
        if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f)
            || (lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second > 0x8f))
            return false;

        for (std::size_t k = 1; k <= continuationBytes; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        i += continuationBytes + 1;
    }

    return true;
}

/** Walks the markup without parsing it: one root element, closed, nested no deeper than
    the limit, with no DTD and no processing instruction but the leading declaration. */
bool hasSafeStructure (std::string_view text)
{
    int depth = 0;
    bool rootSeen = false, rootClosed = false;
    std::size_t i = 0;

    const auto skipPast = [&text, &i] (std::string_view terminator)
    {
        const auto end = text.find (terminator, i);
        i = end == std::string_view::npos ? std::string_view::npos : end + terminator.size();
        return i != std::string_view::npos;
    };

    while ((i = text.find ('<', i)) != std::string_view::npos)
    {
        const auto rest = text.substr (i);

        if (rest.rfind ("<?", 0) == 0)
        {
            const auto isDeclaration = rest.rfind ("<?xml", 0) == 0
                                    && text.substr (0, i).find_first_not_of (" \t\r\n") == std::string_view::npos;
            if (! isDeclaration || ! skipPast ("?>"))
                return false;
        }
        else if (rest.rfind ("<!--", 0) == 0)
        {
            if (! skipPast ("-->"))
                return false;
        }
        else if (rest.rfind ("<![CDATA[", 0) == 0)
        {
            if (depth == 0 || ! skipPast ("]]>"))
                return false;
        }
        else if (rest.rfind ("<!", 0) == 0)
        {
            return false;
        }
        else if (rest.rfind ("</", 0) == 0)
        {
            if (depth == 0 || ! skipPast (">"))
                return false;

            rootClosed = --depth == 0;
        }
        else
        {
            if (rootClosed)
                return false;

            // Find the end of the start tag; quoted attribute values may hold '>', but a '<'
            // belongs nowhere inside a tag.
            char quote = 0;
            auto end = i + 1;

            for (; end < text.size(); ++end)
            {
                const auto c = text[end];

                if (c == '<')                    return false;
                if (quote != 0)                  { if (c == quote) quote = 0; }
                else if (c == '"' || c == '\'') quote = c;
                else if (c == '>')               break;
            }

            if (end >= text.size())
                return false;

            rootSeen = true;

            if (text[end - 1] == '/')
                rootClosed = depth == 0;
            else if (++depth > maximumDepth)
                return false;

            i = end + 1;
        }
    }

    return rootSeen && rootClosed;
}

void removeUnsafeAttributes (juce::XmlElement& element)
{
    for (int index = element.getNumAttributes(); --index >= 0;)
    {
        const auto name = element.getAttributeName (index);

        if (name.startsWith ("base64:") || (name == "value" && std::isnan (element.getAttributeValue (index).getDoubleValue())))
            element.removeAttribute (juce::Identifier (name));
    }

    for (auto* child : element.getChildIterator())
        removeUnsafeAttributes (*child);
}

bool hasRepeatedAttributes (const juce::XmlElement& element)
{
    juce::StringArray names;

    for (int index = 0; index < element.getNumAttributes(); ++index)
    {
        if (names.contains (element.getAttributeName (index)))
            return true;

        names.add (element.getAttributeName (index));
    }

    for (auto* child : element.getChildIterator())
        if (hasRepeatedAttributes (*child))
            return true;

    return false;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* text, std::size_t numBytes)
{
    const auto length = static_cast<std::size_t> (std::find (text, text + numBytes, '\0') - text);
    const std::string_view view (text, length);

    if (length > (std::size_t) std::numeric_limits<int>::max() || ! isStrictUtf8 (view) || ! hasSafeStructure (view))
        return {};

    auto xml = juce::parseXML (juce::String::fromUTF8 (text, (int) length));

    if (xml == nullptr || hasRepeatedAttributes (*xml))
        return {};

    removeUnsafeAttributes (*xml);
    return xml;
}

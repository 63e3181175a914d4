#pragma once

#include "HangingXmlTexts.h"

#include "audio_engine/UntrustedXmlLimits.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/** Large documents for saved state and preset files: some that once took minutes to read,
    and some just inside and just beyond each limit. Every accepted one sets "mix" to
    acceptedMix; a refused one must change nothing. */
namespace largestate
{
constexpr float acceptedMix = 0.25f;
constexpr std::size_t sixtyFourMegabytes = 64u << 20;

struct Document
{
    std::string what, text;
    bool isAccepted;
};

struct Blob
{
    std::string what;
    std::vector<std::uint8_t> bytes;
    bool isAccepted;
};

inline const std::string mixParameter = R"(<PARAM id="mix" value="0.25"/>)";

/** The root around the mix parameter and then the content. */
inline std::string torvanelWith (const std::string& content)
{
    return "<Torvanel>" + mixParameter + content + "</Torvanel>";
}

inline std::string repeated (const std::string& part, std::size_t count)
{
    std::string text;
    text.reserve (part.size() * count);

    for (std::size_t i = 0; i < count; ++i)
        text += part;

    return text;
}

/** Root and mix parameter, then empty children up to that many elements in all. */
inline std::string withElements (int count)
{
    return torvanelWith (repeated ("<a/>", (std::size_t) count - 2));
}

/** As withElements, but the last element is text. */
inline std::string withElementsEndingInText (int count)
{
    return torvanelWith (repeated ("<a/>", (std::size_t) count - 3) + "x");
}

/** Empty attributes a0, a1, ... */
inline std::string emptyAttributes (int count)
{
    std::string text;

    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"\"";

    return text;
}

/** The mix parameter with further attributes, up to that many. */
inline std::string withAttributes (int count)
{
    return "<Torvanel><PARAM id=\"mix\" value=\"0.25\"" + emptyAttributes (count - 2) + "/></Torvanel>";
}

/** After the mix parameter, children with as many attributes as an element may have, up to
    that many attributes in all. */
inline std::string withAttributesInAll (int count)
{
    std::string content;

    for (auto remaining = count - 2; remaining > 0; remaining -= UntrustedXmlLimits::maximumAttributesPerElement)
        content += "<a" + emptyAttributes (std::min (remaining, UntrustedXmlLimits::maximumAttributesPerElement)) + "/>";

    return torvanelWith (content);
}

/** Blank space between the children takes the text to that length. */
inline std::string withLength (std::size_t length)
{
    const auto bare = torvanelWith ({});
    return torvanelWith (std::string (length - bare.size(), ' '));
}

/** As many elements and attributes as may be, in the longest text: children with an
    attribute each, of a name of its own. */
inline std::string withEveryLimitReached()
{
    using Limits = UntrustedXmlLimits;
    const auto numChildren = (std::size_t) Limits::maximumElements - 2;
    const auto bare = torvanelWith ({});
    const auto childSize = (Limits::maximumTextBytes - bare.size()) / numChildren;
    std::string content;

    for (std::size_t i = 0; i < numChildren; ++i)
    {
        const auto start = "<a n" + std::to_string (i) + "=\"";
        content += start + std::string (childSize - start.size() - 3, 'v') + "\"/>";
    }

    content.append (Limits::maximumTextBytes - bare.size() - content.size(), ' ');
    return torvanelWith (content);
}

/** Sixty-four megabytes of children holding text and attributes. */
inline std::string sixtyFourMegabyteDocument()
{
    const std::string child = R"(<PARAM id="sub" value="0.5">text</PARAM>)";
    const auto bare = torvanelWith ({});
    auto content = repeated (child, (sixtyFourMegabytes - bare.size()) / child.size());
    content.append (sixtyFourMegabytes - bare.size() - content.size(), ' ');
    return torvanelWith (content);
}

/** The documents, each both as a state blob's text and as a preset file. */
inline std::vector<Document> makeDocuments (bool withSixtyFourMegabytes = true)
{
    using Limits = UntrustedXmlLimits;
    std::vector<Document> documents {
        { "100000 flat children", torvanelWith (repeated ("<a/>", 100000)), false },
        { "one element with 200000 attributes", withAttributes (200000), false },
        { "text of the greatest length", withLength (Limits::maximumTextBytes), true },
        { "text one byte longer", withLength (Limits::maximumTextBytes + 1), false },
        { "the most elements", withElements (Limits::maximumElements), true },
        { "one element more, text", withElementsEndingInText (Limits::maximumElements + 1), false },
        { "the most attributes on one element", withAttributes (Limits::maximumAttributesPerElement), true },
        { "one attribute more on one element", withAttributes (Limits::maximumAttributesPerElement + 1), false },
        { "the most attributes in all", withAttributesInAll (Limits::maximumAttributes), true },
        { "one attribute more in all", withAttributesInAll (Limits::maximumAttributes + 1), false },
        { "every limit reached at once", withEveryLimitReached(), true },
    };

    if (withSixtyFourMegabytes)
        documents.push_back ({ "64 megabytes", sixtyFourMegabyteDocument(), false });

    return documents;
}

/** The documents as state blobs, and blobs whose text ends before all their bytes do. */
inline std::vector<Blob> makeBlobs (bool withSixtyFourMegabytes = true)
{
    std::vector<Blob> blobs;

    for (auto& document : makeDocuments (withSixtyFourMegabytes))
        blobs.push_back ({ document.what, wrapTextInStateBlob (document.text), document.isAccepted });

    // The text ends at the first zero byte, or where the length field says.
    const auto small = torvanelWith ({});
    const std::string beyond (2 * UntrustedXmlLimits::maximumTextBytes, 'x');
    auto endedByZero = wrapTextInStateBlob (small + '\0' + beyond);
    auto endedByLength = wrapTextInStateBlob (small + beyond);

    for (int i = 0; i < 4; ++i)
        endedByLength[(std::size_t) (4 + i)] = (std::uint8_t) (small.size() >> (8 * i));

    blobs.push_back ({ "a short text ended by a zero byte before 2 megabytes more", std::move (endedByZero), true });
    blobs.push_back ({ "a short text ended by the length field before 2 megabytes more", std::move (endedByLength), true });
    return blobs;
}
} // namespace largestate

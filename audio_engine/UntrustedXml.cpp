#include "UntrustedXml.h"

#include "NumberText.h"
#include "UntrustedText.h"
#include "UntrustedXmlLimits.h"

#include <expat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace
{
using Limits = UntrustedXmlLimits;

bool isXmlWhitespace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/** The characters the framework's parser reads as part of a name; expat accepts more. */
bool isNameTheFrameworkReads (const char* utf8Name)
{
    for (auto p = juce::CharPointer_UTF8 (utf8Name); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto isLegal = c < 0x80 ? (juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.')
                                      : (c >= 0xa0 && juce::CharacterFunctions::isLetterOrDigit (c));
        if (! isLegal)
            return false;
    }

    return true;
}

/** Decodes text with references as it stands in the document, already checked by expat.
    Built as UTF-8 and converted once: appending to a juce::String reallocates to the exact
    size every time, which makes text with many references quadratic. */
juce::String decodeReferences (std::string_view raw)
{
    std::string value;
    value.reserve (raw.size());
    std::size_t runStart = 0;

    for (std::size_t i = 0; i < raw.size(); ++i)
    {
        if (raw[i] != '&')
            continue;

        value.append (raw.data() + runStart, i - runStart);
        const auto end = raw.find (';', i);

        if (end == std::string_view::npos)
            return juce::String::fromUTF8 (value.data(), (int) value.size());

        const auto name = raw.substr (i + 1, end - i - 1);

        if (name == "lt")         value += '<';
        else if (name == "gt")    value += '>';
        else if (name == "amp")   value += '&';
        else if (name == "quot")  value += '"';
        else if (name == "apos")  value += '\'';
        else if (name.size() > 1 && name[0] == '#')
        {
            const auto isHex = name[1] == 'x';
            std::uint32_t code = 0;

            // expat has checked that the code is a legal character; the limit only keeps
            // zero-padded digit runs from overflowing.
            for (auto digit : name.substr (isHex ? 2 : 1))
                code = std::min<std::uint32_t> (code * (isHex ? 16u : 10u) + (std::uint32_t) juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) digit),
                                                 0x10ffff);

            char utf8[8] {};
            juce::CharPointer_UTF8 (utf8).write ((juce::juce_wchar) code);
            value += utf8;
        }

        i = end;
        runStart = end + 1;
    }

    value.append (raw.data() + runStart, raw.size() - runStart);
    return juce::String::fromUTF8 (value.data(), (int) value.size());
}

bool isCharacterOnlyTheFrameworkWrites (std::uint32_t code)
{
    return (code >= 1 && code < 0x20 && code != '\t' && code != '\n' && code != '\r') || code == 0xfffe || code == 0xffff;
}

/** The framework writes control characters (which a preset name taken from a file name may
    hold) as references that XML does not allow, and reads them back. expat refuses them, so
    it is given a copy of the text in which such a reference names a tab instead; the tree
    takes the real characters from the text itself. The copy keeps every byte's position. */
std::string withReferencesExpatReads (std::string_view text)
{
    std::string copy (text);

    for (auto i = copy.find ("&#"); i != std::string::npos; i = copy.find ("&#", i + 2))
    {
        const auto isHex = i + 2 < copy.size() && copy[i + 2] == 'x';
        const auto digitsStart = i + (isHex ? 3 : 2);
        const auto end = copy.find (';', digitsStart);

        if (end == std::string::npos || end == digitsStart || end - digitsStart > 8)
            continue;

        std::uint32_t code = 0;
        bool isNumber = true;

        for (auto k = digitsStart; k < end; ++k)
        {
            const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) copy[k]);
            isNumber = isNumber && digit >= 0 && (isHex || digit < 10);
            code = code * (isHex ? 16u : 10u) + (std::uint32_t) std::max (digit, 0);
        }

        if (isNumber && isCharacterOnlyTheFrameworkWrites (code))
        {
            std::fill (copy.begin() + (std::ptrdiff_t) digitsStart, copy.begin() + (std::ptrdiff_t) end, '0');
            copy[end - 1] = '9';
        }
    }

    return copy;
}

/** The values of a start tag's attributes in the order they stand. Unlike expat, the framework
    keeps literal tabs and line breaks in attribute values as they are. */
std::vector<juce::String> readAttributeValues (std::string_view startTag)
{
    std::vector<juce::String> values;
    auto i = startTag.find_first_of (" \t\r\n/>");

    while (i < startTag.size())
    {
        const auto equals = startTag.find ('=', i);

        if (equals == std::string_view::npos)
            break;

        const auto open = startTag.find_first_of ("\"'", equals);

        if (open == std::string_view::npos)
            break;

        const auto close = startTag.find (startTag[open], open + 1);

        if (close == std::string_view::npos)
            break;

        values.push_back (decodeReferences (startTag.substr (open + 1, close - open - 1)));
        i = close + 1;
    }

    return values;
}

/** Builds the element tree from expat's callbacks as the framework's parser would build it:
    text between child elements becomes one text element unless it is all white space, comments
    inside it left out; a CDATA section becomes a text element of its own, kept verbatim.
    Each element's children are gathered until it ends: appending them one by one would walk
    the siblings every time. Levels below levelsKept are skipped, text in them too. */
class TreeBuilder
{
public:
    TreeBuilder (std::string_view textToParse, int levelsToKeep)
        : text (textToParse), textForExpat (withReferencesExpatReads (text)), levelsKept (levelsToKeep),
          parser (XML_ParserCreate ("UTF-8"))
    {
        if (parser == nullptr)
            return;

        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetCharacterDataHandler (parser, characters);
        XML_SetCdataSectionHandler (parser, startCdata, endCdata);
        XML_SetProcessingInstructionHandler (parser, refuseProcessingInstruction);
        XML_SetStartDoctypeDeclHandler (parser, refuseDoctype);
    }

    ~TreeBuilder()
    {
        if (parser != nullptr)
            XML_ParserFree (parser);
    }

    std::unique_ptr<juce::XmlElement> parse()
    {
        if (parser == nullptr)
            return {};

        const auto status = XML_Parse (parser, textForExpat.data(), (int) textForExpat.size(), XML_TRUE);

        if (status != XML_STATUS_OK || refused || ! openElements.empty())
            return {};

        return std::move (root);
    }

private:
    static TreeBuilder& from (void* userData) { return *static_cast<TreeBuilder*> (userData); }

    void refuse()
    {
        refused = true;
        XML_StopParser (parser, XML_FALSE);
    }

    std::string_view currentEventText() const
    {
        const auto start = XML_GetCurrentByteIndex (parser);
        const auto count = XML_GetCurrentByteCount (parser);

        if (start < 0 || count < 0 || (std::size_t) start + (std::size_t) count > text.size())
            return {};

        return text.substr ((std::size_t) start, (std::size_t) count);
    }

    /** Counts one more element; false when that is too many. */
    bool countElement()
    {
        return ++numElements <= Limits::maximumElements;
    }

    void addChild (std::unique_ptr<juce::XmlElement> child)
    {
        if (! countElement())
            return refuse();

        openElements.back().children.push_back (std::move (child));
    }

    void addTextElement (const char* utf8, std::size_t numBytes)
    {
        addChild (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (juce::String::fromUTF8 (utf8, (int) numBytes))));
    }

    void flushText()
    {
        if (pendingTextIsUsed && ! openElements.empty())
            addTextElement (pendingText.data(), pendingText.size());

        pendingText.clear();
        pendingTextIsUsed = false;
    }

    static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto& self = from (userData);

        if (self.refused)
            return;

        if (self.skippedLevels > 0)
        {
            ++self.skippedLevels;
            return;
        }

        self.flushText();

        if (self.refused)
            return;

        if ((int) self.openElements.size() >= self.levelsKept)
        {
            self.skippedLevels = 1;
            return;
        }

        std::size_t numAttributes = 0;

        while (attributes[2 * numAttributes] != nullptr)
            ++numAttributes;

        self.numAttributesInAll += numAttributes;

        if ((int) self.openElements.size() >= Limits::maximumDepth || ! isNameTheFrameworkReads (name)
            || numAttributes > (std::size_t) Limits::maximumAttributesPerElement
            || self.numAttributesInAll > (std::size_t) Limits::maximumAttributes || ! self.countElement())
            return self.refuse();

        const auto values = readAttributeValues (self.currentEventText());
        auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));

        for (std::size_t index = 0; index < numAttributes; ++index)
        {
            const auto* attributeName = attributes[2 * index];

            if (index >= values.size() || ! isNameTheFrameworkReads (attributeName))
                return self.refuse();

            element->setAttribute (juce::Identifier (juce::String::fromUTF8 (attributeName)), values[index]);
        }

        self.openElements.push_back ({ std::move (element), {} });
    }

    static void XMLCALL endElement (void* userData, const XML_Char*)
    {
        auto& self = from (userData);

        // expat may still report the end of the element that was refused.
        if (self.refused || self.openElements.empty())
            return;

        if (self.skippedLevels > 0)
        {
            --self.skippedLevels;
            return;
        }

        self.flushText();

        if (self.refused)
            return;

        auto ended = std::move (self.openElements.back());
        self.openElements.pop_back();

        for (auto child = ended.children.rbegin(); child != ended.children.rend(); ++child)
            ended.element->prependChildElement (child->release());

        if (self.openElements.empty())
            self.root = std::move (ended.element);
        else
            self.openElements.back().children.push_back (std::move (ended.element));
    }

    static void XMLCALL characters (void* userData, const XML_Char* characters, int length)
    {
        auto& self = from (userData);

        if (self.inCdata || self.refused || self.skippedLevels > 0)
            return;

        const auto start = self.pendingText.size();
        const auto source = self.currentEventText();

        // A reference is read from the text: expat may have been given a stand-in.
        if (source.rfind ("&#", 0) == 0)
            self.pendingText += decodeReferences (source).toStdString();
        else
            self.pendingText.append (characters, (std::size_t) length);

        const auto* added = self.pendingText.data() + start;

        for (auto p = juce::CharPointer_UTF8 (added); ! self.pendingTextIsUsed && ! p.isEmpty();)
            self.pendingTextIsUsed = ! juce::CharacterFunctions::isWhitespace (p.getAndAdvance());
    }

    static void XMLCALL startCdata (void* userData)
    {
        auto& self = from (userData);

        if (self.refused || self.skippedLevels > 0)
            return;

        self.flushText();
        self.inCdata = true;
        self.cdataStart = self.text.data() + XML_GetCurrentByteIndex (self.parser) + std::string_view ("<![CDATA[").size();
    }

    // The framework keeps a CDATA section's bytes as they are, line breaks included.
    static void XMLCALL endCdata (void* userData)
    {
        auto& self = from (userData);
        self.inCdata = false;

        if (self.refused || self.skippedLevels > 0)
            return;

        const auto* end = self.text.data() + XML_GetCurrentByteIndex (self.parser);

        if (self.openElements.empty() || end < self.cdataStart)
            return self.refuse();

        self.addTextElement (self.cdataStart, (std::size_t) (end - self.cdataStart));
    }

    static void XMLCALL refuseProcessingInstruction (void* userData, const XML_Char*, const XML_Char*)
    {
        from (userData).refuse();
    }

    static void XMLCALL refuseDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        from (userData).refuse();
    }

    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    std::string_view text;
    std::string textForExpat;
    int levelsKept, skippedLevels = 0;
    XML_Parser parser;
    std::unique_ptr<juce::XmlElement> root;
    std::vector<OpenElement> openElements;
    int numElements = 0;
    std::size_t numAttributesInAll = 0;
    std::string pendingText;
    bool pendingTextIsUsed = false, inCdata = false, refused = false;
    const char* cdataStart = nullptr;
};

void removeUnsafeAttributes (juce::XmlElement& element)
{
    for (int index = element.getNumAttributes(); --index >= 0;)
    {
        const auto name = element.getAttributeName (index);

        if (name.startsWith ("base64:") || (name == "value" && std::isnan (readNumberText (element.getAttributeValue (index)))))
            element.removeAttribute (juce::Identifier (name));
    }

    for (auto* child : element.getChildIterator())
        removeUnsafeAttributes (*child);
}

constexpr int allLevels = std::numeric_limits<int>::max();

std::unique_ptr<juce::XmlElement> parse (const char* text, std::size_t numBytes, std::size_t maximumTextBytes, int levelsKept)
{
    // expat takes the length as an int.
    maximumTextBytes = std::min (maximumTextBytes, (std::size_t) std::numeric_limits<int>::max());

    // Looks no further than one byte beyond the longest text accepted.
    const auto* searchEnd = text + (numBytes > maximumTextBytes ? maximumTextBytes + 1 : numBytes);
    const auto length = static_cast<std::size_t> (std::find (text, searchEnd, '\0') - text);
    std::string_view view (text, length);

    if (length > maximumTextBytes || ! isStrictUtf8 (view))
        return {};

    // The framework allows white space before the declaration; XML does not.
    while (! view.empty() && isXmlWhitespace (view.front()))
        view.remove_prefix (1);

    auto xml = TreeBuilder (view, levelsKept).parse();

    if (xml != nullptr)
        removeUnsafeAttributes (*xml);

    return xml;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* text, std::size_t numBytes, std::size_t maximumTextBytes)
{
    return parse (text, numBytes, maximumTextBytes, allLevels);
}

std::unique_ptr<juce::XmlElement> parseUntrustedXmlTopLevels (const char* text, std::size_t numBytes, std::size_t maximumTextBytes)
{
    return parse (text, numBytes, maximumTextBytes, 2);
}

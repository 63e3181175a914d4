/*
 * Builds and mutates fuzz inputs: byte blobs laid out as a four-byte header, a little-endian
 * 32-bit length at bytes 4 to 7 and text from byte 8, and XML text made of PARAM-like elements
 * with id and value attributes. randomXmlDocument grows a tree through appendElement, whose
 * attribute values come from anyId, oddNumber and oddText. mutateXmlStructure parses text with
 * JUCE, applies one to four tree edits through mutateDocument and writes the tree back as text.
 * mutateXmlText and mutateBytes instead edit raw characters or bytes, and wrapInBlob,
 * setLengthField and randomBytes all write the same header layout.
 */
#include "FuzzInputs.h"

#include "audio_engine/ParameterIds.h"

#include <algorithm>
#include <cstring>

namespace
{
// Number spellings for value attributes: non-finite words, out-of-range and subnormal exponents,
// signs, separators, whitespace and trailing junk, fed in whole by oddNumber.
const char* const oddNumbers[] {
    "nan", "NaN", "-nan", "+nan", "nan(0x1)", "inf", "-inf", "+inf", "Infinity", "-Infinity", "INF", "infinity",
    "1e39", "-1e39", "3.5e38", "1e308", "1e309", "-1e309", "1e-400", "-1e-400", "4.9e-324", "1.18e-38", "-0", "-0.0",
    "0", "1", "", " ", "0x10", "0x1p3", "1,5", "0.5abc", "abc", "999999999999999999999", "-999999999999999999999",
    "-18.0001", "-18", "12", "12.05", "12.0500001", "0.0005", "0.0015", "0.9995", "1.0005", "+1", ".5", "5.", "e5",
    "--1", "- 1", "1e", "1e+", "0.5e-1", "  0.7  ", "\t0.3", "1/2", "true", "false", "0.1.2", "1e-5", "-1", "2",
    "0.33333333333333331483", "0.1000000000000000055511151231257827"
};

// Near misses of real ids (case, spacing, extra or missing characters, non-ASCII) plus names used
// elsewhere in the format; anyId mixes these with the real parameterIds.
const char* const oddIds[] {
    "", " sub", "sub ", "SUB", "Sub", "su b", "sub\t", "subb", "su", "output ", "s\xc3\xbc" "b",
    "\xf0\x9d\x95\xa4ub", "drive\n", "&", "id", "PARAM", "currentPreset", "value", "0", "sub sub"
};

// PARAM appears three times so a pick from this table lands on the expected tag more often.
const char* const tagNames[] {
    "PARAM", "PARAM", "PARAM", "Torvanel", "param", "PARAMS", "Param", "a", "x:y", "_", "PARAM.1",
    "\xc3\x84\xc3\x96", "Torvanel2", "xml", "v-1"
};

const char* const attributeNames[] {
    "id", "value", "currentPreset", "base64:value", "base64:id", "base64:currentPreset", "x", "xmlns",
    "xmlns:a", "a:b", "ID", "Value", "_v", "v-1", "v\xc3\xa4rde"
};

// Fragments spliced into text at random positions by mutateXmlText, so they can land inside tags,
// attribute values or entity references.
const char* const markupSnippets[] {
    "<", ">", "/>", "</", "</PARAM>", "<PARAM id=\"sub\" value=\"0.9\"/>", "<PARAM", "\"", "'", "=", "&", ";",
    "&amp;", "&lt;", "&quot;", "&#0;", "&#x0;", "&#65;", "&#xD800;", "&#xDFFF;", "&#x110000;", "&#xFFFFFFFF;",
    "&#x7FFFFFFF;", "&#99999999999;", "&#-1;", "&#x;", "&#;", "&bogus;", "&unterminated", "<!-- c -->", "<!--",
    "-->", "<![CDATA[x<>]]>", "<![CDATA[", "]]>", "<?pi x?>", "<?xml version=\"1.0\"?>", "<?", "?>",
    "<!DOCTYPE r [<!ENTITY e \"v\">]>", "<!DOCTYPE r [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]>",
    "<!DOCTYPE r [<!ENTITY % p \"x\"> %p;]>", "<!DOCTYPE r [<!ENTITY e \"&e;&e;\">]>", "&e;", "&a;", "<!DOCTYPE",
    "<!ENTITY", "[", "]", " ", "\t", "\r\n", "\n", "\v", "\f", "\xef\xbb\xbf", "base64:", "currentPreset=\"\"",
    " id=\"sub\"", " value=\"nan\"", " id=\"output\" value=\"-1e39\"", " currentPreset=\"a\" currentPreset=\"b\""
};

// Used by mutateXmlText to splice into the text and by mutateBytes to append at the end of a blob.
const char* const invalidUtf8[] {
    "\x80", "\xbf", "\xc0\xaf", "\xc1\xbf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xed\xbf\xbf", "\xf4\x90\x80\x80",
    "\xf5\x80\x80\x80", "\xf8\x88\x80\x80\x80", "\xfc\x84\x80\x80\x80\x80", "\xfe", "\xff", "\xc3", "\xe2\x82",
    "\xf0\x9f\x98"
};

const char* const namePieces[] {
    "..", "/", "\\", "~", ".", "Factory/", "Factory/01 Deep Foundation", "Factory/03 Small Speaker", "  ", "%s%n",
    "&", "<", "\"", "'", ",", "user", "Live/Warm", "07 Warm", "*", "?", ":", "\x7f", "\xe2\x80\xae", "\xef\xbf\xbf"
};

// Encodes a code point as one to four UTF-8 bytes with no check for surrogates; for example 0xe9
// gives 0xc3 then 0xa9.
void appendUtf8 (std::string& text, std::uint32_t c)
{
    if (c < 0x80)
        text += (char) c;
    else if (c < 0x800)
        text += { (char) (0xc0 | (c >> 6)), (char) (0x80 | (c & 0x3f)) };
    else if (c < 0x10000)
        text += { (char) (0xe0 | (c >> 12)), (char) (0x80 | ((c >> 6) & 0x3f)), (char) (0x80 | (c & 0x3f)) };
    else
        text += { (char) (0xf0 | (c >> 18)), (char) (0x80 | ((c >> 12) & 0x3f)), (char) (0x80 | ((c >> 6) & 0x3f)),
                  (char) (0x80 | (c & 0x3f)) };
}

// Valid UTF-8 only; invalid sequences come from the text mutations.
void appendOddCharacter (std::string& text, Rng& rng)
{
    // Each entry is encoded whole, giving single characters at fixed points rather than random
    // ones.
    static const std::uint32_t specials[] { 0xfeff, 0xfffe, 0xffff, 0x202e, 0x0301, 0x2028, 0x0085, 0x00a0,
                                            0x1f600, 0x10ffff, 0x7f, 0x3000 };

    // Five equally likely classes: control characters, the fixed specials, two-byte, three-byte
    // and four-byte ranges.
    switch (rng.below (5))
    {
        case 0:  appendUtf8 (text, (std::uint32_t) rng.between (1, 31)); break;
        case 1:  appendUtf8 (text, rng.pick (specials)); break;
        case 2:  appendUtf8 (text, (std::uint32_t) rng.between (0x80, 0x7ff)); break;
        case 3:
        {
            auto c = (std::uint32_t) rng.between (0x800, 0xfffd);
            // Surrogates are moved down by 0x800 so the output stays valid UTF-8: 0xd900 becomes
            // 0xd100.
            appendUtf8 (text, c >= 0xd800 && c <= 0xdfff ? c - 0x800 : c);
            break;
        }
        default: appendUtf8 (text, (std::uint32_t) rng.between (0x10000, 0x10ffff)); break;
    }
}

// Replaces the four characters that would end or break a double-quoted attribute or text node with
// entities; every other byte passes through unchanged.
std::string escapeAttribute (const std::string& value)
{
    std::string result;

    for (auto c : value)
    {
        switch (c)
        {
            case '&': result += "&amp;"; break;
            case '<': result += "&lt;"; break;
            case '>': result += "&gt;"; break;
            case '"': result += "&quot;"; break;
            default:  result += c; break;
        }
    }

    return result;
}

std::string randomIdentifier (Rng& rng)
{
    // The terminating zero is excluded by the sizeof minus one below, so only the listed
    // characters are drawn.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    static const char more[] = "abcXYZ_-.:0123456789";
    // The first character is always a letter or underscore; up to eleven more characters from the
    // second set follow.
    std::string result (1, letters[rng.below ((int) sizeof (letters) - 1)]);

    for (int i = rng.below (12); --i >= 0;)
        result += more[rng.below ((int) sizeof (more) - 1)];

    return result;
}

// Passes an explicit byte count, so the conversion does not depend on a terminating zero.
juce::String toJuce (const std::string& text) { return juce::String::fromUTF8 (text.data(), (int) text.size()); }

std::string anyId (Rng& rng)
{
    // Sixty percent real ids keep many mutated documents addressing actual parameters.
    return rng.chance (0.6) ? std::string (rng.pick (parameterIds)) : std::string (rng.pick (oddIds));
}

std::string attributeValueFor (const std::string& name, Rng& rng)
{
    // Ids get id-like text, value always gets a number spelling, and other names get a number
    // thirty percent of the time.
    if (name == "id")
        return anyId (rng);

    if (name == "value" || rng.chance (0.3))
        return oddNumber (rng);

    return oddText (rng);
}

void appendElement (std::string& doc, Rng& rng, int depth)
{
    // Half the tags are PARAM, forty percent come from tagNames and ten percent are random
    // identifiers.
    const std::string tag = rng.chance (0.5) ? "PARAM" : (rng.chance (0.8) ? rng.pick (tagNames) : randomIdentifier (rng));
    doc += "<" + tag;

    // The root gets fewer attributes than nested elements.
    for (int i = rng.below (depth == 0 ? 3 : 4); --i >= 0;)
    {
        const std::string name = rng.chance (0.9) ? rng.pick (attributeNames) : randomIdentifier (rng);
        const auto value = attributeValueFor (name, rng);
        const auto quote = rng.chance (0.9) ? '"' : '\'';
        // About one attribute in twenty has spaces around the equals sign, and one in ten is
        // written without escaping, so a raw quote or ampersand can break the markup.
        doc += " " + name + (rng.chance (0.95) ? "=" : " = ") + quote + (rng.chance (0.9) ? escapeAttribute (value) : value) + quote;
    }

    // Depth 5 always self-closes, which bounds the recursion.
    if (depth >= 5 || rng.chance (0.4))
    {
        doc += "/>";
        return;
    }

    doc += ">";

    // The root can take up to eleven children, deeper elements up to three; five cases out of
    // eight recurse.
    for (int i = rng.below (depth == 0 ? 12 : 4); --i >= 0;)
    {
        switch (rng.below (8))
        {
            case 0:  doc += escapeAttribute (oddText (rng)); break;
            case 1:  doc += "<![CDATA[" + oddText (rng) + "]]>"; break;
            case 2:  doc += "<!--" + oddText (rng) + "-->"; break;
            default: appendElement (doc, rng, depth + 1); break;
        }
    }

    // Three percent of closing tags come from tagNames and so may not match the opening tag.
    doc += "</" + (rng.chance (0.97) ? tag : std::string (rng.pick (tagNames))) + ">";
}

// Every element below root, with its parent, in document order.
void collectElements (juce::XmlElement& parent, std::vector<std::pair<juce::XmlElement*, juce::XmlElement*>>& found)
{
    // Depth-first: each element is recorded before its descendants, paired with the element that
    // owns it.
    for (auto* child : parent.getChildIterator())
    {
        if (child->isTextElement())
            continue;

        found.emplace_back (child, &parent);

        // Once 5000 entries are recorded, no deeper levels are visited, though siblings at the
        // current level are still recorded.
        if (found.size() < 5000)
            collectElements (*child, found);
    }
}

// True when any text node exists anywhere below, not just among direct children.
bool hasTextElement (const juce::XmlElement& element)
{
    for (auto* child : element.getChildIterator())
        if (child->isTextElement() || hasTextElement (*child))
            return true;

    return false;
}

void wrapElement (juce::XmlElement& parent, juce::XmlElement& element, int levels, Rng& rng)
{
    // The wrapper and its chain of levels minus one a elements hold a copy; the copy replaces the
    // original, so with levels 3 the result is wrapper, a, a, then the copy.
    auto wrapper = std::make_unique<juce::XmlElement> (rng.pick (tagNames));
    auto* innermost = wrapper.get();

    for (int i = 1; i < levels; ++i)
        innermost = innermost->createNewChildElement ("a");

    innermost->addChildElement (new juce::XmlElement (element));
    // Ownership of the wrapper passes to the parent, and the original element is replaced, so its
    // pointer must not be used afterwards.
    parent.replaceChildElement (&element, wrapper.release());
}

void mutateDocument (juce::XmlElement& root, Rng& rng)
{
    std::vector<std::pair<juce::XmlElement*, juce::XmlElement*>> elements;
    // Collected afresh on each call because removals and replacements delete elements and leave
    // earlier pointers dangling.
    collectElements (root, elements);

    // With no elements below root, or one time in ten, only the root itself is edited.
    if (elements.empty() || rng.chance (0.1))
    {
        switch (rng.below (4))
        {
            case 0:  root.setAttribute ("currentPreset", toJuce (oddText (rng))); break;
            case 1:  root.setTagName (rng.pick (tagNames)); break;
            case 2:  root.setAttribute (toJuce (rng.chance (0.8) ? rng.pick (attributeNames) : randomIdentifier (rng)), toJuce (oddText (rng))); break;
            default:
                // A snippet that fails to parse leaves root unchanged.
                if (auto nested = juce::parseXML (deeplyNested (rng, 40)))
                    root.addChildElement (nested.release());
                break;
        }

        return;
    }

    // Element and other are picked independently and may be the same element.
    auto [element, parent] = elements[(size_t) rng.below ((int) elements.size())];
    auto [other, otherParent] = elements[(size_t) rng.below ((int) elements.size())];

    switch (rng.below (15))
    {
        case 0:  element->setAttribute ("value", toJuce (oddNumber (rng))); break;
        case 1:  element->setAttribute ("id", toJuce (anyId (rng))); break;
        case 2:
            // Only attempted when there is at least one attribute, since below needs a non-empty
            // range.
            if (element->getNumAttributes() > 0)
                element->removeAttribute (element->getAttributeName (rng.below (element->getNumAttributes())));
            break;
        case 3:
        {
            const std::string name = rng.chance (0.85) ? rng.pick (attributeNames) : randomIdentifier (rng);
            element->setAttribute (toJuce (name), toJuce (attributeValueFor (name, rng)));
            break;
        }
        case 4:  element->setTagName (rng.chance (0.9) ? juce::String (rng.pick (tagNames)) : toJuce (randomIdentifier (rng))); break;
        case 5:
        {
            // Swap tags and ids between two elements.
            const auto tag = element->getTagName();
            element->setTagName (other->getTagName());
            other->setTagName (tag);
            const auto id = element->getStringAttribute ("id");
            element->setAttribute ("id", other->getStringAttribute ("id"));
            other->setAttribute ("id", id);
            break;
        }
        // Deletes the element along with all of its descendants.
        case 6:  parent->removeChildElement (element, true); break;
        // The copy goes among the parent's own children at any index from the start to just past
        // the end.
        case 7:  parent->insertChildElement (new juce::XmlElement (*element), rng.below (parent->getNumChildElements() + 1)); break;
        case 8:
            // Elements may land inside others, also inside themselves (as a copy).
            if (other != element)
                other->addChildElement (new juce::XmlElement (*element));
            else
                parent->insertChildElement (new juce::XmlElement (*element), 0);
            break;
        // One wrap in twenty builds 200 to 1000 levels of nesting; the rest build 1 to 20.
        case 9:  wrapElement (*parent, *element, rng.chance (0.05) ? rng.between (200, 1000) : rng.between (1, 20), rng); break;
        case 10:
            // JUCE parses long non-ASCII attribute values in quadratic time: keep them rare and short.
            element->setAttribute (rng.chance (0.5) ? "value" : "x",
                                   juce::String::repeatedString (rng.chance (0.5) ? "9" : juce::String::fromUTF8 ("\xc3\xa9"),
                                                                 rng.chance (0.1) ? rng.between (5000, 20000) : rng.between (100, 2000)));
            break;
        case 11: element->addTextElement (toJuce (oddText (rng))); break;
        case 12:
        {
            const auto id = element->getStringAttribute ("id");
            element->setAttribute ("id", element->getStringAttribute ("value"));
            element->setAttribute ("value", id);
            break;
        }
        case 13: element->removeAllAttributes(); break;
        default:
        {
            // The index is drawn before the removal, so it counts root's children as they were.
            const auto index = rng.below (root.getNumChildElements() + 1);
            // The copy is made before removeChildElement deletes the element it copies.
            auto copy = std::make_unique<juce::XmlElement> (*element);
            parent->removeChildElement (element, true);
            root.insertChildElement (copy.release(), index);
            break;
        }
    }
}
} // namespace

Bytes wrapInBlob (const std::string& text)
{
    // Nine bytes on top of the text: eight of header and one trailing zero left from the initial
    // fill; for "ab" the blob is 11 bytes with length 2.
    Bytes blob (text.size() + 9, 0);
    // The same four leading bytes that randomBytes writes, so random and wrapped blobs begin
    // alike.
    const std::uint8_t magic[] { 0x56, 0x43, 0x32, 0x21 };
    std::copy (std::begin (magic), std::end (magic), blob.begin());
    std::copy (text.begin(), text.end(), blob.begin() + 8);
    setLengthField (blob, (std::uint32_t) text.size());
    return blob;
}

// Grows a short blob to eight bytes first so the four length bytes always have room.
void setLengthField (Bytes& blob, std::uint32_t length)
{
    if (blob.size() < 8)
        blob.resize (8);

    // Least significant byte first: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        blob[(size_t) (4 + i)] = (std::uint8_t) (length >> (8 * i));
}

Bytes randomBytes (Rng& rng)
{
    static const char alphabet[] = "<>/=\"' ?!-[]&;#xmlPARMidvaue0123456789.\n\t";
    // Sizes split 40, 30, 25 and 5 percent over four ranges, favouring small inputs.
    const auto kind = rng.below (100);
    const auto size = (size_t) (kind < 40 ? rng.between (0, 16)
                                : kind < 70 ? rng.between (17, 64)
                                : kind < 95 ? rng.between (65, 1024)
                                            : rng.between (1025, 8192));
    // Half of the blobs draw ninety percent of their bytes from markup characters so parsers get
    // past the first bytes more often.
    const auto textLike = rng.chance (0.5);
    Bytes bytes (size);

    for (auto& b : bytes)
        b = textLike && rng.chance (0.9) ? (std::uint8_t) alphabet[rng.below ((int) sizeof (alphabet) - 1)]
                                         : (std::uint8_t) rng.below (256);

    if (size >= 4 && rng.chance (0.6))
    {
        const std::uint8_t magic[] { 0x56, 0x43, 0x32, 0x21 };
        std::copy (std::begin (magic), std::end (magic), bytes.begin());

        if (size >= 8 && rng.chance (0.7))
        {
            // Either the exact text length, one less, or a boundary or random value.
            const std::uint32_t lengths[] { (std::uint32_t) size - 8, (std::uint32_t) size - 9, 0, 1, 0xffffffffu,
                                            0x80000000u, 0x7fffffffu, (std::uint32_t) rng.below (1 << 16) };
            setLengthField (bytes, rng.pick (lengths));
        }
    }

    return bytes;
}

void mutateBytes (Bytes& blob, Rng& rng, const std::vector<Bytes>& corpus)
{
    for (int edits = rng.between (1, 4); --edits >= 0;)
    {
        const auto size = blob.size();
        // An insertion point from the start up to and including the end of the blob as it was when
        // this edit began.
        const auto position = [&] { return (size_t) rng.below ((int) size + 1); };

        // Thirteen edits: bit flips, byte sets, inserts, erases, truncation, length-field
        // rewrites, header bit flips, interior zeros, corpus splices, self-duplication,
        // trailing-zero removal, appended noise and appended invalid UTF-8.
        switch (rng.below (13))
        {
            case 0:
                if (size > 0)
                    blob[(size_t) rng.below ((int) size)] ^= (std::uint8_t) (1u << rng.below (8));
                break;
            case 1:
                if (size > 0)
                    blob[(size_t) rng.below ((int) size)] = (std::uint8_t) rng.below (256);
                break;
            case 2:
            {
                Bytes extra ((size_t) rng.between (1, 8));
                for (auto& b : extra)
                    b = (std::uint8_t) rng.below (256);
                blob.insert (blob.begin() + (std::ptrdiff_t) position(), extra.begin(), extra.end());
                break;
            }
            case 3:
            {
                const auto start = position();
                // Clamped to the bytes left after start, so an erase at the end removes nothing.
                const auto count = std::min ((size_t) rng.between (1, 16), size - start);
                blob.erase (blob.begin() + (std::ptrdiff_t) start, blob.begin() + (std::ptrdiff_t) (start + count));
                break;
            }
            case 4:  blob.resize (position()); break;
            case 5:
            {
                const std::uint32_t lengths[] { 0, 1, 0xffffffffu, 0x80000000u, 0x7fffffffu, (std::uint32_t) (size - 9),
                                                (std::uint32_t) (size - 9 + (size_t) rng.between (1, 3)),
                                                (std::uint32_t) (size - 9 - (size_t) rng.between (1, 3)),
                                                (std::uint32_t) rng.below (1 << 20) };
                if (size >= 8)
                    setLengthField (blob, rng.pick (lengths));
                break;
            }
            case 6:
                if (size >= 4)
                    blob[(size_t) rng.below (4)] ^= (std::uint8_t) (1u << rng.below (8));
                break;
            case 7:
                // Puts a zero inside the text area, after the eight header bytes and before the
                // last byte.
                if (size > 9)
                    blob[(size_t) rng.between (8, (int) size - 2)] = 0;
                break;
            case 8:
            {
                // Splices up to 256 bytes taken from another corpus entry.
                const auto& donor = corpus[(size_t) rng.below ((int) corpus.size())];
                if (donor.empty())
                    break;
                const auto start = (size_t) rng.below ((int) donor.size());
                const auto count = std::min ((size_t) rng.between (1, 256), donor.size() - start);
                blob.insert (blob.begin() + (std::ptrdiff_t) position(), donor.begin() + (std::ptrdiff_t) start,
                             donor.begin() + (std::ptrdiff_t) (start + count));
                break;
            }
            case 9:
            {
                if (size == 0)
                    break;
                const auto start = (size_t) rng.below ((int) size);
                // Copies up to 64 bytes of the blob itself, clamped at its end, and reinserts them
                // anywhere.
                const Bytes chunk (blob.begin() + (std::ptrdiff_t) start,
                                   blob.begin() + (std::ptrdiff_t) std::min (size, start + (size_t) rng.between (1, 64)));
                blob.insert (blob.begin() + (std::ptrdiff_t) position(), chunk.begin(), chunk.end());
                break;
            }
            case 10:
                // Drops a trailing zero such as the one wrapInBlob leaves, so the text then runs
                // to the last byte.
                if (size > 0 && blob.back() == 0)
                    blob.pop_back();
                break;
            case 11:
                for (int i = rng.between (1, 16); --i >= 0;)
                    blob.push_back ((std::uint8_t) rng.below (256));
                break;
            default:
            {
                // Invalid UTF-8 right where the text ends, with nothing behind it.
                const std::string sequence = rng.pick (invalidUtf8);
                if (size > 0 && blob.back() == 0)
                    blob.pop_back();
                blob.insert (blob.end(), sequence.begin(), sequence.end());
                break;
            }
        }
    }
}

std::string mutateXmlStructure (const std::string& text, Rng& rng)
{
    auto xml = juce::parseXML (toJuce (text));

    // Text that does not parse is returned unchanged; only the byte and text mutators touch it.
    if (xml == nullptr)
        return text;

    // Each edit collects the elements afresh, so edits can act on nodes added or moved by earlier
    // ones.
    for (int edits = rng.between (1, 4); --edits >= 0;)
        mutateDocument (*xml, rng);

    auto format = juce::XmlElement::TextFormat();

    // JUCE's single-line writer crashes on an element behind a text node; value trees hold no text.
    if (rng.chance (0.7) && ! hasTextElement (*xml))
        format = format.singleLine();

    // One document in ten is written without the XML declaration.
    if (rng.chance (0.1))
        format = format.withoutHeader();

    return xml->toString (format).toStdString();
}

void mutateXmlText (std::string& text, Rng& rng)
{
    for (int edits = rng.between (1, 3); --edits >= 0;)
    {
        // Drawn once per edit against the current length, from the start up to the very end.
        const auto position = (size_t) rng.below ((int) text.size() + 1);

        switch (rng.below (8))
        {
            case 0:
            // Two of the eight cases insert markup snippets, doubling their share.
            case 1:  text.insert (position, rng.pick (markupSnippets)); break;
            case 2:  text.insert (position, rng.pick (invalidUtf8)); break;
            case 3:
            {
                std::string odd;
                appendOddCharacter (odd, rng);
                text.insert (position, odd);
                break;
            }
            // std::string::erase clamps the count, so an erase near the end just removes the tail.
            case 4:  text.erase (position, (size_t) rng.between (1, 16)); break;
            case 5:
                if (position < text.size())
                    text[position] = (char) rng.between (1, 255);
                break;
            // Duplicates up to 64 characters from anywhere in the text; substr clamps at the end.
            case 6:  text.insert (position, text.substr ((size_t) rng.below ((int) text.size() + 1), (size_t) rng.between (1, 64))); break;
            default: text.resize (position); break;
        }
    }
}

std::string randomXmlDocument (Rng& rng)
{
    // Declarations with unusual versions and encodings, an empty one, and one in single quotes.
    static const char* const declarations[] {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version=\"1.0\"?>", "<?xml version=\"2.0\" encoding=\"latin1\"?>",
        "<?xml?>", "<?xml version='1.0' encoding='UTF-16'?>", ""
    };

    // Eighty-five percent of documents start with a declaration drawn from the list, which also
    // holds an empty one.
    std::string doc = rng.chance (0.85) ? rng.pick (declarations) : "";

    static const char* const separators[] { " ", "\n", "\r\n", "\t", "" };
    static const char* const leads[] { "<!-- lead -->", "<!DOCTYPE Torvanel>", "<!DOCTYPE r [<!ENTITY e \"&#x41;\">]>", "<?pi?>" };
    static const char* const tails[] { "<!-- tail -->", "<x/>", "junk", "\n" };

    if (rng.chance (0.5))
        doc += rng.pick (separators);

    if (rng.chance (0.1))
        doc += rng.pick (leads);

    appendElement (doc, rng, 0);

    // Five percent of documents have content after the root element.
    if (rng.chance (0.05))
        doc += rng.pick (tails);

    return doc;
}

std::string oddNumber (Rng& rng)
{
    switch (rng.below (5))
    {
        // A value in the parameter-like range printed with 0 to 20 decimals.
        case 0:  return juce::String (rng.uniform (-40.0, 40.0), rng.between (0, 20)).toStdString();
        // One digit repeated up to 400 times, such as "7777", to test overflow of integer parsing.
        case 1:  return (rng.chance (0.5) ? "-" : "") + std::string ((size_t) rng.between (1, 400), (char) ('0' + rng.below (10)));
        // A long fraction with an optional exponent reaching far beyond what a double holds.
        case 2:  return "0." + std::string ((size_t) rng.between (1, 400), (char) ('0' + rng.below (10))) + (rng.chance (0.5) ? "e" + std::to_string (rng.between (-400, 400)) : "");
        // A small mantissa with an exponent near and past the double limits.
        case 3:  return std::to_string (rng.between (-20, 20)) + "e" + std::to_string (rng.between (-330, 330));
        default: return rng.pick (oddNumbers);
    }
}

std::string oddText (Rng& rng)
{
    std::string text;

    // One to six pieces; two of six cases add a single odd character.
    for (int pieces = rng.between (1, 6); --pieces >= 0;)
    {
        switch (rng.below (6))
        {
            case 0:  text += randomIdentifier (rng); break;
            case 1:  text += rng.pick (namePieces); break;
            case 2:
            case 3:  appendOddCharacter (text, rng); break;
            case 4:  text += rng.pick (parameterIds); break;
            default:
                // Rarely a run of 256 to 5000 identical characters, otherwise a single space.
                if (rng.chance (0.02))
                    text += std::string ((size_t) rng.between (256, 5000), rng.chance (0.5) ? 'a' : '/');
                else
                    text += ' ';
                break;
        }
    }

    return text;
}

std::string deeplyNested (Rng& rng, int maxDepth)
{
    // One to maxDepth levels of the same tag, so the closing tags always match the opening ones.
    const auto depth = rng.between (1, maxDepth);
    std::string tag = rng.chance (0.5) ? "a" : rng.pick (tagNames);
    std::string text;

    for (int i = 0; i < depth; ++i)
        text += "<" + tag + (rng.chance (0.1) ? " id=\"" + anyId (rng) + "\">" : ">");

    // Depth 2 with tag a gives a, a, then the PARAM element with the id and the escaped value,
    // then two closing a tags.
    text += "<PARAM id=\"" + anyId (rng) + "\" value=\"" + escapeAttribute (oddNumber (rng)) + "\"/>";

    for (int i = 0; i < depth; ++i)
        text += "</" + tag + ">";

    return text;
}

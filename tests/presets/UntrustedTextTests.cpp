// The readers of untrusted XML, numbers and text that saved state, preset files and host
// calls go through.

#include "audio_engine/NumberText.h"
#include "audio_engine/UntrustedText.h"
#include "audio_engine/UntrustedXml.h"
#include "support/HangingXmlTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace
{
// Passes the bytes with their count, so a zero byte inside reaches the parser rather than ending
// the text.
std::unique_ptr<juce::XmlElement> parse (const std::string& text)
{
    return parseUntrustedXml (text.data(), text.size());
}

// Builds depth opening tags followed by as many closing ones; nested (2) gives <a><a></a></a>.
std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

/** The texts of the fuzzing seeds: the first byte picks the kind, a blob has its header. */
std::vector<std::string> seedTexts()
{
    std::vector<std::string> texts;

    for (const auto& file : juce::File (TORVANEL_FUZZ_SEEDS_DIR).findChildFiles (juce::File::findFiles, false))
    {
        juce::MemoryBlock content;
        file.loadFileAsData (content);
        // The first byte of a seed only picks the kind of input, so it is dropped.
        std::string text (static_cast<const char*> (content.getData()) + 1, content.getSize() - 1);

        // A .bin seed is a blob: skip its 8-byte header and end at the first zero byte. With no
        // zero, find gives npos, so substr takes all the rest.
        if (file.getFileExtension() == ".bin")
            text = text.substr (8, text.find ('\0', 8) - 8);

        texts.push_back (text);
    }

    return texts;
}
} // namespace

// Every text here is well-formed, so JUCE's parser is known to return on it; the last ones
// hold the references to control characters that the framework writes for a preset name
// taken from a file name, which XML does not allow but the framework reads back.
TEST (UntrustedXml, BuildsTheSameTreeAsTheFrameworkForWellFormedDocuments)
{
    auto documents = seedTexts();
    // The seeds folder must hold exactly three files.
    ASSERT_EQ (documents.size(), 3u);

    for (const char* text : {
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<!-- before --><a/><!-- after -->\r\n",
             " \n <?xml version=\"1.0\"?><a/>",
             "<a t=\"&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#x1F3B5;\" u='say \"hi\"' v = \"1\" >x &amp; y&#10;z</a>",
             "<a v=\"tab\there\nline\r\nend\rcr\"/>",
             "<a>\n  <b/>\n  text <c/> tail\n  <d>  </d>&#32;<e/>&#160;</a>",
             "<a>one<!-- c -->two <!--c--> three</a>",
             "<a> <!--c--> x</a>",
             "<a>pre<![CDATA[<raw>\r\n&amp;]]>post<![CDATA[]]><![CDATA[  ]]></a>",
             "<a>line1\r\nline2\rline3\n</a>",
             "<a v=\"\xc3\xbc\xe6\x97\xa5\xf0\x9f\x8e\xb5\">\xe6\x97\xa5\xe6\x9c\xac\xe2\x80\x83</a>",
             "<ns:a xml:lang=\"en\" x.y-z_1=\"\"><ns:b/></ns:a>",
             "<a><b><c>deep</c></b>tail</a>",
             "<a n=\"x&#1;y&#x1f;&#65535;\">&#8;<![CDATA[&#1;]]></a>",
         })
        documents.push_back (text);

    // 64 levels is the deepest nesting the parser must accept; 65 is refused in the next test.
    documents.push_back (nested (64));

    for (const auto& text : documents)
    {
        const auto ours = parse (text);
        // The framework reads the same bytes as UTF-8 with their count.
        const auto frameworks = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
        ASSERT_NE (frameworks, nullptr) << text;
        ASSERT_NE (ours, nullptr) << text;
        // With false, attribute order counts too, along with names, values and children.
        EXPECT_TRUE (ours->isEquivalentTo (frameworks.get(), false))
            << text << "\n  ours:        " << ours->toString().toStdString()
            << "\n  framework's: " << frameworks->toString().toStdString();
    }
}

TEST (UntrustedXml, RefusesWhatItMustAndReturnsPromptly)
{
    // The zero-byte text uses a std::string literal so the zero and what follows stay in the
    // string; a plain literal would end there.
    std::vector<std::pair<std::string, std::string>> refused {
        { "", "no text" },
        { "<?xml version=\"1.0\"?>", "no element" },
        { "<a><b/>", "an unclosed root" },
        { "<a>\0</a>"s, "text that ends at a zero byte" },
        { "<a/><a/>", "two roots" },
        { "<a/>junk", "text after the root" },
        { "<a v=\"1\" v=\"2\"/>", "a repeated attribute" },
        { "<a>&nbsp;</a>", "an undefined entity" },
        { "<a>&#0;</a>", "a reference to the zero character" },
        { "<a v=\"&#xd800;\"/>", "a reference to a surrogate" },
        { "<a>&#1114112;</a>", "a reference beyond Unicode" },
        { "<a><?p?>x</a>", "a processing instruction inside" },
        { "<a/><?p?>", "a processing instruction after the root" },
        { "<!--c--><?xml version=\"1.0\"?><a/>", "a declaration that is not the first thing" },
        { "<!DOCTYPE a><a/>", "a document type declaration" },
        { "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", "an entity declaration" },
        { "<a v=\"\xc1\x8f\"/>", "an overlong UTF-8 form" },
        { "<a>\xed\xa0\x80</a>", "an encoded surrogate" },
        { "<a>\xe6\x97</a>", "a cut UTF-8 sequence" },
        { "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xe9</a>", "another declared encoding" },
        { "<a\xc2\xb7" "b/>", "a name the framework does not read" },
        { nested (65), "nesting deeper than 64 levels" },
        { nested (200000), "nesting far deeper" },
    };

    // Texts that hang the framework's parser are added, so a reader that failed to refuse one
    // would keep this test from ending.
    for (const auto* text : hangingXmlTexts)
        refused.push_back ({ text, "a text that hangs the framework's parser" });

    for (const auto& [text, what] : refused)
        EXPECT_EQ (parse (text), nullptr) << what;
}

TEST (UntrustedXml, RemovesBase64AndNotANumberValues)
{
    // The root loses its base64: attribute and its not-a-number value and keeps only keep. In b
    // only the attribute named value is removed, though other holds the same text.
    const auto xml = parse ("<a base64:x=\"-1.AAAA\" value=\" -NaN\" keep=\"1\"><b value=\"nan\" other=\"nan\"/><c value=\"0.5\"/></a>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 1);
    EXPECT_EQ (xml->getStringAttribute ("keep"), "1");
    EXPECT_FALSE (xml->getChildByName ("b")->hasAttribute ("value"));
    EXPECT_EQ (xml->getChildByName ("b")->getStringAttribute ("other"), "nan");
    EXPECT_EQ (xml->getChildByName ("c")->getStringAttribute ("value"), "0.5");
}

TEST (NumberText, ReadsAnyTextAsTheFrameworkReadsNumbers)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    const std::string zeros (5000, '0');

    // Reading stops at the first character that cannot continue a number, so 1,5 gives 1 and 0x10
    // gives 0. 400 nines overflow to infinity while 39 nines give 1e39. Zero padding and a 5000
    // exponent that cancel, as in 0.000…1e5000, give 0.1.
    const struct { std::string text; double value; } cases[] {
        { "0.25", 0.25 },              { "-18.0", -18.0 },            { "1e-07", 1.0e-7 },
        { "  0.5", 0.5 },              { "+0.5", 0.5 },               { "0.5abc", 0.5 },
        { ".5", 0.5 },                 { "5.", 5.0 },                 { "1e", 1.0 },
        { "2E+2", 200.0 },             { "abc", 0.0 },                { "", 0.0 },
        { "-", 0.0 },                  { "0x10", 0.0 },               { "1,5", 1.0 },
        { "nan", nan },                { " -NaN", nan },              { "nan(0x1)", nan },
        { "inf", inf },                { "-Infinity", -inf },
        { "1e9999999999", inf },       { "-1e99999999999999999999", -inf },
        { "1e-9999999999", 0.0 },      { std::string (400, '9'), inf },
        { "999999999999999999999999999999999999999", 1.0e39 },
        { "0." + zeros + "1e5000", 0.1 },
        { "1" + zeros + "e-5000", 1.0 },
        { zeros + ".25", 0.25 },
    };

    for (const auto& c : cases)
    {
        const juce::String text (c.text);
        const auto value = readNumberText (text);

        // Not a number equals nothing, so it is checked with isnan and its canonical text is
        // skipped.
        if (std::isnan (c.value))
        {
            EXPECT_TRUE (std::isnan (value)) << c.text;
            continue;
        }

        EXPECT_EQ (value, c.value) << c.text;

        // The canonical text is short, reads back as the same number and stays as it is.
        const auto canonical = makeCanonicalNumberText (text);
        // At most 32 characters even for the 5000-digit inputs.
        EXPECT_LE (canonical.length(), 32) << c.text;
        // Canonicalising a canonical text changes nothing.
        EXPECT_EQ (makeCanonicalNumberText (canonical), canonical) << c.text;
        // Read back by the framework's getDoubleValue, within the few units in the last place that
        // EXPECT_DOUBLE_EQ allows.
        EXPECT_DOUBLE_EQ (canonical.getDoubleValue(), c.value) << c.text << " -> " << canonical;
    }
}

TEST (NumberText, KeepsTheFrameworksOwnTextAsItIs)
{
    // Texts in the framework's own style, including -0.0 and 1e-07, must come back character for
    // character.
    for (const char* text : { "0.2000000029802322", "0.0", "1.0", "-18.0", "-2.5", "0.64000004529953", "1e-07", "-0.0", "12" })
        EXPECT_EQ (makeCanonicalNumberText (text), text);

    // A fixed seed gives the same 10000 values each run, spread from -18 up to 12, each written as
    // text by juce::var.
    juce::Random random (7);

    for (int i = 0; i < 10000; ++i)
    {
        const auto written = juce::var ((double) (random.nextFloat() * 30.0f - 18.0f)).toString();
        EXPECT_EQ (makeCanonicalNumberText (written), written);
    }
}

// A fixed buffer filled by the outside (a host's name, a track's name) may have no terminator.
TEST (UntrustedText, ReadsUtf16OnlyWithinItsBuffer)
{
    // units is the whole buffer, zeros included; text is what must be read, or nullopt when the
    // buffer must be refused.
    struct Case
    {
        const char* what;
        std::u16string units; // the whole buffer
        std::optional<std::u16string> text;
    };

    // Appends a zero unit and then more units; withZero (u"Bass", u"xyz") gives eight units with
    // the zero at index 4.
    const auto withZero = [] (std::u16string text, std::u16string after)
    {
        text.push_back (0);
        return text + after;
    };

    // A buffer is refused for an unpaired surrogate before the first zero, or before the buffer's
    // end when there is no zero. One after the zero is never looked at.
    const Case cases[] {
        { "ends at its zero", withZero (u"Bass", u"xyz"), u"Bass" },
        { "fills the buffer", u"Bass", u"Bass" },
        { "empty", withZero (u"", u"xyz"), u"" },
        { "surrogate pair", withZero (u"B\xd83c\xdfb5", u""), u"B\xd83c\xdfb5" },
        { "surrogate pair at the buffer's end", u"B\xd83c\xdfb5", u"B\xd83c\xdfb5" },
        { "high surrogate at the buffer's end", u"Bass\xd83c", std::nullopt },
        { "high surrogate before the zero", withZero (u"Bass\xd83c", u"xyz"), std::nullopt },
        { "high surrogate before another", u"\xd83c\xd83c\xdfb5", std::nullopt },
        { "low surrogate alone", u"\xdfb5" u"Bass", std::nullopt },
        { "unpaired surrogate after the zero", withZero (u"Bass", u"\xd83c"), u"Bass" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Exactly as long as the buffer, so reading past it leaves the allocation.
        const std::vector<char16_t> buffer (c.units.begin(), c.units.end());
        // The count lets the reader stop at the buffer's end when no zero comes.
        const auto text = readUntrustedUtf16 (buffer.data(), buffer.size());
        ASSERT_EQ (text.has_value(), c.text.has_value());

        if (text.has_value())
        {
            // The expected text is converted by the framework from its zero-terminated UTF-16
            // copy.
            EXPECT_EQ (*text, juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (c.text->c_str()))));
        }
    }
}

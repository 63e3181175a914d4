/*
 * Tests the processor's saved-state blob: its exact bytes, round trips of values and preset name,
 * refusal of damaged blobs, and how restored values are limited, snapped or defaulted. Each test
 * uses the ProcessorWithPresets fixture through its saveState, restoreState, setValue and
 * allValues helpers. Some tests call SetUp again to get a fresh processor while keeping a blob or
 * values taken before.
 */
#include "PresetTestSupport.h"

#include "preset_library/FactoryPresets.h"
#include "support/HangingXmlTexts.h"

#include <limits>

namespace
{
// The exact XML a fresh processor writes. Its parameters are in id order with their defaults in
// the framework's number text, and the preset name it starts with is a root attribute.
const std::string freshXml =
    R"(<?xml version="1.0" encoding="UTF-8"?> <Torvanel currentPreset="Factory/01 Deep Foundation">)"
    R"(<PARAM id="bite" value="0.2000000029802322"/><PARAM id="body" value="0.3500000238418579"/>)"
    R"(<PARAM id="drive" value="0.0"/><PARAM id="follow" value="1.0"/><PARAM id="killTrench" value="0.0"/>)"
    R"(<PARAM id="mix" value="1.0"/><PARAM id="monoLows" value="1.0"/><PARAM id="movement" value="0.1500000059604645"/>)"
    R"(<PARAM id="output" value="0.0"/><PARAM id="sub" value="0.4500000178813934"/></Torvanel>)";

// Reads four bytes at the offset as a little-endian number on any machine; offset 4 is the blob's
// length field. The caller keeps offset + 4 within the blob.
juce::uint32 readLittleEndian (const juce::MemoryBlock& blob, size_t offset)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (blob.getData()) + offset);
}

// Collects each root child's id attribute, or its tag name when it has none; a text that does not
// parse gives an empty list.
juce::StringArray childIds (const juce::String& xmlText)
{
    juce::StringArray ids;
    if (auto xml = juce::parseXML (xmlText))
        for (auto* child : xml->getChildIterator())
            ids.add (child->getStringAttribute ("id", child->getTagName()));
    return ids;
}

using StateBlob = ProcessorWithPresets;
} // namespace

// A blob is a 4-byte magic, a 4-byte little-endian length, the XML text and one zero byte. For a
// text of N bytes the blob holds N + 9 bytes and the length field holds N.
TEST_F (StateBlob, FreshProcessorSavesTheDocumentedBytes)
{
    const auto blob = saveState();
    ASSERT_EQ (blob.getSize(), freshXml.size() + 9);

    const auto* bytes = static_cast<const unsigned char*> (blob.getData());
    EXPECT_EQ (std::string (bytes, bytes + 4), "VC2!");
    EXPECT_EQ (readLittleEndian (blob, 4), blob.getSize() - 9);
    EXPECT_EQ (std::string (bytes + 8, bytes + 8 + freshXml.size()), freshXml);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);
    EXPECT_EQ (saveState(), blob) << "saving twice without changes gives identical blobs";
}

TEST_F (StateBlob, RoundTripRestoresValuesAndPresetName)
{
    setValue ("sub", 0.731f);
    setValue ("follow", 0.0f);
    setValue ("output", -7.3f);
    // Ampersand, quotes and angle brackets test the escaping of the name in both directions.
    presets().setCurrentPresetName ("Live/Warm & \"loud\" <set>");
    const auto blob = saveState();
    const auto values = allValues();

    SetUp();
    restoreState (blob);

    EXPECT_EQ (allValues(), values);
    EXPECT_EQ (presets().currentPresetName, "Live/Warm & \"loud\" <set>");
    EXPECT_FALSE (processor->parameterState.state.hasProperty ("currentPreset")) << "the name stays out of the live tree";
    EXPECT_FALSE (presets().isModified());
    EXPECT_EQ (saveState(), blob) << "restored values keep their text";

    setValue ("mix", 0.5f);
    EXPECT_TRUE (presets().isModified());
}

TEST_F (StateBlob, UnreadableBlobsChangeNothing)
{
    const auto good = saveState();
    // Copies the good blob and overwrites bytes 4 to 7, the length field, stored little-endian.
    auto withLength = [&] (juce::uint32 length)
    {
        auto blob = good;
        static_cast<juce::uint32*> (blob.getData())[1] = juce::ByteOrder::swapIfBigEndian (length);
        return blob;
    };
    // Copies the good blob and overwrites one byte: offset 0 lies in the magic, offset 60 inside
    // the XML text.
    auto withByte = [&] (size_t offset, char byte)
    {
        auto blob = good;
        static_cast<char*> (blob.getData())[offset] = byte;
        return blob;
    };

    // Marks a case whose blob is passed with its real size; the other three pass 8, 0 or -5 bytes
    // of the good blob.
    constexpr int wholeBlob = std::numeric_limits<int>::min();
    struct Case { juce::MemoryBlock blob; int size; std::string what; };
    // A length of size - 30 is 21 bytes shorter than the text, since the blob is the text plus 9
    // bytes.
    std::vector<Case> cases {
        { good, 8, "eight bytes" },
        { good, 0, "nothing" },
        { good, -5, "a negative size" },
        { withByte (0, 'W'), wholeBlob, "another magic" },
        { withLength (0), wholeBlob, "length 0" },
        { withLength (0x80000010u), wholeBlob, "length with its top bit set" },
        { withLength ((juce::uint32) good.getSize() - 30), wholeBlob, "length shorter than the text" },
        { withByte (60, '\0'), wholeBlob, "a zero byte inside the text" },
        { makeBlob ("<Torvanel><PARAM id=\"mix\" value=\"0.5\"/>"), wholeBlob, "unclosed root" },
        { makeBlob ("<?xml version=\"1.0\"?> just text"), wholeBlob, "no element" },
        { makeBlob ("<Torvanel currentPreset=\"Cut\""), wholeBlob, "cut inside the root's start tag" },
        { makeBlob ("<Torvanel><?pi?>text</Torvanel>"), wholeBlob, "a processing instruction" },
        { makeBlob ("<!DOCTYPE Torvanel><Torvanel/>"), wholeBlob, "a document type declaration" },
        { makeBlob ("<Torvanel currentPreset=\"\xc1\x8f\"/>"), wholeBlob, "invalid UTF-8" },
        { makeBlob ("<Torvanel><PARAM id=\"mix\" value=\"0.2\" value=\"0.9\"/></Torvanel>"), wholeBlob, "a repeated attribute" },
        { makeBlob ("<Torvanel/><Torvanel/>"), wholeBlob, "two roots" },
    };

    for (const auto* text : hangingXmlTexts)
        cases.push_back ({ makeBlob (text), wholeBlob, std::string ("the hanging text ") + text });

    // The name is set and a value changed after it, so a failed restore that reset the name or
    // cleared the mark would show.
    setValue ("body", 0.9f);
    presets().setCurrentPresetName ("Mine/Before");
    setValue ("mix", 0.25f); // modified since the name was set
    const auto before = allValues();

    for (const auto& c : cases)
    {
        // Sizes here may disagree with the data, so each blob goes to setStateInformation
        // directly.
        processor->setStateInformation (c.blob.getData(), c.size != wholeBlob ? c.size : (int) c.blob.getSize());
        EXPECT_EQ (allValues(), before) << c.what;
        EXPECT_EQ (presets().currentPresetName, "Mine/Before") << c.what;
        EXPECT_TRUE (presets().isModified()) << c.what;
    }
}

TEST_F (StateBlob, ALengthBeyondTheDataReadsWhatIsThere)
{
    auto blob = makeBlob (R"(<Torvanel currentPreset="Long"><PARAM id="mix" value="0.25"/></Torvanel>)");
    // The length field claims 100000 bytes, far more than the blob holds; the restore still reads
    // the text that is there.
    static_cast<juce::uint32*> (blob.getData())[1] = juce::ByteOrder::swapIfBigEndian (100000u);
    restoreState (blob);
    EXPECT_EQ (value ("mix"), 0.25f);
    EXPECT_EQ (presets().currentPresetName, "Long");
}

TEST_F (StateBlob, AcceptsAnyRootTagAndCarriesForeignContent)
{
    // The root tag is foreign and carries an extra attribute, an unknown child and a PARAM with no
    // matching parameter. Only mix is applied, and the next save keeps all the rest.
    restoreState (makeBlob (R"(<Elsewhere colour="teal" currentPreset="X"><PARAM id="mix" value="0.5"/>)"
                            R"(<Note text="kept"/><PARAM id="nothing" value="3"/></Elsewhere>)"));
    EXPECT_EQ (value ("mix"), 0.5f);
    EXPECT_EQ (presets().currentPresetName, "X");

    const auto xml = juce::parseXML (xmlOf (saveState()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Elsewhere");
    EXPECT_EQ (xml->getStringAttribute ("colour"), "teal");
    EXPECT_EQ (xml->getAttributeName (1), "currentPreset") << "added after the tree's own properties";
    EXPECT_NE (xml->getChildByName ("Note"), nullptr);
    EXPECT_NE (xml->getChildByAttribute ("id", "nothing"), nullptr);
}

TEST_F (StateBlob, MissingOrEmptyPresetNameMeansTheDefaultPreset)
{
    // One text lacks currentPreset and one has it empty; both replace the name set just before.
    for (const auto* xml : { R"(<Torvanel><PARAM id="mix" value="0.5"/></Torvanel>)",
                             R"(<Torvanel currentPreset=""><PARAM id="mix" value="0.5"/></Torvanel>)" })
    {
        presets().setCurrentPresetName ("Something/Else");
        restoreState (makeBlob (xml));
        EXPECT_EQ (presets().currentPresetName, defaultPresetName) << xml;
    }
}

TEST_F (StateBlob, PartialStateKeepsTheOtherParametersThroughLaterRoundTrips)
{
    setValue ("body", 0.9f);
    setValue ("drive", 1.0f);
    setValue ("sub", 0.1f);
    saveState(); // the framework has written every value to the tree by now

    // Only mix and sub are named; the other eight parameters keep the values set above.
    restoreState (makeBlob (R"(<Torvanel><PARAM id="mix" value="0.5"/><PARAM id="sub" value="0.25"/></Torvanel>)"));
    EXPECT_EQ (value ("mix"), 0.5f);
    EXPECT_EQ (value ("sub"), 0.25f);
    EXPECT_FLOAT_EQ (value ("body"), 0.9f);
    EXPECT_EQ (value ("drive"), 1.0f);

    const auto second = saveState();
    // Restored children come first, then the eight the blob lacked, in their earlier order.
    EXPECT_EQ (childIds (xmlOf (second)),
               juce::StringArray ({ "mix", "sub", "bite", "body", "drive", "follow", "killTrench", "monoLows", "movement", "output" }));

    // A second restore, into a processor whose values all differ, must bring back every value.
    const auto expected = allValues();
    // Every value is set to 0 and saved, so the tree holds zeros. Restoring the ten-child blob
    // must replace each one.
    SetUp();
    for (auto* id : parameterIds)
        setValue (id, 0.0f);
    saveState();
    restoreState (second);
    EXPECT_EQ (allValues(), expected);
}

TEST_F (StateBlob, ValuesAreSnappedLimitedOrDefaulted)
{
    // Bite is saved at 0.9, so the restore must reset it to its default rather than keep the
    // tree's value.
    setValue ("bite", 0.9f);
    saveState();

    setValue ("mix", 0.5f);
    restoreState (makeBlob (R"(<Torvanel><PARAM id="sub" value="7"/><PARAM id="output" value="-40"/>)"
                            R"(<PARAM id="movement" value="0.12345"/><PARAM id="drive" value="0.7"/>)"
                            R"(<PARAM id="bite"/><PARAM id="mix" value="nan"/></Torvanel>)"));
    // Sub 7 is limited to 1, output -40 to -18, movement 0.12345 snaps to 0.123 and drive 0.7
    // lands on 1.
    EXPECT_EQ (value ("sub"), 1.0f);
    EXPECT_EQ (value ("output"), -18.0f);
    EXPECT_NEAR (value ("movement"), 0.123f, 1.0e-6f);
    EXPECT_EQ (value ("drive"), 1.0f);
    EXPECT_FLOAT_EQ (value ("bite"), 0.2f) << "a child without a value returns the parameter to its default";
    EXPECT_EQ (value ("mix"), 1.0f) << "so does a value that is not a number";

    // ...and that default travels on in the next blob.
    const auto xml = juce::parseXML (xmlOf (saveState()));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->getChildByAttribute ("id", "bite")->hasAttribute ("value"));
}

// Long digit runs made the framework's number reading overflow; they now read safely and the
// usual rules apply to what they read as.
TEST_F (StateBlob, HostileNumbersFollowTheRestoreRules)
{
    const std::string zeros (5000, '0');
    restoreState (makeBlob ("<Torvanel><PARAM id=\"output\" value=\"-99999999999999999999e99999999999\"/>"
                            "<PARAM id=\"sub\" value=\"1e-99999999999\"/>"
                            "<PARAM id=\"mix\" value=\"" + zeros + ".25\"/>"
                            "<PARAM id=\"body\" value=\"0." + zeros + "7e5000\"/>"
                            "<PARAM id=\"bite\" value=\"  +0.75xyz\"/>"
                            "<PARAM id=\"movement\" value=\"999999999999999999999999999999999999999\"/></Torvanel>"));
    // The huge negative output is limited to -18 and the tiny sub reads as 0. The zero-padded mix
    // and body read as 0.25 and 0.7. Bite skips its spaces and plus sign and stops at the letters,
    // and movement's 1e39 is limited to 1.
    EXPECT_EQ (value ("output"), -18.0f);
    EXPECT_EQ (value ("sub"), 0.0f);
    EXPECT_EQ (value ("mix"), 0.25f);
    EXPECT_FLOAT_EQ (value ("body"), 0.7f);
    EXPECT_FLOAT_EQ (value ("bite"), 0.75f);
    EXPECT_EQ (value ("movement"), 1.0f);

    // A value that the restore left as it was keeps its canonical text in the next blob.
    const auto xml = juce::parseXML (xmlOf (saveState()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("id", "mix")->getStringAttribute ("value"), "0.25");
}

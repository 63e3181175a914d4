// The standalone's settings file is read by the framework only when it can take it: anything
// else is moved aside, never deleted, with the saved state kept where it can be read.

#include "SettingsTestSupport.h"

#include "support/HangingXmlTexts.h"
#include "support/LargeStateDocuments.h"

namespace
{
using namespace standalone_settings;

/** A VALUE element as the framework writes it, the value escaped by the framework. */
std::string valueElement (const char* name, const juce::String& value)
{
    // Built with juce::XmlElement, so quotes, ampersands and angle brackets in the value are
    // escaped exactly as the framework writes them, on one line and with no XML header.
    juce::XmlElement element ("VALUE");
    element.setAttribute ("name", name);
    element.setAttribute ("val", value);
    return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
}

// Its attribute holds escaped entities, which a reader must decode and keep.
const std::string audioSetup = R"(<VALUE name="audioSetup"><DEVICESETUP deviceType="JACK" audioOutputDeviceName="Out &amp; &quot;Main&quot;" audioDeviceRate="48000.0"/></VALUE>)";
} // namespace

TEST_F (StandaloneSettingsFile, TheFrameworksOwnFileWithTheLargestStateIsReadAsItIs)
{
    // The largest state the processor accepts, as the framework's standalone keeps it.
    const auto blob = wrapTextInStateBlob (largestate::withLength (UntrustedXmlLimits::maximumTextBytes));
    // The largest text wrapped as a state blob comes to exactly maximumStateBlobBytes, and the
    // processor still accepts it, so this is the upper bound of what may be saved.
    ASSERT_EQ (blob.size(), UntrustedXmlLimits::maximumStateBlobBytes);
    TorvanelAudioProcessor processor;
    ASSERT_TRUE (processor.restoreState (blob.data(), (int) blob.size()));
    const auto largestState = juce::MemoryBlock (blob.data(), blob.size()).toBase64Encoding();
    // getStateTextLength must give the base64 length of a blob of that size, since the file keeps
    // the state as text.
    EXPECT_EQ ((std::size_t) largestState.getNumBytesAsUTF8(), getStateTextLength (blob.size()));

    {
        // Written by juce::PropertiesFile itself, with escaped text, negative numbers and a nested
        // XML value around the state.
        juce::PropertiesFile written (file, options);
        written.setValue ("audioSetup", juce::parseXML (R"(<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="HDA &amp; &quot;Front&quot;" audioDeviceRate="48000.0" audioDeviceBufferSize="512" audioDeviceInChans="11" audioDeviceOutChans="11"/>)").get());
        written.setValue ("shouldMuteInput", true);
        written.setValue ("filterState", largestState);
        written.setValue ("windowX", 120);
        written.setValue ("windowY", -40);
        written.setValue ("lastStateFile", "/home/user/<odd> & \"named\".state");
        ASSERT_TRUE (written.save());
    }

    const auto content = read (file);
    // The file outgrows the limit on text alone and must still be readable, so the file's own size
    // limit is separate from that one.
    EXPECT_GT (content.size(), UntrustedXmlLimits::maximumTextBytes);
    EXPECT_TRUE (isReadableByTheFramework (content));

    const auto settings = openSettings (options);
    // openSettings must give the same properties the framework gets by reading the file directly,
    // and must move nothing aside.
    EXPECT_EQ (settings->getAllProperties(), juce::PropertiesFile (file, options).getAllProperties());
    EXPECT_EQ (settings->getValue ("filterState"), largestState);
    EXPECT_FALSE (aside (1).exists());

    // Nothing changed, nothing written; on a change the framework writes the same file.
    EXPECT_TRUE (settings->saveIfNeeded());
    EXPECT_EQ (read (file), content);
    settings->setValue ("windowX", 121);
    // Changing a value and setting it back still counts as a change; the save then writes bytes
    // identical to the framework's first file.
    settings->setValue ("windowX", 120);
    ASSERT_TRUE (settings->saveIfNeeded());
    EXPECT_EQ (read (file), content);
}

TEST_F (StandaloneSettingsFile, WhatTheFrameworkCannotTakeIsRefusedAndTheStateKeptWhereItReads)
{
    // isReadable says whether the framework may read the content. keepsState says whether
    // findSavedState must still find the state, which is then the fixture's stateText.
    struct Case
    {
        const char* what;
        std::string content;
        bool isReadable, keepsState;
    };

    // Pads the settings with spaces to exactly the given length. If the empty settings are N
    // bytes, longest (L) adds L - N spaces, so a file of maximumFileBytes stays readable and one
    // byte more does not.
    const auto longest = [this] (std::size_t length)
    {
        return settingsWith (std::string (length - settingsWith ({}).size(), ' '));
    };

    std::string nestedValue;

    // Makes maximumDepth + 1 nested a elements, since i runs from 0 to maximumDepth inclusive, and
    // VALUE and PROPERTIES still wrap them.
    for (int i = 0; i <= UntrustedXmlLimits::maximumDepth; ++i)
        nestedValue = "<a>" + nestedValue + "</a>";

    // Where a file is refused but keepsState holds, the state is found outside the part the
    // framework cannot take; a broken, cut or foreign file keeps nothing. The base64 length for n
    // bytes is (n * 8 + 5) / 6 characters, rounded up, so 3 bytes give 4. A bad filterState
    // followed by a good one stays readable and keeps the later, good state.
    const Case cases[] {
        { "as the framework writes it", settingsWith (audioSetup), true, true },
        { "after a byte order mark", "\xef\xbb\xbf" + settingsWith (audioSetup), true, true },
        { "the longest file", longest (maximumFileBytes), true, true },
        { "one byte longer", longest (maximumFileBytes + 1), false, false },

        { "200000 levels in a value", deepSettings(), false, true },
        { "200000 levels before the state, as children of the root",
          settingsWith (largestate::repeated ("<a>", 200000) + largestate::repeated ("</a>", 200000)), false, true },
        { "too many elements in a value",
          settingsWith ("<VALUE name=\"x\">" + largestate::repeated ("<a/>", UntrustedXmlLimits::maximumElements) + "</VALUE>"), false, true },
        { "too many attributes in a value",
          settingsWith ("<VALUE name=\"x\"><a" + largestate::emptyAttributes (UntrustedXmlLimits::maximumAttributesPerElement + 1) + "/></VALUE>"), false, true },
        { "too many attributes at the top",
          settingsWith ("<VALUE name=\"x\"" + largestate::emptyAttributes (UntrustedXmlLimits::maximumAttributesPerElement + 1) + "/>"), false, false },

        // The framework parses such values again when it saves, the audio setup when it starts.
        { "a value nested deeper than saved state may be", settingsWith (valueElement ("audioSetup", nestedValue)), false, true },
        { "a value on which the framework's parser never returns", settingsWith (valueElement ("x", hangingXmlTexts[0])), false, true },
        { "an audio setup longer than saved state may be as the framework writes it out",
          settingsWith ("<VALUE name=\"audioSetup\"><DEVICESETUP a=\"" + std::string (300000, '>') + "\"/></VALUE>"), false, true },

        // The framework allocates the size that the state's text claims.
        { "a state of -1 bytes", "<PROPERTIES>" + valueElement ("filterState", "-1.AAAA") + "</PROPERTIES>", false, false },
        { "a state larger than the processor accepts",
          "<PROPERTIES>" + valueElement ("filterState", juce::String (UntrustedXmlLimits::maximumStateBlobBytes + 1) + "." + juce::String::repeatedString ("A", (int) (((UntrustedXmlLimits::maximumStateBlobBytes + 1) * 8 + 5) / 6))) + "</PROPERTIES>", false, false },
        { "a state of -1 bytes, then a good one", settingsWith (valueElement ("filterState", "-1.AAAA")), true, true },

        { "a processing instruction and text, on which the framework's parser never returns", settingsWith ("<?p?>x"), false, false },
        { "a document type", "<!DOCTYPE PROPERTIES [<!ENTITY e \"x\">]>" + settingsWith ({}), false, false },
        { "another root", "<Torvanel/>", false, false },
        { "cut", deepSettings().substr (0, 1000000), false, false },
        { "the framework's binary form", std::string ("PROP\x01\0\0\0\x0b\0\0\0filterState", 23), false, false },
        { "UTF-16", std::string ("\xff\xfe<\0P\0/\0>\0", 10), false, false },
        { "empty", {}, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (isReadableByTheFramework (c.content), c.isReadable);
        // An empty juce::String stands for no state found.
        EXPECT_EQ (findSavedState (c.content), c.keepsState ? stateText : juce::String());
    }
}

TEST_F (StandaloneSettingsFile, AnUnreadableFileIsMovedAsideAndItsStateKept)
{
    const auto deep = deepSettings();
    // Too deep for the framework, yet it holds a state that can be recovered.
    write (file, deep);

    {
        const auto settings = openSettings (options);
        // The unreadable file is moved to the first aside name byte for byte, and the new settings
        // start with only the recovered state.
        EXPECT_EQ (read (aside (1)), deep);
        EXPECT_EQ (settings->getAllProperties().getAllKeys(), juce::StringArray { "filterState" });
        EXPECT_EQ (settings->getValue ("filterState"), stateText);

        settings->setValue ("windowX", 50);
        // The save writes a fresh file in the usual place and leaves the moved file alone.
        ASSERT_TRUE (settings->saveIfNeeded());
    }

    // Saved in the usual place, the file is read as usual; the file aside stays as it was.
    EXPECT_TRUE (isReadableByTheFramework (read (file)));
    const auto settings = openSettings (options);
    EXPECT_EQ (settings->getValue ("filterState"), stateText);
    EXPECT_EQ (settings->getIntValue ("windowX"), 50);
    EXPECT_EQ (read (aside (1)), deep);
    // One unreadable file takes only one aside name.
    EXPECT_FALSE (aside (2).exists());
}

TEST_F (StandaloneSettingsFile, FilesAsideStayAsTheyAre)
{
    // An existing file aside is never overwritten; the unreadable file takes the next free number,
    // aside (2), with its "-2" suffix.
    write (aside (1), "older");
    write (file, "garbage");
    openSettings (options);
    EXPECT_EQ (read (aside (1)), "older");
    EXPECT_EQ (read (aside (2)), "garbage");

    // With every name taken, the file stays, and nothing is saved over it.
    for (int number = 3; number <= 100; ++number)
        write (aside (number), "older");

    // With aside (1) to aside (100) all taken, no name is left, so this unreadable file stays in
    // place.
    write (file, deepSettings());
    const auto settings = openSettings (options);
    EXPECT_EQ (settings->getValue ("filterState"), stateText);
    settings->setValue ("windowX", 50);
    // The save is refused so the unreadable file is not replaced, and no 101st name is tried.
    EXPECT_FALSE (settings->saveIfNeeded());
    EXPECT_EQ (read (file), deepSettings());
    EXPECT_FALSE (aside (101).exists());
}

TEST_F (StandaloneSettingsFile, AnEmptyFileIsNoSettingsAndStaysWhereItIs)
{
    // An empty file counts as no settings rather than an unreadable one: nothing is moved, and a
    // save fills it.
    write (file, {});
    const auto settings = openSettings (options);
    EXPECT_TRUE (settings->getAllProperties().getAllKeys().isEmpty());
    EXPECT_FALSE (aside (1).exists());

    settings->setValue ("windowX", 50);
    ASSERT_TRUE (settings->saveIfNeeded());
    EXPECT_TRUE (isReadableByTheFramework (read (file)));
}

TEST_F (StandaloneSettingsFile, AFolderInItsPlaceIsMovedAside)
{
    // A folder with content sits where the settings file should be.
    ASSERT_TRUE (file.getChildFile ("inside").create());

    const auto settings = openSettings (options);
    // The whole folder, content included, goes to the first aside name, and a regular file can
    // then be saved in its place.
    EXPECT_TRUE (aside (1).getChildFile ("inside").existsAsFile());
    settings->setValue ("windowX", 50);
    EXPECT_TRUE (settings->saveIfNeeded());
    EXPECT_TRUE (file.existsAsFile());
}

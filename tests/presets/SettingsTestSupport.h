#pragma once

#include "deliverables/standalone/StandaloneSettingsFile.h"

#include "audio_engine/TorvanelAudioProcessor.h"
#include "preset_library/UserApplicationDataFolder.h"

#include "support/LargeStateDocuments.h"

#include <gtest/gtest.h>

#include <string>

/** The standalone's settings file in a folder of its own, and the saved state of a processor
    whose mix is not the default, as the framework keeps it in the file. */
class StandaloneSettingsFile : public testing::Test
{
protected:
    void SetUp() override
    {
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());

        options.applicationName = "Torvanel";
        options.filenameSuffix = ".settings";
        options.folderName = folder.getFullPathName();
        ASSERT_EQ (options.getDefaultFile(), file);

        TorvanelAudioProcessor processor;
        auto* mix = processor.parameterState.getParameter ("mix");
        mix->setValueNotifyingHost (mix->convertTo0to1 (0.25f));
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        stateText = blob.toBase64Encoding();
    }

    void TearDown() override { folder.deleteRecursively(); }

    /** A settings file with that content, then the state. */
    std::string settingsWith (const std::string& content) const
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + content
             + "<VALUE name=\"filterState\" val=\"" + stateText.toStdString() + "\"/></PROPERTIES>\n";
    }

    /** 200000 levels in a value, more than the framework's reader can recurse through. */
    std::string deepSettings() const
    {
        return settingsWith ("<VALUE name=\"deep\">" + largestate::repeated ("<a>", 200000) + largestate::repeated ("</a>", 200000) + "</VALUE>");
    }

    static void write (const juce::File& target, const std::string& content)
    {
        ASSERT_TRUE (target.replaceWithData (content.data(), content.size()));
    }

    static std::string read (const juce::File& source)
    {
        juce::MemoryBlock content;
        source.loadFileAsData (content);
        return { static_cast<const char*> (content.getData()), content.getSize() };
    }

    juce::File aside (int number) const
    {
        return folder.getChildFile ("Torvanel.settings.unreadable" + (number > 1 ? "-" + juce::String (number) : juce::String()));
    }

    const juce::File folder = getUserApplicationDataFolder().getChildFile ("SettingsTest");
    const juce::File file = folder.getChildFile ("Torvanel.settings");
    juce::PropertiesFile::Options options;
    juce::String stateText;
};

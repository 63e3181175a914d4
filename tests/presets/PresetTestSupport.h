/*
 * A gtest fixture that gives each test a new processor over an emptied presets folder. Its helpers
 * read and set parameters by id in their own units, take and restore the processor's state as a
 * blob, and build blobs from XML text. They also write preset files and list the files elsewhere
 * under the home folder. SetUp deletes the folder before the processor is made, so whatever the
 * processor does to its folder at construction happens on an empty one.
 */
#pragma once

#include "audio_engine/ParameterIds.h"
#include "audio_engine/TorvanelAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

/** A fresh processor over an empty presets folder. */
class ProcessorWithPresets : public testing::Test
{
protected:
    void SetUp() override
    {
        PresetLibrary::getPresetsFolder().deleteRecursively();
        processor = std::make_unique<TorvanelAudioProcessor>();
    }

    PresetLibrary& presets() { return processor->presetLibrary; }

    /* Reads the raw value, in the parameter's own range rather than 0 to 1. */
    float value (const char* id) const { return processor->parameterState.getRawParameterValue (id)->load(); }

    void setValue (const char* id, float newValue)
    {
        auto* parameter = processor->parameterState.getParameter (id);
        /* setValueNotifyingHost takes a normalised value, so the plain value is converted first;
           the change then goes through as a host-notified edit. */
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (newValue));
    }

    std::map<std::string, float> allValues() const
    {
        std::map<std::string, float> values;
        /* Keyed by id, so two snapshots compare regardless of order and a mismatch names the
           parameter. */
        for (auto* id : parameterIds)
            values[id] = value (id);
        return values;
    }

    juce::MemoryBlock saveState() const
    {
        juce::MemoryBlock blob;
        processor->getStateInformation (blob);
        return blob;
    }

    void restoreState (const juce::MemoryBlock& blob)
    {
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
    }

    static juce::String xmlOf (const juce::MemoryBlock& blob)
    {
        /* Skips the two 4-byte header words and the trailing zero that makeBlob lays out. A
           20-byte text makes a 29-byte blob, read from offset 8 for 29 - 9 = 20 bytes. */
        return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
    }

    /** Wraps XML text as a blob: magic, length of the text, text, zero byte. */
    static juce::MemoryBlock makeBlob (const std::string& xml)
    {
        juce::MemoryBlock blob;
        /* Both words are stored little-endian on any host. */
        const juce::uint32 header[] { juce::ByteOrder::swapIfBigEndian (0x21324356u),
                                      juce::ByteOrder::swapIfBigEndian ((juce::uint32) xml.size()) };
        blob.append (header, sizeof (header));
        blob.append (xml.data(), xml.size());
        /* The zero byte is counted in the blob's size but not in the length word. */
        blob.append ("", 1);
        return blob;
    }

    static juce::File writePresetFile (const juce::String& relativePath, const juce::String& content)
    {
        auto file = PresetLibrary::getPresetsFolder().getChildFile (relativePath);
        /* Creates the sub-folders of a path such as "Live/Mixed.Xml" before the file is written. */
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content);
        return file;
    }

    /** Every file below the private home except inside the presets folder. */
    static juce::Array<juce::File> filesOutsideThePresetsFolder()
    {
        juce::Array<juce::File> outside;
        const auto home = juce::File (juce::String (std::getenv ("HOME")));

        /* Searches recursively for files only; folders themselves are not listed. */
        for (const auto& file : home.findChildFiles (juce::File::findFiles, true, "*"))
            if (! file.isAChildOf (PresetLibrary::getPresetsFolder()))
                outside.add (file);

        return outside;
    }

    std::unique_ptr<TorvanelAudioProcessor> processor;
};

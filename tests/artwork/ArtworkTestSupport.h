#pragma once

#include "audio_engine/TorvanelAudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace artwork_test
{
/** Opens an editor of the processor, paints all of it into an image and closes it again. */
inline juce::Image paintFreshEditor (TorvanelAudioProcessor& processor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    if (editor == nullptr || editor->getLocalBounds().isEmpty())
    {
        ADD_FAILURE() << "the processor gave no editor with a size";
        return {};
    }

    return editor->createComponentSnapshot (editor->getLocalBounds());
}
} // namespace artwork_test

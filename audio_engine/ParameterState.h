#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    Installs a restored tree as the parameter state. A parameter that the tree does not name
    keeps its current value: it gets a PARAM child holding that value, appended in identifier
    order. (JUCE 7 appends a child without a value and resets the parameter to its default,
    so without this a partial preset or state would lose settings.) The value of every child
    that names a parameter reaches the framework as canonical number text, or is removed when
    it reads as NaN, so that the parameter returns to its default.
*/
void replaceParameterState (juce::AudioProcessorValueTreeState& parameterState, juce::ValueTree newState);

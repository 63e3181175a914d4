#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/**
    The parameters' rules for turning text into values: the framework's default rules, with
    numbers read by readNumberText instead of the framework's reader, which overflows on long
    digit runs and exponents. For every text the framework reads without overflow the value
    is the same.
*/

/** A continuous parameter's value for a text: the number at its start (NaN for "nan"). */
float readContinuousParameterText (const juce::String& text);

/** A switch's value for a text: "on", "yes" or "true" and "off", "no" or "false" in any
    case, otherwise whether the whole number at the start of the text is non-zero. */
bool readSwitchParameterText (const juce::String& text);

/** The attributes with the continuous parameters' text rule. */
juce::AudioParameterFloatAttributes withSafeTextReading (juce::AudioParameterFloatAttributes attributes);

/** The attributes with the switches' text rule. */
juce::AudioParameterBoolAttributes withSafeTextReading (juce::AudioParameterBoolAttributes attributes);

/** The normalised value a text from outside stands for, or nothing when it reads as not a
    number: a host or user is then told that the text means nothing. */
std::optional<float> normalisedValueForText (const juce::AudioProcessorParameter& parameter, const juce::String& text);

/** The text a host shows for a normalised value it names: nothing for NaN, which stands for
    no value (the framework would write "nan"); infinities and other values outside 0 to 1
    give the text of the nearer end of the range. */
std::optional<juce::String> textForNormalisedValue (const juce::AudioProcessorParameter& parameter,
                                                    double normalised, int maximumLength);

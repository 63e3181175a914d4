/*
 * Turns parameter text into values with readNumberText in place of the framework's number reader,
 * and keeps NaN from crossing between host and parameter in either direction. The two read
 * functions become each float or bool parameter's value-from-string function through the
 * withSafeTextReading overloads. normalisedValueForText and textForNormalisedValue sit between a
 * host and a parameter's getValueForText and getText.
 */
#include "ParameterText.h"

#include "NumberText.h"

#include <cmath>
#include <cstdint>
#include <limits>

float readContinuousParameterText (const juce::String& text)
{
    const auto value = readNumberText (text);

    // A double beyond the float range has no float value; the framework's cast gives infinity.
    if (std::abs (value) > (double) std::numeric_limits<float>::max())
        return value > 0.0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();

    // Inside the float range the cast rounds to the nearest float; 1e39, for example, took the
    // branch above and became infinity instead.
    return (float) value;
}

bool readSwitchParameterText (const juce::String& text)
{
    static const juce::StringArray onTexts { TRANS ("on"), TRANS ("yes"), TRANS ("true") };
    static const juce::StringArray offTexts { TRANS ("off"), TRANS ("no"), TRANS ("false") };

    const auto lowerCaseText = text.toLowerCase();

    for (const auto& onText : onTexts)
        if (lowerCaseText == onText)
            return true;

    for (const auto& offText : offTexts)
        if (lowerCaseText == offText)
            return false;

    // The framework's whole-number reading wraps at 32 bits and then negates, which overflows
    // for -2147483648. Whether the number is zero needs neither the sign nor the negation.
    auto p = text.getCharPointer().findEndOfWhitespace();

    // Only the magnitude decides the result: "-0" and "0" both give false, while "-7" gives true.
    if (*p == '-')
        ++p;

    std::uint32_t value = 0;

    for (;;)
    {
        const auto c = p.getAndAdvance();

        if (c < '0' || c > '9')
            break;

        // Unsigned arithmetic wraps modulo 2^32 without undefined behaviour; "4294967296" wraps to
        // 0 and reads as off, as the framework's 32-bit wrap would.
        value = value * 10u + (std::uint32_t) (c - '0');
    }

    // Text with no leading digits, such as "maybe" or an empty string, leaves value at 0 and reads
    // as off.
    return value != 0;
}

juce::AudioParameterFloatAttributes withSafeTextReading (juce::AudioParameterFloatAttributes attributes)
{
    return attributes.withValueFromStringFunction (readContinuousParameterText);
}

juce::AudioParameterBoolAttributes withSafeTextReading (juce::AudioParameterBoolAttributes attributes)
{
    return attributes.withValueFromStringFunction (readSwitchParameterText);
}

std::optional<float> normalisedValueForText (const juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    const auto value = parameter.getValueForText (text);

    if (std::isnan (value))
        return std::nullopt;

    return value;
}

std::optional<juce::String> textForNormalisedValue (const juce::AudioProcessorParameter& parameter,
                                                    double normalised, int maximumLength)
{
    if (std::isnan (normalised))
        return std::nullopt;

    // Clamped in double before the cast, so +infinity gives the text for 1 and -infinity or -3.0
    // the text for 0.
    return parameter.getText ((float) juce::jlimit (0.0, 1.0, normalised), maximumLength);
}

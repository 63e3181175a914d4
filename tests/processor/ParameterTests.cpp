/*
 * Checks the processor's ten parameters against a table in host order (ids, names, labels, linear
 * ranges, steps, defaults and default texts), then feeds parameter texts through two paths.
 * normalisedValueForText must turn hostile strings into a finite normalised value or no value, and
 * getValueForText must agree exactly with a plain framework parameter of the same kind and range.
 */
#include "audio_engine/ParameterIds.h"
#include "audio_engine/ParameterText.h"
#include "audio_engine/TorvanelAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// One row per parameter, in the order the host sees them; switch rows are checked for the boolean
// parameter type instead of a step.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    bool isSwitch;
    float start, end, step, defaultValue;
    const char* label;
    const char* defaultText;
};

// Continuous parameters with a 0.001 step show three decimals and the 0.1 dB output shows one;
// switches show On or Off.
const ExpectedParameter expectedParameters[] {
    { "sub",        "Depth",       false, 0.0f,   1.0f,  0.001f, 0.45f, "",   "0.450" },
    { "body",       "Weight",      false, 0.0f,   1.0f,  0.001f, 0.35f, "",   "0.350" },
    { "bite",       "Bite",        false, 0.0f,   1.0f,  0.001f, 0.2f,  "",   "0.200" },
    { "movement",   "Movement",    false, 0.0f,   1.0f,  0.001f, 0.15f, "",   "0.150" },
    { "monoLows",   "Mono lows",   true,  0.0f,   1.0f,  1.0f,   1.0f,  "",   "On"    },
    { "follow",     "Follow",      true,  0.0f,   1.0f,  1.0f,   1.0f,  "",   "On"    },
    { "drive",      "Drive",       true,  0.0f,   1.0f,  1.0f,   0.0f,  "",   "Off"   },
    { "killTrench", "Kill trench", true,  0.0f,   1.0f,  1.0f,   0.0f,  "",   "Off"   },
    { "mix",        "Mix",         false, 0.0f,   1.0f,  0.001f, 1.0f,  "",   "1.000" },
    { "output",     "Output",      false, -18.0f, 12.0f, 0.1f,   0.0f,  "dB", "0.0"   },
};
} // namespace

TEST (Parameters, MatchTheTableInHostOrder)
{
    TorvanelAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // Guards the fixed ten-step loop below from reading past the table.
    ASSERT_EQ (parameters.size(), 10);

    for (int index = 0; index < 10; ++index)
    {
        const auto& expected = expectedParameters[index];
        SCOPED_TRACE (expected.id);

        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), expected.id);
        // parameterIds must list the same ids in the same order as the processor registers them.
        EXPECT_STREQ (parameterIds[(size_t) index], expected.id);
        // A length limit of 100 keeps names from being shortened before comparison.
        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_EQ (parameter->getLabel(), expected.label);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->isAutomatable(), true);
        EXPECT_EQ (parameter->isMetaParameter(), false);
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ (range.start, expected.start);
        EXPECT_EQ (range.end, expected.end);
        // Skew 1 with no symmetric skew means every range is linear between start and end.
        EXPECT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);

        if (expected.isSwitch)
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameter), nullptr);
        else
            EXPECT_EQ (range.interval, expected.step);

        // The framework snaps values to the step grid in float arithmetic, so 0.45 reads
        // back as the grid point nearest it, a rounding step away at most.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (parameter->getDefaultValue()), expected.defaultValue);
        // The value held in the parameter state must equal the default as well, not only the
        // parameter's own default.
        EXPECT_FLOAT_EQ (*processor.parameterState.getRawParameterValue (expected.id), expected.defaultValue);
        EXPECT_EQ (parameter->getCurrentValueAsText(), expected.defaultText);
    }
}

// Texts reach the parameters from hosts and from typing; the framework's own number reading
// overflows on some of them and reads others as NaN.
TEST (Parameters, TextsFromOutsideGiveAFiniteValueInRangeOrNothing)
{
    TorvanelAudioProcessor processor;
    // Huge exponents, integer limits, infinities, several NaN spellings, a million nines, blanks
    // and lone punctuation.
    const juce::String hostileTexts[] {
        "1e99999999999", "1e2147483648", "-1e-99999999999", "-2147483648", "4294967296", "inf", "-inf",
        "nan", "-nan", "NaN", "nan1", juce::String::repeatedString ("9", 1 << 20), "", " ", "%", "-", "1e", ".e5",
    };

    for (auto* parameter : processor.getParameters())
    {
        const auto isSwitch = dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr;

        for (const auto& text : hostileTexts)
        {
            SCOPED_TRACE (parameter->getName (100) + " \"" + text.substring (0, 20) + "\"");
            const auto value = normalisedValueForText (*parameter, text);

            // Any text containing "nan" must give a continuous parameter no value at all, while
            // switches must still return a value for it.
            if (! isSwitch && text.containsIgnoreCase ("nan"))
            {
                EXPECT_FALSE (value.has_value());
                continue;
            }

            ASSERT_TRUE (value.has_value());
            // Every other text, including infinities and overflowing numbers, must land in 0 to 1.
            EXPECT_TRUE (*value >= 0.0f && *value <= 1.0f) << *value;
        }
    }
}

// Wherever the framework's default text rules are defined, ours give the same values.
TEST (Parameters, TextRulesAgreeWithTheFrameworksDefaults)
{
    TorvanelAudioProcessor processor;
    // Texts on which the framework's default parsing gives a defined value: padding, signs,
    // exponents, trailing junk, units, boolean words and out-of-range integers.
    const juce::String texts[] {
        "0.5", " 0.25 ", "+.5e-1", "1e3", "-0", "12abc", "abc", "", "0x10", "1.2.3", "0.0005", "0.0015", "-6 dB",
        "1e-400", "123456789012345678901234567890", "1E+2", "5e", "on", "Yes", "TRUE", "off", "No", "False", "2",
        "-1", "4294967296", " 7", "-4294967297", "yes please",
    };

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);

        std::unique_ptr<juce::RangedAudioParameter> frameworkDefault;

        // The reference parameter has the same kind and, for continuous parameters, the same
        // range, so its getValueForText is the framework default that ours must match.
        if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
            frameworkDefault = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "reference", 1 }, "reference", false);
        else
            frameworkDefault = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "reference", 1 }, "reference",
                                                                            ranged->getNormalisableRange(), 0.0f);

        for (const auto& text : texts)
            EXPECT_EQ (parameter->getValueForText (text), frameworkDefault->getValueForText (text))
                << parameter->getName (100) << " \"" << text << "\"";
    }
}

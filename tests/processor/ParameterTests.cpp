#include "audio_engine/ParameterIds.h"
#include "audio_engine/TorvanelAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct ExpectedParameter
{
    const char* id;
    const char* name;
    bool isSwitch;
    float start, end, step, defaultValue;
    const char* label;
    const char* defaultText;
};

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
    ASSERT_EQ (parameters.size(), 10);

    for (int index = 0; index < 10; ++index)
    {
        const auto& expected = expectedParameters[index];
        SCOPED_TRACE (expected.id);

        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), expected.id);
        EXPECT_STREQ (parameterIds[(size_t) index], expected.id);
        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_EQ (parameter->getLabel(), expected.label);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->isAutomatable(), true);
        EXPECT_EQ (parameter->isMetaParameter(), false);
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ (range.start, expected.start);
        EXPECT_EQ (range.end, expected.end);
        EXPECT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);

        if (expected.isSwitch)
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameter), nullptr);
        else
            EXPECT_EQ (range.interval, expected.step);

        // The framework snaps values to the step grid in float arithmetic, so 0.45 reads
        // back as the grid point nearest it, a rounding step away at most.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (parameter->getDefaultValue()), expected.defaultValue);
        EXPECT_FLOAT_EQ (*processor.parameterState.getRawParameterValue (expected.id), expected.defaultValue);
        EXPECT_EQ (parameter->getCurrentValueAsText(), expected.defaultText);
    }
}

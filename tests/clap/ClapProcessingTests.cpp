// Audio through the loaded module against the processor driven directly, bit for bit.

#include "ClapTestHost.h"

#include "support/SameBits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

namespace clapscenario
{
void PrintTo (const Scenario& scenario, std::ostream* os) { *os << scenario.name; }
} // namespace clapscenario

using namespace claptest;

namespace
{
struct PortsConfigExtension
{
    uint32_t (*count) (const clap_plugin*);
    bool (*get) (const clap_plugin*, uint32_t, void*);
    bool (*select) (const clap_plugin*, clap_id);
};

constexpr clap_id monoConfigId = 1;

std::unique_ptr<TestHost> prepareHost (const clapscenario::Scenario& scenario, bool offersMainLoop = true)
{
    auto host = std::make_unique<TestHost> (offersMainLoop);

    if (host->create() == nullptr)
    {
        ADD_FAILURE() << "could not create the plug-in: " << Module::get().error;
        return nullptr;
    }

    if (scenario.numChannels == 1)
    {
        auto* configs = host->get<PortsConfigExtension> ("clap.audio-ports-config");

        if (configs == nullptr || ! configs->select (host->plugin, monoConfigId))
        {
            ADD_FAILURE() << "no mono configuration";
            return nullptr;
        }
    }

    if (! flushSettings (*host, scenario.settings))
    {
        ADD_FAILURE() << "the settings did not apply quietly";
        return nullptr;
    }

    return host;
}
} // namespace

class ClapProcessing : public ::testing::TestWithParam<clapscenario::Scenario>
{
};

TEST_P (ClapProcessing, MatchesTheProcessorDrivenDirectlyBitForBit)
{
    const auto& scenario = GetParam();
    std::string error;
    const auto reference = renderReference (scenario, error);
    ASSERT_TRUE (reference.has_value()) << error;

    auto host = prepareHost (scenario);
    ASSERT_NE (host, nullptr);
    const auto output = render (*host, scenario);
    ASSERT_TRUE (output.has_value()) << "processing failed or echoed host automation";

    EXPECT_TRUE (sameBits (*output, *reference, scenario.numChannels));
    EXPECT_FALSE (sameBits (*output, clapscenario::makeTestSignal (scenario.numChannels), scenario.numChannels))
        << "the module left the signal as it was";
}

INSTANTIATE_TEST_SUITE_P (Scenarios,
                          ClapProcessing,
                          ::testing::ValuesIn (clapscenario::getScenarios()),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (ClapProcessingVariants, InPlaceBuffersResetAndAHostWithoutMainLoopGiveTheSameOutput)
{
    const auto& scenario = *clapscenario::findScenario ("StereoAutomation");
    std::string error;
    const auto reference = renderReference (scenario, error);
    ASSERT_TRUE (reference.has_value()) << error;

    struct Variant
    {
        const char* name;
        bool offersMainLoop;
        RenderOptions options;
    };

    const Variant variants[] {
        { "in place", true, { true, 0 } },
        { "warmed up, then reset", true, { false, 40 } },
        { "host without main loop", false, { true, 0 } },
    };

    for (const auto& variant : variants)
    {
        SCOPED_TRACE (variant.name);
        auto host = prepareHost (scenario, variant.offersMainLoop);
        ASSERT_NE (host, nullptr);

        // Earlier activations at other rates leave nothing behind.
        for (const auto rate : { 96000.0, 44100.0 })
        {
            ASSERT_TRUE (host->plugin->activate (host->plugin, rate, 1, 2048));
            host->plugin->deactivate (host->plugin);
        }

        const auto output = render (*host, scenario, variant.options);
        ASSERT_TRUE (output.has_value());
        EXPECT_TRUE (sameBits (*output, *reference, scenario.numChannels));
    }
}

// A host's NaN for one block is ignored, so the output is the run without it; an infinity
// clamps to the range for that block and the output returns to the run's level.
TEST (ClapProcessingVariants, NonFiniteAutomationLeavesNoTrace)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    constexpr int badFrame = 20 * clapscenario::blockSize, restoreFrame = 21 * clapscenario::blockSize;
    const std::vector<clapscenario::Change> settings { { "sub", 0.6, 0 }, { "body", 0.5, 0 }, { "bite", 0.4, 0 },
                                                      { "movement", 0.3, 0 }, { "mix", 0.8, 0 }, { "output", -2.0, 0 } };
    const clapscenario::Scenario clean { "clean", 2, settings, {} };

    auto cleanHost = prepareHost (clean);
    ASSERT_NE (cleanHost, nullptr);
    const auto cleanOutput = render (*cleanHost, clean);
    ASSERT_TRUE (cleanOutput.has_value());

    const auto decibelsOfLastHalfSecond = [] (const clapscenario::Samples& samples)
    {
        const auto from = samples.size() - (size_t) (clapscenario::sampleRate / 2) * 2;
        double sum = 0.0;
        for (auto i = from; i < samples.size(); ++i)
            sum += (double) samples[i] * samples[i];
        return 10.0 * std::log10 (sum / (double) (samples.size() - from));
    };

    for (const auto& setting : settings)
    {
        for (const auto bad : { nan, inf, -inf })
        {
            SCOPED_TRACE (std::string (setting.id) + " at " + std::to_string (bad));
            clapscenario::Scenario scenario { "non-finite", 2, settings,
                                              { { setting.id, bad, badFrame }, { setting.id, setting.plainValue, restoreFrame } } };
            auto host = prepareHost (scenario);
            ASSERT_NE (host, nullptr);
            const auto output = render (*host, scenario);
            ASSERT_TRUE (output.has_value());

            double value = 0.0;
            auto* params = host->get<clap_plugin_params> (CLAP_EXT_PARAMS);
            ASSERT_TRUE (params->get_value (host->plugin, parameterId (setting.id), &value));
            EXPECT_NEAR (value, setting.plainValue, 1.0e-6);

            EXPECT_TRUE (std::all_of (output->begin(), output->end(), [] (float x) { return std::isfinite (x); }));

            if (std::isnan (bad))
                EXPECT_TRUE (sameBits (*output, *cleanOutput, 2));
            else
                EXPECT_NEAR (decibelsOfLastHalfSecond (*output), decibelsOfLastHalfSecond (*cleanOutput), 0.5);
        }
    }
}

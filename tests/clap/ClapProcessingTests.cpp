// Audio through the loaded module against the processor driven directly, bit for bit.

#include "ClapTestHost.h"

#include "support/SameBits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>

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

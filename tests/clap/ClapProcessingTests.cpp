// Audio through the loaded module against the processor driven directly, bit for bit.

#include "ClapTestHost.h"

#include "support/PeakLevel.h"
#include "support/SameBits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace clapscenario
{
// Lets gtest print a Scenario parameter as its name when it reports a failing instance.
void PrintTo (const Scenario& scenario, std::ostream* os) { *os << scenario.name; }
} // namespace clapscenario

using namespace claptest;

namespace
{
// Read over the table the module returns for "clap.audio-ports-config"; only select is called
// here, so the three fields must sit in the order the module's table has them.
struct PortsConfigExtension
{
    uint32_t (*count) (const clap_plugin*);
    bool (*get) (const clap_plugin*, uint32_t, void*);
    bool (*select) (const clap_plugin*, clap_id);
};

// Configuration id passed to select for one-channel scenarios; prepareHost fails the test when the
// module refuses it.
constexpr clap_id monoConfigId = 1;

// Returns a created, not yet activated plug-in with the scenario's channel layout and settings in
// place, or null after ADD_FAILURE at the first step that fails, so callers only need ASSERT_NE;
// offersMainLoop decides whether the host offers timer and fd support.
std::unique_ptr<TestHost> prepareHost (const clapscenario::Scenario& scenario, bool offersMainLoop = true)
{
    auto host = std::make_unique<TestHost> (offersMainLoop);

    if (host->create() == nullptr)
    {
        ADD_FAILURE() << "could not create the plug-in: " << Module::get().error;
        return nullptr;
    }

    // Two-channel scenarios keep whatever port configuration the plug-in starts with; only mono
    // selects one.
    if (scenario.numChannels == 1)
    {
        auto* configs = host->get<PortsConfigExtension> ("clap.audio-ports-config");

        if (configs == nullptr || ! configs->select (host->plugin, monoConfigId))
        {
            ADD_FAILURE() << "no mono configuration";
            return nullptr;
        }
    }

    // flushSettings also fails when the plug-in pushes any output event during the flush, so
    // settings that echo back count as failure.
    if (! flushSettings (*host, scenario.settings))
    {
        ADD_FAILURE() << "the settings did not apply quietly";
        return nullptr;
    }

    return host;
}

/** The bass test signal through a fresh plug-in at the given rate and announced maximum, in
    blocks of the given length without events; nothing when activation is refused. */
std::optional<clapscenario::Samples> renderSignal (double rate, uint32_t maxFrames, uint32_t blockFrames)
{
    // A local host, so the plug-in is destroyed when this function returns on any path.
    TestHost host;

    if (host.create() == nullptr)
    {
        ADD_FAILURE() << "could not create the plug-in: " << Module::get().error;
        return std::nullopt;
    }

    auto* plugin = host.plugin;

    // A refused activation returns nothing without a test failure, which the rate test relies on
    // to tell refusal from a bad render.
    if (! plugin->activate (plugin, rate, 1, maxFrames))
        return std::nullopt;

    // output starts as the input signal and each block is overwritten with its processed frames,
    // so after a failed block the remaining frames stay unprocessed.
    auto output = makeBassTestSignal (clapscenario::numFrames, 2, rate);
    // Sized by blockFrames, not maxFrames, so blocks longer than the announced maximum can be
    // sent.
    std::vector<float> left (blockFrames), right (blockFrames);
    float* channels[] { left.data(), right.data() };
    // The same buffer is passed as input and output, so the plug-in processes in place.
    clap_audio_buffer buffer { channels, nullptr, 2, 0, 0 };
    plugin->start_processing (plugin);

    // numFrames is 96300, so with 512-frame blocks there are 188 full blocks and a last one of 44
    // frames.
    for (uint32_t start = 0; start < (uint32_t) clapscenario::numFrames; start += blockFrames)
    {
        const auto length = std::min (blockFrames, (uint32_t) clapscenario::numFrames - start);

        for (uint32_t i = 0; i < length; ++i)
        {
            left[i] = output[2 * (start + i)];
            right[i] = output[2 * (start + i) + 1];
        }

        // No event lists are set, and steady_time counts frames from the start of the render.
        clap_process process {};
        process.steady_time = start;
        process.frames_count = length;
        process.audio_inputs = &buffer;
        process.audio_outputs = &buffer;
        process.audio_inputs_count = 1;
        process.audio_outputs_count = 1;

        if (plugin->process (plugin, &process) != CLAP_PROCESS_CONTINUE)
        {
            ADD_FAILURE() << "processing failed at frame " << start;
            break;
        }

        for (uint32_t i = 0; i < length; ++i)
        {
            output[2 * (start + i)] = left[i];
            output[2 * (start + i) + 1] = right[i];
        }
    }

    plugin->stop_processing (plugin);
    plugin->deactivate (plugin);
    return output;
}
} // namespace

// Runs once for each entry of getScenarios.
class ClapProcessing : public ::testing::TestWithParam<clapscenario::Scenario>
{
};

// The reference comes from the processor run in a separate process, while the host renders through
// the loaded module at the same rate and block size.
TEST_P (ClapProcessing, MatchesTheProcessorDrivenDirectlyBitForBit)
{
    const auto& scenario = GetParam();
    std::string error;
    const auto reference = renderReference (scenario, error);
    ASSERT_TRUE (reference.has_value()) << error;

    auto host = prepareHost (scenario);
    ASSERT_NE (host, nullptr);
    // render activates the plug-in itself and returns nothing when a block fails or the plug-in
    // sends back any event.
    const auto output = render (*host, scenario);
    ASSERT_TRUE (output.has_value()) << "processing failed or echoed host automation";

    EXPECT_TRUE (sameBits (*output, *reference, scenario.numChannels));
    // Guards against a pass by a module that leaves the audio untouched, which would otherwise
    // match a reference that does the same.
    EXPECT_FALSE (sameBits (*output, clapscenario::makeTestSignal (scenario.numChannels), scenario.numChannels))
        << "the module left the signal as it was";
}

// Each instance is named after its scenario, such as Scenarios/ClapProcessing.StereoAutomation.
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

    // The first option turns on in-place buffers, the second is the number of warm-up blocks
    // rendered before reset.
    const Variant variants[] {
        { "in place", true, { true, 0 } },
        { "warmed up, then reset", true, { false, 40 } },
        { "host without main loop", false, { true, 0 } },
    };

    // Every variant gets a fresh host and plug-in, so no state carries between variants.
    for (const auto& variant : variants)
    {
        SCOPED_TRACE (variant.name);
        auto host = prepareHost (scenario, variant.offersMainLoop);
        ASSERT_NE (host, nullptr);

        // Earlier activations at other rates leave nothing behind.
        for (const auto rate : { 96000.0, 44100.0 })
        {
            // Activated with a maximum of 2048 frames, larger than render's 512, and deactivated
            // again before render activates at 48 kHz.
            ASSERT_TRUE (host->plugin->activate (host->plugin, rate, 1, 2048));
            host->plugin->deactivate (host->plugin);
        }

        // Bit-for-bit equality with the reference shows the earlier activations and, in the second
        // variant, the warm-up blocks left no state behind.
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
    // Both frames start a block, 10240 and 10752, so the bad value is in force for exactly one
    // block of 512 frames.
    constexpr int badFrame = 20 * clapscenario::blockSize, restoreFrame = 21 * clapscenario::blockSize;
    const std::vector<clapscenario::Change> settings { { "sub", 0.6, 0 }, { "body", 0.5, 0 }, { "bite", 0.4, 0 },
                                                      { "movement", 0.3, 0 }, { "mix", 0.8, 0 }, { "output", -2.0, 0 } };
    // The same settings with no automation give the run every bad-value render is compared with.
    const clapscenario::Scenario clean { "clean", 2, settings, {} };

    auto cleanHost = prepareHost (clean);
    ASSERT_NE (cleanHost, nullptr);
    const auto cleanOutput = render (*cleanHost, clean);
    ASSERT_TRUE (cleanOutput.has_value());

    // Mean square of the last half second in decibels; for stereo that is 24000 frames, so the
    // last 48000 interleaved samples.
    const auto decibelsOfLastHalfSecond = [] (const clapscenario::Samples& samples)
    {
        const auto from = samples.size() - (size_t) (clapscenario::sampleRate / 2) * 2;
        double sum = 0.0;
        for (auto i = from; i < samples.size(); ++i)
            sum += (double) samples[i] * samples[i];
        return 10.0 * std::log10 (sum / (double) (samples.size() - from));
    };

    // Six settings times three bad values gives 18 renders, each with a fresh host.
    for (const auto& setting : settings)
    {
        for (const auto bad : { nan, inf, -inf })
        {
            SCOPED_TRACE (std::string (setting.id) + " at " + std::to_string (bad));
            // The second change puts the setting's own value back one block later, so any
            // difference from the clean run comes from the bad block alone.
            clapscenario::Scenario scenario { "non-finite", 2, settings,
                                              { { setting.id, bad, badFrame }, { setting.id, setting.plainValue, restoreFrame } } };
            auto host = prepareHost (scenario);
            ASSERT_NE (host, nullptr);
            const auto output = render (*host, scenario);
            ASSERT_TRUE (output.has_value());

            // After the render the plug-in must report the restored value, within 1e-6, whatever
            // the bad value was.
            double value = 0.0;
            auto* params = host->get<clap_plugin_params> (CLAP_EXT_PARAMS);
            ASSERT_TRUE (params->get_value (host->plugin, parameterId (setting.id), &value));
            EXPECT_NEAR (value, setting.plainValue, 1.0e-6);

            EXPECT_TRUE (std::all_of (output->begin(), output->end(), [] (float x) { return std::isfinite (x); }));

            // A NaN must leave no difference at all; an infinity changes one block, so only the
            // level at the end is compared, within 0.5 dB.
            if (std::isnan (bad))
                EXPECT_TRUE (sameBits (*output, *cleanOutput, 2));
            else
                EXPECT_NEAR (decibelsOfLastHalfSecond (*output), decibelsOfLastHalfSecond (*cleanOutput), 0.5);
        }
    }
}

// A rate that is not finite or not positive is refused; at any other the output peaks no more
// than 1 dB above its highest at ordinary rates (8 to 192 kHz), however far the engine has to
// stretch its oscillators.
TEST (ClapProcessingVariants, RatesThatAreNoRateAreRefusedAndNoneMakesTheOutputLoud)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();

    // Each of these must make activation fail, NaN of either sign included.
    for (const auto rate : { nan, -nan, inf, -inf, 0.0, -44100.0 })
        EXPECT_FALSE (renderSignal (rate, 512, 512).has_value()) << rate;

    // Renders at a rate and returns its peak; a refused rate counts as a failure and its peak is
    // taken over an empty vector.
    const auto peakAt = [] (double rate)
    {
        const auto output = renderSignal (rate, 512, 512);
        EXPECT_TRUE (output.has_value()) << rate << " Hz refused";
        EXPECT_TRUE (output.has_value() && std::all_of (output->begin(), output->end(), [] (float x) { return std::isfinite (x); }))
            << rate << " Hz";

        return peakOf (output.value_or (clapscenario::Samples {}));
    };

    // The loudest peak across 8, 48 and 192 kHz sets the level the extreme rates are held to.
    float highestOrdinaryPeak = 0.0f;
    for (const auto rate : { 8000.0, 48000.0, 192000.0 })
        highestOrdinaryPeak = std::max (highestOrdinaryPeak, peakAt (rate));

    // Makes sure the ordinary output is loud enough for the bound derived from it to mean
    // something.
    ASSERT_GT (highestOrdinaryPeak, 0.1f);
    const auto bound = loudestAllowedPeak (highestOrdinaryPeak);

    // Rates far below and above the ordinary ones; each must be accepted, stay finite and stay
    // under the bound.
    for (const auto rate : { 1.0, 8.0, 28.0, 30.0, 1.0e7, 1.0e308 })
        EXPECT_LE (peakAt (rate), bound) << rate << " Hz";
}

// A block longer than the announced maximum, and any maximum at all, give what blocks of the
// announced length give.
TEST (ClapProcessingVariants, BlocksBeyondTheAnnouncedMaximumGiveTheSameOutput)
{
    // Blocks of exactly the announced 512 frames give the output every other shape must match.
    const auto expected = renderSignal (clapscenario::sampleRate, 512, 512);
    ASSERT_TRUE (expected.has_value());

    struct Shape
    {
        uint32_t maxFrames, blockFrames;
    };

    // 8192-frame blocks after a maximum of 4096, 64-frame blocks after maximums of 0 and 1, 32100
    // blocks of 3 frames, and 1000-frame blocks after 511, which leaves a last block of 300.
    for (const auto shape : { Shape { 4096, 8192 }, Shape { 0, 64 }, Shape { 1, 64 }, Shape { 3, 3 }, Shape { 511, 1000 } })
    {
        SCOPED_TRACE (std::to_string (shape.blockFrames) + " frames after a maximum of " + std::to_string (shape.maxFrames));
        const auto output = renderSignal (clapscenario::sampleRate, shape.maxFrames, shape.blockFrames);
        ASSERT_TRUE (output.has_value());
        EXPECT_TRUE (sameBits (*output, *expected, 2));
    }
}

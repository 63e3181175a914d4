// The built CLAP module as a host sees it: entry, descriptor, ports, parameters, state and
// the plug-in's life cycle.

#include "ClapTestHost.h"

#include "fuzz/HangWatchdog.h"
#include "support/HangingXmlTexts.h"
#include "support/LargeStateDocuments.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

using namespace claptest;

namespace
{
// What the packaged headers lack, as the published ABI lays it out. Declared here apart from
// the module's own declarations, so that a layout slip in those shows up as a failure.
struct PortsConfig
{
    // Fields follow the published ABI's order and types, so the module's struct and this one must
    // agree byte for byte; a slip in either shifts every later field, and the Mono checks below
    // would read the wrong counts or a bad string pointer.
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t input_port_count;
    uint32_t output_port_count;
    bool has_main_input;
    uint32_t main_input_channel_count;
    const char* main_input_port_type;
    bool has_main_output;
    uint32_t main_output_channel_count;
    const char* main_output_port_type;
};

// Function table the module returns for the id "clap.audio-ports-config", reached through
// host->get and cast to this local layout: count, get by index, and select by configuration id.
struct PortsConfigExtension
{
    uint32_t (*count) (const clap_plugin*);
    bool (*get) (const clap_plugin*, uint32_t index, PortsConfig*);
    bool (*select) (const clap_plugin*, clap_id);
};

// Looked up under both the "/1" id and the draft id; the test expects the same table pointer for
// both, so hosts of either revision see one implementation.
struct PortsConfigInfoExtension
{
    clap_id (*current_config) (const clap_plugin*);
    bool (*get) (const clap_plugin*, clap_id, uint32_t portIndex, bool isInput, clap_audio_port_info*);
};

// Single-function table for "clap.tail"; the lifecycle test expects get to return 0 at each sample
// rate it tries.
struct TailExtension
{
    uint32_t (*get) (const clap_plugin*);
};

// Records a non-fatal failure with the module's error text and returns null when the plug-in
// cannot be created, so each caller follows it with ASSERT_NE to stop its test. offersMainLoop
// goes to the TestHost constructor.
std::unique_ptr<TestHost> createOrFail (bool offersMainLoop = true)
{
    auto host = std::make_unique<TestHost> (offersMainLoop);

    if (host->create() == nullptr)
    {
        ADD_FAILURE() << "could not create the plug-in: " << Module::get().error;
        return nullptr;
    }

    return host;
}

/** A host's stream that never ends: the bytes given, then 'x' for ever. */
struct EndlessStream
{
    // stream.ctx holds this object's address, so an EndlessStream must stay where it was built: a
    // copy or move would keep a ctx that points at the original.
    explicit EndlessStream (std::vector<uint8_t> startBytes) : start (std::move (startBytes))
    {
        stream.ctx = this;
        stream.read = [] (const clap_istream* s, void* buffer, uint64_t size) -> int64_t
        {
            auto& self = *static_cast<EndlessStream*> (s->ctx);
            // Each read hands over at most 65536 bytes and never returns 0 or a negative count, so
            // the reader never sees an end of stream. A request for 100000 bytes gets 65536.
            const auto n = std::min<uint64_t> (size, 1u << 16);

            // position counts every byte handed out across all reads; past the start bytes each
            // one is 'x'. With 10 start bytes, a first read of 16 gives those 10 and then 6 'x',
            // leaving position at 16.
            for (uint64_t i = 0; i < n; ++i, ++self.position)
                static_cast<uint8_t*> (buffer)[i] = self.position < self.start.size() ? self.start[(size_t) self.position] : 'x';

            return (int64_t) n;
        };
    }

    std::vector<uint8_t> start;
    // Read by the large-blob test after loading, to check that the plug-in stopped reading within
    // the limit it can use.
    uint64_t position = 0;
    clap_istream stream {};
};

// maxChunk goes to OutStream; the state test passes 7 for a stream that moves a few bytes at a
// time. A missing extension or a failed save is recorded without stopping the test, and whatever
// bytes were collected are still returned for comparison.
std::vector<uint8_t> saveState (TestHost& host, size_t maxChunk = 1u << 20)
{
    OutStream out (maxChunk);
    auto* state = host.get<clap_plugin_state> (CLAP_EXT_STATE);
    EXPECT_NE (state, nullptr);

    if (state == nullptr || ! state->save (host.plugin, &out.stream))
        ADD_FAILURE() << "saving the state failed";

    return out.data;
}

// The -1000 start lies outside every parameter's range (the lowest minimum is -18), so a get_value
// that fails without writing shows up as an impossible value as well as the recorded failure.
double valueOf (TestHost& host, const char* textId)
{
    double value = -1000.0;
    auto* params = host.get<clap_plugin_params> (CLAP_EXT_PARAMS);
    EXPECT_TRUE (params->get_value (host.plugin, parameterId (textId), &value)) << textId;
    return value;
}

// The buffer is zeroed, so the returned string stops at the first zero the plug-in wrote, or is
// empty if it wrote nothing.
std::string textOf (TestHost& host, const char* textId, double value)
{
    char text[64] = {};
    auto* params = host.get<clap_plugin_params> (CLAP_EXT_PARAMS);
    EXPECT_TRUE (params->value_to_text (host.plugin, parameterId (textId), value, text, sizeof (text))) << textId;
    return text;
}
} // namespace

//==============================================================================
TEST (ClapModule, ExportsOnlyItsEntryAndDescribesOnePlugin)
{
    auto& module = Module::get();
    ASSERT_NE (module.factory, nullptr) << module.error;

    EXPECT_EQ (module.entry->clap_version.major, 1u);
    EXPECT_EQ (module.entry->clap_version.minor, 2u);
    EXPECT_EQ (module.entry->clap_version.revision, 7u);

    // JUCE and the processor stay inside, so another JUCE plug-in in the host cannot bind to them.
    EXPECT_EQ (::dlsym (module.handle, "_Z18createPluginFilterv"), nullptr);
    EXPECT_EQ (::dlsym (module.handle, "_ZN4juce14MessageManager11getInstanceEv"), nullptr);

    // The module offers no preset-discovery factory under this id, only the plug-in factory.
    EXPECT_EQ (module.entry->get_factory ("clap.preset-discovery-factory/2"), nullptr);
    ASSERT_EQ (module.factory->get_plugin_count (module.factory), 1u);
    // Index 1 is past the only plug-in, so the descriptor must be null rather than a repeat of
    // index 0.
    EXPECT_EQ (module.factory->get_plugin_descriptor (module.factory, 1), nullptr);

    const auto* descriptor = module.factory->get_plugin_descriptor (module.factory, 0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_EQ (descriptor->clap_version.major, 1u);
    EXPECT_EQ (descriptor->clap_version.minor, 2u);
    EXPECT_EQ (descriptor->clap_version.revision, 7u);
    EXPECT_STREQ (descriptor->id, "com.quillmaraudio.torvanel");
    EXPECT_STREQ (descriptor->name, "Torvanel");
    EXPECT_STREQ (descriptor->vendor, "Quillmar Audio");
    EXPECT_STREQ (descriptor->version, "0.9.0");

    std::vector<std::string> features;
    // The features array ends with a null pointer; the loop also copes with a null array, which
    // then gives an empty list and fails the comparison below.
    for (auto** feature = descriptor->features; feature != nullptr && *feature != nullptr; ++feature)
        features.emplace_back (*feature);
    EXPECT_EQ (features, (std::vector<std::string> { "audio-effect", "stereo" }));

    TestHost host;
    // An id the factory does not know gives no plug-in.
    EXPECT_EQ (module.factory->create_plugin (module.factory, &host.host, "com.quillmaraudio.other"), nullptr);

    // A second init is counted, so its deinit leaves the module working.
    ASSERT_TRUE (module.entry->init (TORVANEL_CLAP_MODULE_PATH));
    module.entry->deinit();
    // Module keeps its own init, so after the extra init and deinit the count still holds the
    // module open and a new plug-in can be created.
    EXPECT_NE (host.create(), nullptr);
}

TEST (ClapModule, HasStereoPortsAndAMonoConfiguration)
{
    auto host = createOrFail();
    ASSERT_NE (host, nullptr);
    auto* plugin = host->plugin;

    auto* ports = host->get<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (ports, nullptr);

    // Run for each direction: exactly one main port, index 1 refused, names "Input" and "Output",
    // and each port's in_place_pair equal to the other direction's port id, which must differ from
    // its own.
    const auto checkPorts = [&] (uint32_t channels, const char* type)
    {
        for (const auto isInput : { true, false })
        {
            SCOPED_TRACE (isInput ? "input" : "output");
            ASSERT_EQ (ports->count (plugin, isInput), 1u);
            clap_audio_port_info info {};
            ASSERT_TRUE (ports->get (plugin, 0, isInput, &info));
            EXPECT_FALSE (ports->get (plugin, 1, isInput, &info));
            // Refills info after the failed index-1 call, so anything that call may have written
            // into info cannot affect the checks that follow.
            ports->get (plugin, 0, isInput, &info);
            EXPECT_STREQ (info.name, isInput ? "Input" : "Output");
            EXPECT_EQ (info.flags, (uint32_t) CLAP_AUDIO_PORT_IS_MAIN);
            EXPECT_EQ (info.channel_count, channels);
            EXPECT_STREQ (info.port_type, type);

            clap_audio_port_info other {};
            ports->get (plugin, 0, ! isInput, &other);
            EXPECT_EQ (info.in_place_pair, other.id);
            EXPECT_NE (info.id, other.id);
        }
    };

    checkPorts (2, CLAP_PORT_STEREO);

    // Reached by string id and cast to the local struct, so the module is checked against the
    // published layout rather than its own declarations.
    auto* configs = host->get<PortsConfigExtension> ("clap.audio-ports-config");
    auto* configInfo = host->get<PortsConfigInfoExtension> ("clap.audio-ports-config-info/1");
    ASSERT_NE (configs, nullptr);
    ASSERT_NE (configInfo, nullptr);
    EXPECT_EQ (host->get<PortsConfigInfoExtension> ("clap.audio-ports-config-info/draft-0"), configInfo);
    // Two configurations: index 0 is stereo and index 1 is mono, as the checks below read them.
    ASSERT_EQ (configs->count (plugin), 2u);

    PortsConfig mono {};
    ASSERT_TRUE (configs->get (plugin, 1, &mono));
    EXPECT_STREQ (mono.name, "Mono");
    EXPECT_EQ (mono.input_port_count, 1u);
    EXPECT_EQ (mono.output_port_count, 1u);
    EXPECT_TRUE (mono.has_main_input && mono.has_main_output);
    EXPECT_EQ (mono.main_input_channel_count, 1u);
    EXPECT_EQ (mono.main_output_channel_count, 1u);
    EXPECT_STREQ (mono.main_output_port_type, CLAP_PORT_MONO);

    PortsConfig stereo {};
    ASSERT_TRUE (configs->get (plugin, 0, &stereo));
    EXPECT_EQ (stereo.main_input_channel_count, 2u);
    EXPECT_FALSE (configs->get (plugin, 2, &stereo));
    // A fresh instance starts in the stereo configuration.
    EXPECT_EQ (configInfo->current_config (plugin), stereo.id);

    clap_audio_port_info monoOutput {};
    // Port details of a configuration can be read without selecting it: mono's output reports 1
    // channel while stereo is still current.
    ASSERT_TRUE (configInfo->get (plugin, mono.id, 0, false, &monoOutput));
    EXPECT_EQ (monoOutput.channel_count, 1u);

    // The test expects 7 to name no configuration, so select refuses it and the current
    // configuration stays stereo.
    EXPECT_FALSE (configs->select (plugin, 7));
    ASSERT_TRUE (configs->select (plugin, mono.id));
    EXPECT_EQ (configInfo->current_config (plugin), mono.id);
    checkPorts (1, CLAP_PORT_MONO);

    // Layouts change only while inactive.
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 512));
    // Select is refused while active; after deactivate the same call succeeds and the ports report
    // stereo again.
    EXPECT_FALSE (configs->select (plugin, stereo.id));
    plugin->deactivate (plugin);
    ASSERT_TRUE (configs->select (plugin, stereo.id));
    checkPorts (2, CLAP_PORT_STEREO);
}

//==============================================================================
namespace
{
// One row per parameter, in the order get_info reports them. Stepped rows use "On" and "Off"
// texts; the others show three decimals, or one decimal with " dB" for output.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    bool stepped;
    double minimum, maximum, defaultValue;
    const char* defaultText;
    const char* minimumText;
    const char* maximumText;
};

// Row i is compared with parameter index i, so this table's order must match the plug-in's
// parameter order. Continuous defaults are float literals because the defaults are compared after
// JUCE's single-precision snapping.
const ExpectedParameter expectedParameters[] {
    { "sub",        "Depth",       false, 0.0,   1.0,  0.45f, "0.450",  "0.000",    "1.000"   },
    { "body",       "Weight",      false, 0.0,   1.0,  0.35f, "0.350",  "0.000",    "1.000"   },
    { "bite",       "Bite",        false, 0.0,   1.0,  0.2f,  "0.200",  "0.000",    "1.000"   },
    { "movement",   "Movement",    false, 0.0,   1.0,  0.15f, "0.150",  "0.000",    "1.000"   },
    { "monoLows",   "Mono lows",   true,  0.0,   1.0,  1.0,   "On",     "Off",      "On"      },
    { "follow",     "Follow",      true,  0.0,   1.0,  1.0,   "On",     "Off",      "On"      },
    { "drive",      "Drive",       true,  0.0,   1.0,  0.0,   "Off",    "Off",      "On"      },
    { "killTrench", "Kill trench", true,  0.0,   1.0,  0.0,   "Off",    "Off",      "On"      },
    { "mix",        "Mix",         false, 0.0,   1.0,  1.0,   "1.000",  "0.000",    "1.000"   },
    { "output",     "Output",      false, -18.0, 12.0, 0.0,   "0.0 dB", "-18.0 dB", "12.0 dB" },
};
} // namespace

TEST (ClapParams, ListsTheTenParametersWithStableIdsRangesAndTexts)
{
    auto host = createOrFail();
    ASSERT_NE (host, nullptr);
    auto* params = host->get<clap_plugin_params> (CLAP_EXT_PARAMS);
    ASSERT_NE (params, nullptr);
    // The loop below and the out-of-range check at index 10 both rest on exactly ten parameters.
    ASSERT_EQ (params->count (host->plugin), 10u);

    for (uint32_t index = 0; index < 10; ++index)
    {
        const auto& expected = expectedParameters[index];
        SCOPED_TRACE (expected.id);

        clap_param_info info {};
        ASSERT_TRUE (params->get_info (host->plugin, index, &info));
        // Host projects keep this id; it is derived from the text identifier, as in the VST3 module.
        EXPECT_EQ (info.id, parameterId (expected.id));
        EXPECT_STREQ (info.name, expected.name);
        EXPECT_STREQ (info.module, "");
        EXPECT_TRUE (info.flags & CLAP_PARAM_IS_AUTOMATABLE);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, expected.stepped);
        EXPECT_EQ (info.flags & (CLAP_PARAM_IS_READONLY | CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_MODULATABLE), 0u);
        EXPECT_DOUBLE_EQ (info.min_value, expected.minimum);
        EXPECT_DOUBLE_EQ (info.max_value, expected.maximum);
        // JUCE snaps the defaults to the parameter's step in single precision.
        EXPECT_NEAR (info.default_value, expected.defaultValue, 1.0e-6);
        // On a fresh instance each current value equals the reported default exactly, not just
        // within the tolerance above.
        EXPECT_EQ (valueOf (*host, expected.id), info.default_value);

        EXPECT_EQ (textOf (*host, expected.id, info.default_value), expected.defaultText);
        EXPECT_EQ (textOf (*host, expected.id, info.min_value), expected.minimumText);
        EXPECT_EQ (textOf (*host, expected.id, info.max_value), expected.maximumText);
    }

    clap_param_info info {};
    // Index 10 is one past the last parameter.
    EXPECT_FALSE (params->get_info (host->plugin, 10, &info));

    double value = 0.0;
    char text[16];
    // The test takes 12345 to match no parameter id; get_value, value_to_text and text_to_value
    // must all refuse it.
    EXPECT_FALSE (params->get_value (host->plugin, 12345, &value));
    EXPECT_FALSE (params->value_to_text (host->plugin, 12345, 0.0, text, sizeof (text)));
    EXPECT_FALSE (params->text_to_value (host->plugin, 12345, "1", &value));

    // A short buffer gets a shortened, terminated text.
    char shortText[4] = { 'x', 'x', 'x', 'x' };
    // The full text for -18 is "-18.0 dB"; a 4-byte buffer holds its first 3 characters and a
    // terminating zero, which overwrites the last 'x'.
    ASSERT_TRUE (params->value_to_text (host->plugin, parameterId ("output"), -18.0, shortText, sizeof (shortText)));
    EXPECT_STREQ (shortText, "-18");
}

TEST (ClapParams, TurnTextIntoValuesOverTheirRange)
{
    auto host = createOrFail();
    ASSERT_NE (host, nullptr);
    auto* params = host->get<clap_plugin_params> (CLAP_EXT_PARAMS);
    ASSERT_NE (params, nullptr);

    struct Case
    {
        const char* id;
        const char* text;
        double plain;
    };

    // Shows the reader's rules: a unit and surrounding spaces are accepted, out-of-range numbers
    // clamp ("99" gives 12 for output, "-1" gives 0 for mix), and stepped parameters read "On" and
    // "Off" regardless of case.
    const Case cases[] {
        { "output", "-18.0", -18.0 }, { "output", "3.0 dB", 3.0 }, { "output", " 12 dB ", 12.0 },
        { "output", "99", 12.0 },     { "sub", "0.25", 0.25 },     { "mix", "-1", 0.0 },
        { "drive", "On", 1.0 },       { "drive", "Off", 0.0 },     { "killTrench", "on", 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " '" + c.text + "'");
        double value = -1000.0;
        ASSERT_TRUE (params->text_to_value (host->plugin, parameterId (c.id), c.text, &value));
        // A 1e-5 tolerance allows for the single-precision rounding of values such as 0.25 and 3.0
        // dB.
        EXPECT_NEAR (value, c.plain, 1.0e-5);
    }

    double value = 0.0;
    // A unit with no number before it is refused.
    EXPECT_FALSE (params->text_to_value (host->plugin, parameterId ("output"), "dB", &value));
}

// Texts a host may send: invalid UTF-8, numbers the framework's reader overflows on, and
// texts that read as NaN. Each is refused or gives a finite value in the parameter's range.
TEST (ClapParams, HostileTextsAreRefusedOrGiveAFiniteValueInRange)
{
    auto host = createOrFail();
    ASSERT_NE (host, nullptr);
    auto* params = host->get<clap_plugin_params> (CLAP_EXT_PARAMS);
    ASSERT_NE (params, nullptr);

    // One text holds 1048576 nines; the empty string is included too. Each is sent to every
    // parameter, stepped or not.
    const std::string texts[] {
        "\xc3", "\xff", "\xe2\x82", "1\xc3", "on\xed\xa0\x80", "\xc0\xb1", "1e99999999999", "1e2147483648",
        "-1e-99999999999", "-2147483648", "nan", "-nan", "NaN", "nan1", "inf dB", std::string (1 << 20, '9'), "",
    };

    for (uint32_t index = 0; index < params->count (host->plugin); ++index)
    {
        clap_param_info info {};
        ASSERT_TRUE (params->get_info (host->plugin, index, &info));

        for (const auto& text : texts)
        {
            // The trace keeps only the first 16 characters, so the million-digit text does not
            // flood the failure output.
            SCOPED_TRACE (std::string (info.name) + " '" + text.substr (0, 16) + "'");
            double value = -1000.0;

            // Refusal is allowed here; only an accepted text is held to giving a value inside the
            // parameter's range, and a NaN result fails the range test.
            if (params->text_to_value (host->plugin, info.id, text.c_str(), &value))
                EXPECT_TRUE (value >= info.min_value && value <= info.max_value) << value;
        }
    }

    // Refused outright: not UTF-8, and not a number.
    double value = 0.0;
    // Unlike the loop above, these must be refused for both a 0 to 1 parameter and the dB
    // parameter, not merely kept in range.
    for (auto* text : { "\xc3", "\xff", "\xe2\x82", "nan", "nan1", "-nan dB" })
    {
        EXPECT_FALSE (params->text_to_value (host->plugin, parameterId ("sub"), text, &value)) << text;
        EXPECT_FALSE (params->text_to_value (host->plugin, parameterId ("output"), text, &value)) << text;
    }

    // A stepped parameter also refuses truncated UTF-8 rather than reading it as On or Off.
    EXPECT_FALSE (params->text_to_value (host->plugin, parameterId ("drive"), "\xc3", &value));
}

TEST (ClapParams, NotANumberFromTheHostIsIgnoredAndInfinityClamps)
{
    auto host = createOrFail();
    ASSERT_NE (host, nullptr);
    auto* params = host->get<clap_plugin_params> (CLAP_EXT_PARAMS);
    ASSERT_NE (params, nullptr);

    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    for (uint32_t index = 0; index < params->count (host->plugin); ++index)
    {
        clap_param_info info {};
        ASSERT_TRUE (params->get_info (host->plugin, index, &info));
        SCOPED_TRACE (info.name);

        // Sends one value event through flush and reads the value back, so each call shows what
        // flush stores for the value sent.
        const auto setAndRead = [&] (double sent)
        {
            InputEvents in;
            in.add (info.id, sent, 0);
            OutputEvents out;
            params->flush (host->plugin, in.list(), out.list());
            double value = -1000.0;
            EXPECT_TRUE (params->get_value (host->plugin, info.id, &value));
            return value;
        };

        // Sets the default first, so the NaN that follows is compared against a known value: NaN
        // leaves it unchanged, while infinities and 1e300 clamp to the range's ends.
        const auto before = setAndRead (info.default_value);
        EXPECT_EQ (setAndRead (nan), before);
        EXPECT_EQ (setAndRead (inf), info.max_value);
        EXPECT_EQ (setAndRead (-inf), info.min_value);
        EXPECT_EQ (setAndRead (1.0e300), info.max_value);
    }
}

// NaN names no value, so it has no text; an infinity names the end of the range it points to.
TEST (ClapParams, NotANumberHasNoTextAndInfinitiesNameTheEndsOfTheRange)
{
    auto host = createOrFail();
    ASSERT_NE (host, nullptr);
    auto* params = host->get<clap_plugin_params> (CLAP_EXT_PARAMS);
    ASSERT_NE (params, nullptr);

    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    for (const auto& expected : expectedParameters)
    {
        SCOPED_TRACE (expected.id);
        char text[64] = {};
        EXPECT_FALSE (params->value_to_text (host->plugin, parameterId (expected.id), nan, text, sizeof (text)));
        // Negating the quiet NaN flips its sign bit and leaves it NaN, so this checks that NaN is
        // refused whatever its sign.
        EXPECT_FALSE (params->value_to_text (host->plugin, parameterId (expected.id), -nan, text, sizeof (text)));
        // Texts for the infinities must match the table's texts for the maximum and minimum
        // exactly.
        EXPECT_EQ (textOf (*host, expected.id, inf), expected.maximumText);
        EXPECT_EQ (textOf (*host, expected.id, -inf), expected.minimumText);
    }
}

TEST (ClapParams, FlushAppliesEventsInOrderWithoutEchoingThem)
{
    auto host = createOrFail();
    ASSERT_NE (host, nullptr);
    auto* params = host->get<clap_plugin_params> (CLAP_EXT_PARAMS);
    ASSERT_NE (params, nullptr);

    // All six events share time 0, so only their order in the list decides which output value
    // wins.
    InputEvents in;
    in.add (parameterId ("output"), -6.0, 0);
    in.add (parameterId ("mix"), 0.3, 0);
    in.add (parameterId ("output"), 4.5, 0);   // the later event wins
    in.add (parameterId ("drive"), 1.0, 0);
    in.add (12345, 1.0, 0);                    // unknown ids are ignored
    in.add (parameterId ("sub"), 7.0, 0);      // out of range: clamped

    OutputEvents out;
    params->flush (host->plugin, in.list(), out.list());

    // Flush produces no output events and asks the host for no further flush: the host's own edits
    // are not echoed back.
    EXPECT_TRUE (out.recorded.empty());
    EXPECT_EQ (host->flushRequests, 0);
    EXPECT_NEAR (valueOf (*host, "output"), 4.5, 1.0e-5);
    EXPECT_NEAR (valueOf (*host, "mix"), 0.3, 1.0e-6);
    EXPECT_EQ (valueOf (*host, "drive"), 1.0);
    // 7.0 is above sub's maximum of 1.0, so it is stored as 1.0.
    EXPECT_EQ (valueOf (*host, "sub"), 1.0);

    // A null input list is accepted and produces no output events.
    params->flush (host->plugin, nullptr, out.list());
    EXPECT_TRUE (out.recorded.empty());
}

//==============================================================================
TEST (ClapState, SavesTheProcessorsBlobAndRestoresItByteForByte)
{
    auto original = createOrFail();
    ASSERT_NE (original, nullptr);

    ASSERT_TRUE (flushSettings (*original, { { "sub", 0.81, 0 }, { "killTrench", 1.0, 0 }, { "output", -7.5, 0 } }));

    const auto saved = saveState (*original);
    // The blob is a 4-byte magic, a 4-byte little-endian length (the load test writes it that
    // way), then the XML text from byte 8 on.
    ASSERT_GT (saved.size(), 8u);
    EXPECT_EQ (std::string (saved.begin(), saved.begin() + 4), "VC2!");
    const std::string text (saved.begin() + 8, saved.end());
    EXPECT_NE (text.find ("<Torvanel"), std::string::npos);
    // A fresh instance names the first factory preset as current, and the save carries that name.
    EXPECT_NE (text.find ("currentPreset=\"Factory/01 Deep Foundation\""), std::string::npos);

    // A host stream that moves a few bytes at a time gives the same bytes.
    EXPECT_EQ (saveState (*original, 7), saved);

    auto restored = createOrFail();
    ASSERT_NE (restored, nullptr);
    auto* state = restored->get<clap_plugin_state> (CLAP_EXT_STATE);
    InStream in (saved, 5);
    ASSERT_TRUE (state->load (restored->plugin, &in.stream));

    // Saving the restored instance gives the same bytes again, so every parameter and the preset
    // name round-trip.
    EXPECT_EQ (saveState (*restored), saved);
    EXPECT_NEAR (valueOf (*restored, "sub"), 0.81, 1.0e-6);
    EXPECT_EQ (valueOf (*restored, "killTrench"), 1.0);
    EXPECT_NEAR (valueOf (*restored, "output"), -7.5, 1.0e-5);

    // The host rereads the values rather than receiving them as edits.
    EXPECT_EQ (restored->rescans, (std::vector<uint32_t> { CLAP_PARAM_RESCAN_VALUES }));
    EXPECT_EQ (restored->flushRequests, 0);
    OutputEvents out;
    restored->get<clap_plugin_params> (CLAP_EXT_PARAMS)->flush (restored->plugin, nullptr, out.list());
    EXPECT_TRUE (out.recorded.empty());
}

// A stream that claims to have taken more than it was offered, or a negative count, has
// failed; the plug-in never steps past its state on such a claim.
TEST (ClapState, SaveFailsOnAStreamThatMisreportsWhatItTook)
{
    auto host = createOrFail();
    ASSERT_NE (host, nullptr);
    auto* state = host->get<clap_plugin_state> (CLAP_EXT_STATE);
    const auto saved = saveState (*host);

    // report decides what each write claims to have taken; taken records the bytes actually
    // offered, in order.
    struct MisreportingStream
    {
        int64_t (*report) (uint64_t offered);
        std::vector<uint8_t> taken;
        clap_ostream stream {};
    };

    // Three false claims: one byte more than offered, the largest int64_t, and a negative count.
    const std::pair<const char*, int64_t (*) (uint64_t)> reports[] {
        { "one byte more than offered", [] (uint64_t offered) { return (int64_t) offered + 1; } },
        { "the largest count", [] (uint64_t) { return std::numeric_limits<int64_t>::max(); } },
        { "a negative count", [] (uint64_t) -> int64_t { return -100; } },
    };

    for (const auto& [what, report] : reports)
    {
        // The stream lives inside the loop body, so ctx stays valid for the whole save call that
        // uses it.
        MisreportingStream out { report, {}, {} };
        out.stream.ctx = &out;
        out.stream.write = [] (const clap_ostream* s, const void* buffer, uint64_t size) -> int64_t
        {
            // Reads what it is offered, as a host's copy would (up to a bound that keeps a wrapped
            // size from taking the test down with it).
            auto& self = *static_cast<MisreportingStream*> (s->ctx);
            auto* bytes = static_cast<const uint8_t*> (buffer);
            // Copies at most 65536 bytes per call, so a size produced by wrapped arithmetic cannot
            // make the copy run over memory.
            self.taken.insert (self.taken.end(), bytes, bytes + std::min<uint64_t> (size, 1u << 16));
            return self.report (size);
        };

        // Each false claim makes save report failure.
        EXPECT_FALSE (state->save (host->plugin, &out.stream)) << what;
        // The bytes offered across all writes must add up to exactly the state: stepping by the
        // false count would skip or repeat bytes, and writing again after the claim would add
        // bytes beyond it.
        EXPECT_EQ (out.taken, saved) << what << ": offered the state once, and nothing beyond it";
    }

    // The failed saves leave the instance's state as it was.
    EXPECT_EQ (saveState (*host), saved);
}

TEST (ClapState, LoadSaysWhetherTheBlobWasRestoredAndChangesNothingWhenNot)
{
    auto host = createOrFail();
    ASSERT_NE (host, nullptr);
    auto* state = host->get<clap_plugin_state> (CLAP_EXT_STATE);

    // The declaration ends with a space, so the root element begins after it in the text.
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    const auto good = wrapTextInStateBlob (declaration + R"(<Torvanel currentPreset="Mine/Before"><PARAM id="mix" value="0.4"/></Torvanel>)");
    InStream goodIn (good);
    ASSERT_TRUE (state->load (host->plugin, &goodIn.stream));
    const auto before = saveState (*host);
    // Cleared so that only rescans caused by the failing loads below are counted.
    host->rescans.clear();

    // Writes length into bytes 4 to 7, low byte first: 0x80000010 becomes 10 00 00 80.
    const auto withLength = [&good] (std::uint32_t length)
    {
        auto blob = good;
        for (int i = 0; i < 4; ++i)
            blob[4 + (size_t) i] = (uint8_t) (length >> (8 * i));
        return blob;
    };
    // Replaces one byte of the good blob, used for the magic at offset 0 and for a byte inside the
    // text.
    auto withByte = [&good] (size_t offset, uint8_t byte)
    {
        auto blob = good;
        blob[offset] = byte;
        return blob;
    };

    struct Case { std::vector<uint8_t> bytes; std::string what; };
    std::vector<Case> unreadable {
        { {}, "an empty stream" },
        { { good.begin(), good.begin() + 8 }, "eight bytes" },
        { withByte (0, 'W'), "another magic" },
        { withLength (0), "length 0" },
        { withLength (0x80000010u), "length with its top bit set" },
        { withLength ((std::uint32_t) good.size() - 30), "length shorter than the text" },
        { withByte (60, 0), "a zero byte inside the text" },
        { wrapTextInStateBlob ("<Torvanel><PARAM id=\"mix\" value=\"0.9\"/>"), "unclosed root" },
        { wrapTextInStateBlob (declaration), "no element" },
        { std::vector<uint8_t> (4096, 0xff), "random bytes" },
    };

    // Each hanging text is wrapped as a full blob and added to the refusal list; the stored
    // description carries the text itself.
    for (const auto* text : hangingXmlTexts)
        unreadable.push_back ({ wrapTextInStateBlob (text), std::string ("the hanging text ") + text });

    for (const auto& c : unreadable)
    {
        // Each case starts from the same state, since no failed load is allowed to change it.
        InStream in (c.bytes, 5);
        EXPECT_FALSE (state->load (host->plugin, &in.stream)) << c.what;
        // The re-saved bytes match the state from before the failed load, parameters and preset
        // name alike.
        EXPECT_EQ (saveState (*host), before) << c.what << ": parameters and preset name stay";
    }

    EXPECT_TRUE (host->rescans.empty()) << "nothing changed, so the host need not reread the values";
    EXPECT_NEAR (valueOf (*host, "mix"), 0.4, 1.0e-6);

    // What the failure table accepts loads and says so.
    auto longer = withLength (100000u);
    InStream longerIn (longer);
    EXPECT_TRUE (state->load (host->plugin, &longerIn.stream)) << "a length beyond the data reads what is there";

    // The root element's name is not checked: a PARAM inside any root is applied, so mix becomes
    // 0.7.
    InStream otherRootIn (wrapTextInStateBlob (R"(<Elsewhere><PARAM id="mix" value="0.7"/></Elsewhere>)"));
    EXPECT_TRUE (state->load (host->plugin, &otherRootIn.stream)) << "any root tag";
    EXPECT_NEAR (valueOf (*host, "mix"), 0.7, 1.0e-6);
}

// Read or refused in time that grows with their length, reading no more of the stream
// than the blob can use; a hang aborts the test.
TEST (ClapState, LargeBlobsAreRestoredOrRefusedPromptly)
{
    auto host = createOrFail();
    ASSERT_NE (host, nullptr);
    auto* state = host->get<clap_plugin_state> (CLAP_EXT_STATE);
    const auto initial = saveState (*host);
    // Upper bound on the bytes the plug-in reads from any stream, checked against each stream's
    // position below.
    constexpr auto mostUsable = UntrustedXmlLimits::maximumStateBlobBytes;
    HangWatchdog watchdog;

    // Each check first restores the initial state, so an accepted blob is judged by the mix it
    // sets and a refused one by an unchanged save. The watchdog covers only the load under test.
    const auto check = [&] (const std::string& what, const std::vector<uint8_t>& bytes, clap_istream& stream, bool isAccepted)
    {
        InStream reset (initial);
        ASSERT_TRUE (state->load (host->plugin, &reset.stream));

        watchdog.begin (bytes.data(), bytes.size(), "loading " + what);
        EXPECT_EQ (state->load (host->plugin, &stream), isAccepted) << what;
        watchdog.end();

        if (isAccepted)
            EXPECT_NEAR (valueOf (*host, "mix"), largestate::acceptedMix, 1.0e-6) << what;
        else
            EXPECT_EQ (saveState (*host), initial) << what << ": nothing changes";
    };

    for (const auto& blob : largestate::makeBlobs())
    {
        // The length field is little-endian: bytes ff ff ff 7f give 0x7fffffff.
        const auto lengthField = (size_t) blob.bytes[4] | (size_t) blob.bytes[5] << 8 | (size_t) blob.bytes[6] << 16 | (size_t) blob.bytes[7] << 24;
        InStream in (blob.bytes, 4096);
        check (blob.what, blob.bytes, in.stream, blob.isAccepted);
        // The plug-in may read no more than the header plus the claimed length, and never more
        // than mostUsable, whichever is smaller.
        EXPECT_LE (in.position, std::min (mostUsable, 8 + lengthField)) << blob.what << ": read beyond what the blob can use";
    }

    // A stream may never end; its length field may claim anything.
    const std::vector<uint8_t> header { 'V', 'C', '2', '!', 0xff, 0xff, 0xff, 0x7f };
    const auto text = largestate::torvanelWith ({});
    auto withText = header;
    withText.insert (withText.end(), text.begin(), text.end());
    // The zero byte ends the text, so the load can stop there even though the stream goes on with
    // 'x' for ever.
    withText.push_back (0);

    EndlessStream endlessText (withText), endlessGarbage (header);
    check ("a text ended by a zero byte, then no end", withText, endlessText.stream, true);
    // With no zero byte, the 'x' bytes go on until the read limit, and the load must fail there
    // rather than hang.
    check ("no end and no zero byte", header, endlessGarbage.stream, false);
    // Both endless streams are read no further than mostUsable.
    EXPECT_LE (endlessText.position, mostUsable);
    EXPECT_LE (endlessGarbage.position, mostUsable);
}

//==============================================================================
TEST (ClapLifecycle, ReportsNoLatencyOrTailAndSurvivesActivationCycles)
{
    auto host = createOrFail();
    ASSERT_NE (host, nullptr);
    auto* plugin = host->plugin;

    auto* latency = host->get<clap_plugin_latency> (CLAP_EXT_LATENCY);
    auto* tail = host->get<TailExtension> ("clap.tail");
    ASSERT_NE (latency, nullptr);
    ASSERT_NE (tail, nullptr);

    // Three activation cycles at different rates; a second activate while active is refused, and a
    // second deactivate does nothing harmful.
    for (const auto rate : { 44100.0, 96000.0, 48000.0 })
    {
        ASSERT_TRUE (plugin->activate (plugin, rate, 32, 4096));
        EXPECT_FALSE (plugin->activate (plugin, rate, 32, 4096)) << "activated twice";
        EXPECT_EQ (latency->get (plugin), 0u);
        EXPECT_EQ (tail->get (plugin), 0u);
        plugin->deactivate (plugin);
        plugin->deactivate (plugin);
    }

    // A sample rate of 0 is refused.
    EXPECT_FALSE (plugin->activate (plugin, 0.0, 1, 512));

    // Without audio buffers a block carries only parameter changes.
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 512));
    InputEvents in;
    in.add (parameterId ("bite"), 0.9, 0);
    clap_process process {};
    // Zero frames and no audio ports: the call is accepted, and its event is applied so bite reads
    // 0.9 afterwards.
    process.frames_count = 0;
    process.in_events = in.list();
    EXPECT_EQ (plugin->process (plugin, &process), CLAP_PROCESS_CONTINUE);
    EXPECT_NEAR (valueOf (*host, "bite"), 0.9, 1.0e-6);
    plugin->deactivate (plugin);

    // Processing after deactivate returns an error rather than continuing.
    EXPECT_EQ (plugin->process (plugin, &process), CLAP_PROCESS_ERROR) << "processed while inactive";
}

TEST (ClapLifecycle, ManyInstancesComeAndGoWithoutLeakingDescriptors)
{
    // Warm up: JUCE's shared state and the first instance's folders exist from here on.
    createOrFail();
    // The warm-up instance is destroyed before this count, so only descriptors held by shared
    // state and folders made once are included.
    const auto fdsBefore = countOpenFds();

    for (int round = 0; round < 3; ++round)
    {
        std::vector<std::unique_ptr<TestHost>> hosts;

        for (int i = 0; i < 12; ++i)
        {
            // Hosts 0, 3, 6 and 9 of each round offer no main loop; the rest do.
            hosts.push_back (createOrFail (i % 3 != 0));
            ASSERT_NE (hosts.back(), nullptr);
        }

        // Destroy in an order that moves the main loop from host to host.
        for (size_t i = 0; i < hosts.size(); i += 2)
            hosts[i].reset();

        TestHost::pumpAll (5);
        hosts.clear();
    }

    // After three rounds of twelve instances the count must match the warm-up count exactly.
    EXPECT_EQ (countOpenFds(), fdsBefore);
}

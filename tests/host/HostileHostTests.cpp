// The built VST3 module driven through its VST3 interfaces by a host that sends what no
// well-behaved host would: text that is not a value or not even text, non-finite values,
// forged state, blocks longer than announced, unusable sample rates, streams that read short
// or lie, indexes out of range and absurd window sizes. The sanitizer phase runs these
// against the instrumented module.

#include "RawVst3Host.h"
#include "ReferenceSignal.h"

#include "fuzz/HangWatchdog.h"
#include "support/HangingXmlTexts.h"
#include "support/LargeStateDocuments.h"
#include "support/MessageLoop.h"
#include "support/PeakLevel.h"
#include "support/SameBits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace rawhost;
using Steinberg::int32;
using Steinberg::int64;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::kResultTrue;
namespace Vst = Steinberg::Vst;

// These non-finite values are used as parameter values, sample rates and text inputs that no
// well-behaved host sends. AnswersTheTextOfNonFiniteValues negates this NaN to get one with its
// sign bit set.
constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
constexpr auto infinity = std::numeric_limits<double>::infinity();

// A VST3 normalised value must lie in [0, 1]. isfinite turns away NaN and both infinities, and the
// range check then bounds finite values, so 1.0000001 or -0.0001 fail.
bool isNormalisedValue (double value)
{
    return std::isfinite (value) && value >= 0.0 && value <= 1.0;
}

// Gives NaN one spelling in failure messages whatever its sign, because a failing parameter read
// may return either sign. Other values use juce::String's own formatting.
std::string describe (double value)
{
    return std::isnan (value) ? "NaN" : juce::String (value).toStdString();
}

/** Zero-terminated units for the host's text, exactly as long as they need to be, so
    reading past the terminator leaves the allocation. */
std::vector<TChar> terminated (const std::u16string& text)
{
    // Sized text length plus one and filled with zeros, so the last unit is always the terminator.
    // The 1 MB case gets 1048577 units, and an embedded NUL is copied like any other unit.
    std::vector<TChar> units (text.size() + 1, 0);
    std::copy (text.begin(), text.end(), units.begin());
    return units;
}

/** Root-mean-square level in decibels of interleaved stereo from a frame on. */
double levelDb (const hostrender::Samples& samples, size_t fromFrame)
{
    // The loop starts at fromFrame * 2 because the samples alternate left and right. The mean
    // therefore covers both channels of every frame from fromFrame on, and at least one frame must
    // follow it.
    double sum = 0.0;

    for (auto i = fromFrame * 2; i < samples.size(); ++i)
        sum += (double) samples[i] * (double) samples[i];

    // The 1e-30 added before log10 keeps a silent stretch finite, at about -300 dB instead of
    // minus infinity, so two silent renders still compare as equal levels.
    return 10.0 * std::log10 (sum / (double) (samples.size() - fromFrame * 2) + 1.0e-30);
}

// The module's parts of a state: the processor's blob (magic, length, text and a zero byte)
// and the wrapper's trailer after it.
size_t processorBlobSize (const juce::MemoryBlock& state)
{
    // Bytes 4 to 7 hold the text's length, little-endian. The blob is 4 bytes of magic, 4 of
    // length, the text and one zero byte, so a length of 100 gives a 109-byte blob. The state must
    // be at least 8 bytes long.
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (state.getData()) + 4) + 9;
}

juce::MemoryBlock trailerOf (const juce::MemoryBlock& state)
{
    // Everything after the processor's blob is the wrapper's trailer. The new block holds its own
    // copy, so the caller may change it without touching the state.
    const auto blobSize = processorBlobSize (state);
    return { static_cast<const char*> (state.getData()) + blobSize, state.getSize() - blobSize };
}

juce::MemoryBlock withProcessorBlob (const void* blob, size_t size, const juce::MemoryBlock& state)
{
    // The given blob comes first and the state's trailer follows unchanged. An edited or forged
    // blob therefore reaches the module with a trailer the wrapper wrote itself, and only the blob
    // is on trial.
    juce::MemoryBlock result (blob, size);
    result.append (trailerOf (state).getData(), trailerOf (state).getSize());
    return result;
}

juce::MemoryBlock withPresetName (const juce::MemoryBlock& state, const juce::String& presetName)
{
    // Only the blob's bytes are parsed; the trailer that follows is not XML and is left out by the
    // size passed.
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) processorBlobSize (state));

    // Returns an empty block when the blob's text is not XML. The caller's setState of it is then
    // expected to be refused, like the "empty" forgery below.
    if (xml == nullptr)
        return {};

    // The new name can change the text's length and so the blob's, which is why the blob is
    // re-encoded whole and the trailer appended after it instead of patching bytes in place.
    xml->setAttribute ("currentPreset", presetName);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return withProcessorBlob (blob.getData(), blob.getSize(), state);
}

/** The state with the trailer's size field (the 8 bytes before the 15-byte mark) replaced. */
juce::MemoryBlock withTrailerSize (juce::MemoryBlock state, juce::uint64 size)
{
    // The trailer ends with the 15-byte mark used as a forgery below, preceded by an 8-byte size.
    // Each byte is written little-endian, so 1 << 40 becomes 00 00 00 00 00 01 00 00. The state is
    // taken by value, so the caller's block is left as it was.
    auto* field = static_cast<char*> (state.getData()) + state.getSize() - 15 - 8;

    for (int i = 0; i < 8; ++i)
        field[i] = (char) (size >> (8 * i));

    return state;
}

juce::uint64 trailerSizeOf (const juce::MemoryBlock& state)
{
    // Reads the same 8-byte field that withTrailerSize writes, as an unsigned little-endian
    // number.
    return juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (state.getData()) + state.getSize() - 15 - 8);
}

// Each test gets its own module and host application; plug-ins made from them are torn down before
// the fixture.
class HostedRawHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, so no test runs against a module that did not
        // load.
        ASSERT_EQ (module.getError(), "");
    }

    // Records a non-fatal failure and returns null when the plug-in reports an error, so callers
    // follow with ASSERT_NE to stop the test.
    std::unique_ptr<Plugin> makePlugin (HostApplication& hostToUse)
    {
        auto plugin = std::make_unique<Plugin> (module, hostToUse);
        EXPECT_EQ (plugin->getError(), "");
        return plugin->getError().isEmpty() ? std::move (plugin) : nullptr;
    }

    // Uses the fixture's host, whose name is an ordinary one; ReadsTheHostsNameOnlyWithinItsBuffer
    // passes hosts with unusual names instead.
    std::unique_ptr<Plugin> makePlugin() { return makePlugin (host); }

    Module module;
    HostApplication host { makeName (u"Torvanel raw host") };
};

// For every parameter and every hostile text, the controller may refuse with kResultFalse. If it
// answers kResultTrue, the value must be a finite number in [0, 1]; any other result fails.
TEST_F (HostedRawHost, AnswersHostileTextWithNothingOrAValueInRange)
{
    const auto plugin = makePlugin();
    ASSERT_NE (plugin, nullptr);
    const auto parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), 11u);

    struct HostileText
    {
        const char* what;
        std::u16string text;
    };

    // Each entry breaks a different assumption of a number reader: exponents beyond double or
    // 32-bit range, NaN spellings, 1048576 digits, surrogates without their partner, and a NUL
    // that a length-based reader would pass over.
    const HostileText texts[] {
        { "huge exponent", u"1e99999999999" },
        { "exponent past 32 bits", u"1e2147483648" },
        { "tiny negative", u"-1e-99999999999" },
        { "nan", u"nan" },
        { "-nan", u"-nan" },
        { "NaN", u"NaN" },
        { "nan1", u"nan1" },
        { "lowest 32-bit number", u"-2147483648" },
        { "1 MB of digits", std::u16string (1 << 20, u'7') },
        { "unpaired high surrogate at the end", u"0.5\xd800" },
        { "unpaired low surrogate", u"\xdc00" u"0.5" },
        { "embedded NUL", std::u16string (u"0.5\0" u"9", 5) },
        { "empty", u"" },
    };

    for (const auto& parameter : parameters)
    {
        for (const auto& hostile : texts)
        {
            SCOPED_TRACE (parameter.title + ", " + hostile.what);
            auto units = terminated (hostile.text);
            // Starts outside the normalised range, so an answer of kResultTrue that leaves the
            // out-value unwritten fails the range check.
            double value = -1.0;
            const auto result = plugin->getController().getParamValueByString (parameter.id, units.data(), value);

            // A refusal needs no further check; any other answer must be a success carrying a
            // value in range.
            if (result != kResultFalse)
            {
                EXPECT_EQ (result, kResultTrue);
                EXPECT_TRUE (isNormalisedValue (value)) << describe (value);
            }
        }
    }
}

// Ordinary texts must still be read as before. Depth clamps "50" to 1 and "-3" to 0, Output reads
// decibel text with or without its unit, and the switches take words and numbers, with Drive
// reading "0.5" as off and Bypass reading "-7" as on.
TEST_F (HostedRawHost, ReadsPlainTextAsBefore)
{
    const auto plugin = makePlugin();
    ASSERT_NE (plugin, nullptr);

    struct Case
    {
        const char* title;
        std::u16string text;
        double value;
    };

    const Case cases[] {
        { "Depth", u"0.5", 0.5 },   { "Depth", u"50", 1.0 },   { "Depth", u"-3", 0.0 },    { "Depth", u" 0.25", 0.25 },
        { "Mix", u"0.75", 0.75 },   { "Mix", u"on", 0.0 },     { "Output", u"-6", 0.4 },   { "Output", u"3.0 dB", 0.7 },
        { "Output", u"12", 1.0 },   { "Output", u"-1e9", 0.0 }, { "Drive", u"on", 1.0 },   { "Drive", u"Off", 0.0 },
        { "Drive", u"1", 1.0 },     { "Drive", u"0.5", 0.0 },  { "Mono lows", u"no", 0.0 }, { "Bypass", u"on", 1.0 },
        { "Bypass", u"TRUE", 1.0 }, { "Bypass", u"0", 0.0 },   { "Bypass", u"-7", 1.0 },
    };

    const auto parameters = plugin->getParameters();

    for (const auto& c : cases)
    {
        // The test's text is char16_t, and JUCE's UTF-16 pointer takes its own unit type of the
        // same size, hence the reinterpret cast to name the case in the trace.
        SCOPED_TRACE (juce::String (c.title) + ": " + juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (c.text.c_str()))));
        // Parameters are looked up by title; the ASSERT stops the case if a title in the table is
        // not among the plug-in's parameters.
        const auto parameter = std::find_if (parameters.begin(), parameters.end(), [&] (const auto& p) { return p.title == c.title; });
        ASSERT_NE (parameter, parameters.end());

        auto units = terminated (c.text);
        double value = -1.0;
        // ASSERT rather than EXPECT, so a refusal does not go on to compare the untouched -1 with
        // the expected value.
        ASSERT_EQ (plugin->getController().getParamValueByString (parameter->id, units.data(), value), kResultTrue);
        EXPECT_NEAR (value, c.value, 1.0e-6);
    }
}

// One block with the bad value, then the value from before, on every parameter, through both
// ways a host sets values.
TEST_F (HostedRawHost, IgnoresNanAndClampsInfinitiesFromTheHost)
{
    // The reference is rendered with no parameter changes by a plug-in that is destroyed at the
    // end of the block, so every later render starts from a fresh instance.
    const auto input = hostrender::makeTestSignal (2);
    hostrender::Samples reference;
    std::vector<ParameterInfo> parameters;

    {
        const auto plugin = makePlugin();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->prepare());
        parameters = plugin->getParameters();
        reference = plugin->render (input);
    }

    ASSERT_EQ (parameters.size(), 11u);
    // Block 8 gets the bad value and block 9 the value from before, so any lasting effect of the
    // bad value shows in the blocks after it.
    constexpr int badBlock = 8;
    // The level comparison covers only the final 24000 frames, long after blocks 8 and 9, where
    // the sound has had time to settle back to the reference.
    const auto lastHalfSecond = (size_t) hostrender::numFrames - 24000;

    // true sends the bad value as a parameter change inside process; false calls
    // setParamNormalized on the controller directly.
    for (const auto throughProcessing : { true, false })
    {
        for (const auto& parameter : parameters)
        {
            for (const auto bad : { nan, infinity, -infinity })
            {
                SCOPED_TRACE (juce::String (throughProcessing ? "process: " : "setParamNormalized: ") + parameter.title + " " + describe (bad));
                const auto plugin = makePlugin();
                ASSERT_NE (plugin, nullptr);
                ASSERT_TRUE (plugin->prepare());

                auto& controller = plugin->getController();
                // Read before the render, so block 9 restores exactly what the controller reported
                // at the start.
                const auto valueBefore = controller.getParamNormalized (parameter.id);
                double valueAfterBadBlock = -1.0;
                bool readsNormalised = true;

                // The first callback fills each block's parameter changes or sets the controller
                // directly, and the second reads the controller's value per block.
                const auto output = plugin->render (input,
                    [&] (int block, ParameterChanges& changes)
                    {
                        // Every other block gets no change, so the render differs from the
                        // reference only through blocks 8 and 9.
                        if (block != badBlock && block != badBlock + 1)
                            return;

                        const auto value = block == badBlock ? bad : valueBefore;

                        if (throughProcessing)
                            changes.add (parameter.id, value);
                        else
                            controller.setParamNormalized (parameter.id, value);
                    },
                    [&] (int block)
                    {
                        const auto value = controller.getParamNormalized (parameter.id);
                        // Once any block reads outside [0, 1], readsNormalised stays false for the
                        // rest of the render.
                        readsNormalised = readsNormalised && isNormalisedValue (value);

                        if (block == badBlock)
                            valueAfterBadBlock = value;
                    });

                EXPECT_TRUE (readsNormalised);

                // NaN must be ignored outright: the controller keeps its old value and the output
                // matches the reference bit for bit on both channels.
                if (std::isnan (bad))
                {
                    EXPECT_EQ (valueAfterBadBlock, valueBefore);
                    EXPECT_TRUE (sameBits (output, reference, 2));
                }
                else
                {
                    // The wrapper never echoes a host's own change back to it.
                    if (! throughProcessing)
                    {
                        // Through setParamNormalized an infinity must clamp to the nearest end,
                        // +inf to 1 and -inf to 0. Through process the controller's value is not
                        // checked, because the wrapper does not echo a host's own change back to
                        // it.
                        EXPECT_EQ (valueAfterBadBlock, bad > 0.0 ? 1.0 : 0.0);
                    }

                    // An infinity may change the sound for a block, but every sample must stay
                    // finite, and by the last 24000 frames the level must be within 0.1 dB of the
                    // reference.
                    EXPECT_TRUE (std::all_of (output.begin(), output.end(), [] (float sample) { return std::isfinite (sample); }));
                    EXPECT_NEAR (levelDb (output, lastHalfSecond), levelDb (reference, lastHalfSecond), 0.1);
                }
            }
        }
    }
}

// A state saved with every parameter away from its default must load into a fresh instance through
// both kinds of stream, with every parameter equal to the original's and the state saved again
// unchanged.
TEST_F (HostedRawHost, RestoresItsOwnStateWithTheWrappersTrailer)
{
    const auto original = makePlugin();
    ASSERT_NE (original, nullptr);

    // Every parameter at the far end from its default, the bypass switched on.
    const auto parameters = original->getParameters();
    ASSERT_EQ (parameters.size(), 11u);

    // A parameter whose default is above 0.5 goes to 0, all others to 1; a default of exactly 0.5
    // goes to 1.
    for (const auto& parameter : parameters)
        original->getController().setParamNormalized (parameter.id, parameter.defaultValue > 0.5 ? 0.0 : 1.0);

    const auto state = original->getState();
    // A trailer size of zero would mean the trailer carries none of the wrapper's data, and this
    // test would then not exercise restoring it.
    ASSERT_GT (trailerSizeOf (state), 0u) << "the wrapper keeps its bypass in the trailer";

    // true gives the plug-in a stream that reports its length; false one it must read until it
    // ends.
    for (const auto streamTellsItsSize : { true, false })
    {
        SCOPED_TRACE (streamTellsItsSize ? "sized stream" : "stream of unknown size");
        const auto restored = makePlugin();
        ASSERT_NE (restored, nullptr);
        EXPECT_EQ (restored->setState (state, streamTellsItsSize), kResultTrue);
        // The restored plug-in must save byte for byte what it was given, so nothing in the blob
        // or trailer was dropped or changed on the way.
        EXPECT_EQ (restored->getState(), state);

        for (const auto& parameter : parameters)
            EXPECT_EQ (restored->getController().getParamNormalized (parameter.id),
                       original->getController().getParamNormalized (parameter.id))
                << parameter.title;
    }
}

// Each forgery is offered through both kinds of stream and must be refused, with the saved state
// and every parameter value as they were before.
TEST_F (HostedRawHost, RefusesForgedStateAndChangesNothing)
{
    const auto plugin = makePlugin();
    ASSERT_NE (plugin, nullptr);
    const auto parameters = plugin->getParameters();

    for (const auto& parameter : parameters)
        plugin->getController().setParamNormalized (parameter.id, parameter.defaultValue > 0.5 ? 0.0 : 1.0);

    // A preset name other than the default makes the baseline state differ from a fresh one, so a
    // forgery that reset the plug-in would not pass for a refusal.
    const auto saved = withPresetName (plugin->getState(), "Live/Warm & deep");
    // Loading the edited state first, then saving it, checks that the module writes back exactly
    // what it read; every forgery is compared with this state.
    ASSERT_EQ (plugin->setState (saved), kResultTrue);
    const auto state = plugin->getState();
    ASSERT_EQ (state, saved);

    struct Forged
    {
        std::string what;
        juce::MemoryBlock state;
    };

    std::vector<Forged> forgeries;
    const auto blobSize = processorBlobSize (state);
    const auto trailerSize = trailerSizeOf (state);
    const auto* bytes = static_cast<const char*> (state.getData());

    {
        juce::MemoryBlock blob (bytes, blobSize);
        // Only the first byte of the magic changes, so length, text and trailer are all still
        // those of a valid state.
        blob[0] = 'W';
        forgeries.push_back ({ "wrong magic", withProcessorBlob (blob.getData(), blob.getSize(), state) });
    }

    // Each text that would freeze JUCE's XML parser is wrapped as a blob with a correct header and
    // given the state's own trailer.
    for (const auto* text : hangingXmlTexts)
    {
        const auto blob = wrapTextInStateBlob (text);
        forgeries.push_back ({ std::string ("hanging text ") + text, withProcessorBlob (blob.data(), blob.size(), state) });
    }

    // Four size fields that the state cannot hold or that disagree with what was written.
    // (juce::uint64) -16 reads as -16 when taken as a signed 64-bit number, and the last one is
    // off from the real size by a single byte.
    const auto mostThatFits = (juce::uint64) state.getSize() - 31;
    forgeries.push_back ({ "trailer size huge", withTrailerSize (state, (juce::uint64) 1 << 40) });
    forgeries.push_back ({ "trailer size negative as signed", withTrailerSize (state, (juce::uint64) -16) });
    forgeries.push_back ({ "trailer size one past what fits", withTrailerSize (state, mostThatFits + 1) });
    forgeries.push_back ({ "trailer size one more than written", withTrailerSize (state, trailerSize + 1) });

    {
        // The private data is a tree named "JUCEPrivateData" with one property, "Bypass".
        auto wrongPrivateData = state;
        // The ASSERT confirms "Bypass" is at the expected offset before the byte is changed, so a
        // different layout stops the test instead of forging the wrong byte.
        auto* privateData = static_cast<char*> (wrongPrivateData.getData()) + blobSize + 8;
        ASSERT_EQ (juce::String (privateData + 18, 6), "Bypass");
        // Turns the property name into "Cypass", a tree of the right shape holding a property the
        // wrapper does not write.
        privateData[18] = 'C';
        forgeries.push_back ({ "private data the wrapper never writes", wrongPrivateData });
    }

    // Forgeries without any processor blob: the trailer alone, only its mark, and no bytes at all.
    forgeries.push_back ({ "the trailer alone", trailerOf (state) });
    forgeries.push_back ({ "the trailer's mark alone", juce::MemoryBlock ("JUCEPrivateData", 15) });
    forgeries.push_back ({ "empty", {} });

    for (const auto& forged : forgeries)
    {
        for (const auto streamTellsItsSize : { true, false })
        {
            SCOPED_TRACE (forged.what + (streamTellsItsSize ? ", sized stream" : ", stream of unknown size"));
            // Each forgery is refused through both kinds of stream, and afterwards the state must
            // still be byte for byte the one saved at the start.
            EXPECT_EQ (plugin->setState (forged.state, streamTellsItsSize), kResultFalse);
            EXPECT_EQ (plugin->getState(), state);

            // Parameters must still sit at the far ends set at the start, not at defaults or
            // values from the forged state.
            for (const auto& parameter : parameters)
                EXPECT_EQ (plugin->getController().getParamNormalized (parameter.id), parameter.defaultValue > 0.5 ? 0.0 : 1.0)
                    << parameter.title;
        }
    }
}

// The controller reads the host's name when it is made and initialised.
TEST_F (HostedRawHost, ReadsTheHostsNameOnlyWithinItsBuffer)
{
    // Each name is given to a fresh host, and the plug-in must still come up with all of its
    // parameters.
    struct Case
    {
        const char* what;
        Name128 name;
    };

    // The name is "Host", an unpaired high surrogate, the terminator, and then 128 units that a
    // reader stopping at the terminator never sees.
    std::u16string highSurrogateThenTerminator (u"Host\xd800");
    highSurrogateThenTerminator.push_back (0);
    highSurrogateThenTerminator.append (128, u'x');

    // The first case fills the buffer with no zero unit, so reading must stop at the buffer's end;
    // the others put a bad surrogate before or at the start.
    const Case cases[] {
        { "128 units and no terminator", makeName (std::u16string (128, u'x')) },
        { "unpaired high surrogate before the terminator", makeName (highSurrogateThenTerminator) },
        { "unpaired low surrogate", makeName (u"\xdc00" u"Host") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HostApplication namedHost (c.name);
        const auto plugin = makePlugin (namedHost);
        ASSERT_NE (plugin, nullptr);
        // Counting 11 parameters checks that the controller was fully built despite the name it
        // read.
        EXPECT_EQ (plugin->getParameters().size(), 11u);
    }
}

//==============================================================================
ParamID findParameter (const std::vector<ParameterInfo>& parameters, const char* title)
{
    const auto found = std::find_if (parameters.begin(), parameters.end(), [&] (const auto& p) { return p.title == title; });
    return found != parameters.end() ? found->id : Vst::kNoParamId;
}

// A block may be longer than the host announced, or come after a maximum of zero. Such a
// block must sound exactly as the same audio in blocks of the length the module prepared for,
// a parameter change at its start included.
TEST_F (HostedRawHost, ProcessesBlocksLongerThanAnnouncedAsBlocksOfThePreparedLength)
{
    // Each shape pairs a render whose blocks are longer than announced with an equivalent render
    // prepared for prepared frames. The equivalent render uses blocks of min(blockLength,
    // prepared): "64 after a maximum of 0" uses 64-frame blocks prepared for 1024, while "4096
    // after the largest maximum" uses 4096-frame blocks.
    struct Shape
    {
        const char* what;
        int32 announced;
        int blockLength;
        int32 prepared; // and the blocks of the equivalent render, when not shorter
    };

    const Shape shapes[] {
        { "8 times the announced 512", 512, 4096, 512 },
        { "128 times the announced 512", 512, 65536, 512 },
        { "4096 after a maximum of 0", 0, 4096, 1024 },
        { "64 after a maximum of 0", 0, 64, 1024 },
        { "4096 after a negative maximum", -512, 4096, 1024 },
        { "4096 after the largest maximum", std::numeric_limits<int32>::max(), 4096, 1 << 20 },
    };

    const auto input = hostrender::makeTestSignal (2);
    // Both renders of a shape apply the Depth change where block * blockLength equals this frame,
    // e.g. block 16 of 4096 frames, block 1 of 65536 or block 128 of 512. The change therefore
    // lands at the same frame and always at a block's start.
    constexpr int changeAtFrame = 65536;

    const auto renderWith = [&] (int32 announced, int blockLength)
    {
        const auto plugin = makePlugin();

        // A plug-in that cannot be prepared for the announced maximum counts as a failure and
        // yields no samples, which then cannot match the equivalent render.
        if (plugin == nullptr || ! plugin->prepare (hostrender::sampleRate, announced))
        {
            ADD_FAILURE() << "no plug-in processing after a maximum of " << announced;
            return hostrender::Samples();
        }

        const auto depth = findParameter (plugin->getParameters(), "Depth");

        return plugin->render (input,
                               [&] (int block, ParameterChanges& changes)
                               {
                                   if (block * blockLength == changeAtFrame)
                                       changes.add (depth, 0.9);
                               },
                               {}, blockLength);
    };

    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (shape.what);
        const auto output = renderWith (shape.announced, shape.blockLength);
        // Both channels of both renders must match bit for bit: splitting the long block must not
        // change even the rounding.
        EXPECT_TRUE (sameBits (output, renderWith (shape.prepared, std::min (shape.blockLength, (int) shape.prepared)), 2));
    }
}

// Buses the wrapper cannot take as they come (a host ignoring the layout) are treated in a
// long block as in blocks of legal length: the processor hears silence, or the outputs are
// silenced.
TEST_F (HostedRawHost, TreatsBusesItCannotTakeInALongBlockAsInLegalOnes)
{
    const auto input = hostrender::makeTestSignal (2);

    // Blocks of the test signal from its start, on buses of these channel counts.
    const auto process = [&] (Plugin& plugin, int numInputChannels, int numOutputChannels, int blockLength, int numFrames)
    {
        std::vector<std::vector<float>> in ((size_t) numInputChannels), out ((size_t) numOutputChannels);
        std::vector<float*> inPointers, outPointers;
        std::vector<float> output;

        for (auto& channel : in)
            inPointers.push_back ((channel.resize ((size_t) blockLength), channel.data()));

        for (auto& channel : out)
            outPointers.push_back ((channel.resize ((size_t) blockLength, 7.0f), channel.data()));

        for (int start = 0; start < numFrames; start += blockLength)
        {
            for (size_t channel = 0; channel < in.size(); ++channel)
                for (int i = 0; i < blockLength; ++i)
                    in[channel][(size_t) i] = input[(size_t) ((start + i) * 2) + channel % 2];

            Vst::AudioBusBuffers inputBus, outputBus;
            inputBus.numChannels = numInputChannels;
            outputBus.numChannels = numOutputChannels;
            inputBus.channelBuffers32 = inPointers.data();
            outputBus.channelBuffers32 = outPointers.data();

            Vst::ProcessData data;
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = blockLength;
            // One audio bus each way, carrying whatever channel count the case gives, whether or
            // not it matches the arrangement the plug-in agreed to.
            data.numInputs = data.numOutputs = 1;
            data.inputs = &inputBus;
            data.outputs = &outputBus;
            EXPECT_EQ (plugin.getProcessor().process (data), kResultTrue);

            // The output is interleaved with as many channels as the output bus had, matching what
            // sameBits is told below.
            for (int i = 0; i < blockLength; ++i)
                for (const auto& channel : out)
                    output.push_back (channel[(size_t) i]);
        }

        return output;
    };

    // None of these match the stereo buses the plug-in was prepared with: one channel short on one
    // side, or one too many on both.
    for (const auto& [numInputChannels, numOutputChannels] : { std::pair { 1, 2 }, { 2, 1 }, { 3, 3 } })
    {
        SCOPED_TRACE (std::to_string (numInputChannels) + " in, " + std::to_string (numOutputChannels) + " out");
        std::vector<float> outputs[2];

        for (const auto blockLength : { 4096, 512 })
        {
            const auto plugin = makePlugin();
            ASSERT_NE (plugin, nullptr);
            ASSERT_TRUE (plugin->prepare (hostrender::sampleRate, 512));
            // 8192 frames of proper stereo in 512-frame blocks first, so the engine carries sound
            // when the mismatched blocks begin and silence is not trivially equal.
            process (*plugin, 2, 2, 512, 8192); // sound in the engine first
            // The bool index puts the 512-frame run in outputs[1] and the 4096-frame run in
            // outputs[0].
            outputs[blockLength == 512] = process (*plugin, numInputChannels, numOutputChannels, blockLength, 8192);
        }

        // Long blocks must give the same bits as short ones, and the long run must have written
        // every output sample.
        EXPECT_TRUE (sameBits (outputs[0], outputs[1], numOutputChannels));
        EXPECT_TRUE (std::none_of (outputs[0].begin(), outputs[0].end(), [] (float sample) { return sample == 7.0f; }));
    }
}

// A host may change the buses and go on processing without activating again: the wrapper's
// buffers follow the buses, and the block sounds as after an activation.
TEST_F (HostedRawHost, ProcessesAfterItsBusesGrewWithoutActivation)
{
    const auto input = hostrender::makeTestSignal (2);

    for (const auto blockLength : { 512, 4096 })
    {
        SCOPED_TRACE (blockLength);
        const auto plugin = makePlugin(), reference = makePlugin();
        ASSERT_TRUE (plugin != nullptr && reference != nullptr);
        ASSERT_TRUE (reference->prepare());

        // setBusArrangements takes pointers to writable arrangements, hence the local copies
        // instead of the SDK's constants.
        auto mono = Vst::SpeakerArr::kMono, monoOut = mono, stereo = Vst::SpeakerArr::kStereo, stereoOut = stereo;
        // Prepared in mono, set inactive, then switched to stereo; the render below goes on
        // without preparing again and must match a plug-in prepared in stereo from the start.
        ASSERT_EQ (plugin->getProcessor().setBusArrangements (&mono, 1, &monoOut, 1), kResultTrue);
        ASSERT_TRUE (plugin->prepare());
        plugin->getComponent().setActive (false);
        ASSERT_EQ (plugin->getProcessor().setBusArrangements (&stereo, 1, &stereoOut, 1), kResultTrue);

        EXPECT_TRUE (sameBits (plugin->render (input, {}, {}, blockLength), reference->render (input), 2));
    }
}

// Lengths and counts below zero and bus lists missing for their counts are nothing a host
// can send: the block is refused, and neither its outputs nor its parameter changes are used.
TEST_F (HostedRawHost, RefusesBlocksItCannotReadAndTouchesNothing)
{
    const auto plugin = makePlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->prepare());
    const auto input = hostrender::makeTestSignal (2);
    // The reference comes from a plug-in that has been prepared and received no parameter changes.
    // Each spoiled block below goes to a fresh plug-in, whose later render must match it.
    const auto reference = plugin->render (input);
    const auto mix = findParameter (plugin->getParameters(), "Mix");

    struct Unreadable
    {
        const char* what;
        std::function<void (Vst::ProcessData&, Vst::AudioBusBuffers& in, Vst::AudioBusBuffers& out)> spoil;
    };

    // Each entry spoils one field of an otherwise valid block, so a refusal can only be due to
    // that field. Two entries also set a 4096-frame length to test a long block alongside the bad
    // field.
    const Unreadable blocks[] {
        { "length -1", [] (auto& data, auto&, auto&) { data.numSamples = -1; } },
        { "length -512", [] (auto& data, auto&, auto&) { data.numSamples = -512; } },
        { "lowest length", [] (auto& data, auto&, auto&) { data.numSamples = std::numeric_limits<int32>::min(); } },
        { "-1 input buses", [] (auto& data, auto&, auto&) { data.numInputs = -1; } },
        { "-1 output buses", [] (auto& data, auto&, auto&) { data.numOutputs = -1; } },
        { "no input list", [] (auto& data, auto&, auto&) { data.inputs = nullptr; } },
        { "no output list, a long block", [] (auto& data, auto&, auto&) { data.outputs = nullptr; data.numSamples = 4096; } },
        { "-1 input channels", [] (auto&, auto& in, auto&) { in.numChannels = -1; } },
        { "-1 output channels, a long block", [] (auto& data, auto&, auto& out) { out.numChannels = -1; data.numSamples = 4096; } },
    };

    for (const auto& block : blocks)
    {
        SCOPED_TRACE (block.what);
        const auto restarted = makePlugin();
        ASSERT_NE (restarted, nullptr);
        ASSERT_TRUE (restarted->prepare());

        // 4096 frames per channel covers the longest block any case sets; the outputs start at 7.0
        // so any written sample shows.
        std::array<std::vector<float>, 2> in, out;
        std::array<float*, 2> inPointers {}, outPointers {};

        for (size_t channel = 0; channel < 2; ++channel)
        {
            in[channel].assign (4096, 0.5f);
            out[channel].assign (4096, 7.0f);
            inPointers[channel] = in[channel].data();
            outPointers[channel] = out[channel].data();
        }

        Vst::AudioBusBuffers inputBus, outputBus;
        inputBus.numChannels = outputBus.numChannels = 2;
        inputBus.channelBuffers32 = inPointers.data();
        outputBus.channelBuffers32 = outPointers.data();

        ParameterChanges changes;
        // A Mix change rides on every spoiled block; if it were applied, the render afterwards
        // would differ from the reference.
        changes.add (mix, 0.25);

        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = hostrender::blockSize;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        data.inputParameterChanges = &changes;
        // The spoiling comes last, after every field of the block has been filled in, so it is the
        // only thing wrong with it.
        block.spoil (data, inputBus, outputBus);

        // The block must be refused, and every output sample in all 4096 frames of both channels
        // must still hold 7.0.
        EXPECT_EQ (restarted->getProcessor().process (data), kResultFalse);

        for (const auto& channel : out)
            EXPECT_TRUE (std::all_of (channel.begin(), channel.end(), [] (float sample) { return sample == 7.0f; }));

        EXPECT_TRUE (sameBits (restarted->render (input), reference, 2)) << "the block's parameter change was applied";
    }
}

// A rate that is not finite or not positive is refused, and leaves the set-up as it was; any
// other rate keeps the output's peak near its highest at ordinary rates.
TEST_F (HostedRawHost, RefusesUnusableSampleRatesAndStaysAsLoudAtAnyOther)
{
    struct Rate
    {
        double rate;
        bool isUsable;
    };

    const Rate rates[] {
        { nan, false }, { infinity, false }, { -infinity, false }, { 0.0, false }, { -44100.0, false },
        { 1.0, true }, { 8.0, true }, { 28.0, true }, { 30.0, true },
        { 8000.0, true }, { 48000.0, true }, { 192000.0, true },
    };

    const auto input = hostrender::makeTestSignal (2);
    hostrender::Samples reference;

    {
        const auto plugin = makePlugin();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->prepare());
        reference = plugin->render (input);
    }

    std::vector<std::pair<double, float>> peaks;

    for (const auto& r : rates)
    {
        SCOPED_TRACE (describe (r.rate) + " Hz");
        const auto plugin = makePlugin();
        ASSERT_NE (plugin, nullptr);

        if (! r.isUsable)
        {
            // A good set-up first, then the unusable rate, which must be refused. Activating
            // afterwards must sound exactly like the reference, so the refused rate changed
            // nothing.
            ASSERT_EQ (plugin->setupProcessing (hostrender::sampleRate, hostrender::blockSize), kResultOk);
            EXPECT_EQ (plugin->setupProcessing (r.rate, hostrender::blockSize), kResultFalse);
            ASSERT_TRUE (plugin->activate());
            EXPECT_TRUE (sameBits (plugin->render (input), reference, 2));
            continue;
        }

        // Usable rates go down to 1 Hz; each must render only finite samples, and its peak is kept
        // for the comparison below.
        ASSERT_TRUE (plugin->prepare (r.rate));
        const auto output = plugin->render (input);
        ASSERT_TRUE (std::all_of (output.begin(), output.end(), [] (float sample) { return std::isfinite (sample); }));
        peaks.emplace_back (r.rate, peakOf (output));
    }

    // Only rates from 8000 Hz up count as ordinary; their highest peak is the yardstick for every
    // rate.
    float highestOrdinaryPeak = 0.0f;

    for (const auto& [rate, peak] : peaks)
        if (rate >= 8000.0)
            highestOrdinaryPeak = std::max (highestOrdinaryPeak, peak);

    // Without a clearly audible peak, the comparison below would bound nothing.
    ASSERT_GT (highestOrdinaryPeak, 0.1f);

    for (const auto& [rate, peak] : peaks)
        EXPECT_LE (peak, loudestAllowedPeak (highestOrdinaryPeak))
            << rate << " Hz peaks at " << peak << ", the ordinary rates at " << highestOrdinaryPeak;
}

//==============================================================================
/** A state with every parameter away from its default, the plug-in that saved it, and the
    largest state the module accepts: the longest text the processor reads in its blob
    (header, text, closing zero byte) and the wrapper's trailer as it writes it. */
struct SavedState
{
    // Moves every parameter to the far end from its default before saving, so a restore that fell
    // back to defaults differs from this state.
    explicit SavedState (Plugin& plugin)
    {
        for (const auto& parameter : plugin.getParameters())
            plugin.getController().setParamNormalized (parameter.id, parameter.defaultValue > 0.5 ? 0.0 : 1.0);

        bytes = plugin.getState();
        // The largest state the module takes is the longest processor blob plus this state's own
        // trailer; with a trailer of T bytes it is maximumStateBlobBytes + T.
        largestAccepted = UntrustedXmlLimits::maximumStateBlobBytes + trailerOf (bytes).getSize();
    }

    juce::MemoryBlock bytes;
    size_t largestAccepted;
};

// A stream that hands over at most 1, 7 or 100 bytes per read, sized or not, must still restore
// the whole state and every parameter.
TEST_F (HostedRawHost, RestoresStateFromStreamsThatReadShort)
{
    const auto original = makePlugin();
    ASSERT_NE (original, nullptr);
    const SavedState saved (*original);

    for (const auto tellsItsSize : { true, false })
    {
        for (const auto bytesPerRead : { 1, 7, 100 })
        {
            SCOPED_TRACE (juce::String (bytesPerRead) + " bytes per read, " + (tellsItsSize ? "sized" : "no size"));
            const auto plugin = makePlugin();
            ASSERT_NE (plugin, nullptr);

            // The shape only limits bytes per read and whether the size is known; the content is
            // the saved state unchanged.
            StreamShape shape;
            shape.tellsItsSize = tellsItsSize;
            shape.bytesPerRead = bytesPerRead;
            BlobStream stream (saved.bytes, shape);

            EXPECT_EQ (plugin->setState (stream), kResultTrue);
            EXPECT_EQ (plugin->getState(), saved.bytes);

            for (const auto& parameter : plugin->getParameters())
                EXPECT_EQ (plugin->getController().getParamNormalized (parameter.id), original->getController().getParamNormalized (parameter.id))
                    << parameter.title;
        }
    }
}

// A stream that counts what no read can have read, or never ends, is refused, and is read no
// further than one byte beyond the largest state the module accepts; a hang aborts the test.
TEST_F (HostedRawHost, RefusesStreamsThatMiscountOrNeverEndAndReadsNoFurtherThanItCanUse)
{
    const auto plugin = makePlugin();
    ASSERT_NE (plugin, nullptr);
    const SavedState saved (*plugin);
    // The saved state is loaded first, so each refused stream below must leave exactly these bytes
    // behind.
    ASSERT_EQ (plugin->setState (saved.bytes), kResultTrue);

    const auto trailer = trailerOf (saved.bytes);
    // Puts a blob in front of the saved state's trailer, as withProcessorBlob does.
    const auto withTrailer = [&] (std::vector<std::uint8_t> blob)
    {
        return withProcessorBlob (blob.data(), blob.size(), saved.bytes);
    };

    // The longest text in a blob and the trailer fill the largest state exactly.
    const auto largest = withTrailer (wrapTextInStateBlob (largestate::withLength (UntrustedXmlLimits::maximumTextBytes)));
    // The blob wraps a text of maximumTextBytes and, with the trailer, must come to exactly
    // largestAccepted; this pins the limit used by the cases below.
    ASSERT_EQ (largest.getSize(), saved.largestAccepted);
    // The same blob with one more zero byte after its own, one byte past the largest state while
    // the text stays within its limit.
    auto oneByteMore = wrapTextInStateBlob (largestate::withLength (UntrustedXmlLimits::maximumTextBytes));
    oneByteMore.push_back (0);

    struct Case
    {
        std::string what;
        juce::MemoryBlock content;
        StreamShape shape;
        bool isAccepted;
    };

    // Builds a default StreamShape and applies a single change to it, so each case names only what
    // differs.
    const auto shaped = [] (std::function<void (StreamShape&)> change)
    {
        StreamShape shape;
        change (shape);
        return shape;
    };

    // Each case gives the stream content and a way of reporting counts or ending, and says whether
    // the state must be accepted. The endless cases keep delivering bytes, and claimedSize is what
    // the stream says its size is.
    const Case cases[] {
        { "negative count", saved.bytes, shaped ([] (auto& s) { s.reportedCount = [] (int32, int32) { return -100; }; }), false },
        { "negative count, 7 bytes per read", saved.bytes, shaped ([] (auto& s) { s.bytesPerRead = 7; s.reportedCount = [] (int32 n, int32) { return n == 7 ? n : -1; }; }), false },
        { "lowest count", saved.bytes, shaped ([] (auto& s) { s.reportedCount = [] (int32, int32) { return std::numeric_limits<int32>::min(); }; }), false },
        { "one more than asked", saved.bytes, shaped ([] (auto& s) { s.reportedCount = [] (int32, int32 asked) { return asked + 1; }; }), false },
        { "endless", {}, shaped ([] (auto& s) { s.endless = true; }), false },
        { "endless after the state, claiming 2 MB", saved.bytes, shaped ([] (auto& s) { s.endless = true; s.bytesPerRead = 100; s.claimedSize = 2 << 20; }), false },
        { "endless, claiming 50 MB", saved.bytes, shaped ([] (auto& s) { s.endless = true; s.claimedSize = 50 << 20; }), false },
        { "endless, claiming the largest size", {}, shaped ([] (auto& s) { s.endless = true; s.claimedSize = std::numeric_limits<int64>::max(); }), false },
        { "the largest state", largest, {}, true },
        { "the largest state, 100 bytes per read", largest, shaped ([] (auto& s) { s.bytesPerRead = 100; }), true },
        { "one byte more", withTrailer (oneByteMore), {}, false },
    };

    HangWatchdog watchdog;

    for (const auto& c : cases)
    {
        for (const auto tellsItsSize : { true, false })
        {
            SCOPED_TRACE (c.what + (tellsItsSize ? ", sized" : ", no size"));
            // Reloading before each case keeps an accepted largest state from becoming the
            // baseline for the next case.
            ASSERT_EQ (plugin->setState (saved.bytes), kResultTrue);

            // A copy of the case's shape gets this run's size setting, so the table itself stays
            // unchanged.
            auto shape = c.shape;
            shape.tellsItsSize = tellsItsSize;
            BlobStream stream (c.content, shape);

            // The watchdog aborts the test if the restore hangs on a stream that never ends.
            watchdog.begin (nullptr, 0, "reading a stream: " + c.what);
            EXPECT_EQ (plugin->setState (stream), c.isAccepted ? kResultTrue : kResultFalse);
            watchdog.end();

            // However the stream behaves, the module may take at most one byte past the largest
            // state it accepts, enough to tell the state is too long.
            EXPECT_LE (stream.getBytesDelivered(), (int64) saved.largestAccepted + 1);

            // Only refused streams must leave the saved state; an accepted largest state replaces
            // it.
            if (! c.isAccepted)
            {
                EXPECT_EQ (plugin->getState(), saved.bytes);
            }
        }
    }
}

//==============================================================================
// Each call names something the plug-in does not have.
TEST_F (HostedRawHost, AnswersIndexesOutOfRangeWithFailure)
{
    const auto plugin = makePlugin();
    ASSERT_NE (plugin, nullptr);
    auto& component = plugin->getComponent();
    auto& controller = plugin->getController();
    auto* processor = &plugin->getProcessor();

    // FUnknownPtr queries the interface and stays null when it is not supported. Unit info must
    // exist on both sides; MIDI mapping may be absent, and those calls then count as failing.
    Steinberg::FUnknownPtr<Vst::IUnitInfo> controllerUnits (&controller), componentUnits (&component);
    Steinberg::FUnknownPtr<Vst::IMidiMapping> midiMapping (&controller);
    ASSERT_TRUE (controllerUnits != nullptr && componentUnits != nullptr);

    const auto numParameters = controller.getParameterCount();
    const auto numUnits = controllerUnits->getUnitCount();
    // The id of the first program list when one exists, otherwise kNoProgramListId, which the
    // program calls below then use.
    const auto programList = [&]
    {
        Vst::ProgramListInfo info {};
        return controllerUnits->getProgramListCount() > 0 && controllerUnits->getProgramListInfo (0, info) == kResultTrue ? info.id : Vst::kNoProgramListId;
    }();

    constexpr auto lowest = std::numeric_limits<int32>::min();
    constexpr auto highest = std::numeric_limits<int32>::max();
    // Values just past each enumeration's defined members, and a parameter id chosen high enough
    // not to name any parameter.
    constexpr auto noDirection = (Vst::BusDirection) 2;
    constexpr auto noMediaType = (Vst::MediaType) 2;
    constexpr ParamID noParameter = 0x7ffffff0;

    // Out-structs shared by all calls and captured by reference; what a refused call leaves in
    // them is never checked.
    Vst::ParameterInfo parameterInfo {};
    Vst::UnitInfo unitInfo {};
    Vst::ProgramListInfo listInfo {};
    Vst::BusInfo busInfo {};
    Vst::String128 text {};
    Vst::SpeakerArrangement arrangement = 0;
    Vst::UnitID unit = 0;
    Vst::RoutingInfo routingIn {}, routingOut {};
    ParamID mapped = 0;
    double value = 0.0;
    // A readable value, so the unknown id is the only thing wrong with that call.
    auto valueText = terminated (u"0.5");

    struct Call
    {
        std::string what;
        std::function<tresult()> call;
    };

    std::vector<Call> calls {
        { "getParameterInfo -1", [&] { return controller.getParameterInfo (-1, parameterInfo); } },
        { "getParameterInfo count", [&] { return controller.getParameterInfo (numParameters, parameterInfo); } },
        { "getParameterInfo lowest", [&] { return controller.getParameterInfo (lowest, parameterInfo); } },
        { "getParameterInfo highest", [&] { return controller.getParameterInfo (highest, parameterInfo); } },
        { "getParamStringByValue unknown id", [&] { return controller.getParamStringByValue (noParameter, 0.5, text); } },
        { "getParamValueByString unknown id", [&] { return controller.getParamValueByString (noParameter, valueText.data(), value); } },
        { "setParamNormalized unknown id", [&] { return controller.setParamNormalized (noParameter, 0.5); } },
        { "getMidiControllerAssignment channel -1", [&] { return midiMapping != nullptr ? midiMapping->getMidiControllerAssignment (0, -1, 7, mapped) : kResultFalse; } },
        { "getMidiControllerAssignment controller 1000", [&] { return midiMapping != nullptr ? midiMapping->getMidiControllerAssignment (0, 0, 1000, mapped) : kResultFalse; } },
        { "getBusInfo input 1", [&] { return component.getBusInfo (Vst::kAudio, Vst::kInput, 1, busInfo); } },
        { "getBusInfo output -1", [&] { return component.getBusInfo (Vst::kAudio, Vst::kOutput, -1, busInfo); } },
        { "getBusInfo lowest", [&] { return component.getBusInfo (Vst::kAudio, Vst::kInput, lowest, busInfo); } },
        { "getBusInfo event input", [&] { return component.getBusInfo (Vst::kEvent, Vst::kInput, 0, busInfo); } },
        { "getBusInfo no media type", [&] { return component.getBusInfo (noMediaType, Vst::kInput, 0, busInfo); } },
        { "getBusInfo no direction", [&] { return component.getBusInfo (Vst::kAudio, noDirection, 0, busInfo); } },
        { "activateBus input 1", [&] { return component.activateBus (Vst::kAudio, Vst::kInput, 1, true); } },
        { "activateBus lowest", [&] { return component.activateBus (Vst::kAudio, Vst::kOutput, lowest, true); } },
        { "activateBus no direction", [&] { return component.activateBus (Vst::kAudio, noDirection, 0, true); } },
        { "activateBus event input", [&] { return component.activateBus (Vst::kEvent, Vst::kInput, 0, true); } },
        { "getBusArrangement input 1", [&] { return processor->getBusArrangement (Vst::kInput, 1, arrangement); } },
        { "getBusArrangement output -1", [&] { return processor->getBusArrangement (Vst::kOutput, -1, arrangement); } },
        { "getBusArrangement no direction", [&] { return processor->getBusArrangement (noDirection, 0, arrangement); } },
        { "getRoutingInfo", [&] { return component.getRoutingInfo (routingIn, routingOut); } },
    };

    auto* factory = module.getFactory();
    Steinberg::FUnknownPtr<Steinberg::IPluginFactory3> factory3 (factory);
    ASSERT_TRUE (factory3 != nullptr);
    Steinberg::PClassInfo classInfo {};
    Steinberg::PClassInfo2 classInfo2 {};
    Steinberg::PClassInfoW classInfoW {};
    void* instance = nullptr;

    // For each factory query: -1, one past the last class, and both 32-bit extremes.
    for (const auto index : { -1, factory->countClasses(), lowest, highest })
    {
        // The index is captured by value so each call keeps its own; the info struct is shared by
        // reference.
        calls.push_back ({ "getClassInfo " + std::to_string (index), [=, &classInfo] { return factory->getClassInfo (index, &classInfo); } });
        calls.push_back ({ "getClassInfo2 " + std::to_string (index), [=, &classInfo2] { return factory3->getClassInfo2 (index, &classInfo2); } });
        calls.push_back ({ "getClassInfoUnicode " + std::to_string (index), [=, &classInfoW] { return factory3->getClassInfoUnicode (index, &classInfoW); } });
    }

    // Class 0 must exist so its cid can be used in the calls that leave out one argument each.
    ASSERT_EQ (factory->getClassInfo (0, &classInfo), kResultOk);
    calls.push_back ({ "createInstance without a class", [&] { return factory->createInstance (nullptr, Vst::IComponent::iid, &instance); } });
    calls.push_back ({ "createInstance without an interface", [&] { return factory->createInstance (classInfo.cid, nullptr, &instance); } });
    calls.push_back ({ "createInstance without a result", [&] { return factory->createInstance (classInfo.cid, Vst::IComponent::iid, nullptr); } });

    // The same unit queries go to the controller's and the component's unit interfaces, with the
    // side named in each call's description.
    for (auto* units : { controllerUnits.get(), componentUnits.get() })
    {
        const std::string side = units == controllerUnits.get() ? "controller " : "component ";

        for (const auto index : { -1, numUnits, lowest, highest })
            calls.push_back ({ side + "getUnitInfo " + std::to_string (index), [=, &unitInfo] { return units->getUnitInfo (index, unitInfo); } });

        for (const auto index : { -1, units->getProgramListCount(), lowest })
            calls.push_back ({ side + "getProgramListInfo " + std::to_string (index), [=, &listInfo] { return units->getProgramListInfo (index, listInfo); } });

        for (const auto index : { -1, 1, lowest, highest })
        {
            calls.push_back ({ side + "getProgramName " + std::to_string (index), [=, &text] { return units->getProgramName (programList, index, text); } });
            calls.push_back ({ side + "getProgramInfo " + std::to_string (index), [=, &text] { return units->getProgramInfo (programList, index, "name", text); } });
            calls.push_back ({ side + "hasProgramPitchNames " + std::to_string (index), [=] { return units->hasProgramPitchNames (programList, index); } });
            calls.push_back ({ side + "getProgramPitchName " + std::to_string (index), [=, &text] { return units->getProgramPitchName (programList, index, 60, text); } });
            calls.push_back ({ side + "setUnitProgramData " + std::to_string (index), [=] { return units->setUnitProgramData (programList, index, nullptr); } });
        }

        calls.push_back ({ side + "getProgramName of no list", [=, &text] { return units->getProgramName (programList + 1, 0, text); } });
        calls.push_back ({ side + "getUnitByBus input 1", [=, &unit] { return units->getUnitByBus (Vst::kAudio, Vst::kInput, 1, 0, unit); } });
        calls.push_back ({ side + "getUnitByBus input -1", [=, &unit] { return units->getUnitByBus (Vst::kAudio, Vst::kInput, -1, 0, unit); } });
        calls.push_back ({ side + "getUnitByBus channel 2", [=, &unit] { return units->getUnitByBus (Vst::kAudio, Vst::kOutput, 0, 2, unit); } });
        calls.push_back ({ side + "getUnitByBus channel -1", [=, &unit] { return units->getUnitByBus (Vst::kAudio, Vst::kOutput, 0, -1, unit); } });
        calls.push_back ({ side + "getUnitByBus no direction", [=, &unit] { return units->getUnitByBus (Vst::kAudio, noDirection, 0, 0, unit); } });
        calls.push_back ({ side + "getUnitByBus event input", [=, &unit] { return units->getUnitByBus (Vst::kEvent, Vst::kInput, 0, 0, unit); } });
    }

    for (const auto& c : calls)
    {
        const auto result = c.call();
        // kResultOk and kResultTrue are the same value in VST3, so any success fails, while any
        // kind of refusal passes.
        EXPECT_TRUE (result != kResultOk) << c.what;
    }

    // What the plug-in has is answered as before.
    for (int32 i = 0; i < numParameters; ++i)
        EXPECT_EQ (controller.getParameterInfo (i, parameterInfo), kResultTrue) << i;

    EXPECT_EQ (controllerUnits->getUnitInfo (0, unitInfo), kResultTrue);
    // Channel 1 of input bus 0 exists on a stereo bus, unlike channel 2 in the failing calls
    // above.
    EXPECT_EQ (componentUnits->getUnitByBus (Vst::kAudio, Vst::kInput, 0, 1, unit), kResultTrue);
    EXPECT_EQ (component.getBusInfo (Vst::kAudio, Vst::kOutput, 0, busInfo), kResultTrue);
    EXPECT_EQ (processor->getBusArrangement (Vst::kInput, 0, arrangement), kResultTrue);
    EXPECT_EQ (arrangement, Vst::SpeakerArr::kStereo);
    EXPECT_EQ (component.getBusCount (Vst::kAudio, Vst::kInput), 1);
    EXPECT_EQ (component.getBusCount (Vst::kAudio, noDirection), 0);
}

// An arrangement naming a speaker VST3 does not define is refused before the framework reads
// its bits, as are missing lists and bus counts the processor does not have, and the buses
// stay as they were. One of defined speakers that the processor does not take (anything but
// mono or stereo) is refused after the buses moved to the nearest layout it takes, as before.
TEST_F (HostedRawHost, RefusesArrangementsItCannotReadOrTake)
{
    const auto plugin = makePlugin();
    ASSERT_NE (plugin, nullptr);
    auto& processor = plugin->getProcessor();

    using Arrangement = Vst::SpeakerArrangement;
    constexpr Arrangement mono = Vst::SpeakerArr::kMono, stereo = Vst::SpeakerArr::kStereo;
    // All 64 speaker bits, and the top bit alone, are both beyond any speaker VST3 defines.
    constexpr Arrangement allBits = ~(Arrangement) 0, topBit = (Arrangement) 1 << 63;

    struct Request
    {
        const char* what;
        std::vector<Arrangement> inputs, outputs;
    };

    // Each request has a speaker no one defined or a bus count the processor lacks, and must be
    // refused without the buses moving; the one-bit case sets the bit just above kSpeakerBrr.
    const Request unreadable[] {
        { "all bits set", { allBits }, { allBits } },
        { "the top bit", { topBit }, { topBit } },
        { "stereo in, all bits out", { stereo }, { allBits } },
        { "stereo and a speaker beyond those defined", { stereo | Vst::kSpeakerBrr << 1 }, { stereo } },
        { "two buses", { stereo, stereo }, { stereo, stereo } },
    };

    const auto arrangementOf = [&] (Vst::BusDirection direction)
    {
        Arrangement arrangement = 0;
        EXPECT_EQ (processor.getBusArrangement (direction, 0, arrangement), kResultTrue);
        return arrangement;
    };

    // Tried from both layouts the processor takes, so "unchanged" cannot mean a fallback that
    // happens to equal the starting layout.
    for (const auto current : { stereo, mono })
    {
        auto in = current, out = current;
        ASSERT_EQ (processor.setBusArrangements (&in, 1, &out, 1), kResultTrue);

        for (const auto& request : unreadable)
        {
            SCOPED_TRACE (request.what);
            auto inputs = request.inputs, outputs = request.outputs;
            EXPECT_EQ (processor.setBusArrangements (inputs.data(), (int32) inputs.size(), outputs.data(), (int32) outputs.size()), kResultFalse);
            EXPECT_EQ (arrangementOf (Vst::kInput), current);
            EXPECT_EQ (arrangementOf (Vst::kOutput), current);
        }

        // Lists missing for their counts and counts below zero are refused too, and input stays at
        // the current layout.
        EXPECT_EQ (processor.setBusArrangements (nullptr, 1, nullptr, 1), kResultFalse);
        EXPECT_EQ (processor.setBusArrangements (&in, -1, &out, -1), kResultFalse);
        EXPECT_EQ (arrangementOf (Vst::kInput), current);
    }

    // The loop leaves the buses in mono. A 5.1 request is still refused, but moves both buses to
    // stereo, the nearest layout the processor takes.
    auto surround = Vst::SpeakerArr::k51, surroundOut = Vst::SpeakerArr::k51;
    EXPECT_EQ (processor.setBusArrangements (&surround, 1, &surroundOut, 1), kResultFalse);
    EXPECT_EQ (arrangementOf (Vst::kInput), stereo);
    EXPECT_EQ (arrangementOf (Vst::kOutput), stereo);

    // The plug-in must still prepare and render finite audio on the layout the refusal left it
    // with.
    ASSERT_TRUE (plugin->prepare());
    const auto output = plugin->render (hostrender::makeTestSignal (2));
    EXPECT_TRUE (std::all_of (output.begin(), output.end(), [] (float sample) { return std::isfinite (sample); }));
}

// NaN stands for no value; infinities and other values beyond the range name its ends.
TEST_F (HostedRawHost, AnswersTheTextOfNonFiniteValues)
{
    const auto plugin = makePlugin();
    ASSERT_NE (plugin, nullptr);
    auto& controller = plugin->getController();

    // Returns no text when the controller does not answer kResultTrue, so a refusal and an empty
    // text compare differently.
    const auto textOf = [&] (ParamID id, double value) -> std::optional<juce::String>
    {
        Vst::String128 text {};

        if (controller.getParamStringByValue (id, value, text) != kResultTrue)
            return std::nullopt;

        return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
    };

    for (const auto& parameter : plugin->getParameters())
    {
        SCOPED_TRACE (parameter.title);
        // NaN of either sign has no text, while out-of-range values take the text of the nearer
        // end: +inf, 7 and 1e300 read as 1, -inf as 0.
        EXPECT_EQ (textOf (parameter.id, nan), std::nullopt);
        EXPECT_EQ (textOf (parameter.id, -nan), std::nullopt);
        EXPECT_EQ (textOf (parameter.id, infinity), textOf (parameter.id, 1.0));
        EXPECT_EQ (textOf (parameter.id, -infinity), textOf (parameter.id, 0.0));
        EXPECT_EQ (textOf (parameter.id, 7.0), textOf (parameter.id, 1.0));
        EXPECT_EQ (textOf (parameter.id, 1.0e300), textOf (parameter.id, 1.0));
        // A plain mid-range value must have text, so the nullopt answers above are not simply a
        // parameter that names nothing.
        EXPECT_NE (textOf (parameter.id, 0.5), std::nullopt);
    }
}

//==============================================================================
/** The editor's view in its frame, attached to a native window of the host's. */
class AttachedView
{
public:
    // The parent is a 1920 by 1080 desktop window; the view counts as attached only if it accepts
    // the frame and then the window's native handle.
    explicit AttachedView (Vst::IEditController& controller)
        : view (controller.createView (Vst::ViewType::kEditor))
    {
        parent.setOpaque (true);
        parent.setBounds (0, 0, 1920, 1080);
        parent.addToDesktop (0);
        parent.setVisible (true);

        // A view that refuses its frame is never attached, and get() then returns null.
        if (view != nullptr && view->setFrame (&frame) == kResultTrue)
            attached = view->attached (parent.getWindowHandle(), getNativeViewType()) == kResultTrue;
    }

    ~AttachedView()
    {
        // Tear-down runs in reverse: removed only if attached, then the frame is taken away before
        // the view is released.
        if (attached)
            view->removed();

        if (view != nullptr)
        {
            view->setFrame (nullptr);
            view->release();
        }
    }

    // Returns null unless attached, so a test that ASSERTs on it never drives a half-set-up view.
    Steinberg::IPlugView* get() const { return attached ? view : nullptr; }

private:
    juce::Component parent;
    ViewFrame frame;
    Steinberg::IPlugView* view = nullptr;
    bool attached = false;
};

std::string describe (const Steinberg::ViewRect& r)
{
    return std::to_string (r.left) + "," + std::to_string (r.top) + " to " + std::to_string (r.right) + "," + std::to_string (r.bottom);
}

// Computed in 64 bits, so a rectangle from the lowest to the highest 32-bit value gives a width of
// 4294967295 instead of overflowing.
int64 widthOf (const Steinberg::ViewRect& r)  { return (int64) r.right - r.left; }
int64 heightOf (const Steinberg::ViewRect& r) { return (int64) r.bottom - r.top; }

// A host may offer any rectangle: onSize takes it as checkSizeConstraint does, inside the
// editor's limits and shape, and neither overflows. Sizes the editor has are kept as they are.
TEST_F (HostedRawHost, KeepsTheEditorsSizeWithinItsLimitsWhateverTheHostOffers)
{
    const auto plugin = makePlugin();
    ASSERT_NE (plugin, nullptr);
    AttachedView view (plugin->getController());
    ASSERT_NE (view.get(), nullptr);

    constexpr auto lowest = std::numeric_limits<int32>::min();
    constexpr auto highest = std::numeric_limits<int32>::max();

    // Offers run from huge and overflowing rectangles through inverted and empty ones to sizes
    // inside and outside the limits, each starting at various corners.
    const Steinberg::ViewRect offered[] {
        { 0, 0, 100000, 100000 },
        { 0, 0, highest, highest },
        { lowest, lowest, highest, highest },
        { highest, highest, highest, highest },
        { highest - 100, highest - 100, highest, highest },
        { highest, highest, lowest, lowest },
        { 500, 400, 100, 100 },
        { 0, 0, 0, 0 },
        { 0, 0, 1, 1 },
        { 0, 0, 3840, 1080 },
        { 0, 0, 1000, 1000 },
        { 100, 50, 1700, 950 },
    };

    const auto sizeOf = [&]
    {
        Steinberg::ViewRect size {};
        EXPECT_EQ (view.get()->getSize (&size), kResultTrue);
        return size;
    };

    for (const auto& rect : offered)
    {
        SCOPED_TRACE (describe (rect));
        auto checked = rect;
        // Whatever is offered, the checked size lies between 960 by 540 and 1920 by 1080, at 16:9
        // within 0.01.
        ASSERT_EQ (view.get()->checkSizeConstraint (&checked), kResultTrue);
        const auto width = widthOf (checked), height = heightOf (checked);

        EXPECT_TRUE (width >= 960 && width <= 1920 && height >= 540 && height <= 1080) << describe (checked);
        EXPECT_NEAR ((double) width / (double) height, 16.0 / 9.0, 0.01) << describe (checked);

        // Checking a checked size again must leave it as it is.
        auto checkedAgain = checked;
        ASSERT_EQ (view.get()->checkSizeConstraint (&checkedAgain), kResultTrue);
        EXPECT_EQ (widthOf (checkedAgain), width);
        EXPECT_EQ (heightOf (checkedAgain), height);

        // onSize gets the raw offer, not the checked one, and must end up at the same size
        // checkSizeConstraint gave.
        auto onSizeRect = rect;
        EXPECT_EQ (view.get()->onSize (&onSizeRect), kResultTrue);
        // Lets the message loop run before the size is read, so a resize the editor carries out
        // later is already done.
        runMessageLoopFor (50);

        const auto size = sizeOf();
        EXPECT_EQ (widthOf (size), width);
        EXPECT_EQ (heightOf (size), height);
    }

    // Exact 16:9 sizes inside the limits must pass through both checkSizeConstraint and onSize
    // untouched.
    for (const auto& [width, height] : { std::pair { 1280, 720 }, { 960, 540 }, { 1920, 1080 }, { 1600, 900 } })
    {
        Steinberg::ViewRect rect { 0, 0, width, height };
        EXPECT_EQ (view.get()->checkSizeConstraint (&rect), kResultTrue);
        EXPECT_EQ (describe (rect), describe ({ 0, 0, width, height }));
        EXPECT_EQ (view.get()->onSize (&rect), kResultTrue);
        runMessageLoopFor (50);
        EXPECT_EQ (describe (sizeOf()), describe ({ 0, 0, width, height }));
    }

    // A content scale beyond any display's is refused; the editor keeps its own.
    Steinberg::FUnknownPtr<Steinberg::IPlugViewContentScaleSupport> scaling (view.get());
    ASSERT_TRUE (scaling != nullptr);
    const auto unscaled = sizeOf();

    // Each factor is either not a usable scale or lies outside the range refused as beyond any
    // display; the size read before must still hold after each refusal.
    for (const auto factor : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.0f, -1.0f, 0.2f, 9.0f, 1000.0f, 1.0e6f })
    {
        SCOPED_TRACE (factor);
        EXPECT_EQ (scaling->setContentScaleFactor (factor), kResultFalse);
        runMessageLoopFor (50);
        EXPECT_EQ (describe (sizeOf()), describe (unscaled));
    }
}
} // namespace

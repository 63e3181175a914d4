#include "FuzzRun.h"

#include "audio_engine/ParameterIds.h"
#include "preset_library/FactoryPresets.h"

#include <limits>

namespace
{
// Sized so that the whole executable stays well below a minute in a Release build.
constexpr int randomInputs = 150000;
constexpr int byteMutations = 80000;
constexpr int structureMutations = 50000;
constexpr int generatedDocuments = 30000;

Bytes toBytes (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

// Blobs that processors really write: defaults, factory presets, random values and odd
// names, and trees that carry foreign content from earlier restores.
std::vector<Bytes> makeRealBlobs (Rng& rng)
{
    std::vector<Bytes> blobs;
    TorvanelAudioProcessor processor;

    const auto save = [&]
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        blobs.push_back (toBytes (block));
    };

    save();

    for (const auto& preset : factoryPresets)
    {
        processor.presetLibrary.loadFactoryPreset (preset.name);
        save();
    }

    for (int i = 0; i < 8; ++i)
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost ((float) rng.uniform (0.0, 1.0));

        const auto name = oddText (rng);
        processor.presetLibrary.setCurrentPresetName (juce::String::fromUTF8 (name.data(), (int) name.size()));
        save();
    }

    for (const char* text : {
             "<Other a=\"1\"><PARAM id=\"sub\" value=\"0.3\"/><extra x=\"y\"><deeper/></extra></Other>",
             "<Torvanel currentPreset=\"\"><PARAM id=\"mix\"/></Torvanel>",
             "<Torvanel currentPreset=\"User/My Sound\" foo=\"bar\"><PARAM id=\"output\" value=\"-3.5\"/>"
             "<PARAM id=\"output\" value=\"2\"/><note>text &amp; more</note></Torvanel>" })
    {
        const auto blob = wrapInBlob (text);
        processor.setStateInformation (blob.data(), (int) blob.size());
        save();
    }

    return blobs;
}

std::string textOf (const Bytes& blob)
{
    return { blob.begin() + 8, blob.end() - 1 };
}
} // namespace

TEST (StateBlobFuzz, RandomBytesAndSizes)
{
    Rng rng (0x7a11'0001);
    FuzzRun run;

    for (int i = 0; i < randomInputs; ++i)
    {
        const auto input = randomBytes (rng);
        const auto whole = (int) input.size();

        // Never more than the buffer holds; negative sizes come with a valid pointer.
        if (rng.chance (0.9))
            run.restore (input);
        else if (rng.chance (0.5))
            run.restore (input, rng.chance (0.1) ? std::numeric_limits<int>::min() : -rng.between (1, 1 << 20));
        else
            run.restore (input, rng.below (whole + 1));
    }

    run.run (nullptr, 0, "restoring nothing", [] (StateChecker& checker) { return checker.restoreAndCheck (nullptr, 0); });
}

TEST (StateBlobFuzz, EveryTruncationAndLengthOfRealBlobs)
{
    Rng rng (0x7a11'0002);
    const auto blobs = makeRealBlobs (rng);
    const auto before = wrapInBlob ("<Torvanel currentPreset=\"Before\"><PARAM id=\"sub\" value=\"0.9\"/></Torvanel>");
    FuzzRun run;

    for (const auto& blob : { blobs.front(), blobs.back() })
    {
        // Text that stops before the root's end tag is cut short and must change nothing.
        const auto rootEnd = 8 + textOf (blob).rfind ("</");

        for (size_t size = 0; size <= blob.size(); ++size)
        {
            run.restore (before);
            run.restore ({ blob.begin(), blob.begin() + (std::ptrdiff_t) size }, (int) size, size <= rootEnd);
        }

        for (std::uint32_t length = 0; length <= blob.size(); ++length)
        {
            auto edited = blob;
            setLengthField (edited, length);
            run.restore (before);
            run.restore (edited, (int) edited.size(), 8 + (size_t) length <= rootEnd);
        }
    }
}

TEST (StateBlobFuzz, ByteMutationsOfRealBlobs)
{
    Rng rng (0x7a11'0003);
    auto corpus = makeRealBlobs (rng);
    const auto numReal = corpus.size();
    FuzzRun run;

    for (int i = 0; i < byteMutations; ++i)
    {
        auto input = corpus[(size_t) rng.below ((int) corpus.size())];
        mutateBytes (input, rng, corpus);

        // Half keep the edited header; the other half have all of their text read.
        if (rng.chance (0.5) && input.size() >= 9)
            setLengthField (input, (std::uint32_t) (input.size() - 9));

        run.restore (input);

        // Later inputs build on earlier mutations.
        if (rng.chance (0.02))
        {
            if (corpus.size() < 300)
                corpus.push_back (input);
            else
                corpus[numReal + (size_t) rng.below ((int) (corpus.size() - numReal))] = input;
        }
    }
}

TEST (StateBlobFuzz, StructureAwareMutationsOfRealBlobs)
{
    Rng rng (0x7a11'0004);
    const auto blobs = makeRealBlobs (rng);
    std::vector<std::string> pool;

    for (const auto& blob : blobs)
        pool.push_back (textOf (blob));

    const auto numReal = pool.size();
    FuzzRun run;

    for (int i = 0; i < structureMutations; ++i)
    {
        auto text = rng.pick (pool);

        if (rng.chance (0.85))
        {
            text = mutateXmlStructure (text, rng);

            if (rng.chance (0.05) && text.size() < 8000)
            {
                if (pool.size() < 400)
                    pool.push_back (text);
                else
                    pool[numReal + (size_t) rng.below ((int) (pool.size() - numReal))] = text;
            }
        }

        if (rng.chance (0.4))
            mutateXmlText (text, rng);

        auto input = wrapInBlob (text);

        if (rng.chance (0.05))
            mutateBytes (input, rng, blobs);

        run.restore (input);
    }
}

TEST (StateBlobFuzz, GeneratedDocuments)
{
    Rng rng (0x7a11'0005);
    FuzzRun run;

    for (int i = 0; i < generatedDocuments; ++i)
    {
        auto text = randomXmlDocument (rng);

        if (rng.chance (0.02))
        {
            // Deep, but well inside what the parser's recursion survives on an 8 MB stack.
            const auto close = text.rfind ("</");
            text.insert (close == std::string::npos ? text.size() : close, deeplyNested (rng, 1500));
        }

        if (rng.chance (0.3))
            mutateXmlText (text, rng);

        run.restore (wrapInBlob (text));
    }
}

TEST (StateBlobFuzz, NonFiniteAndOutOfRangeValuesLeaveParametersInRange)
{
    FuzzRun run;

    for (auto* id : parameterIds)
    {
        for (const char* value : { "nan", "-nan", "inf", "-inf", "1e39", "-1e39", "1e-400", "-0", "" })
        {
            const auto input = wrapInBlob (std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Torvanel><PARAM id=\"")
                                           + id + "\" value=\"" + value + "\"/></Torvanel>");
            run.restore (input);
        }
    }
}

// Shortest forms of what the fuzzing above has run into.
TEST (StateBlobFuzz, HostileDocuments)
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    FuzzRun run (100);

    // Invalid UTF-8 reads one way when restored and another once saved.
    run.restore (wrapInBlob (declaration + "<Torvanel><PARAM id=\"sub\" value=\"0.3\"/><\xc1\x8f/></Torvanel>"));
    run.restore (wrapInBlob (declaration + "<Torvanel><PARAM id=\"sub\" value=\"0.1\xb9\"/></Torvanel>"));

    // The framework binds the first of two equal attributes and saves the last.
    run.restore (wrapInBlob (declaration + "<Torvanel><PARAM id=\"sub\" value=\"0.2\" value=\"0.9\"/></Torvanel>"));
    run.restore (wrapInBlob (declaration + "<Torvanel currentPreset=\"A\" currentPreset=\"B\"/>"));

    // A lone continuation byte reads as '<' and a lead byte at the end makes the parser step
    // over the closing zero: a heap read out of bounds, which AddressSanitizer reports.
    run.restore ({ 'V', 'C', '2', '!', 'Y', 0xf2, ',', 0x1d, 0xbc, 't', 0xc9 });

    // A "base64:" attribute declares its size, here -1: the allocation throws.
    run.restore (wrapInBlob (declaration + "<Torvanel><PARAM id=\"sub\" base64:value=\"-1.AAAA\"/></Torvanel>"));

    // Cut inside the root's start tag, the text still parses.
    run.restore (wrapInBlob ("<Torvanel currentPreset=\"Before\"/>"));
    const auto cut = wrapInBlob (declaration + "<Torvanel currentPreset=\"Factory/03 Small Speaker\"");
    run.restore (cut, (int) cut.size(), true);

    // JUCE's parser loops forever on a processing instruction followed by text.
    run.restore (wrapInBlob (declaration + "<Torvanel><?p?>x</Torvanel>"));
}

// JUCE's XML parser recurses once per level; about 25000 levels exhaust an 8 MB stack, and
// a host thread with a smaller stack fails far sooner.
TEST (StateBlobFuzz, DeeplyNestedDocumentDoesNotExhaustTheStack)
{
    const int depth = 200000;
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Torvanel>";

    for (int i = 0; i < depth; ++i)
        text += "<a>";

    for (int i = 0; i < depth; ++i)
        text += "</a>";

    text += "</Torvanel>";
    FuzzRun run;
    run.restore (wrapInBlob (text));
}

// libFuzzer entry point. The first byte picks how the rest is used: as a saved-state blob,
// as XML text wrapped in a valid blob header, or as the content of a user preset file.

#include "StateChecks.h"

#include "support/PrivateUserFolders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

namespace
{
struct Session
{
    PrivateUserFolders userFolders; // first: no special location may be asked for before it
    juce::ScopedJuceInitialiser_GUI juce;
    StateChecker checker;
};

Session& getSession()
{
    static Session session;
    return session;
}

void require (const std::string& failure, const char* what)
{
    if (failure.empty())
        return;

    std::fprintf (stderr, "Broken invariant after %s: %s\n", what, failure.c_str());
    std::abort();
}

const char* const presetNames[] { "fuzz", "Factory/02 Bass Glue", "user/deeper/fuzz", "" };
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    getSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size == 0 || size > (size_t) std::numeric_limits<int>::max() - 9)
        return 0;

    auto& checker = getSession().checker;
    const auto* payload = data + 1;
    const auto payloadSize = size - 1;

    switch (data[0] % 3)
    {
        case 0:
            require (checker.restoreAndCheck (payload, (int) payloadSize), "restoring the bytes");
            break;

        case 1:
        {
            // Exactly sized, so that reading past the end is caught.
            const auto blobSize = payloadSize + 9;
            const auto blob = std::make_unique<std::uint8_t[]> (blobSize);
            const std::uint8_t header[] { 0x56, 0x43, 0x32, 0x21, (std::uint8_t) payloadSize, (std::uint8_t) (payloadSize >> 8),
                                          (std::uint8_t) (payloadSize >> 16), (std::uint8_t) (payloadSize >> 24) };
            std::copy (std::begin (header), std::end (header), blob.get());
            std::copy (payload, payload + payloadSize, blob.get() + 8);
            blob[blobSize - 1] = 0;
            require (checker.restoreAndCheck (blob.get(), (int) blobSize), "restoring the text as a blob");
            break;
        }

        default:
        {
            const auto* name = presetNames[(data[0] / 3) % std::size (presetNames)];
            require (checker.loadPresetFileAndCheck (name, payload, payloadSize), "loading the text as a preset file");
            require (checker.checkPresetNames(), "listing the preset names");
            break;
        }
    }

    return 0;
}

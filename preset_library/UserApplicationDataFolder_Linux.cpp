#include "UserApplicationDataFolder.h"

#include "audio_engine/UntrustedText.h"

#include <cstdlib>

juce::File getUserApplicationDataFolder()
{
    // The environment is outside text, which the framework's own reading takes unchecked.
    if (const auto configHome = readUntrustedUtf8 (std::getenv ("XDG_CONFIG_HOME")))
        if (juce::File::isAbsolutePath (*configHome) && ! configHome->startsWithChar ('~'))
            return juce::File (*configHome);

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

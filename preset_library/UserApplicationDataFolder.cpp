/*
 * Returns the per-user application-data folder, using an absolute XDG_CONFIG_HOME first on Linux
 * and BSD.
 */
#include "UserApplicationDataFolder.h"

juce::File getUserApplicationDataFolder()
{
   #if JUCE_LINUX || JUCE_BSD
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    // A tilde-led path is refused.
    if (juce::File::isAbsolutePath (configHome) && ! configHome.startsWithChar ('~'))
        return juce::File (configHome);
   #endif

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

#include "UserApplicationDataFolder.h"

juce::File getUserApplicationDataFolder()
{
    // The shell's roaming application-data folder (CSIDL_APPDATA).
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

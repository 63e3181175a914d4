#pragma once

#include <juce_core/juce_core.h>

/** The per-user application-data folder that holds our folder "Torvanel": the roaming
    AppData folder on Windows; on Linux $XDG_CONFIG_HOME when it is set to an absolute
    path (JUCE 7 only reads ~/.config/user-dirs.dirs), else ~/.config. */
juce::File getUserApplicationDataFolder();

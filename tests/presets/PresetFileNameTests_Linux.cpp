// File names on Linux: case-sensitive, and any character but "/" and NUL.

#include "PresetTestSupport.h"

#include "preset_library/PresetNameCache.h"
#include "preset_library/UserApplicationDataFolder.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using PresetFileNames = ProcessorWithPresets;
} // namespace

TEST_F (PresetFileNames, OnlyTheLowerCaseSuffixMakesAPreset)
{
    writePresetFile ("Upper.XML", "<Torvanel/>");
    writePresetFile ("Live/Mixed.Xml", "<Torvanel/>");
    writePresetFile ("lower.xml", "<Torvanel/>");

    const auto names = PresetLibrary::getPresetNames();
    EXPECT_EQ (names.size(), 5);
    EXPECT_EQ (names[4], "lower");
}

TEST_F (PresetFileNames, AControlCharacterIsJustPartOfTheFileName)
{
    setValue ("mix", 0.3f);
    presets().saveUserPreset ("x\x01y");

    EXPECT_TRUE (PresetLibrary::getPresetsFolder().getChildFile ("x\x01y.xml").existsAsFile());
    EXPECT_TRUE (PresetLibrary::getPresetNames().contains ("x\x01y"));
}

// The framework's directory iterator reads past the end of such a name (a truncated UTF-8
// sequence at its end), so under AddressSanitizer this also shows that nothing reaches it.
TEST_F (PresetFileNames, NamesThatAreNotUtf8AreLeftOut)
{
    const auto folder = PresetLibrary::getPresetsFolder().getFullPathName().toStdString();

    for (const std::string path : { "\xC3.xml", "\xFF\xFE.xml", "Cut\xE2\x82", "Cut.xml\xC3", "Lone\x80.xml",
                                    "Bad\xC3/Inside.xml", "Live/\xED\xA0\x80.xml", "Live/Good.xml", "Live/Gr\xC3\xBCn.xml" })
    {
        const auto file = folder + "/" + path;
        ::mkdir (file.substr (0, file.rfind ('/')).c_str(), 0700);
        std::ofstream (file) << "<Torvanel/>";
        ASSERT_TRUE (std::ifstream (file).good()) << path;
    }

    auto names = PresetLibrary::getPresetNames();
    names.removeRange (0, 4);
    names.sort (false);
    juce::StringArray expected { "Live/Good" };
    expected.add (juce::String::fromUTF8 ("Live/Gr\xC3\xBCn"));
    EXPECT_EQ (names, expected);

    PresetNameCache cache;
    EXPECT_EQ (cache.getPresetNames(), PresetLibrary::getPresetNames());
}

// Opening a named pipe for reading waits for a writer: loading one would stop the editor.
TEST_F (PresetFileNames, ANamedPipeIsNoPresetFile)
{
    const auto folder = PresetLibrary::getPresetsFolder();
    folder.getChildFile ("Factory").createDirectory();
    const auto standIn = folder.getChildFile ("Factory/02 Bass Glue.xml").getFullPathName().toStdString();
    const auto pipe = folder.getChildFile ("Pipe.xml").getFullPathName().toStdString();
    ASSERT_EQ (::mkfifo (standIn.c_str(), 0600), 0);
    ASSERT_EQ (::mkfifo (pipe.c_str(), 0600), 0);

    for (const auto& [name, path] : { std::pair { "Factory/02 Bass Glue", standIn }, std::pair { "Pipe", pipe } })
    {
        SCOPED_TRACE (name);
        setValue ("mix", 0.3f);
        auto loading = std::async (std::launch::async, [this, name = name] { presets().loadPreset (name); });

        if (loading.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        {
            // A writer that comes and goes lets the stuck reader go, so that the test can end.
            ::close (::open (path.c_str(), O_WRONLY | O_NONBLOCK));
            loading.wait();
            FAIL() << "loading waited on the pipe";
        }
    }

    // The stand-in's place is taken by the factory preset; a pipe of any other name loads nothing.
    EXPECT_EQ (presets().currentPresetName, "Factory/02 Bass Glue");
    EXPECT_FLOAT_EQ (value ("mix"), 0.3f);
    EXPECT_TRUE (presets().isModified());
}

// The environment is outside text too: a configuration folder whose name is not UTF-8 is not
// taken, as when it is not set.
TEST_F (PresetFileNames, AConfigHomeThatIsNotUtf8IsNotUsed)
{
    const std::string saved = std::getenv ("XDG_CONFIG_HOME");
    ::setenv ("XDG_CONFIG_HOME", "/tmp/config\xC3", 1);
    const auto folder = getUserApplicationDataFolder();
    ::setenv ("XDG_CONFIG_HOME", saved.c_str(), 1);

    EXPECT_EQ (folder, juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
}

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
/** Points HOME and XDG_CONFIG_HOME at a fresh folder, so that no test can touch the real
    user's settings or presets, and removes it again at the end. */
class ScopedPrivateUserFolders
{
public:
    ScopedPrivateUserFolders()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "torvanel-tests-XXXXXX").string();

        if (::mkdtemp (pattern.data()) == nullptr)
            std::abort();

        root = pattern;
        std::filesystem::create_directories (root / "config");
        ::setenv ("HOME", root.c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    }

    ~ScopedPrivateUserFolders()
    {
        std::error_code ignored;
        std::filesystem::remove_all (root, ignored);
    }

private:
    std::filesystem::path root;
};
} // namespace

int main (int argc, char** argv)
{
    ScopedPrivateUserFolders userFolders;
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

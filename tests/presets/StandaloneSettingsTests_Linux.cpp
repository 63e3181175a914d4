// What else may stand at the settings file's path on Linux.

#include "SettingsTestSupport.h"

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace standalone_settings;

mode_t typeAt (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}
} // namespace

// Opening a named pipe waits for a writer, and a device can be read without end.
TEST_F (StandaloneSettingsFile, APipeOrALinkToADeviceIsMovedAsideWithoutBeingRead)
{
    const auto path = file.getFullPathName().toStdString();
    const std::pair<mode_t, int (*) (const char*)> standIns[] {
        { S_IFIFO, [] (const char* p) { return ::mkfifo (p, 0600); } },
        { S_IFLNK, [] (const char* p) { return ::symlink ("/dev/zero", p); } },
    };

    for (const auto& [type, make] : standIns)
    {
        ASSERT_EQ (make (path.c_str()), 0);
        auto opening = std::async (std::launch::async, [this] { return openSettings (options); });

        if (opening.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        {
            // A writer that comes and goes lets the stuck reader go, so that the test can end.
            ::close (::open (path.c_str(), O_WRONLY | O_NONBLOCK));
            opening.wait();
            FAIL() << "opening the settings waited on the pipe";
        }

        const auto settings = opening.get();
        EXPECT_EQ (typeAt (aside (1)), type);
        EXPECT_EQ (typeAt (file), 0u);
        ASSERT_EQ (::unlink (aside (1).getFullPathName().toRawUTF8()), 0);
    }
}

// Settings kept elsewhere behind a link are read through it.
TEST_F (StandaloneSettingsFile, ALinkToAGoodFileIsReadThroughIt)
{
    const auto target = folder.getChildFile ("Elsewhere.settings");
    write (target, settingsWith ({}));
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);

    const auto settings = openSettings (options);
    EXPECT_EQ (settings->getValue ("filterState"), stateText);
    EXPECT_EQ (typeAt (file), (mode_t) S_IFLNK);
    EXPECT_FALSE (aside (1).exists());
}

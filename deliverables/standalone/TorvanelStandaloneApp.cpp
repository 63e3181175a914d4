#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "StandaloneSettingsFile.h"

#include "preset_library/UserApplicationDataFolder.h"

namespace
{
/*  JUCE's own standalone application, except for the settings file: JUCE puts it straight
    into ~/.config on Linux; we keep it in our folder of the per-user application-data folder,
    beside the presets, as the framework does on Windows. And it is checked before the
    framework reads it (see StandaloneSettingsFile.h).
*/
class TorvanelStandaloneApp final : public juce::JUCEApplication
{
public:
    TorvanelStandaloneApp()
    {
        settingsOptions.applicationName     = getApplicationName();
        settingsOptions.filenameSuffix      = ".settings";
        settingsOptions.osxLibrarySubFolder = "Application Support";
        settingsOptions.folderName          = getUserApplicationDataFolder().getChildFile (getApplicationName())
                                                  .getFullPathName();
    }

    const juce::String getApplicationName() override           { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override        { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override                 { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // Only the user's settings: the framework's ApplicationProperties would also open the
        // settings common to all users, which with our folder are the very same file.
        settings = standalone_settings::openSettings (settingsOptions);

        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings.get(),
            false);

        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        mainWindow = nullptr;

        if (settings != nullptr)
            settings->saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // A modal dialog (the audio settings, a file chooser) must close before we quit.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    juce::PropertiesFile::Options settingsOptions;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new TorvanelStandaloneApp(); }

/*
 * Reads the options file of the product folder, turns it into the host's settings and then closes
 * the program once no host script is running. PreInit does all the set-up; Update posts the one
 * close message.
 */
#include "App/MinimalApp.h"

#include "App/Options/AppOptions.h"
#include "App/Version.h"
#include "AppHost/HostEvent.h"
#include "Platform/Utf.h"

#include <cstdio>

namespace App
{
namespace
{
// Copies what fits and terminates it: with a capacity of 4, "Logs" becomes "Log". The capacity
// must be at least 1, because the terminator is written even for an empty text.
void CopyWide(char16_t* destination, size_t capacity, const std::u16string& text)
{
    size_t n = 0;
    for (; n < text.size() && n + 1 < capacity; ++n)
        destination[n] = text[n];
    destination[n] = u'\0';
}

int32_t Option(const AppHost::Config& store, const char* section, const char* key)
{
    return store.GetInt(AppHost::Config::SectionId(section), AppHost::Config::KeyId(key));
}
} // namespace

int32_t MinimalApp::PreInit()
{
    // Comes first because the options file, the logs and the dumps are all placed under this
    // folder.
    m_productFolder = Platform::Utf16ToUtf8(m_machine.documentsFolder) + "/My Games/" + kProductName;
    RegisterAppOptions(m_appOptions, &m_machine);
    LoadOptionsFile(m_appOptions, m_productFolder, "AppOptions.txt", &m_machine);

    AppHost::Settings& settings = m_settings;
    const AppHost::Config& options = m_appOptions;
    const uint32_t video = AppHost::Config::SectionId("Video");
    int32_t width = Option(options, "Video", "RenderWidth");
    int32_t height = Option(options, "Video", "RenderHeight");
    // A size below 1 gives way to the option's default, each dimension on its own: 0 by 1080 keeps
    // the 1080 and replaces only the width.
    settings.renderWidth = width >= 1 ? width : options.GetDefaultInt(video, AppHost::Config::KeyId("RenderWidth"));
    settings.renderHeight =
        height >= 1 ? height : options.GetDefaultInt(video, AppHost::Config::KeyId("RenderHeight"));
    const int32_t fullScreen = Option(options, "Video", "FullScreen");
    // A value other than 1 or 2, such as 3 or -1, becomes 0.
    settings.windowMode = (fullScreen == 1 || fullScreen == 2) ? fullScreen : 0;
    int32_t threads = Option(options, "Performance", "MaxJobThreads");
    // The value -1 means one thread fewer than there are processors, and the limits of 2 and 16
    // apply afterwards: 8 processors give 7, 2 processors give 1 and so 2, and a configured 40
    // gives 16.
    if (threads == -1)
        threads = static_cast<int32_t>(m_machine.processorCount) - 1;
    settings.jobThreadCount = threads < 2 ? 2 : threads > 16 ? 16 : threads;
    settings.tickInterval = Option(options, "Performance", "TickIntervalInMS");
    settings.inactiveTickInterval = Option(options, "Performance", "InactiveTickIntervalInMS");
    // Only an exact 1 turns this on, while the debug switches below take any nonzero value.
    settings.throttleWhileInactive = Option(options, "Performance", "ThrottleWhileInactive") == 1;
    settings.mouseGrab = Option(options, "Video", "MouseGrab");
    settings.windowScale = 1.0f;
    settings.bugCollectionEnabled = Option(options, "Debug", "EnableBugCollection") != 0;
    settings.logCollectionEnabled = Option(options, "Debug", "EnableLogCollection") != 0;
    settings.collectLocalBuildBugs = Option(options, "Debug", "EnableLocalBuildCollection") != 0;
    settings.localBuild = m_machine.fileVersion.changelist == 0;
    settings.startHidden = false;
    settings.clearLogFolderAtStart = true;
    settings.tempHeapSize = 16777216;
    settings.displayOrientations = 12;
    CopyWide(settings.caption, AppHost::kCaptionCapacity, Platform::Utf8ToUtf16(kProductName));
    CopyWide(settings.logFolder, AppHost::kPathCapacity, Platform::Utf8ToUtf16(m_productFolder + "/Logs"));
    CopyWide(settings.dumpFolder, AppHost::kPathCapacity, Platform::Utf8ToUtf16(m_productFolder + "/Dumps"));
    std::printf("Product folder: %s\n", m_productFolder.c_str());
    return 0;
}

bool MinimalApp::HandleEvent(AppHost::HostEvent& event)
{
    // A close is not kept: the host ends the run.
    (void)event;
    return false;
}

void MinimalApp::Update(const AppHost::TickInfo& tick)
{
    (void)tick;
    // Update runs on every tick; the flag keeps it to one close message.
    if (!m_closePosted && !AppHost::IsHostScriptRunning())
    {
        Window::PostMessage(m_machine.mainWindow, Window::WM_CLOSE, 0, 0);
        m_closePosted = true;
    }
}
} // namespace App

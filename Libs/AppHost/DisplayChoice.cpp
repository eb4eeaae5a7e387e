/*
 * Decides whether a run is headless or has an SDL window, and keeps one line of text telling the
 * outcome. ReadDisplayOption fills the request, StartRequestedDisplay acts on it, and
 * LogDisplayChoice can write the kept line later, once logging is possible. StopRequestedDisplay
 * closes the display and forgets the line. An announcer has to be set before the start to be told.
 */
#include "AppHost/DisplayChoice.h"

#include "Platform/Log.h"
#include "Window/Display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace AppHost
{
namespace
{
// The line of this run, kept until the log folder is known.
std::string& Choice()
{
    static std::string choice;
    return choice;
}

DisplayAnnouncer g_announce = nullptr; // set by main() before the run

void WriteWindowLog(const char* line)
{
    Platform::LogLinePrintf(u"Window.log", " %s\r\n", line);
}
} // namespace

bool ReadDisplayOption(const char* argument, DisplayRequest& request)
{
    if (!argument)
        return false;
    if (std::strcmp(argument, "-windowed") == 0)
        request.windowed = true;
    else if (std::strcmp(argument, "-LogWindowMessages") == 0)
        request.logMessages = true;
    else
        return false;
    return true;
}

std::string StartRequestedDisplay(const DisplayRequest& request)
{
    std::string& choice = Choice();
    choice.clear();
    bool windowed = request.windowed;
    if (const char* asked = std::getenv("AUREVANT_DISPLAY"); asked && *asked)
    {
        // The environment can add a window but not take one away: "headless" leaves an earlier
        // "-windowed" in force.
        if (std::strcmp(asked, "sdl") == 0)
            windowed = true;
        else if (std::strcmp(asked, "headless") != 0)
            choice = std::string("AUREVANT_DISPLAY=") + asked + " is not a display (sdl or headless); ";
    }
    if (!windowed)
    {
        // A plain headless run keeps the line empty, so nothing is printed or logged.
        if (!choice.empty())
            choice += "running headless";
    }
    else
    {
        std::string why;
        // Installed before the display starts, so that messages from opening it can be logged too.
        Window::SetDisplayLogSink(&WriteWindowLog);
        Window::SetMessageLogging(request.logMessages);
        if (Window::StartSdlDisplay(why))
            choice = "Display: a window through SDL (" + Window::GetDisplayName() + ")";
        else
            choice = "Display: headless, as the window cannot open: " + why;
    }
    if (!choice.empty())
        std::fprintf(stderr, "aurevant6: %s\n", choice.c_str());
    if (g_announce)
    {
        // Asks for the display actually running, so a window that failed to open is announced as
        // headless.
        const bool headless = Window::GetDisplayKind() == Window::DisplayKind::Headless;
        // The joined text is a temporary that ends with this statement; an announcer must copy it
        // to keep it.
        g_announce(headless ? "headless" : ("window on " + Window::GetDisplayName()).c_str());
    }
    return choice;
}

void LogDisplayChoice()
{
    if (!Choice().empty())
        Platform::LogLinePrintf(u"Startup.log", " %s\r\n", Choice().c_str());
}

void SetDisplayAnnouncer(DisplayAnnouncer announce)
{
    g_announce = announce;
}

void StopRequestedDisplay()
{
    Window::StopDisplay();
    Window::SetMessageLogging(false);
    Window::SetDisplayLogSink(nullptr);
    Choice().clear();
}
} // namespace AppHost

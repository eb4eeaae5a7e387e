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
std::string g_choice;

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
    g_choice.clear();
    bool windowed = request.windowed;
    if (const char* asked = std::getenv("AUREVANT_DISPLAY"); asked && *asked)
    {
        if (std::strcmp(asked, "sdl") == 0)
            windowed = true;
        else if (std::strcmp(asked, "headless") != 0)
            g_choice = std::string("AUREVANT_DISPLAY=") + asked + " is not a display (sdl or headless); ";
    }
    if (!windowed)
    {
        if (!g_choice.empty())
            g_choice += "running headless";
    }
    else
    {
        std::string why;
        Window::SetDisplayLogSink(&WriteWindowLog);
        Window::SetMessageLogging(request.logMessages);
        if (Window::StartSdlDisplay(why))
            g_choice = "Display: a window through SDL";
        else
            g_choice = "Display: headless, as the window cannot open: " + why;
    }
    if (!g_choice.empty())
        std::fprintf(stderr, "aurevant6: %s\n", g_choice.c_str());
    return g_choice;
}

void LogDisplayChoice()
{
    if (!g_choice.empty())
        Platform::LogLinePrintf(u"Startup.log", " %s\r\n", g_choice.c_str());
}

void StopRequestedDisplay()
{
    Window::StopDisplay();
    Window::SetMessageLogging(false);
    Window::SetDisplayLogSink(nullptr);
    g_choice.clear();
}
} // namespace AppHost

#pragma once
// The display a run asks for: headless (the default), or a window on the desktop with
// "-windowed" or AUREVANT_DISPLAY=sdl. A run that asks for a window and has no display to
// open one on says why and goes on headless.
#include <string>

namespace AppHost
{
struct DisplayRequest
{
    bool windowed = false;
    bool logMessages = false; // "-LogWindowMessages": a line per translated message
};

// True when the argument is a display option (the host takes it out of the arguments).
bool ReadDisplayOption(const char* argument, DisplayRequest& request);
// Starts the display asked for (the environment can ask too). Returns the line that says
// which display runs and, when the window was asked for and is not there, why; empty when
// nothing was asked. The line goes to stderr at once and to "Startup.log" with
// LogDisplayChoice.
std::string StartRequestedDisplay(const DisplayRequest& request);
void LogDisplayChoice();
// Closes a display the run opened.
void StopRequestedDisplay();

// Once StartRequestedDisplay chose, the announcer hears which display the run uses (the
// program's banner names it): "headless" or "window on x11". Null: nobody.
using DisplayAnnouncer = void (*)(const char* display);
void SetDisplayAnnouncer(DisplayAnnouncer announce);
} // namespace AppHost

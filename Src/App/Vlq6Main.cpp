// Program entry of the client: crash handling first, then the application runs through the
// app host.
#include "App/Benchmark/Version.h"
#include "App/Vlq6App.h"
#include "AppHost/AppHost.h"
#include "AppHost/DisplayChoice.h"
#include "Platform/Crash/DebugHelper.h"
#include "Platform/StandInTrace.h"
#include "Types/String/StringPalette.h"
#include "Window/Window.h"

#include <cstdio>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{
// The program-wide application pointer.
App::Vlq6App* g_application = nullptr;

// After the host chose the display, which the banner names.
void PrintBanner(const char* display)
{
    std::printf("%s %d.%d.%d (%s, %s)\n", App::kProductName, App::kVersionMajor, App::kVersionMinor, App::kVersionPatch,
                App::kExecutableName, display);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
#if defined(__GLIBC__)
    // Blocks of a megabyte and more (terrain arenas, synthesis grids, the device's storage)
    // come and go with each game. Left to itself the C library raises this threshold to the
    // largest block freed, and later blocks that size then come from the heap, which keeps
    // their pages once they are freed: the second game's load stood on the first's.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    // Before anything else, so a crash anywhere in start-up is reported. Dumps go to the
    // system temp folder until the application names the user's own Dumps folder (PreInit).
    Platform::DebugHelper::Install();
    // Then the program-wide objects, in a fixed order (none is built in link order).
    App::Vlq6App::RegisterStatics();
    std::srand(AppHost::GetProgramSeed());
    // Test runs make the window fail to exercise that exit path (AUREVANT_TEST_FAIL).
    if (Platform::IsTestFailureRequested("window-create"))
        Window::SetFailCreateWindow(true);
    AppHost::SetDisplayAnnouncer(&PrintBanner);
    g_application = new App::Vlq6App();
    // The host takes over the temp heap, the job manager and the log folder for the run.
    const int32_t result = AppHost::Run(argc, argv, g_application);
    delete g_application;
    g_application = nullptr;
    App::Vlq6App::ReleaseStatics();
    // The program owns the string palette: with the application gone nothing holds an
    // interned name any more, so its texts are released here, last.
    String::StringPalette::Get()->Clear();
    return result;
}

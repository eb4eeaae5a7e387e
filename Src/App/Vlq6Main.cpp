// Program entry of the client: crash handling first, then the application runs through the
// app host.
#include "App/MinimalApp.h"
#include "App/Version.h"
#include "AppHost/AppHost.h"
#include "Platform/Crash/DebugHelper.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// The program-wide application pointer.
AppHost::IApplication* g_application = nullptr;
} // namespace

int main(int argc, char** argv)
{
    // Before anything else, so a crash anywhere in start-up is reported.
    Platform::DebugHelper::Install();
    std::srand(AppHost::GetProgramSeed());
    std::printf("%s %d.%d.%d (%s, headless)\n", App::kProductName, App::kVersionMajor, App::kVersionMinor,
                App::kVersionPatch, App::kExecutableName);
    std::fflush(stdout);
    g_application = new App::MinimalApp();
    // The host takes over the temp heap, the job manager and the log folder for the run.
    const int32_t result = AppHost::Run(argc, argv, g_application);
    delete g_application;
    g_application = nullptr;
    return result;
}

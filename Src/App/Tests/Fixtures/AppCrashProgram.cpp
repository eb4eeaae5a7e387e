// Crashes with the application's crash callback and the bug collector registered, as the
// program does. Run in a scratch folder (its only argument); it leaves there the dump, the
// store's crash record "<program>.store.dmp" and the submission in "Dumps/".
#include "App/Vlq6App.h"
#include "AppHost/BugCollector.h"
#include "AppHost/BugSubmission.h"
#include "Platform/Crash/BugReport.h"
#include "Platform/Crash/DebugHelper.h"
#include "Platform/Log.h"
#include "Platform/Utf.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2 || chdir(argv[1]) != 0)
        return 2;
    Platform::DebugHelper::Install();
    const std::string folder = argv[1];
    mkdir((folder + "/Logs").c_str(), 0700);
    Platform::SetLogRoot(Platform::Utf8ToUtf16(folder + "/Logs").c_str());
    AppHost::SetBugHelperFolderForTests(folder);
    AppHost::SetBugCollector(new AppHost::BugCollector(0x1234, Platform::Utf8ToUtf16(folder + "/Dumps").c_str(),
                                                       "CrashProgram", AppHost::FileVersion{1, 0, 0, 0, 1}));
    Platform::SetBugReportOption(1);
    Platform::SetBugState(1, &AppHost::OnBugReport);
    if (GetDebugHelperForDLL()->AddCrashCallback(&App::Vlq6App::WriteCrashDumpWithReport) < 0)
        return 3;
    // Read from a volatile, so the compiler does not see a write through a constant it knows
    // to be no object.
    volatile uintptr_t address = 0x10;
    *reinterpret_cast<volatile int*>(address) = 1;
    return 0;
}

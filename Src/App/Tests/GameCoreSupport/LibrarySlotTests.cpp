/*
 * Drives the process's gameplay-library slot through load, reload and unload, and checks what
 * remains after each step: the remembered path, the mapped module, the context pointer and the
 * reference counts on host objects. Order is read from the sample library's own trace, while calls
 * into the platform layer show up in a second trace that must be emptied separately. The slot
 * outlives a single test, so every test here ends with UnloadGameplayDll having emptied it.
 */
#include "GameCoreTestSupport.h"

#include "App/GameCoreSupport/Configuration/LogFileSet.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/GameCoreHostServices.h"
#include "App/GameCoreSupport/Host/GameCore_Library.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Platform/Log.h"
#include "Platform/Module.h"
#include "Platform/StandInTrace.h"
#include "Platform/Utf.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using GameCoreTest::GameCoreFixture;

std::string Narrow(const char16_t* text)
{
    return Platform::Utf16ToUtf8(text);
}

// Drops lines equal to "ctx 1", so the exact sequence in the reload test does not depend on how
// many there are or where they fall. The match is on whole lines: "ctx 10" and "ctx 47 1" stay.
std::vector<std::string> WithoutReleases(std::vector<std::string> lines)
{
    lines.erase(std::remove(lines.begin(), lines.end(), "ctx 1"), lines.end());
    return lines;
}

// The lookup must not load the file itself, or the false results expected after an unload could
// not hold.
bool IsMapped(const std::string& soPath)
{
    return Platform::GetModuleHandleA(soPath.c_str()) != nullptr;
}

class LibrarySlotTest : public GameCoreFixture
{
};

TEST_F(LibrarySlotTest, RelativePathIsKeptAbsoluteAsGivenAndSecondLoadFails)
{
    // Relative to the working folder, with ".dll" as the content side names it.
    const std::string sample = Narrow(GameCoreTest::kSamplePath);
    const std::string folder = sample.substr(0, sample.rfind('/'));
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    // The working folder belongs to the whole process. Both load results are kept in variables and
    // judged after the old folder is back.
    ASSERT_EQ(chdir(folder.c_str()), 0);
    const bool loaded = GameCore::LoadGameplayDll(u"./GameCore_Base_FinalRelease.dll");
    // An occupied slot refuses even the same path, and the checks below show that the first load
    // is undisturbed by the refusal.
    const bool again = GameCore::LoadGameplayDll(u"./GameCore_Base_FinalRelease.dll");
    ASSERT_EQ(chdir(saved), 0);
    EXPECT_TRUE(loaded);
    EXPECT_FALSE(again);

    char16_t path[260];
    GameCore::GetLoadedGameplayDllPath(path, 260);
    EXPECT_EQ(Narrow(path), folder + "/GameCore_Base_FinalRelease.dll");
    char16_t small[8];
    // Eight units hold seven characters and the terminator, so the path is cut, not refused. A
    // folder "/opt/lib" would give "/opt/li".
    GameCore::GetLoadedGameplayDllPath(small, 8);
    EXPECT_EQ(Narrow(small), (folder + "/GameCore").substr(0, 7));
    EXPECT_TRUE(IsMapped(sample));

    EXPECT_TRUE(GameCore::UnloadGameplayDll());
    GameCore::GetLoadedGameplayDllPath(path, 260);
    EXPECT_EQ(path[0], u'\0');
    EXPECT_FALSE(IsMapped(sample));
}

struct BrokenLibraryCase
{
    const char* name;
    // Address of the path pointer in the test support; null selects the literal path of a file
    // that does not exist.
    const char16_t* const* path;
    // Kept apart from hasContext because a library whose create call gives null still loads and
    // occupies the slot.
    bool loads;
    bool hasContext;
};

TEST_F(LibrarySlotTest, BrokenLibrariesAndEmptySlot)
{
    const BrokenLibraryCase cases[] = {
        {"no destroy entry point", &GameCoreTest::kNoDestroyPath, false, false},
        {"create gives null", &GameCoreTest::kNullCreatePath, true, false},
        {"file that does not exist", nullptr, false, false},
    };
    for (const BrokenLibraryCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const char16_t* path = c.path ? *c.path : u"/nonexistent/GameCore_Base_FinalRelease.dll";
        EXPECT_EQ(GameCore::LoadGameplayDll(path), c.loads);
        // Fails just when a refused library is still mapped; for a case that loads, the condition
        // is false either way.
        EXPECT_FALSE(IsMapped(Narrow(path)) && !c.loads);
        EXPECT_EQ(GameCore::GetGameContext() != nullptr, c.hasContext);
        EXPECT_FALSE(GameCore::IsGameContextActive());
        GameCore::EndGame(); // nothing to end
        // Unloading succeeds for the refused cases too: an empty slot counts as unloaded.
        EXPECT_TRUE(GameCore::UnloadGameplayDll());
        EXPECT_FALSE(IsMapped(Narrow(path)));
        char16_t kept[260];
        GameCore::GetLoadedGameplayDllPath(kept, 260);
        EXPECT_EQ(kept[0], u'\0');
    }
    EXPECT_TRUE(GameCore::UnloadGameplayDll()); // nothing loaded
    EXPECT_EQ(GameCore::GetGameContext(), nullptr);
}

TEST_F(LibrarySlotTest, UnloadRunsAutomationThenDestroyThenStaticDestructor)
{
    GameCore::GameContext* context = LoadSample();
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(GameCore::IsGameContextActive());
    GameCore::EndGame();
    EXPECT_EQ(Stats(context)->endGameCalls.load(), 1);
    // The controller lets go of the context before the library that owns its code goes away.
    GameCoreController::Get()->ClearGameContext();
    // Both traces are emptied here, so what is read below comes from the unload alone.
    ClearTrace();
    Platform::StandInTrace::Take();

    EXPECT_TRUE(GameCore::UnloadGameplayDll());
    const std::vector<std::string> standIns = Platform::StandInTrace::Take();
    EXPECT_NE(std::find(standIns.begin(), standIns.end(), "Automation UnloadScripts"), standIns.end());
    EXPECT_EQ(Trace(), (std::vector<std::string>{"destroy", "static-dtor"}));
    EXPECT_FALSE(IsMapped(Narrow(GameCoreTest::kSamplePath)));
}

TEST_F(LibrarySlotTest, ReloadStartsFromFreshLibraryStateAndLeavesNothingBehind)
{
    GameCore::GameContext* first = LoadSample();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Stats(first)->contextsCreated.load(), 1);
    // Baseline with one library loaded. Equal counts after the reload mean the old library's
    // references went back and the new one took as many.
    const uint32_t hostReferences = GameCoreHostServices::Get()->GetReferenceCount();
    const uint32_t setReferences = LogFileSet::Get()->GetReferenceCount();
    ClearTrace();

    GameCore::GameContext* second = LoadSample();
    ASSERT_NE(second, nullptr);
    // A count of 1 again, not 2, shows that the library's static data was created anew.
    EXPECT_EQ(Stats(second)->contextsCreated.load(), 1);
    // The old library is destroyed and its statics are gone before "static-init" of the new one;
    // the two do not overlap.
    EXPECT_EQ(WithoutReleases(Trace()), (std::vector<std::string>{"ctx 47 0", "destroy", "static-dtor", "static-init",
                                                                  "create 1", "ctx 10", "ctx 47 1"}));
    // The old library gave back what it held of the host's.
    EXPECT_EQ(GameCoreHostServices::Get()->GetReferenceCount(), hostReferences);
    EXPECT_EQ(LogFileSet::Get()->GetReferenceCount(), setReferences);

    GameCoreController::Get()->ClearGameContext();
    EXPECT_TRUE(GameCore::UnloadGameplayDll());
    // With the library gone, one reference remains on each host object.
    EXPECT_EQ(GameCoreHostServices::Get()->GetReferenceCount(), 1u);
    EXPECT_EQ(LogFileSet::Get()->GetReferenceCount(), 1u);

    // Nothing of the library is reached any more (AddressSanitizer watches).
    for (int i = 0; i < 3; ++i)
    {
        GameCoreController::Get()->HoldGameCoreEvents(true);
        GameCoreController::Get()->HoldGameCoreEvents(false);
        EventSystem_GameCore::Publish();
        EventSystem_LocalMachine::Publish();
    }
    LogFileSet::Get()->Open(u"AfterUnload.log", 0, nullptr)->Printf("still here %d", 1);
    Platform::LogLinePrintf(u"Startup.log", " after unload\r\n");
    EXPECT_NE(ReadLog("AfterUnload.log").find("still here 1\n"), std::string::npos);
}
} // namespace

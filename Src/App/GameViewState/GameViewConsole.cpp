// The game view's debug console commands and its command script.
#include "App/Benchmark/BenchmarkSystem.h"
#include "App/GameCoreSupport/Context/ScriptingServices.h"
#include "App/GameCoreSupport/Host/GameCore_ScriptSystem.h"
#include "App/GameViewState/GameViewState.h"
#include "App/Vlq6App.h"
#include "Events/Events_Base.h"
#include "Graphics/WorldView/WorldView.h"
#include "KilnUI/Context.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Managers/UILog.h"
#include "Platform/TextFile.h"
#include "Platform/Utf.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace App
{
// Handlers behind the command table. They share the signature taking the view, even where it goes
// unused, so that one function pointer type can hold them.
struct GameViewConsole
{
    static void ToggleInterface(GameViewState& view)
    {
        // The root exists from CreateUIRoots to DestroyUIRoots; outside that span the command does
        // nothing.
        if (view.m_pInGameRoot)
            view.m_pInGameRoot->SetHide(!view.m_pInGameRoot->IsHidden());
    }
    static void MarketingMode(GameViewState& view)
    {
        // Flips bit 0 and leaves the other marketing flags as they are.
        view.m_iMarketingFlags ^= 1;
        KilnUI::UILogF(nullptr, "Marketing mode is %s", (view.m_iMarketingFlags & 1) ? "on" : "off");
    }
    static void ToggleMinimap(GameViewState& view) { view.m_bMinimapShown = !view.m_bMinimapShown; }
    static void ToggleShadowClip(GameViewState& view) { view.m_bShadowClip = !view.m_bShadowClip; }
    static void ShowLeaders(GameViewState&)
    {
        // The UI's Lua event; the scripts open the diplomacy screen from it.
        ScriptingServices* scripting = ScriptingServices::Get();
        // Without scripting services or a main state, main is null and no event is sent.
        if (lua_State* main = scripting ? scripting->GetMainState() : nullptr)
            LuaEvents::CallInState(main, "DiploPopup_TalkToLeader", nullptr);
    }
    // Queued, so the leader screen closes when the event reaches OnHideLeaderScreen, which listens
    // between Begin and End.
    static void HideLeaders(GameViewState&) { Events::Queue<LocalMachineEvent::HideLeaderScreen>(); }
    static void WorldView(GameViewState& view)
    {
        // Swaps views where both are available. The new selection is shown from the next
        // PreAsyncSetup, which copies it into m_iFramedView.
        if (view.m_iAvailableViews == GameViewState::kBothViews)
            view.m_iRenderViewSelection = view.m_iRenderViewSelection == GameViewState::kStrategicView
                                              ? GameViewState::kWorldView
                                              : GameViewState::kStrategicView;
    }
    static void Wrap(GameViewState& view)
    {
        view.m_bWraps = !view.m_bWraps;
        // The camera keeps its own wrap flag. If the two differed, picking a hex and moving the
        // camera would disagree at the map's edge.
        view.m_Camera.SetWraps(view.m_bWraps);
    }
    static void ToggleCacheCheck(GameViewState& view)
    {
        view.m_bCacheCheck = !view.m_bCacheCheck;
        KilnUI::UILogF(nullptr, "Cache check is %s", view.m_bCacheCheck ? "on" : "off");
    }
};

namespace
{
// 5,184,000 frames: one day at 60 frames a second. The value fits both a 32-bit long and the
// uint32_t wait counter.
constexpr long kMaxScriptWaitFrames = 24L * 3600 * 60;

// Whole commands, compared without regard to case, in the order they are tried.
struct ConsoleCommand
{
    // The whole typed text must equal this, so "wrap now" does not run "wrap".
    const char* text;
    void (*run)(GameViewState& view);
};
// ExecuteConsoleCommand stops at the first match. "toggle cachecheck" has no row here; it is
// compared after the table and the benchmark test.
constexpr ConsoleCommand kCommands[] = {
    {"toggle interface", &GameViewConsole::ToggleInterface},
    {"toggle ui", &GameViewConsole::ToggleInterface},
    {"marketing mode", &GameViewConsole::MarketingMode},
    {"toggle minimap", &GameViewConsole::ToggleMinimap},
    {"toggle shadowclip", &GameViewConsole::ToggleShadowClip},
    {"show leaders", &GameViewConsole::ShowLeaders},
    {"hide leaders", &GameViewConsole::HideLeaders},
    {"worldview", &GameViewConsole::WorldView},
    {"wrap", &GameViewConsole::Wrap},
};

constexpr const char* kHelpLines[] = {
    "----------------------------------------------------------------------",
    "GameViewState CONSOLE COMMANDS",
    "----------------------------------------------------------------------",
    "   marketing wonders",
    "   savegame {filenamewithoutextension}",
    "   toggle interface",
    "   toggle minimap",
    "   {show|hide} leaders",
    "   worldview  -- toggle world view\n",
    "   wrap  -- toggle world wrap\n",
    "   benchmark {filename} {numframes} -- run benchmark",
    "   toggle shadowclip",
    "   toggle cachecheck",
};
// A line added to or taken from the help text must change this count too.
static_assert(sizeof kHelpLines / sizeof kHelpLines[0] == 13);
} // namespace

// Reached from the console event through ConsoleThunk and from AdvanceScript for script lines.
// Text that matches nothing is ignored without a message, since the camera, the world view and the
// application are offered the same record.
void GameViewState::ExecuteConsoleCommand(const void* record)
{
    const auto* input = static_cast<const UIEvent::UIE_DebugConsoleInputData*>(record);
    if (!input)
        return;
    // The record's text may fill its buffer without a terminator.
    const std::string text(input->m_szText, strnlen(input->m_szText, sizeof input->m_szText));
    // Help does not return here; the word matches none of the tests below, so falling through does
    // nothing more.
    if (strcasecmp(text.c_str(), "help") == 0)
    {
        for (const char* line : kHelpLines)
            KilnUI::UILogF(nullptr, "%s", line);
    }
    if (text.find("savegame") != std::string::npos)
        return;
    // The table is tried before the looser benchmark test, which matches its word anywhere in the
    // text.
    for (const ConsoleCommand& command : kCommands)
    {
        if (strcasecmp(text.c_str(), command.text) == 0)
        {
            command.run(*this);
            return;
        }
    }
    if (text.find("benchmark") != std::string::npos)
    {
        // Words counted from the start of the text, whatever word "benchmark" is.
        if (!BenchmarkSystem::IsRunning())
            BenchmarkSystem::StartForFrames(0, 0, std::atoi(KilnUI::GetWord(2)), KilnUI::GetWord(1));
        return;
    }
    if (strcasecmp(text.c_str(), "toggle cachecheck") == 0)
        GameViewConsole::ToggleCacheCheck(*this);
}

// Loads the script into m_ScriptLines and runs it up to its first wait; Tick continues it through
// AdvanceScript. The old script's lines and wait are dropped first, so a missing or unreadable
// file leaves no script at all.
void GameViewState::RunScript()
{
    m_ScriptLines.clear();
    m_uScriptNext = 0;
    m_uScriptWait = 0;
    const uint32_t length = GetScriptFileLength();
    if (length == 0)
        return;
    Platform::TextFile file;
    if (!file.ReadAll(Platform::Utf16ToUtf8(std::u16string(GetScriptFile(), length)).c_str()))
        return;
    const char* line = nullptr;
    uint64_t size = 0;
    while (file.NextLine(line, size))
    {
        if (size >= kMaxCommandLength)
        {
            // Prints at most 64 characters of the line. The line is skipped and the rest of the
            // script still runs.
            KilnUI::UILogF(nullptr, "  Script error: Command exceeds max length: %.64s...", line);
            continue;
        }
        // A comment needs its # in the first column; after a leading space the line is kept as a
        // command.
        if (size > 0 && line[0] == '#')
            continue;
        // Copied, because the file object ends with this method while a line held back by a wait
        // may run many frames later.
        m_ScriptLines.emplace_back(line, static_cast<size_t>(size));
    }
    AdvanceScript();
}

// Runs lines until a wait or the end of the script. After "wait 3" the next call lowers the count
// to 2 and the one after to 1, both returning; the third reaches 0 and goes on with the following
// line.
void GameViewState::AdvanceScript()
{
    if (m_uScriptWait > 0 && --m_uScriptWait > 0)
        return;
    while (m_uScriptNext < m_ScriptLines.size())
    {
        // The index moves on before the line is looked at, so a wait is not read again on
        // resuming. The reference points into m_ScriptLines, which no command may change
        // meanwhile.
        const std::string& line = m_ScriptLines[m_uScriptNext++];
        UIEvent::UIE_DebugConsoleInputData record;
        // Splitting comes first because GetWord below, and in the benchmark command, reads the
        // words of this line.
        KilnUI::SplitWords(record.m_uWordCount, record.m_szText, sizeof record.m_szText, line.c_str());
        if (record.m_uWordCount >= 1 && strcasecmp(KilnUI::GetWord(0), "wait") == 0)
        {
            // A missing, unreadable or non-positive count waits one frame; a huge one a day
            // of frames at most.
            const long frames = record.m_uWordCount >= 2 ? std::strtol(KilnUI::GetWord(1), nullptr, 10) : 1;
            m_uScriptWait = static_cast<uint32_t>(std::clamp<long>(frames, 1, kMaxScriptWaitFrames));
            return;
        }
        // The four receivers get the same record in this order whatever the earlier ones did with
        // it.
        ExecuteConsoleCommand(&record);
        m_Camera.ExecuteConsoleCommand(&record);
        WorldView_OnDebugConsoleCommand(&record);
        if (Vlq6App* app = Vlq6App::Get())
            app->ExecuteConsoleCommand(&record);
    }
    // The script is done: later calls find no lines until RunScript loads some again.
    m_ScriptLines.clear();
    m_uScriptNext = 0;
}

void GameViewState::RunCommandLineScript(int32_t argumentCount, char** arguments)
{
    // Argument 0 is the program itself. Here the path is merely stored; Begin reads the file
    // through RunScript.
    for (int32_t i = 1; i < argumentCount; ++i)
    {
        if (!arguments[i] || std::strcmp(arguments[i], "-gameviewscript") != 0)
            continue;
        // A flag without a value ends the search and keeps a path set by an earlier pair.
        if (i + 1 >= argumentCount || !arguments[i + 1])
            break;
        // The last pair wins.
        SetScriptFile(arguments[i + 1]);
        // Steps over the value, so that it is not itself compared with the flag.
        ++i;
    }
}
} // namespace App

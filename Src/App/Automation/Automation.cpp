/*
 * Runs sets of Lua scripts inside the program and drives them with `LuaEvents` notifications. The
 * command line and JSON files fill the script sets and parameters. Engine events then reach the
 * listeners, wait in a queue, and take effect in OnAppUpdateComplete, where the Startup set is
 * loaded, the harness is switched on and the matching notification is raised. One State object
 * holds the shared data, including the Lua input handlers that see input before the UI does.
 * ParseCommandLine has to run first, because it subscribes the listeners; Shutdown removes them
 * and drops the scripts.
 */
#include "App/Automation/Automation.h"

#include "App/Automation/AutomationLog.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Host/GameCore_ScriptSystem.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_VariantParameters.h"
#include "Events/Events_Base.h"
#include "Events/Systems/SerialPayloads.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaOnlyEvents.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaVM/LuaVM.h"
#include "Platform/Log.h"
#include "Platform/NumberConversion.h"
#include "Platform/StandInTrace.h"
#include "Platform/Time.h"
#include "Platform/Utf.h"
#include "Types/Math/MersenneTwister.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

namespace Automation
{
// One script file of a set: added unloaded, loaded when its set runs.
struct Script
{
    // The resolved path when the script system could resolve it, otherwise the path as given.
    // AddScript compares it to reject duplicates.
    std::u16string path;
    // Null until the file has run without failure, so a non-null context is what "loaded" means
    // throughout.
    std::unique_ptr<LuaSystem::LuaThread> context;
};

// Scripts stay in the order they were added, which is also the order they are loaded in.
struct ScriptSet
{
    std::string name;
    std::vector<Script> scripts;
};

namespace
{
// Counted without the terminator: buffers for a path add one.
constexpr size_t kMaxPathLength = 259;
constexpr size_t kMaxSetNameLength = 255;
// Iterative parsing: a deeply nested file cannot exhaust the stack.
constexpr unsigned kJsonParseFlags = rapidjson::kParseIterativeFlag;

// Listener work waits for the next update so it runs outside event dispatch.
enum class Deferred : uint8_t
{
    AppInitComplete,
    GameStarted,
    MainMenuStarted,
    TestComplete,
    RunBenchmark
};

// The report is filled only for TestComplete; the other kinds leave it as constructed.
struct DeferredCall
{
    Deferred kind;
    // Copied by its copy constructor, which keeps the text's own storage.
    SerialEvent::AutomationTestCompleteData testComplete;
};

struct State
{
    std::atomic<bool> active{false};
    // Kept independently of `active`: IsPaused reports it only while the harness is on, and a
    // benchmark run clears it.
    std::atomic<bool> paused{false};
    // Can only force the load view to count as current; false leaves the answer to the
    // application.
    bool loadGameViewCurrentForTests = false;
    // Keeps a second ParseCommandLine from subscribing the listeners and installing the
    // pre-processor twice.
    bool subscribed = false;
    // The UI manager the input pre-processor is installed with (null: none).
    KilnUI::KilnUI_UIManager* inputManager = nullptr;
    // False only while OnAppUpdateComplete works through the queue; Defer then runs a call at once
    // instead of queuing it.
    bool deferring = true;
    Data::VariantParameters parameters;
    // In creation order; a list, so that a set stays where it is while others are made.
    std::list<ScriptSet> scriptSets;
    std::vector<int> inputHandlers; // registry references in the main state
    std::vector<DeferredCall> deferred;
    // Seeded at construction; a run reseeds it (from the clock, or fixed for a benchmark).
    Math::MersenneTwister random{kRandomSeed};
    // Made from the clock by the first ExpandSaveName and then reused, so the saves of one run
    // share a name.
    std::string runName;
    uint32_t saveNameCounter = 0;
    std::string lastSaveName;
    // "-autoexit <seconds>": the run ends with the test-complete report (or at the limit).
    bool runEnd = false;
    // Latch for EndRun: the first reason to end the run decides the exit code.
    bool runEnded = false;
    int32_t runLimitSeconds = 0; // 0: no limit
    std::chrono::steady_clock::time_point runStart;
};

State& GetState()
{
    static State* state = new State; // lives to the end of the process: no exit-time teardown
    return *state;
}

// The comparison is case-sensitive and on the whole name; a null name finds nothing.
ScriptSet* FindSet(const char* name)
{
    if (!name)
        return nullptr;
    for (ScriptSet& set : GetState().scriptSets)
        if (std::strcmp(set.name.c_str(), name) == 0)
            return &set;
    return nullptr;
}

// The reference stays valid while other sets are added, until Shutdown clears the list.
ScriptSet& GetOrCreateSet(const char* name)
{
    if (ScriptSet* set = FindSet(name))
        return *set;
    // A null name never matches: each such call makes another set with an empty name.
    GetState().scriptSets.push_back({std::string(name ? name : "").substr(0, kMaxSetNameLength), {}});
    return GetState().scriptSets.back();
}

// Gives the name a script's context is shown under: "Tests/Run.lua" becomes "Run". Only the last
// dot counts, so "a.b.lua" becomes "a.b".
std::u16string FileStem(const std::u16string& path)
{
    size_t start = path.find_last_of(u"/\\");
    start = start == std::u16string::npos ? 0 : start + 1;
    std::u16string name = path.substr(start);
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos)
        name.erase(dot);
    return name;
}

// Calls LuaEvents[name](arguments) in the main state. Handlers of every context run.
struct EventCall
{
    const char* name;
    const TypedDataVariantParameters* parameters; // null: no arguments
    bool missingTable = false;
};

// Looks the event up and calls it. A missing table is reported through the context so that the
// caller can install it and try again.
int CallEventBody(lua_State* state, void* context)
{
    EventCall& call = *static_cast<EventCall*>(context);
    lua_getglobal(state, "LuaEvents");
    if (!lua_istable(state, -1))
    {
        call.missingTable = true;
        return 0;
    }
    // A nil entry means there is nothing to call under that name, which is not an error.
    lua_getfield(state, -1, call.name);
    if (lua_isnil(state, -1))
        return 0;
    // PushValues returns how many values it pushed, and that number is the argument count of the
    // call.
    const int count = call.parameters ? call.parameters->PushValues(state) : 0;
    lua_call(state, count, 0);
    return 0;
}

// Does nothing when there is no main state. The parameters are only borrowed and stay the caller's
// to delete.
void RaiseNotification(const char* name, const TypedDataVariantParameters* parameters = nullptr)
{
    App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Get();
    if (!system || !system->GetMainState())
        return;
    LuaSystem::ScopedLock lock;
    lua_State* state = system->GetMainState();
    EventCall call{name, parameters};
    LuaSystem::CallNative(state, &CallEventBody, &call, 0, 0);
    // The main state gets its own `LuaEvents` on first use; its objects reach every context.
    if (call.missingTable && LuaSystem::InstallLuaEvents(state))
    {
        // The flag is cleared for the one retry; a second miss is not tried again.
        call.missingTable = false;
        LuaSystem::CallNative(state, &CallEventBody, &call, 0, 0);
    }
}

// Ends a "-autoexit" run once: the reason in "Automation.log" and "Startup.log", then the
// program quits with the code.
void EndRun(int32_t exitCode, const char* reason)
{
    State& state = GetState();
    if (!state.runEnd || state.runEnded)
        return;
    // Set before the logging and the quit request. When a report ends the run, the time-limit
    // check later in the same update finds it ended.
    state.runEnded = true;
    LogLine("Run ends with exit code %d: %s.", exitCode, reason);
    Platform::LogLinePrintf(u"Startup.log", " Automation run ends with exit code %d: %s.\r\n", exitCode, reason);
    if (App::ApplicationServices* app = App::ApplicationServices::Get())
        app->RequestQuitWithExitCode(exitCode);
}

// The report passes when its text is empty or starts with "PASS".
bool ReportPassed(const SerialEvent::AutomationTestCompleteData& report)
{
    const char* text = report.m_Text.c_str();
    return !text || !text[0] || std::strncmp(text, "PASS", 4) == 0;
}

// Can tell "started" from "not loaded" by the context alone, so it is called after LoadScripts has
// had its try.
void LogStartupScripts()
{
    for (const ScriptSet& set : GetState().scriptSets)
        if (set.name == "Startup")
            for (const Script& script : set.scripts)
                Platform::LogLinePrintf(u"Startup.log", " Automation script %s: %s\r\n",
                                        script.context ? "started" : "not loaded",
                                        Platform::Utf16ToUtf8(script.path).c_str());
}

// Repeated calls change nothing: the "Local" parameters are cleared and the banner written only on
// the step from off to on.
void SwitchOn()
{
    State& state = GetState();
    if (state.active)
        return;
    state.active = true;
    state.parameters.ClearSet("Local");
    LogBanner("Logging Startup:");
}

// A set without scripts counts as a failure here, although LoadScripts returns true for an
// existing empty set.
bool StartupScriptsLoad()
{
    size_t count = GetScriptCount("Startup");
    return count > 0 && LoadScripts("Startup");
}

void RunDeferred(DeferredCall& call)
{
    State& state = GetState();
    switch (call.kind)
    {
    case Deferred::AppInitComplete:
        // The harness goes on only when the whole set has loaded. If it has not, a run without
        // "-autoexit" goes on with the harness as it was, and a run with it ends with an exit
        // code.
        if (StartupScriptsLoad())
        {
            LogStartupScripts();
            SwitchOn();
            RaiseNotification("AutomationAppInitComplete");
        }
        else if (state.runEnd)
        {
            LogStartupScripts();
            // Separates the two ways StartupScriptsLoad fails, so the log says whether a script
            // was given at all.
            const bool none = GetScriptCount("Startup") == 0;
            EndRun(kExitScriptsNotLoaded, none ? "no start-up script was given"
                                               : "a start-up script is missing or failed to run (see Lua.log)");
        }
        break;
    case Deferred::RunBenchmark:
        if (StartupScriptsLoad())
        {
            state.paused = false;
            SwitchOn();
            // The fixed seed makes a benchmark's draws repeat from run to run. It is set after the
            // scripts are loaded, so draws made while their files run do not shift the sequence
            // the handlers see.
            state.random.Seed64(0xFEEDFACECAFEBEEFull);
            // Both start-up notifications are raised here, so a script that waits for either one
            // begins.
            RaiseNotification("AutomationAppInitComplete");
            RaiseNotification("AutomationMainMenuStarted");
        }
        break;
    case Deferred::GameStarted:
        if (state.active)
            RaiseNotification("AutomationGameStarted");
        break;
    case Deferred::MainMenuStarted:
        // A load that failed after its content step unloaded the scripts comes back here
        // without a game: they are loaded again, as a game's set-up would have, to hear it.
        if (state.active)
        {
            // LoadScripts passes over scripts that still have a context, so this costs little when
            // nothing was unloaded. Its result is not used: the notification goes out even if a
            // script fails.
            if (GetScriptCount("Startup") > 0)
                LoadScripts("Startup");
            RaiseNotification("AutomationMainMenuStarted");
        }
        break;
    case Deferred::TestComplete:
        // The game-state serializer serves pending save and load requests on its own frame
        // step, which runs before this point of the update.
        if (state.active)
        {
            // Scripts hear of the completed test before the quit is requested below.
            RaiseNotification("AutomationTestComplete");
            if (state.runEnd)
            {
                LogLine("Test complete: %s", call.testComplete.m_Text.c_str());
                const bool passed = ReportPassed(call.testComplete);
                EndRun(passed ? kExitPassed : kExitTestFailed,
                       passed ? "the test reported success" : "the test reported a failure");
            }
        }
        break;
    }
}

// Turns an event into a queued call. One raised while the queue is being worked through runs on
// the spot, ahead of the calls still left in that batch.
void Defer(Deferred kind, const void* payload)
{
    State& state = GetState();
    DeferredCall call{kind, {}};
    // The report is copied, because the call may run after the payload's dispatch is over; the
    // pointer itself is not kept.
    if (kind == Deferred::TestComplete && payload)
        call.testComplete = *static_cast<const SerialEvent::AutomationTestCompleteData*>(payload);
    if (state.deferring)
        state.deferred.push_back(call);
    else
        RunDeferred(call);
}

void OnAppInitCompleteEvent(const void* payload)
{
    Defer(Deferred::AppInitComplete, payload);
}
void OnGameStartedEvent(const void* payload)
{
    Defer(Deferred::GameStarted, payload);
}
void OnMainMenuStartedEvent(const void* payload)
{
    Defer(Deferred::MainMenuStarted, payload);
}
void OnTestCompleteEvent(const void* payload)
{
    Defer(Deferred::TestComplete, payload);
}
void OnRunBenchmarkEvent(const void* payload)
{
    Defer(Deferred::RunBenchmark, payload);
}

// The harness only needs to be listed for content changes; it does nothing about them.
void OnAfterGameplayContentChangeEvent(const void*)
{
}

// Told the event name and the direction after each subscription change; null when nobody records.
ListenerRecorder g_pListenerRecorder = nullptr;

// Builds the delegate from the same function pointer in both directions, which is what lets the
// unsubscribe find its listener.
template <typename E> void Listen(void (*function)(const void*), bool subscribe)
{
    const Events::ListenerDelegate listener(function);
    if (subscribe)
        Events::Subscribe<E>(listener);
    else
        Events::Unsubscribe<E>(listener);
    if (g_pListenerRecorder)
        g_pListenerRecorder(E::kName, subscribe);
}

// Made at start-up and removed at shut-down in this order.
void ListenAll(bool subscribe)
{
    Listen<SequenceEvent::AppInitComplete>(&OnAppInitCompleteEvent, subscribe);
    Listen<SerialEvent::AfterGameplayContentChange>(&OnAfterGameplayContentChangeEvent, subscribe);
    // The harness's own names differ from the engine's here: the start of the game view is its
    // "game started", and the start of the main menu its "main menu started".
    Listen<LocalMachineEvent::BeginGameView>(&OnGameStartedEvent, subscribe);
    Listen<SerialEvent::BeginMainMenu>(&OnMainMenuStartedEvent, subscribe);
    Listen<SerialEvent::AutomationTestComplete>(&OnTestCompleteEvent, subscribe);
    Listen<LocalMachineEvent::RunBenchmark>(&OnRunBenchmarkEvent, subscribe);
}

// An empty file counts as read and gives an empty text; ParseJsonFile turns that away itself.
bool ReadWholeFile(const char* path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream buffer;
    buffer << file.rdbuf();
    text = buffer.str();
    return !file.bad();
}

bool LoadGameViewCurrent()
{
    if (GetState().loadGameViewCurrentForTests)
        return true;
    // Without an application object the load view counts as not current.
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    return app && app->IsLoadGameViewCurrent();
}

// The input as the handlers see it: {kind, key, x, y, button}.
// The UI's input record as the framework's input object.
void PushInputRecord(lua_State* state, const void* input)
{
    TypeExposures::PushInstanceConst<KilnUI::InputStruct>(state, static_cast<const KilnUI::InputStruct*>(input));
}

// The UI manager's input pre-processor: every record before the UI sees it.
bool PreProcessInput(const KilnUI::InputStruct& input)
{
    // With no handlers the record is not registered with Lua at all, and the UI gets it as usual.
    if (GetState().inputHandlers.empty())
        return false;
    // The record is reachable from Lua only for the length of the calls.
    LuaSystem::LiveObjects::Register(&input, "InputStruct");
    const bool consumed = ProcessInput(&PushInputRecord, &input);
    LuaSystem::LiveObjects::UnregisterAll(&input);
    return consumed;
}
} // namespace

// ---- State.

bool IsActive()
{
    return GetState().active;
}

// Only a real change has an effect: switching off twice writes one shutdown banner.
void SetActive(bool active)
{
    State& state = GetState();
    if (active)
    {
        SwitchOn();
        return;
    }
    if (!state.active)
        return;
    state.active = false;
    LogBanner("Logging Shutdown:");
}

// Sets the bare flag, without the banner or the clearing of "Local" that SwitchOn does.
void SetActiveForTests(bool active)
{
    GetState().active = active;
}

bool IsPaused()
{
    return GetState().active && GetState().paused;
}

void SetPaused(bool paused)
{
    GetState().paused = paused;
}

void SetLoadGameViewCurrent(bool current)
{
    GetState().loadGameViewCurrentForTests = current;
}

Data::VariantParameters& Parameters()
{
    return GetState().parameters;
}

// Lua has one number type, so the stored type is chosen by value: 3.0 is stored as the integer 3,
// while 2.5 and 3000000000 are stored as floats. Infinities and NaN fail the first test and also
// go to the float branch.
void SetParameterNumber(const char* setName, const char* key, double value)
{
    // Integrality is judged on the double, so large integers and out-of-range values keep
    // their value instead of wrapping.
    if (std::isfinite(value) && std::floor(value) == value && value >= -2147483648.0 && value <= 2147483647.0)
        Parameters().SetInt(setName, key, int32_t(value));
    else
        Parameters().SetFloat(setName, key, Platform::NarrowToFloat(value));
}

// ---- Command line and JSON.

void ParseCommandLine(int32_t argumentCount, char** arguments)
{
    // The start-up and shut-down order tests read these steps from the trace.
    Platform::StandInTrace::Record("Automation", "ParseCommandLine");
    State& state = GetState();
    // Only the parameters start afresh; script sets from earlier calls stay, and AddScript ignores
    // paths they already hold.
    state.parameters.Clear();
    state.runEnd = false;
    state.runEnded = false;
    state.runLimitSeconds = 0;
    state.runStart = std::chrono::steady_clock::now();
    // Options come in pairs, so the loop stops one short of the end: a last "-autoexit" without a
    // value is ignored.
    for (int32_t i = 0; arguments && i + 1 < argumentCount; ++i)
    {
        const char* option = arguments[i];
        const char* value = arguments[i + 1];
        if (!option || !value)
            continue;
        // A recognised option steps over its value as well, so the value is not read as the next
        // option. Anything unknown advances by one argument.
        if (strcasecmp(option, "-autoscript") == 0)
            AddScripts("Startup", value), ++i;
        else if (strcasecmp(option, "-autoparams") == 0)
            state.parameters.Parse("Startup", value, false), ++i;
        else if (strcasecmp(option, "-autojson") == 0)
            ParseJsonFile(value), ++i;
        else if (strcasecmp(option, "-autoexit") == 0)
        {
            // Seconds; anything else (or a negative count) means no limit, a day at most.
            const long seconds = std::strtol(value, nullptr, 10);
            state.runEnd = true;
            // "90" gives 90 seconds, "abc" and "-5" give 0, which is no limit, and "200000" is
            // held to 86400.
            state.runLimitSeconds = int32_t(std::clamp(seconds, 0L, 86400L));
            ++i;
        }
    }
    state.random.Seed64(uint64_t(Platform::GetSystemTimeMs(false, true)));
    // Calls queued before this point are dropped, and events from here on wait for the next
    // update.
    state.deferred.clear();
    state.deferred.reserve(32);
    state.deferring = true;
    if (!state.subscribed)
    {
        // Remembered so that Shutdown can tell whether this manager is still the global one.
        // Without a manager only the event listeners are set up.
        state.inputManager = KilnUI::KilnUI_UIManager::GetGlobal();
        if (state.inputManager)
            state.inputManager->AddInputPreProcessor(KilnUI::KilnUI_UIManager::InputDelegate(&PreProcessInput));
        ListenAll(true);
        state.subscribed = true;
    }
}

// Expects an object such as {"Scripts": ["a.lua"], "Tests": ["..."]}. Both members are optional,
// and entries that are not strings are skipped. What it reads is added to the Startup set and
// parameters, alongside what the command line gave.
void ParseJsonFile(const char* path)
{
    std::string text;
    // An empty file is reported in the same way as one that cannot be read.
    if (!path || !ReadWholeFile(path, text) || text.empty())
    {
        LogLine("Automation: could not read \"%s\".", path ? path : "");
        return;
    }
    rapidjson::Document document;
    document.Parse<kJsonParseFlags>(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject())
    {
        LogLine("Automation: \"%s\" is not a JSON object.", path);
        return;
    }
    const auto scripts = document.FindMember("Scripts");
    if (scripts != document.MemberEnd() && scripts->value.IsArray())
        for (const auto& item : scripts->value.GetArray())
            if (item.IsString())
                AddScripts("Startup", item.GetString());
    const auto tests = document.FindMember("Tests");
    if (tests != document.MemberEnd() && tests->value.IsArray())
        for (const auto& item : tests->value.GetArray())
            if (item.IsString())
                GetState().parameters.Parse("Startup", item.GetString(), true);
}

// ---- Scripts.

void AddScripts(const char* setName, const char* scriptList)
{
    if (!setName || !scriptList)
        return;
    std::string text(scriptList);
    size_t begin = 0;
    while (begin < text.size() && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    text.erase(0, begin);
    // Quotes are removed only if the text starts with one, and a missing closing quote is
    // accepted.
    if (!text.empty() && text.front() == '"')
    {
        text.erase(0, 1);
        size_t end = text.size();
        while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1])))
            --end;
        if (end > 0 && text[end - 1] == '"')
            text.erase(end - 1);
    }
    size_t start = 0;
    while (start <= text.size())
    {
        // Without a further separator the stop is the text's end. For "a,b" the stops are 1 and 3,
        // start becomes 2 and then 4, and 4 is past the size of 3, which ends the loop.
        const size_t stop = std::min(text.find_first_of(",;", start), text.size());
        std::string item = text.substr(start, stop - start);
        start = stop + 1;
        const size_t first = item.find_first_not_of(" \t\r\n");
        // Blank items, as in "a,,b" or after a trailing comma, are passed over.
        if (first == std::string::npos)
            continue;
        item = item.substr(first, item.find_last_not_of(" \t\r\n") - first + 1);
        std::u16string path = Platform::Utf8ToUtf16(item);
        if (path.size() > kMaxPathLength)
        {
            LogLine("Automation: script path too long, skipped: %s", item.c_str());
            continue;
        }
        AddScript(setName, path.c_str());
    }
}

// Looks without creating. The pointer holds until Shutdown clears the sets.
const ScriptSet* FindScriptSet(const char* name)
{
    return FindSet(name);
}

const ScriptSet* GetOrCreateScriptSet(const char* name)
{
    return &GetOrCreateSet(name);
}

// The text belongs to the set and lives as long as it does.
const char* GetScriptSetName(const ScriptSet* set)
{
    return set ? set->name.c_str() : nullptr;
}

void SetListenerRecorderForTests(ListenerRecorder recorder)
{
    g_pListenerRecorder = recorder;
}

// Only lists the script; LoadScripts runs it later. A null or empty path is ignored before any set
// is made.
void AddScript(const char* setName, const char16_t* path)
{
    if (!path || !path[0])
        return;
    std::u16string resolved(path);
    if (App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Get())
    {
        char16_t buffer[kMaxPathLength + 1] = {};
        // A path that cannot be resolved is kept as given, so the script is still listed and
        // LoadScripts finds out whether it runs.
        if (system->ResolvePath(path, buffer, kMaxPathLength + 1))
            resolved = buffer;
    }
    // Applies to a path that kept its given form, since a resolved one already fits the buffer.
    if (resolved.size() > kMaxPathLength)
        resolved.resize(kMaxPathLength);
    ScriptSet& set = GetOrCreateSet(setName);
    // Compared after resolving, so two spellings that resolve to the same path give one script.
    for (const Script& script : set.scripts)
        if (script.path == resolved)
            return;
    set.scripts.push_back({resolved, nullptr});
}

// A null or unknown set counts as zero scripts, and `loaded` is written in that case too.
size_t GetScriptCount(const char* setName, size_t* loaded)
{
    ScriptSet* set = setName ? FindSet(setName) : nullptr;
    if (loaded)
        *loaded = set ? size_t(std::count_if(set->scripts.begin(), set->scripts.end(),
                                             [](const Script& s) { return s.context != nullptr; }))
                      : 0;
    return set ? set->scripts.size() : 0;
}

// Gives each script that has no context yet a context of its own and runs its file there. One
// failure does not stop the others; the result is true only if none failed. It can be called again
// at will, since loaded scripts are skipped.
bool LoadScripts(const char* setName)
{
    ScriptSet* set = setName ? FindSet(setName) : nullptr;
    if (!set)
        return false;
    App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Get();
    bool allLoaded = true;
    for (Script& script : set->scripts)
    {
        if (script.context)
            continue;
        if (!system)
        {
            allLoaded = false;
            continue;
        }
        std::unique_ptr<LuaSystem::LuaThread> context(system->CreateContext(0));
        if (!context || !context->GetThread())
        {
            allLoaded = false;
            continue;
        }
        // The context is named and initialised before the file runs, so the script's top-level
        // code already has both.
        context->SetStateName(Platform::Utf16ToUtf8(FileStem(script.path)).c_str());
        system->InitializeContext(context.get());
        // A failure is reported by the loader; the context then goes with its owner.
        if (!system->RunFile(context->GetThread(), script.path.c_str()))
        {
            allLoaded = false;
            continue;
        }
        // Read before the move, which leaves `context` null.
        lua_State* thread = context->GetThread();
        // Stored before the thread is announced, so code set off by the announcement already finds
        // the script loaded.
        script.context = std::move(context);
        system->NotifyThreadReady(thread);
    }
    return allLoaded;
}

// Closes the contexts but keeps the sets and paths, so that LoadScripts can start the same scripts
// again.
void UnloadScripts()
{
    Platform::StandInTrace::Record("Automation", "UnloadScripts");
    // The handlers go first, so no reference to a script's function is still listed while its
    // context closes.
    ClearInputHandlers();
    for (ScriptSet& set : GetState().scriptSets)
        for (Script& script : set.scripts)
        {
            // Taken out first: closing the context may run script code.
            std::unique_ptr<LuaSystem::LuaThread> context = std::move(script.context);
            context.reset();
        }
}

// ---- Life.

void OnAppUpdateComplete(float seconds)
{
    (void)seconds;
    State& state = GetState();
    if (!state.deferred.empty())
    {
        std::vector<DeferredCall> calls;
        // The batch moves to a local vector, so a handler that leads to clearing or refilling the
        // queue does not disturb the loop.
        calls.swap(state.deferred);
        state.deferring = false;
        for (DeferredCall& call : calls)
            RunDeferred(call);
        state.deferring = true;
    }
    // Held back while the load view is current, so scripts get no updates during a load.
    if (state.active && !LoadGameViewCurrent())
        RaiseNotification("AutomationAppUpdateComplete");
    // Counted from ParseCommandLine on a steady clock, so changing the system time has no effect.
    // With a limit of 90, the first update more than 90 seconds later ends the run, whether or not
    // the harness is active.
    if (state.runEnd && !state.runEnded && state.runLimitSeconds > 0 &&
        std::chrono::steady_clock::now() - state.runStart > std::chrono::seconds(state.runLimitSeconds))
        EndRun(kExitTimeLimit, "no test-complete report within the time limit");
}

void OnPostGameInitialization(bool loaded)
{
    Platform::StandInTrace::Record("Automation", loaded ? "OnPostGameInitialization 1" : "OnPostGameInitialization 0");
    if (!IsActive())
        return;
    // Scripts dropped by UnloadScripts come back here, before the notification, so that they hear
    // it too.
    if (GetScriptCount("Startup") > 0)
        LoadScripts("Startup");
    // The notification's arguments: one boolean, the game came from a saved game.
    TypedDataVariantParameters* parameters = TypedDataVariantParameters::Create(1);
    // If no parameter list could be made, the notification is still raised, without arguments.
    if (parameters)
        parameters->PushBool(loaded);
    RaiseNotification("AutomationPostGameInitialization", parameters);
    // Deleted only after the notification, whose handlers read the values from it.
    TypedDataVariantParameters::Delete(parameters);
}

void OnGameEnded()
{
    // The game view's shut-down order tests read this step from the trace.
    Platform::StandInTrace::Record("Automation", "OnGameEnded");
    if (IsActive())
        RaiseNotification("AutomationGameEnded");
}

// Listeners come off before the contexts close, so events raised by closing scripts no longer
// reach the harness. Clearing the sets afterwards ends the life of every ScriptSet pointer handed
// out.
void Shutdown()
{
    Platform::StandInTrace::Record("Automation", "Shutdown");
    State& state = GetState();
    state.deferred.clear();
    if (state.subscribed)
    {
        // Only from the manager it was installed with, while that one is still the UI's.
        if (state.inputManager && state.inputManager == KilnUI::KilnUI_UIManager::GetGlobal())
            state.inputManager->RemoveInputPreProcessor(KilnUI::KilnUI_UIManager::InputDelegate(&PreProcessInput));
        state.inputManager = nullptr;
        ListenAll(false);
        state.subscribed = false;
    }
    UnloadScripts();
    state.scriptSets.clear();
}

// ---- Save names, random numbers, test completion.

void ExpandSaveName(char* buffer, size_t capacity, int64_t id)
{
    if (!buffer || capacity == 0)
        return;
    State& state = GetState();
    if (state.runName.empty())
    {
        Platform::DateTime now;
        Platform::GetDateTime(now, Platform::GetTime());
        char name[64];
        std::snprintf(name, sizeof name, "Automation_%04d_%02d_%02d__%02d_%02d_%02d", now.m_iYear, now.m_iMonth,
                      now.m_iDay, now.m_iHour, now.m_iMinute, now.m_iSecond);
        state.runName = name;
    }
    std::string text(buffer, strnlen(buffer, capacity));
    auto replaceAll = [&text, capacity](const std::string& token, const std::string& value) {
        size_t at = 0;
        while ((at = text.find(token, at)) != std::string::npos)
        {
            // Room for the terminator is included. The run name has 31 characters, so
            // "$(Automation)" alone needs a capacity of 32. A value that does not fit leaves that
            // token and the later ones as they are.
            if (text.size() - token.size() + value.size() + 1 > capacity)
                return;
            text.replace(at, token.size(), value);
            // The search goes on behind the inserted value, so a token inside the value is not
            // expanded again.
            at += value.size();
        }
    };
    replaceAll("$(Automation)", state.runName);
    // Tested first so that a name without the token does not use up a counter value.
    if (text.find("$(ID)") != std::string::npos)
    {
        // Chosen once, so several "$(ID)" in one name get the same number.
        const uint32_t value = id >= 0 ? uint32_t(id) : state.saveNameCounter++;
        char digits[16];
        // Four digits are the minimum width: 12 gives "0012" and 12345 stays "12345".
        std::snprintf(digits, sizeof digits, "%04u", value);
        replaceAll("$(ID)", digits);
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}

void ResetSaveNamesForTests()
{
    GetState().runName.clear();
    GetState().saveNameCounter = 0;
    GetState().lastSaveName.clear();
}

// Points into the stored string, so the text holds only until the name is next set or reset.
const char* GetLastGeneratedSaveName()
{
    return GetState().lastSaveName.c_str();
}

// Null stores an empty name, and longer names are cut to 259 bytes.
void SetLastGeneratedSaveName(const char* name)
{
    GetState().lastSaveName = std::string(name ? name : "").substr(0, kMaxPathLength);
}

// For n = 6 a draw of 0x80000000 gives 3 and the largest draw, 0xFFFFFFFF, gives 5. For n = 0 the
// result is 0.
uint32_t GetRandomNumber(uint32_t n)
{
    // Multiply-shift keeps the draw uniform over [0, n) without a float step.
    return uint32_t((uint64_t(GetState().random.NextUInt()) * n) >> 32);
}

// The same seed repeats the same draws, until ParseCommandLine or a benchmark run seeds again.
void SeedRandom(uint64_t seed)
{
    GetState().random.Seed64(seed);
}

// Queues the event instead of acting on it. It returns through OnTestCompleteEvent like any other
// report, which is how a script's verdict reaches EndRun.
void SendTestComplete(const char* text)
{
    auto record = Events::Queue<SerialEvent::AutomationTestComplete>();
    if (!record)
        return;
    // Reports are cut to 255 bytes, so a verdict has to stand at the start of the text.
    if (text)
        record->m_Text.AssignN(text, uint32_t(strnlen(text, 255)));
}

// ---- Input handlers.

void AddInputHandler(lua_State* state, int index)
{
    if (!state || !lua_isfunction(state, index))
        return;
    App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Get();
    lua_State* main = system ? system->GetMainState() : nullptr;
    if (!main)
        return;
    LuaSystem::ScopedLock lock;
    // A copy is pushed and then moved, which leaves the caller's stack as it was. The reference is
    // made in the main state, where ProcessInput calls it.
    lua_pushvalue(state, index);
    if (state != main)
        lua_xmove(state, main, 1);
    const int reference = LuaSystem::TakeReference(main);
    if (reference != LUA_NOREF && reference != LUA_REFNIL)
        GetState().inputHandlers.push_back(reference);
}

// Removes every entry that is the same function, so one call undoes repeated adds.
void RemoveInputHandler(lua_State* state, int index)
{
    if (!state || !lua_isfunction(state, index))
        return;
    App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Get();
    lua_State* main = system ? system->GetMainState() : nullptr;
    if (!main)
        return;
    LuaSystem::ScopedLock lock;
    std::vector<int>& handlers = GetState().inputHandlers;
    for (auto it = handlers.begin(); it != handlers.end();)
    {
        // The registry is shared by the threads of one Lua state, so a reference made through the
        // main state can be read here.
        lua_rawgeti(state, LUA_REGISTRYINDEX, *it);
        // The pushed handler shifts relative positions by one: index -1 has become -2. Positive
        // indices and pseudo-indices still name the same value and are used unchanged.
        const bool same = lua_rawequal(state, -1, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
        lua_pop(state, 1);
        if (same)
        {
            luaL_unref(main, LUA_REGISTRYINDEX, *it);
            it = handlers.erase(it);
        }
        else
            ++it;
    }
}

void ClearInputHandlers()
{
    std::vector<int>& handlers = GetState().inputHandlers;
    if (handlers.empty())
        return;
    App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Get();
    // Without a main state there is no registry to release the references in, so only the list is
    // emptied.
    if (lua_State* main = system ? system->GetMainState() : nullptr)
    {
        LuaSystem::ScopedLock lock;
        for (int reference : handlers)
            luaL_unref(main, LUA_REGISTRYINDEX, reference);
    }
    handlers.clear();
}

size_t GetInputHandlerCount()
{
    return GetState().inputHandlers.size();
}

// Offers the input to the handlers in the order they were added, and the first to return a true
// value consumes it. Without a main state nothing is consumed.
bool ProcessInput(void (*pushInput)(lua_State* state, const void* input), const void* input)
{
    App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Get();
    lua_State* main = system ? system->GetMainState() : nullptr;
    if (!main)
        return false;
    // A copy: a handler may add or remove handlers while it runs.
    const std::vector<int> handlers = GetState().inputHandlers;
    for (int reference : handlers)
    {
        // Taken anew for each handler, so the lock is not held across the whole list.
        LuaSystem::ScopedLock lock;
        lua_rawgeti(main, LUA_REGISTRYINDEX, reference);
        // A handler removed by an earlier one in this pass is still in the copy, and its released
        // slot can turn up here as something other than a function.
        if (!lua_isfunction(main, -1))
        {
            lua_pop(main, 1);
            LogLine("Attempt to call a Lua::Function with an invalid function");
            continue;
        }
        if (pushInput)
            pushInput(main, input);
        else
            lua_pushnil(main);
        // A handler that fails counts as not having consumed the input, and the next one gets its
        // turn.
        if (!LuaSystem::ProtectedCall(main, 1, 1))
            continue;
        // Lua's own rule decides: only nil and false are false, so a handler returning 0 consumes
        // the input.
        const bool consumed = lua_toboolean(main, -1) != 0;
        lua_pop(main, 1);
        if (consumed)
            return true;
    }
    return false;
}
} // namespace Automation

// ---- Sets the benchmark fills.

namespace Automation
{
namespace
{
// The map a key "A/B" lands in (the set's own, or its child map A, made on demand) and the
// entry name within it; null when the set cannot be made.
Data::TypedVariantMap* EntryMap(const char* setName, const char* key, std::string& entry, bool create)
{
    Data::VariantParameters& parameters = Parameters();
    Data::VariantParameters::Set* set = create ? parameters.GetOrCreateSet(setName) : parameters.FindSet(setName);
    Data::TypedVariantMap* map = Data::VariantParameters::GetSetMap(set);
    const std::string path = key ? key : "";
    const size_t slash = path.find('/');
    // Filled in even when the result is null, so callers test the map and not the entry name.
    entry = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!map || slash == std::string::npos)
        return map;
    const std::string childName = path.substr(0, slash);
    const uint32_t childKey = map->GetManager()->HashKeyName(childName.c_str());
    if (const Data::TypedVariant* child = map->Find(childKey))
        if (Data::TypedVariantMap* existing = child->AsTypedVariantMap())
            return existing;
    return create ? parameters.AddChildMap(set, childName.c_str()) : nullptr;
}

// Writers register the name, while GetParameter only hashes it; both have to give the same key for
// an entry to be found again.
uint32_t EntryKey(Data::TypedVariantMap& map, const std::string& entry)
{
    return map.GetManager()->RegisterKey(entry.c_str());
}
} // namespace

void ClearParameterSet(const char* setName)
{
    Parameters().ClearSet(setName);
}

// A null value is stored as empty text, not skipped.
void SetParameterText(const char* setName, const char* key, const char* value)
{
    std::string entry;
    if (Data::TypedVariantMap* map = EntryMap(setName, key, entry, true))
        map->SetString(EntryKey(*map, entry), value ? value : "");
}

void SetParameterInt(const char* setName, const char* key, int64_t value)
{
    std::string entry;
    Data::TypedVariantMap* map = EntryMap(setName, key, entry, true);
    if (!map)
        return;
    // 2147483647 still fits the 32-bit type, and 2147483648 takes the 64-bit one. GetParameter
    // writes both as "int:".
    if (value >= INT32_MIN && value <= INT32_MAX)
        map->SetInt(EntryKey(*map, entry), int32_t(value));
    else
        map->SetInt64(EntryKey(*map, entry), value);
}

void SetParameterBool(const char* setName, const char* key, bool value)
{
    std::string entry;
    if (Data::TypedVariantMap* map = EntryMap(setName, key, entry, true))
        map->SetBool(EntryKey(*map, entry), value);
}

// Returns the value with its type in front, such as "int:5", "text:abc" or "bool:true". An empty
// string stands for a missing set or entry and for types not listed in the switch.
std::string GetParameter(const char* setName, const char* key)
{
    std::string entry;
    Data::TypedVariantMap* map = EntryMap(setName, key, entry, false);
    if (!map)
        return "";
    const Data::TypedVariant* value = map->Find(map->GetManager()->HashKeyName(entry.c_str()));
    if (!value)
        return "";
    const Data::Variant& cell = value->m_Value;
    switch (value->m_eType)
    {
    case Data::dvt_char8:
        return cell.IsArray() && cell.m_Payload.m_pText ? std::string("text:") + cell.m_Payload.m_pText : "";
    case Data::dvt_Bool:
        return cell.m_Payload.m_aBytes[0] ? "bool:true" : "bool:false";
    case Data::dvt_Int32:
        return "int:" + std::to_string(cell.m_Payload.m_iValue);
    case Data::dvt_Int64:
    {
        int64_t wide = 0;
        // The 64-bit value is assembled from the payload's raw bytes, as `m_iValue` is used for
        // the 32-bit case.
        std::memcpy(&wide, cell.m_Payload.m_aBytes, sizeof wide);
        return "int:" + std::to_string(wide);
    }
    default:
        return "";
    }
}

// Returns UTF-8 copies in load order, whether or not the scripts are loaded. A null name looks for
// the set with the empty name.
std::vector<std::string> GetScripts(const char* setName)
{
    std::vector<std::string> paths;
    if (const ScriptSet* set = FindSet(setName ? setName : ""))
        for (const Script& script : set->scripts)
            paths.push_back(Platform::Utf16ToUtf8(script.path));
    return paths;
}

// Only switches the harness off. Scripts stay loaded and listeners stay subscribed until
// UnloadScripts or Shutdown.
void Stop()
{
    Platform::StandInTrace::Record("Automation", "Stop");
    SetActive(false);
}
} // namespace Automation

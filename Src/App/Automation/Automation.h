#pragma once
// The harness for scripted test runs. Scripts named by "-autoscript", "-autoparams" or
// "-autojson" are loaded into contexts of their own when start-up completes, switch the
// harness on and hear about the application's life through `LuaEvents` notifications. One
// process-wide set of state with free operations; everything runs on the main thread.
#include "AppHost/AppHost.h"

#include <cstddef>
#include <cstdint>
#include <vector>
#include <string>

struct lua_State;

namespace Data
{
class TypedVariant;
class VariantParameters;
} // namespace Data

namespace Automation
{
// Exit codes of a run given "-autoexit <seconds>" (0 seconds: no time limit).
constexpr int32_t kExitPassed = 0;
constexpr int32_t kExitTestFailed = 2;
constexpr int32_t kExitScriptsNotLoaded = AppHost::kExitScriptNotRun;
constexpr int32_t kExitTimeLimit = 4;

// Set-up from GUI initialisation: options, listeners, generator seed.
void ParseCommandLine(int32_t argumentCount, char** arguments);
// Runs the deferred listener work and raises "AutomationAppUpdateComplete" (not while the
// load-game view state is current).
void OnAppUpdateComplete(float seconds);
// Removes the listeners, unloads the scripts and frees the script sets; parameter sets stay.
void Shutdown();

bool IsActive();
// Switching on clears "Local" and logs the start-up banner; off logs the shut-down banner.
void SetActive(bool active);
// Tests: sets the flag without banners or notifications.
void SetActiveForTests(bool active);
// Active and paused.
bool IsPaused();
void SetPaused(bool paused);

// A named list of script files, each held once; names are cut to 255 characters and
// compared byte for byte.
struct ScriptSet;
// Null for a null name or a name no set has.
const ScriptSet* FindScriptSet(const char* name);
// Never null; a null name matches no set, so each such call makes another with an empty name.
const ScriptSet* GetOrCreateScriptSet(const char* name);
const char* GetScriptSetName(const ScriptSet* set);

// Tests: told of each of the harness's six event subscriptions and removals, in order.
using ListenerRecorder = void (*)(const char* eventName, bool subscribe);
void SetListenerRecorderForTests(ListenerRecorder recorder);

// Script sets: a list "a.lua; b.lua, c.lua" (optionally in double quotes) into the set.
void AddScripts(const char* setName, const char* scriptList);
void AddScript(const char* setName, const char16_t* path);
// Loads every script of the set not yet loaded, each in a context of its own; false when
// the set is missing or any script failed.
bool LoadScripts(const char* setName);
// Destroys every script context (the scripts stay in their sets) and the input handlers.
void UnloadScripts();
// Tests: the number of scripts in the set, and how many of them are loaded.
size_t GetScriptCount(const char* setName, size_t* loaded = nullptr);

// Reads a JSON file {"Scripts": [...], "Tests": [...]}; unreadable or malformed adds nothing.
void ParseJsonFile(const char* path);

// Parameter sets (the harness's own; "Startup" and "Local" among them).
Data::VariantParameters& Parameters();
// A number from a script: an integral value within the 32-bit range as that integer, any
// other value as a float.
void SetParameterNumber(const char* setName, const char* key, double value);

// Replaces "$(Automation)" with the run name and "$(ID)" with the id (or the next counter
// value when id < 0); replacements that would not fit are not made.
void ExpandSaveName(char* buffer, size_t capacity, int64_t id = -1);
// Tests: forgets the run name and the counter.
void ResetSaveNamesForTests();
const char* GetLastGeneratedSaveName();
void SetLastGeneratedSaveName(const char* name);

// A uniform integer in [0, n); 0 for n = 0.
uint32_t GetRandomNumber(uint32_t n);
void SeedRandom(uint64_t seed);
// The seed the harness's generator is constructed with.
inline constexpr uint32_t kRandomSeed = 2147438663u;

// Queues SerialEvent::AutomationTestComplete with the text (cut to 255 characters).
void SendTestComplete(const char* text);

// Log lines of "Automation.log".
void Log(const char* text);
void LogDivider();
void LogDateAndTime();

// Lua input handlers, consulted before the UI: a handler returning true consumes the input.
void AddInputHandler(lua_State* state, int index);
void RemoveInputHandler(lua_State* state, int index);
void ClearInputHandlers();
size_t GetInputHandlerCount();
// Calls the handlers in order with the input pushed by `pushInput`; true when one consumed it.
bool ProcessInput(void (*pushInput)(lua_State* state, const void* input), const void* input);

// The load-game view state calls this once the game runs (loaded: from a saved game).
void OnPostGameInitialization(bool loaded);
// The game view state shut a game down.
void OnGameEnded();

// Tests: whether the load-game view state is current (no update notification then).
void SetLoadGameViewCurrent(bool current);

// Fills the table on top of the state's stack with the harness's functions.
void RegisterLuaFunctions(lua_State* state);
// Parameter and script sets the benchmark fills for a harness-driven run. A key "A/B" names
// entry B of the child map A of the set. Integers outside 32 bits keep all their bits.
void ClearParameterSet(const char* setName);
void SetParameterText(const char* setName, const char* key, const char* value);
void SetParameterInt(const char* setName, const char* key, int64_t value);
void SetParameterBool(const char* setName, const char* key, bool value);
// Tests: "text:…", "int:…", "bool:true|false", or "" when the entry is missing.
std::string GetParameter(const char* setName, const char* key);
// Tests: the paths of a script set, as added.
std::vector<std::string> GetScripts(const char* setName);
// Switches the harness off (a benchmark closing its run).
void Stop();

} // namespace Automation

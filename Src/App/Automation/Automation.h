#pragma once
// Stand-in for the automation harness, replaced by the automation system: it reads no
// options and runs no scripts, so it is never active unless a test says so. Calls are
// recorded in the stand-in trace.
#include <cstdint>
#include <string>
#include <vector>

struct lua_State;

namespace Automation
{
void ParseCommandLine(int32_t argumentCount, char** arguments);
void OnAppUpdateComplete(float seconds);
void Shutdown();
// Whether harness scripts are running.
bool IsActive();
void SetActiveForTests(bool active);
// Destroys the harness's script objects before the gameplay library is freed.
void UnloadScripts();
// The harness holds the game paused.
bool IsPaused();
// A game was set up (loaded: from a saved game); the harness's game scripts may start.
void OnPostGameInitialization(bool loaded);
// The game ended; the harness's scripts hear of it while it is active.
void OnGameEnded();
// Fills the table on top of the state's stack with the automation functions (none yet).
void RegisterLuaFunctions(lua_State* state);

// The named parameter sets and script sets the harness reads when it starts. Values are kept
// as typed text ("text:PlayGame", "int:50", "bool:true"); a nested set's entry is named
// "Outer/Inner".
void ClearParameterSet(const char* set);
void SetParameterText(const char* set, const char* key, const char* value);
void SetParameterInt(const char* set, const char* key, int64_t value);
void SetParameterBool(const char* set, const char* key, bool value);
// "" when the entry is not set.
std::string GetParameter(const char* set, const char* key);
// Adds "a.lua; b.lua" (separated by ';', spaces trimmed) to the script set.
void AddScripts(const char* set, const char* scripts);
std::vector<std::string> GetScripts(const char* set);
// Switches the harness off.
void Stop();
} // namespace Automation

#pragma once
// Stand-ins for what the gameplay library's host does not have yet, each replaced by its own
// part of the host: script contexts, tuner hooks and the saving layer (no save or load is ever
// in progress; start-up and shut-down do nothing). Each call is appended to the stand-in trace.
#include <cstdint>

namespace GameCore
{
void CloseScriptContexts();
void PrepareTunerHooks();
bool IsSaveOrLoadInProgress();
} // namespace GameCore

// The saving layer's start-up and shut-down.
namespace GameCoreSerializer
{
void Startup();
void Shutdown();
} // namespace GameCoreSerializer

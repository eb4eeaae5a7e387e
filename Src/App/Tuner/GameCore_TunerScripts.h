#pragma once
// Script contexts of the remote tuner: each "UI:" file it loads runs in a context of its own,
// named after the file, so the tuner can browse and call it. Loading a file again replaces its
// context; all of them close when the interface shuts down. Main thread only.
#include <cstddef>
#include <string>

namespace GameCore
{
// Nothing for a null or empty path. A file that fails to load leaves no context.
void LoadTunerScript(const char16_t* path);
// Closes the context named after the file (case-blind); nothing when none is listed.
void UnloadTunerScript(const char16_t* path);
void UnloadAllTunerScripts();
// Tells the gameplay library, when a game context exists, that the tuner is set up.
void NotifyTunerEnabled();

// The listed context names, in load order (UTF-8).
size_t GetTunerScriptCount();
std::string GetTunerScriptName(size_t index);
} // namespace GameCore

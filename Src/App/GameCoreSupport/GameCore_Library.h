#pragma once
// The gameplay library slot of the process: loading and unloading the library, its two
// entry points and its game context, created on first use. Written on the main thread only,
// while the Game Core thread is idle.
//
// The loading sequence (content side):
//   GameCoreController::Get()->ClearGameContext();
//   GameCore::UnloadGameplayDll();
//   GameCore::LoadGameplayDll(path);
//   GameContext* context = GameCore::GetGameContext();   // creates it
//   context->SetHostServices(GameCoreHostServices::Get());
//   GameCoreController::Get()->SetGameContext(context);
//   context->Release();
#include <cstdint>

namespace GameCore
{
class GameContext;

// False when a library is loaded already, the absolute form of the path does not fit 259
// characters, the library does not load or it lacks an entry point (it is unloaded again).
// The absolute path is kept as given, ".dll" included (the module layer loads the ".so").
bool LoadGameplayDll(const char16_t* path);
// Waits for the Game Core to be idle, lets go of everything that points into the library
// (automation scripts, the controller's context and the interface cache), destroys the
// context and frees the library. Always true.
bool UnloadGameplayDll();
// The context, created on first use; null without a library or when its create function
// gave null. The caller calls Release when done (it never destroys the context).
GameContext* GetGameContext();
// The kept absolute path (empty when none), cut to capacity - 1.
void GetLoadedGameplayDllPath(char16_t* buffer, uint32_t capacity);
// A context exists (none is created) and its script interface is available.
bool IsGameContextActive();
// Ends the current game; nothing without a context.
void EndGame();

// The saving layer's start-up and shut-down (application start-up and final shut-down).
bool InitializeApplicationSupport();
void ShutdownApplicationSupport();
} // namespace GameCore

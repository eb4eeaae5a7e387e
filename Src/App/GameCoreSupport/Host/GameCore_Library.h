#pragma once
// The gameplay library slot of the process: loading and unloading the library and its two
// entry points; its game context is handed out by Context/GameCore_Context.h, created on
// first use. Written on the main thread only, while the Game Core thread is idle.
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
// False when a library is loaded already, the absolute form of the path does not fit 259
// characters, the library does not load or it lacks an entry point (it is unloaded again).
// The absolute path is kept as given, ".dll" included (the module layer loads the ".so").
bool LoadGameplayDll(const char16_t* path);
// Waits for the Game Core to be idle, lets go of everything that points into the library
// (automation scripts, the controller's context and the interface cache), destroys the
// context and frees the library. Always true.
bool UnloadGameplayDll();
// A library is loaded.
bool IsGameplayDllLoaded();
// The kept absolute path (empty when none), cut to capacity - 1.
void GetLoadedGameplayDllPath(char16_t* buffer, uint32_t capacity);
} // namespace GameCore

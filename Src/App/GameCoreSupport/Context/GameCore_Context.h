#pragma once
// The game context of the loaded gameplay library, handed out to every library of the
// gameplay-library support. The loader (Host/GameCore_Library.h) fills the slot when a
// library loads and empties it when the library goes. Main thread only, while the Game Core
// thread is idle.
namespace GameCore
{
class GameContext;

// The context, created on first use; null without a library or when its create function
// gave null. The caller calls Release when done (it never destroys the context).
GameContext* GetGameContext();
// A context exists (none is created) and its script interface is available.
bool IsGameContextActive();
// Ends the current game; nothing without a context.
void EndGame();

// The loader's side. The create function of the library just loaded (null: none).
void SetGameContextFactory(GameContext* (*create)());
// The context made so far, without making one; null when none was made.
GameContext* GetCreatedGameContext();
// Forgets the factory and the context (the loader has destroyed it).
void ClearGameContextSlot();
} // namespace GameCore

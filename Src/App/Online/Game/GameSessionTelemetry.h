#pragma once
// Each game as a whole: the start records of a new game, the local player's first-turn
// choices, per-player progression every turn, after plain single-player saves and at the end,
// and the end (or tutorial) record. The per-game state lives in the client object; without
// one every handler does nothing.
namespace OnlineGame
{
void OnPostLoadBegin(const void* payload);
void OnFirstTurnEnd(const void* payload);
void OnTurnBegin(const void* payload);
void OnSaveComplete(const void* payload);
void OnPlayerVictory(const void* payload);
void OnUserConfirmedClose(const void* payload);
void OnExitToMainMenu(const void* payload);

// The progression records of every participant (the save flag picks the save names).
void SendProgression(bool forSave);
void SendGameEnd();

// The mod whose presence marks a tutorial game.
inline constexpr const char* kTutorialModId = "17462E0F-1EE1-4819-AAAA-052B5896B02A";
} // namespace OnlineGame

#pragma once
// Stand-in for the game-sync manager, replaced by multiplayer networking: a check is recorded
// and never completes by itself (tests raise GameSyncComplete).
class FGameSyncManager
{
public:
    static FGameSyncManager* Get();
    static void StartGameSyncCheck();
};

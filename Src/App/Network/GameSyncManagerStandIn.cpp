#include "App/Network/GameSyncManagerStandIn.h"

#include "Events/Events_Base.h"
#include "Platform/StandInTrace.h"

FGameSyncManager* FGameSyncManager::Get()
{
    static FGameSyncManager manager;
    return &manager;
}

void FGameSyncManager::StartGameSyncCheck()
{
    Platform::StandInTrace::Record("FGameSyncManager", "StartGameSyncCheck");
    // Stand-in: with no peers to compare archives with, the round ends at once (at the next
    // LocalMachine publish), so a game of one machine goes on to its next turn.
    Events::Queue<LocalMachineEvent::GameSyncComplete>();
}

#pragma once
// What the application answers the networking library's session: slot choice, the local
// player's name and store id, and the reports that become local-machine events for the UI.
#include "Netlace/FNetSessionCallbacks.h"
#include "Netlace/FNetLobbyCallbacks.h"

class NetSessionCallbacks final : public FNetSessionCallbacks
{
public:
    // The lowest player id the session has not given out.
    int32_t ChoosePlayerSlot(const std::string& name, bool local) override;
    void PlayerConnected(int32_t playerID) override;
    void OnPlayerRemoved(int32_t playerID) override;
    void OnGameAbandoned(int32_t reason) override;
    void OnLastPlayer() override;
    void OnHostMigrated(int32_t newHostID, int32_t oldHostID) override;
    // Queues LocalMachineEvent::GameSyncComplete, which lets the turn go on.
    void OnGameSyncComplete() override;
    bool IsGameLaunched() override;
    int32_t GetSteamAppID() override;
};

class NetLobbyCallbacks final : public FNetLobbyCallbacks
{
public:
    int32_t GetSteamAppID() override;
};

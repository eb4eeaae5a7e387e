#pragma once
// What the application answers the networking library's session: slot choice and slot
// rights, the local player's name, snapshot readiness and team, and the reports that become
// local-machine events for the UI and changes of the shared game configuration.
#include "App/Network/NetReceiveGate.h"
#include "Netlace/FNetSessionCallbacks.h"
#include "Netlace/FNetLobbyCallbacks.h"

class NetSessionCallbacks final : public FNetSessionCallbacks
{
public:
    // The user option "LANPlayerName" of "Multiplayer", empty when absent.
    void GetLocalPlayerName(std::string& name) override;
    // On the host: an open, unlocked, unheld slot at the full player level; after launch
    // only a living player's seat or an observer's.
    bool CanPlayerTakeSlot(int32_t slot, const std::string& name) override;
    // The best-scoring of slots 0 to 21 (the slot with the player's network name first, then
    // open, free observer, computer and free taken slots), the lowest on equal scores; -1
    // when none may be taken.
    int32_t ChoosePlayerSlot(const std::string& name, bool local) override;
    void PlayerConnected(int32_t playerID) override;
    // Seats the player and queues MultiplayerPlayerConnected, which the manager answers.
    void OnPlayerVersionRegistered(int32_t playerID) override;
    void OnPlayerAppRegistered(int32_t playerID, bool infoOnly) override;
    void OnPlayerSnapshotProcessed(int32_t playerID, bool firstTime) override;
    void OnPlayerDesiredSlotChanged(int32_t playerID, int32_t newSlot, int32_t oldSlot) override;
    void OnPlayersSwapped(int32_t a, int32_t b) override;
    void OnPlayerIDChanged(int32_t oldID, int32_t newID) override;
    // Before launch a leaver's seat goes to the computer while enough major players remain,
    // else it opens; later a human's seat goes to the computer.
    void OnPlayerRemoved(int32_t playerID) override;
    bool IsGameLaunched() override;
    bool IsPlayerReadyForSnapshot(int32_t playerID) override;
    void OnGameLaunched() override;
    void OnGameAbandoned(int32_t reason) override;
    void OnLastPlayer() override;
    void OnHostMigrated(int32_t newHostID, int32_t oldHostID) override;
    int32_t GetPlayerTeam(int32_t playerID) override;
    void OnChatReceived(int32_t fromPlayer, int32_t targetType, int32_t targetID, const std::string& text) override;
    // Queues LocalMachineEvent::GameSyncComplete, which lets the turn go on.
    void OnGameSyncComplete() override;
    int32_t GetSteamAppID() override;
    // The receive gate: false while a game loads or the Game Core is processing.
    bool CanRecieveMessage() override;

private:
    NetReceiveGate m_receiveGate;
};

class NetLobbyCallbacks final : public FNetLobbyCallbacks
{
public:
    // A finished join (action 2): MultiplayerJoinRoomComplete, or MultiplayerJoinRoomFailed
    // with 1 for reason 2.
    void OnJoinRoomResult(int32_t lobbyID, int32_t action, int32_t reason) override;
    void GameListUpdate(int32_t lobbyID, int32_t action, int32_t value, const FNetGameListEntry* entry) override;
    int32_t GetSteamAppID() override;
};

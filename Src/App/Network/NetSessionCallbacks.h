#pragma once
// What the application answers the networking library's session: slot choice and slot
// rights, the local player's name, snapshot readiness and team, and the reports that become
// local-machine events for the UI and changes of the shared game configuration.
#include "App/Network/NetReceiveGate.h"
#include "Netlace/FNetSessionCallbacks.h"
#include "Netlace/FNetLobbyCallbacks.h"

#include <memory>

namespace Serialization
{
class MemoryOutputStream;
}

class NetSessionCallbacks final : public FNetSessionCallbacks
{
public:
    // Snapshot cache states: a player who joins a running game gets a saved game written to
    // memory, kept while a game-sync check runs so that several joiners share one save.
    enum SnapshotState : int32_t
    {
        kSnapshotEmpty = 0,
        kSnapshotSaveRequested = 1,
        kSnapshotReady = 2,
    };
    // A snapshot starts with this much room (4 MiB).
    static constexpr uint64_t kSnapshotCapacity = 0x400000;

    NetSessionCallbacks();
    ~NetSessionCallbacks() override;
    NetSessionCallbacks(const NetSessionCallbacks&) = delete;
    NetSessionCallbacks& operator=(const NetSessionCallbacks&) = delete;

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
    // A player asks for a snapshot: the running game hears of it on the host.
    void NotifyPlayerStatus(int32_t playerID) override;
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
    void OnHostMigrationStarted(int32_t newHostID) override;
    void OnHostMigrated(int32_t newHostID, int32_t oldHostID) override;
    int32_t GetPlayerTeam(int32_t playerID) override;
    void OnChatReceived(int32_t fromPlayer, int32_t targetType, int32_t targetID, const std::string& text) override;
    // Empties the snapshot cache and queues LocalMachineEvent::GameSyncComplete, which lets
    // the turn go on.
    void OnGameSyncComplete() override;
    // On the host, for a hot-joining player: the cached snapshot, else a save into memory
    // (sent when it completes). False when the save cannot be requested now.
    bool RequestSnapshotData() override;
    // While a game is shown or loading, and messages may be delivered or a turn end waits
    // for its sync check.
    bool CanSendSnapshots() override;
    // On the joiner: loads the game from the bytes; its end is reported to the session.
    void OnSnapshotReceived(const uint8_t* data, uint32_t length, uint32_t loadFlags) override;
    void SendCachedSnapshot();
    void EmptyCachedSnapshot();
    SnapshotState GetSnapshotState() const { return m_eSnapshotState; }
    int32_t GetSteamAppID() override;
    // The receive gate: false while a game loads or the Game Core is processing.
    bool CanRecieveMessage() override;

private:
    void OnSaveComplete(const void* payload);
    void OnLoadComplete(const void* payload);

    SnapshotState m_eSnapshotState = kSnapshotEmpty;
    std::unique_ptr<Serialization::MemoryOutputStream> m_pSnapshotStream;
    bool m_bSnapshotLoadRequested = false;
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

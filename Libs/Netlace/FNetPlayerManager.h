#pragma once
// The player table of a session: one record per player id 0-63, indexed also by transport
// connection. The owning session is looked up by id for every operation.
#include "Netlace/FNetPlayer.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

class FNetSession;

inline constexpr int32_t kNetMaxPlayers = 64;

class FNetPlayerManager
{
public:
    explicit FNetPlayerManager(int32_t sessionID) : m_iSessionID(sessionID) {}

    // The player id, or -1 when the session, its identity check or the slot refuses.
    int32_t AddPlayer(int32_t connectionID, const FNetIdentity* identity, int32_t requestedID);
    int32_t SetLocalPlayerID(int32_t id);
    void RemovePlayer(int32_t id);
    FNetPlayer* FindPlayer(int32_t id) const;
    FNetPlayer* FindPlayerByConnection(int32_t connectionID) const;
    uint8_t& GetKickedFlag(int32_t id) { return m_kicked[id]; }
    bool IsLocalPlayerHost() const;
    bool SetHost(int32_t id);
    void SwapPlayers(int32_t a, int32_t b);
    void ChangePlayerID(int32_t oldID, int32_t newID);
    void CompactPlayerIDs();
    void UpdatePlayers();
    void ClearSyncProcessed();

    bool AllPlayersVersionRegistered() const;
    bool AllPlayersAppRegistered() const;
    bool AllPlayersEndedTurn(uint32_t turn) const;
    bool AllPlayersSyncProcessed() const;
    bool NoSnapshotPending() const;
    bool OnlyLocalPlayerPending() const;

    size_t GetPlayerCount() const { return m_players.size(); }
    const std::unordered_map<int32_t, std::unique_ptr<FNetPlayer>>& GetPlayers() const { return m_players; }

    int32_t m_iSessionID;
    int32_t m_iHostPlayerID = -1;
    int32_t m_iLocalPlayerID = -1;
    int32_t m_iExpectedPlayers = 1;

private:
    FNetSession* GetSession() const;
    void RequestIDChange(FNetPlayer& record);
    template <typename Test> bool AllRecords(Test test) const;

    std::unordered_map<int32_t, std::unique_ptr<FNetPlayer>> m_players;
    std::unordered_map<int32_t, FNetPlayer*> m_playersByConnection;
    std::unordered_map<int32_t, uint8_t> m_kicked;
};

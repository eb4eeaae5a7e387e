/*
 * Holds the per-player state that the player table and the session read and write directly.
 */
#pragma once
// One player record of a session.
#include <cstdint>
#include <memory>
#include <string>

struct FNetIdentity
{
    int32_t m_iID = -1;
    char m_szName[64] = {};
};

class FNetPlayer
{
public:
    FNetPlayer(int32_t connectionID, int32_t playerID) : m_iConnectionID(connectionID), m_iPlayerID(playerID) {}

    void SetIdentity(const FNetIdentity& identity);
    std::string GetName() const;
    void SetSnapshotPending(bool pending);
    // The cast makes a negative turn huge: -1 becomes 4294967295 and passes for every turn.
    bool HasEndedTurn(uint32_t turn) const { return static_cast<uint32_t>(m_iLastEndedCommTurn) >= turn; }
    bool IsOnHold() const { return m_bHold; }

    int32_t m_iLastEndedCommTurn = 0;
    std::unique_ptr<FNetIdentity> m_pIdentity;
    // AddPlayer stores 0 here for the local player and for relayed players, which have no link of
    // their own.
    int32_t m_iConnectionID;
    int32_t m_iPlayerID;
    bool m_bVersionRegistered = false;
    bool m_bAppRegistered = false;
    bool m_bSnapshotPending = true;
    bool m_bSnapshotReceived = false;
    bool m_bSnapshotDone = false;
    bool m_bTurnParticipant = false;
    bool m_bHold = false;
    bool m_bSyncProcessed = false;
    int32_t m_iDesiredSlot = -1;
    // OnlyLocalPlayerPending counts 2 as still pending; StartLaunchValidation sets 0.
    int32_t m_iState = 2;
};

#pragma once
// The session's voice-chat component: it carries encoded voice between players and leaves
// capture, encoding and playback to the application. The local player's voice goes out as
// one NetVoice source, unreliably, to whoever may hear it; received sources go to the
// application's sink unless their sender is muted here.
#include "Netlace/FNetPlayerManager.h"

#include <bitset>
#include <cstdint>

class FNetSession;

// The application's side: plays what arrives.
class FNetVoiceSink
{
public:
    virtual ~FNetVoiceSink() = default;
    virtual void OnVoice(int32_t senderID, uint16_t sourceID, uint8_t sourceFlag, const uint8_t* data,
                         uint16_t length) = 0;
};

class FNetVoiceBase
{
public:
    explicit FNetVoiceBase(FNetSession& session) : m_session(session) {}
    virtual ~FNetVoiceBase() = default;

    // The local player's encoded voice. Sent only while the application wants voice chat
    // and has not muted it; returns whether anything went out.
    bool SendVoice(const uint8_t* data, uint16_t length, uint8_t sourceFlag = 0);
    // What a NetVoice brought from a player.
    void Receive(int32_t senderID, uint16_t count, const uint16_t* sourceIDs, const uint8_t* sourceFlags,
                 const uint16_t* lengths, const uint8_t* const* data);

    // The application's answers when the local player registers.
    void SetLocalState(bool wanted, bool muted);
    bool IsWanted() const { return m_bWanted; }
    bool IsLocalMuted() const { return m_bLocalMuted; }
    // Players this machine does not want to hear (the per-player table).
    void SetPlayerMuted(int32_t playerID, bool muted);
    bool IsPlayerMuted(int32_t playerID) const;
    // Who hears the local player: one target (-1 none), players left out, or team only.
    void SetTarget(int32_t playerID) { m_iTargetPlayerID = playerID; }
    void SetExcluded(int32_t playerID, bool excluded);
    void SetTeamOnly(bool teamOnly) { m_bTeamOnly = teamOnly; }
    void SetSink(FNetVoiceSink* sink) { m_pSink = sink; }

    // Lets the local player's own voice through the receive path.
    uint8_t m_bLoopback = 0;

private:
    static bool IsPlayerID(int32_t playerID) { return playerID >= 0 && playerID < kNetMaxPlayers; }
    bool Hears(int32_t playerID) const;

    FNetSession& m_session;
    FNetVoiceSink* m_pSink = nullptr;
    bool m_bWanted = false;
    bool m_bLocalMuted = false;
    bool m_bTeamOnly = false;
    int32_t m_iTargetPlayerID = -1;
    std::bitset<kNetMaxPlayers> m_muted;
    std::bitset<kNetMaxPlayers> m_excluded;
};

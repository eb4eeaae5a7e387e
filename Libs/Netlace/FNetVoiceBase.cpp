/*
 * Decides who hears the local player and hands received voice to the application's sink. SendVoice
 * takes one of three routes: a single target, a broadcast, or a walk over the players that asks
 * Hears about each. The exclusion table affects only sending and the mute table only receiving, so
 * muting a player does not stop that player from hearing this one.
 */
#include "Netlace/FNetVoiceBase.h"

#include "Netlace/FNetSession.h"
#include "Netlace/FNetSessionCallbacks.h"
#include "Netlace/NetTurnMessages.h"

bool FNetVoiceBase::SendVoice(const uint8_t* data, uint16_t length, uint8_t sourceFlag)
{
    const int32_t local = m_session.GetLocalPlayerID();
    if (!m_bWanted || m_bLocalMuted || !IsPlayerID(local) || !data || length == 0)
        return false;
    const uint16_t sourceID = static_cast<uint16_t>(local);
    // With a count of 1, the addresses of these variables serve as arrays of one element.
    NetVoice voice(1, &sourceID, &sourceFlag, &length, &data, 0, 0.0);
    // A target takes precedence: exclusions and the team setting are not consulted for it.
    if (m_iTargetPlayerID >= 0)
    {
        if (!m_session.FindPlayer(m_iTargetPlayerID))
            return false;
        m_session.SendToPlayer(voice, m_iTargetPlayerID, false);
        return true;
    }
    if (m_excluded.none() && !m_bTeamOnly)
    {
        m_session.BroadcastMessage(voice, false);
        return true;
    }
    // Like a broadcast, the local player is among the players: its loopback flag decides.
    bool sent = false;
    for (int32_t id = 0; id < kNetMaxPlayers; ++id)
    {
        if (!m_session.FindPlayer(id) || !Hears(id))
            continue;
        m_session.SendToPlayer(voice, id, false);
        sent = true;
    }
    return sent;
}

// The id must be in range, because the bitset's test throws otherwise. SendVoice's loop guarantees
// this.
bool FNetVoiceBase::Hears(int32_t playerID) const
{
    if (m_excluded.test(static_cast<size_t>(playerID)))
        return false;
    if (!m_bTeamOnly)
        return true;
    FNetSessionCallbacks* callbacks = m_session.GetCallbacks();
    if (!callbacks)
        return false;
    const int32_t team = callbacks->GetPlayerTeam(m_session.GetLocalPlayerID());
    // A negative team matches nobody: two players who both have the default -1 do not hear each
    // other as a team.
    return team >= 0 && callbacks->GetPlayerTeam(playerID) == team;
}

void FNetVoiceBase::Receive(int32_t senderID, uint16_t count, const uint16_t* sourceIDs, const uint8_t* sourceFlags,
                            const uint16_t* lengths, const uint8_t* const* data)
{
    // Voice from no player, or from one muted here, is not played.
    if (!m_pSink || !IsPlayerID(senderID) || m_muted.test(static_cast<size_t>(senderID)))
        return;
    // Sources beyond kNetMaxVoiceSources are dropped, and empty ones are skipped without ending
    // the loop.
    for (uint16_t i = 0; i < count && i < kNetMaxVoiceSources; ++i)
        if (lengths[i] && data[i])
            m_pSink->OnVoice(senderID, sourceIDs[i], sourceFlags[i], data[i], lengths[i]);
}

void FNetVoiceBase::SetLocalState(bool wanted, bool muted)
{
    m_bWanted = wanted;
    m_bLocalMuted = muted;
}

void FNetVoiceBase::SetPlayerMuted(int32_t playerID, bool muted)
{
    if (IsPlayerID(playerID))
        m_muted.set(static_cast<size_t>(playerID), muted);
}

bool FNetVoiceBase::IsPlayerMuted(int32_t playerID) const
{
    return IsPlayerID(playerID) && m_muted.test(static_cast<size_t>(playerID));
}

void FNetVoiceBase::SetExcluded(int32_t playerID, bool excluded)
{
    if (IsPlayerID(playerID))
        m_excluded.set(static_cast<size_t>(playerID), excluded);
}

/*
 * Turns what a session reports and sends into plain strings and byte copies that a test can
 * compare afterwards. The fixture creates a session through its manager, hands it a callback
 * recorder and attaches a send observer, so notices gather in one ordered event list while
 * broadcasts and packets go to two lists of their own. Input runs the other way: a message is
 * serialized, cut into packets and fed to the session as if a link had delivered it. Reassembly
 * state is static and outlives any one session, so it is cleared both before the session is
 * created and when the fixture ends.
 */
#pragma once
// A session core with recording callbacks and a recording send observer.
#include "Netlace/FNetSession.h"
#include "Netlace/FNetSessionCallbacks.h"
#include "Netlace/NetlaceMgr.h"
#include "Netlace/Tests/NetTestSupport.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace NetTest
{
class RecordingCallbacks final : public FNetSessionCallbacks
{
public:
    // Gives the lowest id that has no player, so with players 0 and 1 present the next one gets 2.
    // Without a session to ask, the first id tried counts as free and the answer is 0.
    int32_t ChoosePlayerSlot(const std::string&, bool) override
    {
        for (int32_t id = 0; id < 64; ++id)
            if (!m_pSession || !m_pSession->FindPlayer(id))
                return id;
        // All 64 ids are taken.
        return -1;
    }
    int32_t GetSteamAppID() override { return 0; }
    // Slots are open unless a test puts them in m_refusedSlots beforehand.
    bool CanPlayerTakeSlot(int32_t slot, const std::string&) override { return !m_refusedSlots.count(slot); }
    void OnAllPlayersRegistered() override { Add("registered"); }
    void PlayerConnected(int32_t id) override { Add("connected " + std::to_string(id)); }
    void OnPlayersSwapped(int32_t a, int32_t b) override
    {
        Add("swapped " + std::to_string(a) + " " + std::to_string(b));
    }
    void OnPlayerIDChanged(int32_t a, int32_t b) override
    {
        Add("changed " + std::to_string(a) + " " + std::to_string(b));
    }
    void OnPlayerRemoved(int32_t id) override { Add("removed " + std::to_string(id)); }
    void OnPlayerSnapshotProcessed(int32_t id, bool first) override
    {
        Add("processed " + std::to_string(id) + (first ? " first" : " again"));
    }
    void OnPlayerDesiredSlotChanged(int32_t id, int32_t wanted, int32_t previous) override
    {
        Add("wish " + std::to_string(id) + " " + std::to_string(wanted) + " " + std::to_string(previous));
    }
    void OnSnapshotReceived(const uint8_t*, uint32_t length, uint32_t flags) override
    {
        Add("snapshot " + std::to_string(length) + " " + std::to_string(flags));
    }
    void OnInvalidLaunch(int32_t id) override { Add("invalid " + std::to_string(id)); }
    void OnGameLaunched() override { Add("launched"); }
    void OnLastPlayer() override { Add("last"); }
    // Read from the session itself rather than from the recorded "launched" event, so the answer
    // is right even after a test has cleared m_events.
    bool IsGameLaunched() override { return m_pSession && m_pSession->IsLaunched(); }
    void OnGameEnded() override { Add("ended"); }
    void OnGameSyncComplete() override { Add("sync complete"); }
    void OnPlayerAppRegistered(int32_t id, bool infoOnly) override
    {
        Add("app " + std::to_string(id) + (infoOnly ? " info" : " full"));
    }
    void NotifyPlayerStatus(int32_t id) override { Add("status " + std::to_string(id)); }
    void OnPlayerVersionMismatch(int32_t id, const std::string& name, bool localIsHost) override
    {
        Add("mismatch " + std::to_string(id) + " " + name + (localIsHost ? " host" : " client"));
    }
    void OnPlayerKicked(int32_t id) override { Add("kicked " + std::to_string(id)); }
    void OnGameAbandoned(int32_t reason) override { Add("abandoned " + std::to_string(reason)); }
    void OnHostMigrated(int32_t a, int32_t b) override { Add("host " + std::to_string(a) + " " + std::to_string(b)); }
    bool IsVoiceChatWanted() override { return m_bVoiceWanted; }
    bool IsVoiceChatMuted() override { return m_bVoiceMuted; }
    // An entry in m_teams wins over m_iTeam. With m_iTeam 1 and m_teams holding 3 -> 2, player 3
    // is on team 2 and player 4 on team 1.
    int32_t GetPlayerTeam(int32_t id) override
    {
        const auto team = m_teams.find(id);
        return team != m_teams.end() ? team->second : m_iTeam;
    }
    void OnChatReceived(int32_t from, int32_t type, int32_t target, const std::string& text) override
    {
        Add("chat " + std::to_string(from) + " " + std::to_string(type) + " " + std::to_string(target) + " " + text);
    }
    // Events of all kinds share one list, so a test can check their order relative to each other,
    // such as a removal before a change of host.
    void Add(const std::string& event) { m_events.push_back(event); }

    std::vector<std::string> m_events;
    std::set<int32_t> m_refusedSlots;
    int32_t m_iTeam = -1;
    std::map<int32_t, int32_t> m_teams; // players on another team than m_iTeam
    bool m_bVoiceWanted = false;
    bool m_bVoiceMuted = false;
};

class RecordingObserver final : public FNetSendObserver
{
public:
    void OnBroadcast(const FNetMessage& message, bool) override { m_broadcasts.push_back(message.m_uiMessageID); }
    void OnPacket(int32_t connectionID, int32_t, const uint8_t* data, uint32_t size, bool reliable) override
    {
        // The bytes are copied, so the record stays valid after the sender reuses or frees its
        // buffer.
        m_packets.push_back({connectionID, std::vector<uint8_t>(data, data + size), reliable});
    }
    // The ids of the messages sent on a link, in order (whole packets only).
    std::vector<uint32_t> SentOn(int32_t connectionID) const
    {
        std::vector<uint32_t> ids;
        // The id is read from the first four bytes, lowest byte first: 01 02 00 00 gives 0x0201,
        // or 513. Shorter packets are skipped because they cannot hold an id. The top byte is made
        // unsigned before its shift, since shifting it as an int could run into the sign bit.
        for (const Packet& packet : m_packets)
            if (packet.m_iConnectionID == connectionID && packet.m_bytes.size() >= 4)
                ids.push_back(packet.m_bytes[0] | packet.m_bytes[1] << 8 | packet.m_bytes[2] << 16 |
                              static_cast<uint32_t>(packet.m_bytes[3]) << 24);
        return ids;
    }
    size_t CountBroadcasts(uint32_t id) const
    {
        size_t n = 0;
        for (const uint32_t sent : m_broadcasts)
            n += sent == id;
        return n;
    }
    struct Packet
    {
        int32_t m_iConnectionID;
        std::vector<uint8_t> m_bytes;
        bool m_bReliable;
    };
    std::vector<uint32_t> m_broadcasts;
    std::vector<Packet> m_packets;
};

// A manager with one session whose local player is the host in slot 0.
class SessionFixture
{
public:
    // The observer is attached before the first player is added, so anything sent on that occasion
    // is recorded too. With addLocal false the fixture adds no player, and the test chooses who
    // comes first.
    explicit SessionFixture(bool addLocal = true)
    {
        FNetMessage::ClearReassembly();
        m_pCallbacks = new RecordingCallbacks();
        m_iSessionID = m_manager.CreateSession(m_pCallbacks);
        m_pSession = m_manager.FindNetSession(m_iSessionID);
        m_pSession->SetSendObserver(&m_observer);
        if (addLocal)
            Players().AddPlayer(0, nullptr, -1);
    }
    ~SessionFixture() { FNetMessage::ClearReassembly(); }
    FNetPlayerManager& Players() { return *m_pSession->GetPlayerManager(); }
    // A remote player on its own connection (100 + id).
    void AddRemote(int32_t id) { Players().AddPlayer(100 + id, nullptr, id); }
    // Feeds the message as if it had come from the player's connection.
    void ReceiveFrom(int32_t connectionID, FNetMessage& message)
    {
        // The argument is a link number, not a player id: a player added with AddRemote(2) speaks
        // on connection 102. Packets go in one after another, in the order they were cut and
        // marked reliable.
        const auto bytes = SerializeToBytes(message);
        for (const auto& packet : CutIntoPackets(bytes))
            m_pSession->ReceivePacket(packet.data(), static_cast<uint32_t>(packet.size()), connectionID, true);
    }

    NetlaceMgr m_manager;
    // Kept to read the events and set the answers; the fixture does not delete it.
    RecordingCallbacks* m_pCallbacks = nullptr;
    RecordingObserver m_observer;
    int32_t m_iSessionID = -1;
    FNetSession* m_pSession = nullptr;
};
} // namespace NetTest

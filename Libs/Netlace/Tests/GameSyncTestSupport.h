#pragma once
// A host and a client session in one process, each with its own game-sync manager, joined
// by a queue of packets that Pump delivers in order; and the manager's log lines.
#include "AutoVariable/FAutoArchive.h"
#include "Netlace/FGameSyncManager.h"
#include "Netlace/Tests/SessionTestSupport.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace NetTest
{
// Player 0 hosts; player 1 is the client. Host link to the client: 101; client's to the host: 100.
inline constexpr int32_t kHostID = 0, kClientID = 1;
inline constexpr int32_t kClientLink = 101, kHostLink = 100;

// Lines of "net_message_debug.log" without their time prefix, the send and receive lines
// left out: what the game-sync layer itself wrote.
class SyncLog
{
public:
    SyncLog()
    {
        Lines().clear();
        m_previous = EXP_SetLogEventCallback(&Capture);
        NetLog::SetMessageLogging(true);
    }
    ~SyncLog()
    {
        NetLog::SetMessageLogging(false);
        EXP_SetLogEventCallback(m_previous);
    }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    // The lines since the last call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(Lines());
        return taken;
    }

private:
    static void Capture(const char16_t* name, const void* text, uint32_t length, uint32_t)
    {
        if (std::u16string(name) != NetLog::kMessageLog)
            return;
        std::string line(static_cast<const char*>(text), length);
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            line.erase(0, tab + 1);
        if (line.find("Net SEND") != std::string::npos || line.find("Net RECV") != std::string::npos)
            return;
        Lines().push_back(line);
    }
    Platform::LogEventCallback m_previous = nullptr;
};

// An archive of int32 variables.
struct TestArchive
{
    TestArchive(const char* type, uint64_t id, std::vector<int32_t> values, uint8_t priority = 0)
        : archive(type, id, priority)
    {
        for (const int32_t value : values)
            variables.push_back(
                std::make_unique<FAutoVariableInt32>(("V" + std::to_string(variables.size())).c_str(), value));
        for (auto& variable : variables)
            archive.AddVariable(*variable);
        archive.SetSynced(true);
    }
    FAutoVariableInt32& operator[](size_t i) { return *variables[i]; }
    std::vector<std::unique_ptr<FAutoVariableInt32>> variables;
    FAutoArchive archive;
};

class SyncPair
{
public:
    SyncPair()
    {
        FNetMessage::ClearReassembly();
        m_pHostCallbacks = new RecordingCallbacks();
        m_pClientCallbacks = new RecordingCallbacks();
        m_iHostSessionID = m_netlace.CreateSession(m_pHostCallbacks);
        m_iClientSessionID = m_netlace.CreateSession(m_pClientCallbacks);
        m_pHost = m_netlace.FindNetSession(m_iHostSessionID);
        m_pClient = m_netlace.FindNetSession(m_iClientSessionID);
        m_host.SetSessionID(m_iHostSessionID);
        m_client.SetSessionID(m_iClientSessionID);
        m_hostRoute.m_pPair = m_clientRoute.m_pPair = this;
        m_hostRoute.m_bFromHost = true;
        m_pHost->SetSendObserver(&m_hostRoute);
        m_pClient->SetSendObserver(&m_clientRoute);

        m_pHost->GetPlayerManager()->AddPlayer(0, nullptr, kHostID);
        m_pHost->GetPlayerManager()->m_iHostPlayerID = kHostID;
        m_pHost->GetPlayerManager()->AddPlayer(kClientLink, nullptr, kClientID);
        m_pClient->GetPlayerManager()->AddPlayer(0, nullptr, kClientID);
        m_pClient->GetPlayerManager()->AddPlayer(kHostLink, nullptr, kHostID);
        m_pClient->GetPlayerManager()->m_iHostPlayerID = kHostID;
    }
    ~SyncPair() { FNetMessage::ClearReassembly(); }

    // Delivers queued packets, in order, until none is left.
    void Pump()
    {
        while (!m_queue.empty())
        {
            Packet packet = std::move(m_queue.front());
            m_queue.pop_front();
            FNetSession* to = packet.m_bToClient ? m_pClient : m_pHost;
            to->ReceivePacket(packet.m_bytes.data(), static_cast<uint32_t>(packet.m_bytes.size()),
                              packet.m_bToClient ? kHostLink : kClientLink, true);
        }
    }
    // Both machines reach the barrier, the host first, and the messages settle.
    void RunCheck()
    {
        m_host.StartGameSyncCheck();
        m_client.StartGameSyncCheck();
        Pump();
    }
    // Message ids sent from one side to the other (dropped packets included).
    std::vector<uint32_t> SentByClient() const { return m_clientSent; }
    std::vector<uint32_t> SentByHost() const { return m_hostSent; }
    // Stops delivering packets to the far side (it keeps its record of sends).
    void Drop(bool toClient) { (toClient ? m_bDropToClient : m_bDropToHost) = true; }

    struct Packet
    {
        bool m_bToClient;
        std::vector<uint8_t> m_bytes;
    };
    struct Route final : FNetSendObserver
    {
        void OnPacket(int32_t connectionID, int32_t, const uint8_t* data, uint32_t size, bool) override
        {
            const uint32_t id = size >= 4 ? data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24 : 0;
            (m_bFromHost ? m_pPair->m_hostSent : m_pPair->m_clientSent).push_back(id);
            const bool link = m_bFromHost ? connectionID == kClientLink : connectionID == kHostLink;
            const bool dropped = m_bFromHost ? m_pPair->m_bDropToClient : m_pPair->m_bDropToHost;
            if (link && !dropped)
                m_pPair->m_queue.push_back(Packet{m_bFromHost, std::vector<uint8_t>(data, data + size)});
        }
        SyncPair* m_pPair = nullptr;
        bool m_bFromHost = false;
    };

    NetlaceMgr m_netlace;
    RecordingCallbacks* m_pHostCallbacks;
    RecordingCallbacks* m_pClientCallbacks;
    int32_t m_iHostSessionID, m_iClientSessionID;
    FNetSession* m_pHost;
    FNetSession* m_pClient;
    FGameSyncManager m_host, m_client;
    Route m_hostRoute, m_clientRoute;
    std::deque<Packet> m_queue;
    std::vector<uint32_t> m_hostSent, m_clientSent;
    bool m_bDropToClient = false, m_bDropToHost = false;
};
} // namespace NetTest

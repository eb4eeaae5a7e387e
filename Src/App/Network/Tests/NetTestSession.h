#pragma once
// Sessions of the networking library for the application's tests: a hosted game of this
// machine alone (hot-seat, no transport) whose sends are recorded, and the ids a test may give
// it to play a client's part.
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "App/Network/NetworkManager.h"
#include "Netlace/FNetLobbyCallbacks.h"
#include "Netlace/FNetMessage.h"
#include "Netlace/FNetPlayerManager.h"
#include "Netlace/FNetSession.h"
#include "Netlace/FNetSessionCallbacks.h"
#include "Netlace/NetPlayerMessages.h"
#include "Netlace/NetlaceMgr.h"
#include "Netlace/Tests/FreeUdpPort.h"
#include "Netlace/Transport/TransportSettings.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace NetTestSession
{
// What a session sent: each broadcast as "<id>", each packet that starts a message as
// "<id>@<player>" (a broadcast shows as both).
class SentMessages final : public FNetSendObserver
{
public:
    SentMessages() = default;
    SentMessages(const SentMessages&) = delete;
    SentMessages& operator=(const SentMessages&) = delete;
    // A session that outlives the recorder stops reporting to it.
    ~SentMessages() override
    {
        NetlaceMgr* manager = NetlaceMgr::GetInstance();
        if (FNetSession* session = manager && m_iSessionID >= 0 ? manager->FindNetSession(m_iSessionID) : nullptr)
            session->SetSendObserver(nullptr);
    }
    void Watch(FNetSession& session)
    {
        m_iSessionID = session.m_iSessionID;
        session.SetSendObserver(this);
    }
    void OnBroadcast(const FNetMessage& message, bool) override
    {
        m_lines.push_back(std::to_string(message.m_uiMessageID));
    }
    void OnPacket(int32_t, int32_t playerID, const uint8_t* data, uint32_t size, bool) override
    {
        if (size < kHeaderBytes)
            return;
        uint32_t id = 0;
        std::memcpy(&id, data, sizeof id);
        m_lines.push_back(std::to_string(id) + "@" + std::to_string(playerID));
    }
    // The lines since the last call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> lines;
        lines.swap(m_lines);
        return lines;
    }

private:
    static constexpr uint32_t kHeaderBytes = 28;
    std::vector<std::string> m_lines;
    int32_t m_iSessionID = -1;
};

// The network manager, initialised, hosting a hot-seat game in which the configuration's slot 0
// is taken; its session's sends go to `sent`. Destroy the manager (NetworkManager::Destroy)
// when done.
inline FNetSession* HostHotSeat(SentMessages& sent)
{
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    configuration->SetDefaults(ConfigKey::HOTSEAT);
    configuration->GetPlayer(0)->SetSlotStatus(SS_TAKEN);
    NetworkManager* manager = NetworkManager::Create();
    manager->Initialize();
    if (manager->HostGame(5, false) != NETRESULT_OK || !manager->GetNetSession())
        return nullptr;
    sent.Watch(*manager->GetNetSession());
    sent.Take(); // the host's own registration
    return manager->GetNetSession();
}

// Another machine's side of a LAN game, in this process: a plain session of the networking
// library (and a LAN lobby when it hosts), which seats joiners in the lowest free id.
class PeerCallbacks final : public FNetSessionCallbacks
{
public:
    int32_t ChoosePlayerSlot(const std::string&, bool) override
    {
        for (int32_t id = 0; id < kNetMaxPlayers; ++id)
            if (!m_pSession || !m_pSession->FindPlayer(id))
                return id;
        return -1;
    }
    int32_t GetSteamAppID() override { return -1; }
    // Everyone is on team 0, so that team chat reaches it.
    int32_t GetPlayerTeam(int32_t) override { return 0; }
    void OnGameAbandoned(int32_t reason) override { m_iAbandonReason = reason; }
    void OnGameLaunched() override { m_bLaunched = true; }
    // "<sender> <target type> <target id> <text>".
    void OnChatReceived(int32_t from, int32_t targetType, int32_t targetID, const std::string& text) override
    {
        m_chats.push_back(std::to_string(from) + " " + std::to_string(targetType) + " " + std::to_string(targetID) +
                          " " + text);
    }
    int32_t m_iAbandonReason = -1;
    std::vector<std::string> m_chats;
    bool m_bLaunched = false;
};

class PeerLobbyCallbacks final : public FNetLobbyCallbacks
{
public:
    int32_t GetSteamAppID() override { return -1; }
};

// LAN games on loop-back for the test's life: free ports, short time-outs, one version text.
class LoopbackSettings
{
public:
    LoopbackSettings()
    {
        setenv("AUREVANT_NET_BIND", "127.0.0.1", 1);
        setenv("AUREVANT_NET_BROADCAST", "127.0.0.1", 1);
        setenv("AUREVANT_NET_GAME_PORT", "0", 1);
        setenv("AUREVANT_NET_TIMEOUT_MS", "500", 1);
        setenv("AUREVANT_NET_DISCOVERY_PORT", std::to_string(FreeUdpPort()).c_str(), 1);
        Netlace::ReloadTransportSettings();
        NetRegister::SetVersion("1.0");
    }
    ~LoopbackSettings()
    {
        for (const char* name : {"AUREVANT_NET_BIND", "AUREVANT_NET_BROADCAST", "AUREVANT_NET_GAME_PORT",
                                 "AUREVANT_NET_TIMEOUT_MS", "AUREVANT_NET_DISCOVERY_PORT"})
            unsetenv(name);
        Netlace::ReloadTransportSettings();
        NetRegister::SetVersion("UNKNOWN VERSION");
        FNetMessage::ClearReassembly();
    }
    LoopbackSettings(const LoopbackSettings&) = delete;
    LoopbackSettings& operator=(const LoopbackSettings&) = delete;
};

// The session's idea of who it is and who hosts: another host makes this machine a client.
inline void SetPlayerIDs(FNetSession& session, int32_t local, int32_t host)
{
    session.GetPlayerManager()->m_iLocalPlayerID = local;
    session.GetPlayerManager()->m_iHostPlayerID = host;
}
} // namespace NetTestSession

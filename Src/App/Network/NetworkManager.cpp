#include "App/Network/NetworkManager.h"

#include "App/GameCoreSupport/GameCore_Configuration.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/Events_Base.h"
#include "Platform/Log.h"
#include "Platform/StandInTrace.h"
#include "Store/Steam.h"

#include <atomic>

namespace
{
NetworkManager* g_networkManager = nullptr;
}

NetworkManager* NetworkManager::Get()
{
    return g_networkManager;
}

NetworkManager* NetworkManager::Create()
{
    if (!g_networkManager)
        g_networkManager = new NetworkManager();
    return g_networkManager;
}

void NetworkManager::Destroy()
{
    if (g_networkManager && g_networkManager->m_iSteamState == 1)
        SteamAPI_Shutdown();
    delete g_networkManager;
    g_networkManager = nullptr;
}

bool NetworkManager::InitSteamAPI()
{
    if (m_iSteamState < 0)
        m_iSteamState = SteamAPI_Init() ? 1 : 0;
    Platform::StandInTrace::Record("NetworkManager", m_iSteamState == 1 ? "InitSteamAPI ok" : "InitSteamAPI failed");
    return m_iSteamState == 1;
}

void NetworkManager::Initialize()
{
    Platform::StandInTrace::Record("NetworkManager", "Initialize");
}

void NetworkManager::RegisterCallbacks()
{
    Platform::StandInTrace::Record("NetworkManager", "RegisterCallbacks");
}

void NetworkManager::CheckBootInvite(int32_t argumentCount, char** arguments)
{
    (void)argumentCount;
    (void)arguments;
    Platform::StandInTrace::Record("NetworkManager", "CheckBootInvite");
}

void NetworkManager::Update(float seconds)
{
    (void)seconds;
}

void NetworkManager::RefreshUserSettings()
{
    Platform::StandInTrace::Record("NetworkManager", "RefreshUserSettings");
}

NetPlayerInfo::NetPlayerInfo(int32_t slot) : m_iSlot(slot), m_pMap(std::make_unique<Data::TypedVariantMap>())
{
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    if (PlayerConfiguration* player = configuration ? configuration->GetPlayer(slot) : nullptr)
        player->CopyToMap(*m_pMap, nullptr);
}

NetPlayerInfo::~NetPlayerInfo() = default;

void NetworkManager::LeaveGame()
{
    Platform::StandInTrace::Record("NetworkManager", "LeaveGame");
    Events::Raise<LocalMachineEvent::LeaveGameComplete>();
}

void NetworkManager::BroadcastMessage(const NetPlayerInfo&)
{
    Platform::StandInTrace::Record("NetworkManager", "BroadcastMessage");
}

namespace
{
std::string& StandInPlayerName()
{
    static std::string s_Name = "Player";
    return s_Name;
}
} // namespace

void NetworkManager::GetPlayerName(std::string& text, bool)
{
    text = StandInPlayerName();
}

void NetworkManager::SetPlayerNameForTests(const char* name)
{
    StandInPlayerName() = name ? name : "Player";
}

namespace
{
std::atomic<int32_t>& StandInHostPlayerId()
{
    static std::atomic<int32_t> id{-1};
    return id;
}
} // namespace

int32_t NetworkManager::GetHostPlayerID()
{
    return StandInHostPlayerId().load();
}

void NetworkManager::SetHostPlayerIDForTests(int32_t playerId)
{
    StandInHostPlayerId().store(playerId);
}

void NetworkManager::HostGame(int32_t serverType)
{
    Platform::StandInTrace::Record("NetworkManager", serverType == 0 ? "HostGame 0" : "HostGame");
}

namespace
{
std::atomic<bool>& StandInIsHost()
{
    static std::atomic<bool> host{true};
    return host;
}

std::atomic<int32_t>& StandInLocalPlayerId()
{
    static std::atomic<int32_t> id{-1};
    return id;
}

// "<what> <peer> <payload bytes in hex>".
void RecordMessage(const char* what, int32_t peer, const std::string& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string line = std::string(what) + " " + std::to_string(peer) + " ";
    for (unsigned char c : bytes)
    {
        line += kDigits[c >> 4];
        line += kDigits[c & 15];
    }
    Platform::StandInTrace::Record("NetworkManager", line.c_str());
}
} // namespace

bool NetworkManager::IsHost()
{
    return StandInIsHost().load(std::memory_order_relaxed);
}

void NetworkManager::SetHostForTests(bool host)
{
    StandInIsHost().store(host);
}

int32_t NetworkManager::GetLocalPlayerID()
{
    return StandInLocalPlayerId().load(std::memory_order_relaxed);
}

void NetworkManager::SetLocalPlayerIDForTests(int32_t playerId)
{
    StandInLocalPlayerId().store(playerId);
}

NetGameCoreMessage::NetGameCoreMessage(const void* data, uint32_t size)
    : m_Bytes(data ? std::string(static_cast<const char*>(data), size) : std::string())
{
}

void NetworkManager::BroadcastMessage(const NetGameCoreMessage& message)
{
    RecordMessage("BroadcastMessage", -1, message.GetBytes());
}

void FNetSession::SendToPlayer(const NetGameCoreMessage& message, int32_t playerNetworkId, int32_t flag)
{
    (void)flag;
    RecordMessage("SendToPlayer", playerNetworkId, message.GetBytes());
}

FGameSyncManager* FGameSyncManager::Get()
{
    static FGameSyncManager manager;
    return &manager;
}

void FGameSyncManager::StartGameSyncCheck()
{
    Platform::StandInTrace::Record("FGameSyncManager", "StartGameSyncCheck");
}

FAutoArchiveFactory* FAutoArchiveFactory::Get()
{
    static FAutoArchiveFactory factory;
    return &factory;
}

namespace
{
constinit std::atomic<bool> s_bSessionForTests{false};
}

FNetSession* NetworkManager::GetSession()
{
    static FNetSession session;
    return s_bSessionForTests.load() ? &session : nullptr;
}

void NetworkManager::SetSessionForTests(bool exists)
{
    s_bSessionForTests.store(exists);
}

void FNetSession::AbandonGame(int32_t reason)
{
    Platform::LogLinePrintf(u"Net.log", " Abandoning game. Reason: %i\r\n", reason);
    Platform::StandInTrace::Record("FNetSession", ("AbandonGame " + std::to_string(reason)).c_str());
}

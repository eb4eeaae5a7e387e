// Hosting a saved game as a multiplayer game, in four steps: LoadGame keeps the request,
// ProcessPendingLoad (at the main menu) reads the header into the configuration and hosts,
// LaunchGame opens the game and hands it to the session, which sends it to the joiners.
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "App/Network/NetworkManager.h"
#include "App/Network/NetworkPendingLoad.h"

#include "Events/Events_Base.h"
#include "Netlace/FNetPlayer.h"
#include "Netlace/FNetPlayerManager.h"
#include "Netlace/FNetSession.h"
#include "Netlace/NetLog.h"
#include "Platform/Log.h"
#include "Platform/Utf.h"

#include <string>

namespace
{
// The game state a saved game is put in before it is hosted.
constexpr uint32_t kGameStateSavedGameHosted = 0x8356B191u;
constexpr uint32_t kGameStateLaunched = GameCore::MakeHashConstexpr("GAMESTATE_LAUNCHED");
// Snapshot flag of a hosted saved game: its configuration is already in place.
constexpr uint32_t kSnapshotFlagsSavedGame = 16;
// Log lines carry at most this much of a file name.
constexpr size_t kLoggedNameBytes = 1040;
// The lobby type of each server type (none, LAN, internet, store, store dedicated, hot-seat).
constexpr int32_t kLobbyTypes[] = {0, 1, 2, 3, 3, 0};

bool IsInMainMenu()
{
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    return app && app->IsInMainMenu();
}

std::string LoggedName(const std::u16string& path)
{
    std::string name = Platform::Utf16ToUtf8(path);
    if (name.size() > kLoggedNameBytes)
        name.resize(kLoggedNameBytes);
    return name;
}

// Reads the configuration part of a saved game, checked whole, into the live configuration.
int ReadHeaderIntoConfiguration(void*, GameCoreSerializer::LoadedStream* stream, int32_t, int result, bool*)
{
    if (result != 0 || !stream)
        return result != 0 ? result : 5;
    return GameCoreSerializer::LoadGameConfiguration(stream);
}
} // namespace

std::u16string NetworkManager::GetPendingLoadFile() const
{
    return m_pPendingLoad ? m_pPendingLoad->path : std::u16string();
}

void NetworkManager::ClearPendingLoad()
{
    m_pPendingLoad.reset();
}

int32_t NetworkManager::LoadGame(const char16_t* fileName, const SaveRequest& description, int32_t serverType)
{
    NetLog::Connection(" Attempt to Load a file. ServerType: %i, Location Type: %i, Device: %i, Options %08x\r\n",
                       serverType, int(description.m_iType), int(description.m_iLocation),
                       unsigned(description.m_uiOptions));
    if (serverType == 0)
        return GameCoreSerializer::RequestLoad(fileName, description, nullptr) ? NETRESULT_OK : NETRESULT_FAILED;
    if (!UsesNetlace())
        return NETRESULT_FAILED;
    auto pending = std::make_unique<PendingLoad>();
    pending->path = fileName ? fileName : u"";
    pending->location = description;
    pending->serverType = serverType;
    m_pPendingLoad = std::move(pending);
    if (IsInMainMenu())
        return ProcessPendingLoad();
    Platform::LogLinePrintf(NetLog::kMessageLog, " Transitioning to the main menu for a multiplayer load game.\r\n");
    Events::Queue<LocalMachineEvent::ExitToMainMenu>();
    return NETRESULT_OK;
}

int32_t NetworkManager::ProcessPendingLoad()
{
    if (!m_pPendingLoad)
        return NETRESULT_OK;
    const PendingLoad& pending = *m_pPendingLoad;
    NetLog::Connection(" Processing load, Location Type: %i, Device: %i, Options %08x\r\n",
                       int(pending.location.m_iType), int(pending.location.m_iLocation),
                       unsigned(pending.location.m_uiOptions));
    const int32_t serverType = pending.serverType;
    const bool knownType = serverType >= 0 && serverType < static_cast<int32_t>(std::size(kLobbyTypes));
    if (!m_pNetLobby && (!knownType || !InitNetLobby(kLobbyTypes[serverType])))
    {
        NetLog::Connection(" Multiplayer Load Game Failed. Lobby init failed. lobbyType: %i\r\n", serverType);
        ClearPendingLoad();
        return NETRESULT_FAILED;
    }
    const int header = GameCoreSerializer::OpenFromSource(
        pending.path.c_str(), pending.location, GameCoreSerializer::OpenHandler{&ReadHeaderIntoConfiguration, nullptr});
    if (header != 0)
    {
        NetLog::Connection(" Multiplayer Load Game Failed. Failed to fetch header information for save game file. "
                           "Filename: %s\r\n",
                           LoggedName(pending.path).c_str());
        ClearPendingLoad();
        return NETRESULT_FAILED;
    }
    if (GameCoreConfiguration* configuration = GameCoreConfiguration::Get())
    {
        configuration->SetGameState(kGameStateSavedGameHosted);
        configuration->ResolveRequiredMods();
        configuration->ClearReadyFlags();
    }
    const int32_t result = HostGame(serverType, true);
    if (result == NETRESULT_OK)
        return result; // the game waits for LaunchGame
    NetLog::Connection(" Multiplayer Load Game Failed. Failed to host game. ServerType: %i\r\n", serverType);
    ClearPendingLoad();
    return result;
}

bool NetworkManager::SendPendingLoadToSession()
{
    for (int32_t id = 0; id < kNetMaxPlayers; ++id)
        if (FNetPlayer* player = m_pNetSession->FindPlayer(id))
        {
            player->SetSnapshotPending(true);
            player->m_bSnapshotReceived = false;
        }
    if (GameCoreConfiguration* configuration = GameCoreConfiguration::Get())
        if (configuration->GetGameState() == ConfigKey::GAMESTATE_PREGAME ||
            configuration->GetGameState() == kGameStateSavedGameHosted)
            configuration->SetGameState(kGameStateLaunched);
    // The completion handler ends the pending load, so the request is copied first.
    const PendingLoad pending = *m_pPendingLoad;
    const int opened = GameCoreSerializer::OpenFromSource(pending.path.c_str(), pending.location,
                                                          GameCoreSerializer::OpenHandler{&OnSaveOpened, this});
    if (opened <= 1)
        return true;
    // A source that fails before it calls the handler leaves the line to this side.
    if (m_pPendingLoad)
    {
        NetLog::Connection(" Multiplayer Load Game Failed. Failed to open save game file. Filename: %s\r\n",
                           LoggedName(pending.path).c_str());
        ClearPendingLoad();
    }
    return false;
}

int NetworkManager::OnSaveOpened(void* user, GameCoreSerializer::LoadedStream* stream, int32_t, int result, bool*)
{
    auto* manager = static_cast<NetworkManager*>(user);
    if (!manager || !manager->m_pPendingLoad)
        return result;
    if (result != 0 || !stream || stream->GetBytes().empty())
        NetLog::Connection(" Multiplayer Load Game Failed. Failed to open save game file. Filename: %s\r\n",
                           LoggedName(manager->m_pPendingLoad->path).c_str());
    else if (manager->m_pNetSession)
        manager->m_pNetSession->OnSnapshotReceived(
            stream->GetBytes().data(), static_cast<uint32_t>(stream->GetBytes().size()), kSnapshotFlagsSavedGame);
    manager->ClearPendingLoad();
    return result;
}

// The manager's answers to the content and presentation events: a player's mods are ready or
// failed, the progress of mod downloads, and the close of a multiplayer game's load screen.
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/Network/NetAppMessages.h"
#include "App/Network/NetworkManager.h"
#include "App/Scripting/Store/SteamStats.h"

#include "Events/Systems/SerialPayloads.h"
#include "Netlace/FNetSession.h"
#include "Platform/Time.h"

namespace
{
constexpr uint8_t kContentConfigured = 1u << 0;
constexpr uint8_t kContentNoReadyReport = 1u << 2;
// "KICK_MOD_ERROR": a player whose content failed leaves the game.
constexpr int32_t kAbandonModError = 8;
// Download progress goes to the others at most once a second.
constexpr double kModStatusInterval = 1.0;
} // namespace

void NetworkManager::OnContentConfigured(const void* payload)
{
    const auto* result = static_cast<const SerialEvent::ContentConfigureData*>(payload);
    if (!m_pNetSession || !result)
        return;
    if (!(result->m_uResultFlags & kContentConfigured))
        m_pNetSession->AbandonGame(kAbandonModError);
    if (result->m_uResultFlags & kContentNoReadyReport)
        return;
    const int32_t local = m_pNetSession->GetLocalPlayerID();
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    PlayerConfiguration* player = configuration && local != -1 ? configuration->GetPlayer(local) : nullptr;
    if (!player || player->GetModReady())
        return;
    player->SetModReady(true);
    NetPlayerInfo message(local);
    m_pNetSession->BroadcastMessage(message, true);
}

void NetworkManager::OnModDownloadStatus(const void* payload)
{
    const auto* status = static_cast<const SerialEvent::DownloadStatusData*>(payload);
    const double now = Platform::GetSeconds();
    if (!status || now - m_fModStatusTimerStart < kModStatusInterval)
        return;
    const int32_t total = status->m_uSecondCount;
    NetModStatus message(1, status->m_uBytesDownloaded, status->m_uBytesTotal, total - status->m_uDownloading, total);
    if (m_pNetSession)
        m_pNetSession->BroadcastMessage(message, true);
    m_fModStatusTimerStart = now;
}

void NetworkManager::OnLoadScreenClose(const void*)
{
    const GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    if (!configuration || !configuration->IsAnyMultiplayer() || !app)
        return;
    if (App::SteamStats* achievements = app->GetAchievements())
        achievements->UnlockAchievement("NEW_ACHIEVEMENT_4_12");
}

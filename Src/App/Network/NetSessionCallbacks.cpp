/*
 * Answers the networking session's questions from the shared game configuration and turns its
 * reports into configuration changes, local-machine events and notices to a running game. Most
 * handlers branch on whether a game is running: before that they edit the player slots here,
 * afterwards the host mainly notifies the gameplay library and leaves the seats to it. The session
 * pointer and the configuration may both be absent, so handlers test them first. Changes that a
 * running game must see are followed by handing it the whole configuration again.
 */
#include "App/Network/NetSessionCallbacks.h"

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/Network/NetAppMessages.h"
#include "App/Network/NetworkManager.h"
#include "AppHost/Config.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_Sequence.h"
#include "Netlace/FNetLobbyIFace.h"
#include "Netlace/FNetPlayer.h"
#include "Netlace/FNetPlayerManager.h"
#include "Netlace/FNetSession.h"
#include "Netlace/NetLog.h"
#include "Platform/Log.h"
#include "Store/Steam.h"

#include <cstring>

namespace
{
constexpr uint32_t kGameStateLaunched = GameCore::MakeHashConstexpr("GAMESTATE_LAUNCHED");
// A game state the gameplay library leaves before launch, besides the pre-game one.
constexpr uint32_t kGameStateBeforeLaunch = 0x8356B191u;
constexpr uint32_t kFullPlayerLevel = GameCore::MakeHashConstexpr("AUREVANT_LEVEL_FULL_VLQ");
// Slots a joining player may be seated in.
constexpr int32_t kSeatableSlots = 22;

// Keys of the reports to the running game, and of their data, shared with the gameplay library.
constexpr uint32_t kNotifyPlayerRegistered = 0x23CABDA3u;
constexpr uint32_t kNotifyPlayerStatus = 0x79ABA4FEu;
constexpr uint32_t kNotifySnapshotProcessed = 0xC602A4DAu;
constexpr uint32_t kDataFirstTime = 0x00DC7D89u;
constexpr uint32_t kDataIsHostPlayer = 0x4726FB97u;
constexpr uint32_t kNotifyPlayersSwapped = 0xDD63E281u;
constexpr uint32_t kDataOtherPlayer = 0xAAD94993u;
constexpr uint32_t kNotifyPlayerRemoved = 0x41E7A9A4u;
constexpr uint32_t kDataKicked = 0xF1995FD1u;
constexpr uint32_t kNotifyHostMigrationStarted = 0x54A274F6u;
constexpr uint32_t kNotifyHostMigrated = 0x7D1B3C78u;

// Shared by the session and lobby callbacks, so both report the same ID; -1 means that Steam's
// utilities interface is not available.
int32_t AppID()
{
    ISteamUtils* utils = SteamUtils();
    return utils ? static_cast<int32_t>(utils->GetAppID()) : -1;
}

// A non-null result also proves that the configuration exists. Several callers rely on this and
// use GameCoreConfiguration::Get() afterwards without testing it.
PlayerConfiguration* Slot(int32_t slot)
{
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    return configuration ? configuration->GetPlayer(slot) : nullptr;
}

void QueuePlayerInfoChanged(int32_t player)
{
    if (auto record = Events::Queue<LocalMachineEvent::PlayerInfoChanged>())
        record->m_iValue = player;
}

// Passes the root of the configuration, not a difference, so call it after the last edit. Without
// a running game it does nothing.
void HandConfigurationToGame()
{
    NetAppGameLink& link = NetAppGameLink::Get();
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    if (configuration && link.IsGameRunning())
        link.SetGameConfiguration(configuration->GetRoot());
}

bool IsFullPlayer(const PlayerConfiguration& player)
{
    return player.GetAurevantLevelTypeID() == kFullPlayerLevel;
}

// Slots SS_COMPUTER or SS_TAKEN at the full player level.
int32_t CountMajorPlayers(GameCoreConfiguration& configuration)
{
    int32_t count = 0;
    for (int32_t slot = 0; slot < ConfigKey::kPlayerSlots; ++slot)
    {
        const PlayerConfiguration* player = configuration.GetPlayer(slot);
        const int32_t status = player->GetSlotStatus();
        // The condition adds 1 or 0. Open, closed and observer slots never count, nor do seated
        // players below the full level.
        count += (status == SS_COMPUTER || status == SS_TAKEN) && IsFullPlayer(*player);
    }
    return count;
}

// Exchanges one key between two maps. The value from a is copied aside first because the next step
// overwrites it. A key that only one map has is handled too: the missing side is passed on as a
// null from Find.
void SwapValue(Data::TypedVariantMap& a, Data::TypedVariantMap& b, uint32_t key)
{
    Data::TypedVariantMap held(a.GetManager());
    if (const Data::TypedVariant* inA = a.Find(key))
        held.SetCopy(key, *inA);
    a.SetOrRemove(key, b.Find(key));
    b.SetOrRemove(key, held.Find(key));
}
} // namespace

void NetSessionCallbacks::GetLocalPlayerName(std::string& name)
{
    // Cleared first, so a missing service or option leaves an empty name and not the caller's old
    // text.
    name.clear();
    if (App::ApplicationServices* app = App::ApplicationServices::Get())
        if (const char* text = app->GetUserOptions().GetString(AppHost::Config::SectionId("Multiplayer"),
                                                               AppHost::Config::KeyId("LANPlayerName")))
            name = text;
}

bool NetSessionCallbacks::CanPlayerTakeSlot(int32_t slot, const std::string&)
{
    // The slot rules are enforced by the host alone; elsewhere, or without a session, each slot is
    // accepted. The name plays no part in the decision.
    if (!m_pSession || !m_pSession->IsHost())
        return true;
    const PlayerConfiguration* player = Slot(slot);
    if (!player || player->GetSlotStatus() == SS_CLOSED || player->IsLocked())
        return false;
    const int32_t status = player->GetSlotStatus();
    const bool seated = status == SS_COMPUTER || status == SS_TAKEN;
    // A slot that a session player already holds is refused, and so is a computer or taken seat
    // below the full level. Open and observer slots skip the level test.
    if (m_pSession->FindPlayer(slot) || (seated && !IsFullPlayer(*player)))
        return false;
    const GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    if (configuration->GetGameState() == ConfigKey::GAMESTATE_PREGAME)
        return true;
    // Reached once the game has left the pre-game state. An open slot that was accepted before is
    // refused now, as is the seat of a dead player.
    return (seated && player->IsAlive()) || status == SS_OBSERVER;
}

int32_t NetSessionCallbacks::ChoosePlayerSlot(const std::string& name, bool local)
{
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    if (!configuration)
        return -1;
    const auto held = [this](int32_t slot) { return m_pSession && m_pSession->FindPlayer(slot); };
    // Outside network multiplayer no scores are used: the first taken slot that may be used wins,
    // and the name is not matched.
    if (!configuration->IsNetworkMultiplayer())
    {
        for (int32_t slot = 0; slot < kSeatableSlots; ++slot)
            if (configuration->GetPlayer(slot)->GetSlotStatus() == SS_TAKEN && CanPlayerTakeSlot(slot, name))
                return slot;
        // A single-player game is set up with computer seats only (or none at all): this
        // machine's own player plays the first computer seat, else the first open one.
        if (local)
            for (const int32_t status : {SS_COMPUTER, SS_OPEN})
                for (int32_t slot = 0; slot < kSeatableSlots; ++slot)
                    if (configuration->GetPlayer(slot)->GetSlotStatus() == status && CanPlayerTakeSlot(slot, name))
                        return slot;
        return -1;
    }
    const auto named = [&](const PlayerConfiguration& player) {
        const char* network = player.GetNetworkName();
        // An empty name matches no slot; otherwise a nameless player would score 50 on a slot
        // whose network name is empty.
        return !name.empty() && network && name == network;
    };
    // True only when this machine's own player is being seated on a game server. Such a player may
    // only sit in an observer slot.
    const bool gameServer = local && m_pSession && m_pSession->IsGameServer();
    int32_t best = -1, bestScore = 0;
    for (int32_t slot = 0; slot < kSeatableSlots; ++slot)
    {
        const PlayerConfiguration& player = *configuration->GetPlayer(slot);
        const int32_t status = player.GetSlotStatus();
        int32_t score = 0;
        // Slots that are not observer slots score 0 and so can never be chosen, leaving the
        // playing seats to others. A matching name (50) beats another observer slot (10).
        if (gameServer)
            score = status != SS_OBSERVER ? 0 : named(player) ? 50 : 10;
        else if (named(player))
            score = 50;
        else if (status == SS_OPEN)
            score = 40;
        else if (status == SS_OBSERVER && !held(slot))
            score = 30;
        else if (status == SS_COMPUTER)
            score = 20;
        else if (status == SS_TAKEN && !held(slot))
            score = 10;
        // The strict comparison keeps the lowest slot on a tie and skips slots that score 0. With
        // slot 0 computer (20) and slots 1 and 2 open (40 each), slot 1 is chosen. The right to
        // the slot is checked only for a score that would win, so a refused slot does not block a
        // lower-scoring one later.
        if (score > bestScore && CanPlayerTakeSlot(slot, name))
        {
            best = slot;
            bestScore = score;
        }
    }
    return best;
}

void NetSessionCallbacks::PlayerConnected(int32_t playerID)
{
    Platform::LogLinePrintf(NetLog::kMessageLog, " PlayerConnected: iPlayerID = %i\r\n", playerID);
    PlayerConfiguration* player = playerID < kNetMaxPlayers ? Slot(playerID) : nullptr;
    if (!player)
        return;
    // Drops any cached save, so that a snapshot made before this connection is not reused for a
    // later request.
    EmptyCachedSnapshot();
    // IsPlayerReadyForSnapshot reads this flag, so the slot counts as not ready until it is set
    // again.
    player->SetReady(false);
    player->SetModReady(false);
    if (const FNetPlayer* record = m_pSession ? m_pSession->FindPlayer(playerID) : nullptr)
    {
        const GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
        // In a saved hotseat game the slot keeps the player name stored in the configuration;
        // otherwise the session's name is used.
        if (configuration->IsHotseat() && configuration->IsSavedGame())
            player->SetNetworkName(player->GetPlayerName());
        else
            player->SetNetworkName(record->GetName().c_str());
    }
    HandConfigurationToGame();
}

void NetSessionCallbacks::OnPlayerVersionRegistered(int32_t playerID)
{
    NetAppGameLink& link = NetAppGameLink::Get();
    // With a game running the seat is left alone: only the host tells the game, and no connected
    // event is queued.
    if (link.IsGameRunning())
    {
        if (m_pSession && m_pSession->IsHost())
            link.Notify(kNotifyPlayerRegistered, playerID);
        return;
    }
    // The automation harness seats its players itself.
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    const bool automation = app && app->IsAutomationActive();
    // An observer keeps its status, and neither its seat nor its defaults are touched; the
    // connected event below is still queued.
    if (PlayerConfiguration* player = Slot(playerID); player && player->GetSlotStatus() != SS_OBSERVER && !automation)
    {
        player->SetSlotStatus(SS_TAKEN);
        // A saved game's seat keeps what was saved with it (its level among them).
        const GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
        if (!configuration->IsSavedGame())
            player->SetDefaults();
    }
    // The network manager greets the newcomer on the host when this is published.
    if (auto record = Events::Queue<LocalMachineEvent::MultiplayerPlayerConnected>())
        record->m_iValue = playerID;
}

void NetSessionCallbacks::OnPlayerAppRegistered(int32_t playerID, bool)
{
    QueuePlayerInfoChanged(playerID);
    // Other players' registrations only refresh their info; the join is complete when this
    // machine's own player is registered.
    if (m_pSession && playerID == m_pSession->GetLocalPlayerID())
        Events::Queue<LocalMachineEvent::MultiplayerJoinGameComplete>();
}

void NetSessionCallbacks::NotifyPlayerStatus(int32_t playerID)
{
    NetAppGameLink& link = NetAppGameLink::Get();
    if (link.IsGameRunning() && m_pSession && m_pSession->IsHost())
        link.Notify(kNotifyPlayerStatus, playerID);
}

void NetSessionCallbacks::OnPlayerSnapshotProcessed(int32_t playerID, bool firstTime)
{
    // Queued on every machine, whereas the report to the game below needs a running game and the
    // host.
    if (auto record = Events::Queue<LocalMachineEvent::MultiplayerSnapshotProcessed>())
        record->m_uValue = static_cast<uint32_t>(playerID);
    NetAppGameLink& link = NetAppGameLink::Get();
    if (!link.IsGameRunning() || !m_pSession || !m_pSession->IsHost())
        return;
    Data::TypedVariantMap data;
    data.SetBool(kDataFirstTime, firstTime);
    data.SetBool(kDataIsHostPlayer, playerID == m_pSession->GetHostPlayerID());
    link.NotifyWithData(kNotifySnapshotProcessed, playerID, data);
}

// A slot of -1 means none. A call with player 3, new slot 5 and old slot -1 queues changes for 3
// and 5. Both slots are announced because the display of each may depend on the request.
void NetSessionCallbacks::OnPlayerDesiredSlotChanged(int32_t playerID, int32_t newSlot, int32_t oldSlot)
{
    QueuePlayerInfoChanged(playerID);
    if (newSlot != -1)
        QueuePlayerInfoChanged(newSlot);
    if (oldSlot != -1)
        QueuePlayerInfoChanged(oldSlot);
}

void NetSessionCallbacks::OnPlayersSwapped(int32_t a, int32_t b)
{
    PlayerConfiguration* first = Slot(a);
    PlayerConfiguration* second = Slot(b);
    // Both sections must exist before anything is moved, so a swap is never left half done.
    if (!first || !second || !first->GetMap() || !second->GetMap())
        return;
    // Only the values that belong to the person move: name, ready state and mod state. The rest of
    // each section stays with its slot.
    for (uint32_t key : {ConfigKey::NETWORK_NAME, ConfigKey::READY_STATUS, ConfigKey::MOD_READY_STATUS})
        SwapValue(*first->GetMap(), *second->GetMap(), key);
    NetAppGameLink& link = NetAppGameLink::Get();
    // Before the game runs, the slot status moves along with the person. In a running game it
    // stays put, and the host reports the swap with a as the subject and b in the data.
    if (!link.IsGameRunning())
        SwapValue(*first->GetMap(), *second->GetMap(), ConfigKey::SLOT_STATUS);
    else if (m_pSession && m_pSession->IsHost())
    {
        Data::TypedVariantMap data;
        data.SetInt(kDataOtherPlayer, b);
        link.NotifyWithData(kNotifyPlayersSwapped, a, data);
    }
    // Handed over after the swaps, so a running game receives the new names and ready states.
    HandConfigurationToGame();
    QueuePlayerInfoChanged(a);
    QueuePlayerInfoChanged(b);
}

void NetSessionCallbacks::OnPlayerIDChanged(int32_t oldID, int32_t newID)
{
    // A changed ID is treated as a swap of the two slots: whatever the new slot held goes to the
    // old one.
    OnPlayersSwapped(oldID, newID);
}

void NetSessionCallbacks::OnPlayerRemoved(int32_t playerID)
{
    if (playerID < 0)
        return;
    EmptyCachedSnapshot();
    // Raised before the seat is changed, and only while the session still knows the player.
    if (m_pSession && m_pSession->FindPlayer(playerID))
        Events::Raise<LocalMachineEvent::MultiplayerPrePlayerDisconnected>();
    NetAppGameLink& link = NetAppGameLink::Get();
    if (link.IsGameRunning())
    {
        if (m_pSession && m_pSession->IsHost())
        {
            const NetworkManager* manager = NetworkManager::Get();
            Data::TypedVariantMap data;
            // The kicked flag is looked up here and travels with the report; without a manager it
            // is false.
            data.SetBool(kDataKicked, manager && manager->IsPlayerKicked(playerID));
            link.NotifyWithData(kNotifyPlayerRemoved, playerID, data);
        }
        return;
    }
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    PlayerConfiguration* player = Slot(playerID);
    if (!player)
        return;
    const int32_t status = player->GetSlotStatus();
    int32_t next = status;
    if (configuration->GetGameState() == ConfigKey::GAMESTATE_PREGAME)
    {
        // The leaver's seat has not changed yet, so it is part of the count. With a minimum of 2
        // and two taken seats, the count is 2 and the seat goes to the computer; with a minimum of
        // 3 it opens.
        if (status == SS_TAKEN || status == SS_COMPUTER)
            next = CountMajorPlayers(*configuration) >=
                           static_cast<int32_t>(configuration->GetMapConfiguration().GetMinMajorPlayers())
                       ? SS_COMPUTER
                       : SS_OPEN;
    }
    else if (status == SS_TAKEN)
        next = SS_COMPUTER;
    // An unchanged seat, such as an observer's, ends here without an info change or a
    // post-disconnect event.
    if (next == status)
        return;
    player->SetSlotStatus(next);
    QueuePlayerInfoChanged(playerID);
    if (auto record = Events::Queue<LocalMachineEvent::MultiplayerPostPlayerDisconnected>())
        record->m_iValue = playerID;
}

bool NetSessionCallbacks::IsGameLaunched()
{
    const GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    // No configuration counts as not launched.
    return configuration && configuration->GetGameState() == kGameStateLaunched;
}

bool NetSessionCallbacks::IsPlayerReadyForSnapshot(int32_t playerID)
{
    const PlayerConfiguration* player = Slot(playerID);
    return player && player->GetReady();
}

void NetSessionCallbacks::OnGameLaunched()
{
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    // Only these two states move on to launched, so a second call neither sets the state nor
    // updates the lobby again. The sequence event below is queued on each call.
    if (configuration && (configuration->GetGameState() == ConfigKey::GAMESTATE_PREGAME ||
                          configuration->GetGameState() == kGameStateBeforeLaunch))
    {
        // From here on IsGameLaunched answers true.
        configuration->SetGameState(kGameStateLaunched);
        NetworkManager* manager = NetworkManager::Get();
        if (manager && manager->GetNetLobby() && m_pSession && m_pSession->IsHost())
            manager->UpdateMapMetaData();
    }
    // "eBeginGame": from the main menu to loading the game.
    if (auto record = Events::Queue<SequenceEvent::MainMenuStateDone>())
        record->m_iResult = 0;
}

void NetSessionCallbacks::OnGameAbandoned(int32_t reason)
{
    if (auto record = Events::Queue<LocalMachineEvent::MultiplayerGameAbandoned>())
        record->m_uValue = static_cast<uint32_t>(reason);
    // A game being loaded for the abandoned session is not finished: the load-game view
    // aborts its load when told to leave for the main menu.
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    if (app && app->IsLoadGameViewCurrent())
        Events::Queue<LocalMachineEvent::ExitToMainMenu>();
}

void NetSessionCallbacks::OnLastPlayer()
{
    Events::Queue<LocalMachineEvent::MultiplayerGameLastPlayer>();
}

void NetSessionCallbacks::OnHostMigrationStarted(int32_t newHostID)
{
    NetAppGameLink& link = NetAppGameLink::Get();
    // Each machine with a running game reports the migration; the pause state is synchronised only
    // where the session is already host.
    if (link.IsGameRunning())
        link.Notify(kNotifyHostMigrationStarted, newHostID);
    NetworkManager* manager = NetworkManager::Get();
    if (manager && m_pSession && m_pSession->IsHost())
        manager->SyncPauseState();
}

void NetSessionCallbacks::OnHostMigrated(int32_t newHostID, int32_t)
{
    if (auto record = Events::Queue<LocalMachineEvent::MultiplayerHostMigrated>())
        record->m_uValue = static_cast<uint32_t>(newHostID);
    NetAppGameLink& link = NetAppGameLink::Get();
    if (link.IsGameRunning())
        link.Notify(kNotifyHostMigrated, newHostID);
    // The lobby checked its owner when the store handed the lobby on, which may have been
    // before the session took its new host: checking again lets the lobby follow the host.
    if (FNetLobbyIFace* lobby = m_pSession ? m_pSession->GetLobby() : nullptr)
        lobby->CheckLobbyMigration();
}

// -1 stands for no team when the slot or the configuration is missing.
int32_t NetSessionCallbacks::GetPlayerTeam(int32_t playerID)
{
    const PlayerConfiguration* player = Slot(playerID);
    return player ? player->GetTeam() : -1;
}

void NetSessionCallbacks::OnChatReceived(int32_t fromPlayer, int32_t targetType, int32_t targetID,
                                         const std::string& text)
{
    if (auto record = Events::Queue<LocalMachineEvent::MultiplayerChat>())
    {
        record->m_iSender = fromPlayer;
        record->m_iTargetA = targetID;
        // One character of the capacity is kept back, and longer text is cut. With a capacity of
        // 128, a text of 200 characters would keep its first 127.
        const uint32_t room = decltype(record->m_Text)::Capacity() - 1;
        record->m_Text.AssignN(text.c_str(), text.size() < room ? static_cast<uint32_t>(text.size()) : room);
        // The names do not show it, but B holds the kind of target and A its ID; readers of the
        // record must keep them apart.
        record->m_iTargetB = targetType;
    }
}

void NetSessionCallbacks::OnGameSyncComplete()
{
    // The cached save is shared only for the length of one sync check, so it is dropped before the
    // event lets the turn continue.
    EmptyCachedSnapshot();
    Events::Queue<LocalMachineEvent::GameSyncComplete>();
}

int32_t NetSessionCallbacks::GetSteamAppID()
{
    return AppID();
}

bool NetSessionCallbacks::CanRecieveMessage()
{
    // The state is sampled afresh on each call, and the gate logs it only if it differs from the
    // previous call's.
    return m_receiveGate.Ask(NetReceiveGate::Current());
}

int32_t NetLobbyCallbacks::GetSteamAppID()
{
    return AppID();
}

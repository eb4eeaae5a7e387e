/*
 * Answers the gameplay library's calls into the program, passing most of them on to the
 * controller, the message bridge or the network, modding and application services. One heap
 * object, created and destroyed under a mutex, carries an atomic reference count that starts at 1
 * for the host itself. The network, modding and application services are looked up again on every
 * call that needs them, and a missing one gives a neutral answer such as 0, -1, false, null or
 * empty text. Achievement calls go through a second object, which the first creates and destroys.
 */
#include "App/GameCoreSupport/Host/GameCoreHostServices.h"

#include "App/GameCoreSupport/Configuration/Colors.h"
#include "App/GameCoreSupport/Configuration/LogFile.h"
#include "App/GameCoreSupport/Configuration/LogFileSet.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Context/ModdingServices.h"
#include "App/GameCoreSupport/Context/NetworkServices.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/GameCoreTurnTimer.h"
#include "App/GameCoreSupport/Host/GameCoreUIRecord.h"
#include "App/GameCoreSupport/Host/GameCore_ScriptSystem.h"
#include "App/GameCoreSupport/Host/GameCore_Serializer_StatusMessage.h"
#include "App/GameCoreSupport/Host/GameCore_Utility_DirtyComponentsManager.h"
#include "App/GameCoreSupport/Host/MessageBridge/MessageHandlerMap.h"
#include "App/Scripting/Store/SteamStats.h"
#include "Database/GameplayDatabase.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Queues/GameCoreEventQueue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Modding/FileService.h"
#include "Modding/Framework.h"
#include "Platform/Utf.h"
#include <mutex>

namespace
{
// Covers creating and deleting g_pServices; the reference count is atomic and does without it. A
// std::mutex is not recursive, so nothing that runs inside Get or Destroy may call either of them
// again on the same thread.
std::mutex g_Lock;
GameCoreHostServices* g_pServices = nullptr;
} // namespace

GameCoreHostServices* GameCoreHostServices::Get()
{
    std::lock_guard<std::mutex> guard(g_Lock);
    if (!g_pServices)
    {
        // Both results are dropped: the calls are made so that the log-file set and the script
        // system exist before the library can reach them through the new object.
        LogFileSet::Get();
        GameCoreScriptSystem::Get();
        g_pServices = new GameCoreHostServices;
    }
    return g_pServices;
}

GameCoreHostServices::GameCoreHostServices() : m_pAchievements(new HostAchievements)
{
}

GameCoreHostServices::~GameCoreHostServices()
{
    m_pAchievements->Destroy(true);
}

// Both accepted ids lead to the same pointer, and each success adds one reference that the caller
// must give back with one Release. An unknown id gives null and leaves the count alone, so it must
// not be followed by a Release.
void* GameCoreHostServices::Query(const GameCore::InterfaceId& id)
{
    if (id == GameCore::kBaseInterfaceId || id == GameCore::kHostServicesId)
    {
        m_uReferences.fetch_add(1);
        return this;
    }
    return nullptr;
}

void GameCoreHostServices::Release()
{
    uint32_t count = m_uReferences.load();
    // Lowers the count only while it is above 1, in one atomic step. A failed exchange reloads
    // count, so the test is repeated on the fresh value. Two threads releasing at a count of 2
    // therefore cannot both succeed: one takes it to 1, the other reads 1 and leaves the loop. A
    // plain fetch_sub would let it reach 0.
    while (count > 1 && !m_uReferences.compare_exchange_weak(count, count - 1))
    {
    }
    // After a successful exchange count still holds the value from before the drop, so 2 here
    // means that the shared count went from 2 to 1. A value of 1 means nothing was lowered.
    if (count > 1)
        return;
    // Only the host's own reference is left: the next context would get a freed object.
    if (m_bExtraReleaseLogged.exchange(true))
        return;
    if (LogFile* file = LogFileSet::Get()->OpenFile(u"GameCore.log", 0, nullptr))
        file->Printf("GameCoreHostServices: a release without a reference was ignored.");
}

// Deletes without looking at the count, so pointers from earlier Get or Query calls are dead
// afterwards. The services object goes before the script system it hands out. Without an object
// the delete does nothing, but the script system is still told to go.
void GameCoreHostServices::Destroy()
{
    std::lock_guard<std::mutex> guard(g_Lock);
    delete g_pServices;
    g_pServices = nullptr;
    GameCoreScriptSystem::DestroyInstance();
}

GameCore::IGameCoreScriptSystem* GameCoreHostServices::GetScriptSystem()
{
    return GameCoreScriptSystem::Get();
}

GameCore::ILogFileSet* GameCoreHostServices::GetLogFileSet()
{
    return LogFileSet::Get();
}

bool GameCoreHostServices::IsGameCoreLockedByCurrentThread()
{
    return GameCoreController::Get()->IsGameCoreLockedByCurrentThread();
}

void GameCoreHostServices::UnlockGameCore()
{
    GameCoreController::Get()->UnlockGameCore();
}

void GameCoreHostServices::LockGameCore()
{
    GameCoreController::Get()->LockGameCore();
}

bool GameCoreHostServices::TryLockGameCore()
{
    return GameCoreController::Get()->TryLockGameCore();
}

bool GameCoreHostServices::IsGameCoreThreadActive()
{
    return GameCoreController::Get()->IsGameCoreThreadActive();
}

bool GameCoreHostServices::IsGameCoreBusy()
{
    return GameCoreController::Get()->IsGameCoreBusy();
}

void GameCoreHostServices::RegisterDirtyMessageType(uint32_t messageType)
{
    GameCore::RegisterDirtyMessageType(messageType);
}

void GameCoreHostServices::SetDirtyKey(uint32_t messageType, uint32_t key, uint32_t flag)
{
    GameCore::SetDirtyMessageKey(messageType, key, flag);
}

int32_t GameCoreHostServices::ReceiveGameMessage(uint32_t messageType, Data::TypedVariantMap* data)
{
    return GameCore::ReceiveGameMessage(messageType, data);
}

int32_t GameCoreHostServices::PostStatusMessage(int32_t value, int32_t playerId, Data::TypedVariantMap* data)
{
    GameCoreSerializer::PostStatusMessage(value, playerId, data);
    return 0;
}

// An unknown colour type and an entry without a name both give empty text, so the library never
// receives null.
const char* GameCoreHostServices::GetPlayerColorTypeName(uint32_t colorType)
{
    const PlayerColors::Entry* entry = PlayerColors::FindEntryOrNull(colorType);
    return entry && entry->m_pName ? entry->m_pName : "";
}

bool GameCoreHostServices::RequestTurnUnready(int32_t playerId, uint32_t reason, int32_t data)
{
    // Logged before any test, so requests for other players show up too. The two tests below are
    // independent: a matching reason raises the UI flag whichever player is named.
    GameCoreTurnTimer::WriteNetMessageLine(" RequestTurnUnready: Player %i, eReason: %u, iData: %i\r\n", playerId,
                                           reason, data);
    if (playerId == GameCore::GetLocalPlayerID())
        GameCoreController::Get()->SetTurnCompleteSent(false);
    if (reason == GameCoreTurnTimer::kPresentationReasonA || reason == GameCoreTurnTimer::kPresentationReasonB)
        GameCore::GameCoreUIRecord::SetFlags(GameCore::GameCoreUIRecord::kSkipNextAutoEndTurn);
    return true;
}

namespace
{
const void* PayloadData(const GameCore::NetPayload* payload)
{
    return payload ? payload->data : nullptr;
}

uint32_t PayloadSize(const GameCore::NetPayload* payload)
{
    return payload ? payload->size : 0;
}
} // namespace

int32_t GameCoreHostServices::BroadcastPayload(const GameCore::NetPayload* payload, int32_t)
{
    if (App::NetworkServices* network = App::NetworkServices::Get())
        network->BroadcastGameCoreMessage(PayloadData(payload), PayloadSize(payload));
    return 0;
}

int32_t GameCoreHostServices::SendPayloadToLocal(const GameCore::NetPayload* payload, int32_t)
{
    App::NetworkServices* network = App::NetworkServices::Get();
    const int32_t local = network ? network->GetLocalPlayerID() : -1;
    // Without a network service local is -1 as well, so this one test also keeps the null pointer
    // from being used. The return value is 0 whether or not anything was sent.
    if (local != -1)
        network->SendGameCoreMessage(PayloadData(payload), PayloadSize(payload), local, 1);
    return 0;
}

int32_t GameCoreHostServices::GetLocalNetworkPlayerId()
{
    App::NetworkServices* network = App::NetworkServices::Get();
    return network ? network->GetLocalPlayerID() : -1;
}

void* GameCoreHostServices::GetGameSyncManager()
{
    App::NetworkServices* network = App::NetworkServices::Get();
    return network ? network->GetGameSyncManager() : nullptr;
}

void* GameCoreHostServices::GetAutoArchiveFactory()
{
    App::NetworkServices* network = App::NetworkServices::Get();
    return network ? network->GetAutoArchiveFactory() : nullptr;
}

// Only the turn-ready message has a flag to clear; other message types are ignored. Until the flag
// is cleared the controller holds back further plain ready messages.
void GameCoreHostServices::Acknowledge(uint32_t messageType)
{
    if (messageType == kReadyAcknowledgement)
        GameCoreController::Get()->ClearReadyMessageOutstanding();
}

bool GameCoreHostServices::IsPresentationBlocked()
{
    return GameCoreController::Get()->IsPresentationBlocked();
}

const char* GameCoreHostServices::GetGameplayDatabaseUri()
{
    App::ApplicationServices* app = App::ApplicationServices::Get();
    GameplayDatabase* database = app ? app->GetGameplayDatabase() : nullptr;
    return database ? database->GetURI() : nullptr;
}

int32_t GameCoreHostServices::PostCacheUpdateExtra(int32_t value, int32_t extra, GameCore::ComponentRef component)
{
    GameCoreEvent::CacheUpdate::Data payload{};
    // The component reference is 8 bytes and fills the last two words, so the record body is 16
    // bytes: value, extra, then the reference.
    uint32_t words[4] = {uint32_t(value), uint32_t(extra), 0, 0};
    static_assert(sizeof component == 8 && sizeof payload >= 4 + sizeof words);
    std::memcpy(&words[2], &component, sizeof component);
    // The body starts at byte 4, behind the sequence field, which stays 0 here. The 16 bytes thus
    // land in bytes 4 to 19, and the assertion above stops the build if the payload becomes too
    // small for them.
    std::memcpy(reinterpret_cast<uint8_t*>(&payload) + 4, words, sizeof words);
    Events::EventDescriptor& descriptor = Events::DescriptorOf<GameCoreEvent::CacheUpdate>();
    // The hook gets the payload by pointer before it is posted, so whatever it writes there goes
    // into the queued event.
    if (Events::EventCallback* hook = descriptor.m_pPrePost; hook && hook->m_pfnFunction)
        hook->m_pfnFunction(hook->m_pUserData, &payload);
    GameCoreEventQueue::Posted<GameCoreEvent::CacheUpdate> posted(g_EventSystemGameCore.CurrentQueue(), payload);
    return 0;
}

// ---- Achievements.

namespace
{
App::SteamStats* Achievements()
{
    App::ApplicationServices* app = App::ApplicationServices::Get();
    return app ? app->GetAchievements() : nullptr;
}

// The player's record stays as it was once the remote tuner has been used in this run.
App::SteamStats* RecordChanges()
{
    // Gives null when the tuner is active, which callers treat exactly like missing achievements:
    // they answer false and forward nothing.
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    return app && app->IsTunerActive() ? nullptr : Achievements();
}
} // namespace

// With free set the object deletes itself, so it must come from new and must not be touched
// afterwards. With free false nothing happens.
void HostAchievements::Destroy(bool free)
{
    if (free)
        delete this;
}

bool HostAchievements::IsAchievementUnlocked(const char* name)
{
    App::SteamStats* stats = Achievements();
    return stats && name && stats->IsAchievementUnlocked(name);
}

bool HostAchievements::GetStatFloat(const char* name, float* value)
{
    App::SteamStats* stats = Achievements();
    return stats && name && value && stats->GetStatFloat(name, *value);
}

bool HostAchievements::GetStatInt(const char* name, int32_t* value)
{
    App::SteamStats* stats = Achievements();
    return stats && name && value && stats->GetStatInt(name, *value);
}

bool HostAchievements::UnlockAchievement(const char* name)
{
    App::SteamStats* stats = RecordChanges();
    return stats && name && stats->UnlockAchievement(name);
}

bool HostAchievements::SetAchievementProgress(const char* name, uint32_t current, uint32_t maximum)
{
    App::SteamStats* stats = Achievements();
    return stats && name && stats->SetAchievementProgress(name, current, maximum);
}

bool HostAchievements::UpdateAverageRateStat(const char* name, float count, double seconds)
{
    App::SteamStats* stats = RecordChanges();
    return stats && name && stats->UpdateAverageRateStat(name, count, seconds);
}

bool HostAchievements::AddToStatFloat(const char* name, float delta)
{
    App::SteamStats* stats = RecordChanges();
    return stats && name && stats->AddToStatFloat(name, delta);
}

bool HostAchievements::AddToStatInt(const char* name, int32_t delta)
{
    App::SteamStats* stats = RecordChanges();
    return stats && name && stats->AddToStatInt(name, delta);
}

uint32_t HostAchievements::GetAchievementHash(const char* name)
{
    App::SteamStats* stats = Achievements();
    return stats && name ? stats->GetAchievementHash(name) : 0;
}

const char* HostAchievements::GetAchievementName(uint32_t hash)
{
    App::SteamStats* stats = Achievements();
    return stats ? stats->GetAchievementName(hash) : "";
}

const char* HostAchievements::GetAchievementDisplayName(const char* name)
{
    App::SteamStats* stats = Achievements();
    return stats && name ? stats->GetAchievementDisplayName(name) : "";
}

const char* HostAchievements::GetAchievementDescription(const char* name)
{
    App::SteamStats* stats = Achievements();
    return stats && name ? stats->GetAchievementDescription(name) : "";
}

// ---- Content files and mod files.

int32_t GameCoreHostServices::GetContentFiles(const char* contentSet, GameCore::ContentFileList* result)
{
    std::vector<std::u16string> files;
    if (App::ModdingServices* modding = App::ModdingServices::Get())
        modding->ListContentFiles(contentSet, files);
    // A null result asks for the number of files only.
    if (!result)
        return static_cast<int32_t>(files.size());
    // Only the count is reset. Entries and capacity from an earlier call are reused, so the caller
    // must initialise them before the first call, and entries must be null or come from the malloc
    // family because realloc takes them over.
    result->count = 0;
    constexpr uint32_t kUnits = GameCore::ContentFileList::kPathUnits;
    for (const std::u16string& file : files)
    {
        if (result->count >= result->capacity || !result->entries)
        {
            const uint32_t needed = result->count + 1;
            // Doubles the capacity, with needed covering the start from 0: an empty list grows to
            // 1, 2, 4, then 8 entries, so five files end with a capacity of 8.
            const uint32_t grown = std::max(needed, 2 * result->capacity);
            void* entries = std::realloc(result->entries, size_t(grown) * sizeof result->entries[0]);
            // A failed realloc leaves the old block valid, and result still points to it with the
            // entries copied so far. It must still be freed by its owner.
            if (!entries)
                return -1;
            result->entries = static_cast<char16_t(*)[kUnits]>(entries);
            result->capacity = grown;
        }
        char16_t* entry = result->entries[result->count++];
        // Longer paths are cut to leave one unit for the terminator.
        const size_t units = std::min<size_t>(file.size(), kUnits - 1);
        std::memcpy(entry, file.data(), units * sizeof(char16_t));
        entry[units] = u'\0';
    }
    return static_cast<int32_t>(result->count);
}

bool GameCoreHostServices::ResolveModFileReference(const char16_t* text, char16_t* path)
{
    if (!IsModFileReference(text) || !path)
        return false;
    bool converted = false;
    const std::string reference = Platform::Utf16ToUtf8(std::u16string_view(text), &converted);
    if (!converted)
        return false;
    App::ModdingServices* modding = App::ModdingServices::Get();
    // Held until the function returns, because the framework, its file service and the text behind
    // full are used up to the final copy. Without a modding service an empty lock stands in and
    // the lookup ends in false.
    const App::ModdingServices::ScopedLock lock = modding ? modding->Lock() : App::ModdingServices::ScopedLock();
    Modding::Framework* framework = modding ? modding->GetFramework() : nullptr;
    Modding::FileService* files = framework ? framework->GetFileService() : nullptr;
    Modding::FilePath full;
    if (!files || !files->ResolveModFileReference(reference.c_str(), full))
        return false;
    const char16_t* wide = full.GetWide();
    if (!wide)
        return false;
    const size_t length = std::char_traits<char16_t>::length(wide);
    // A cut path would name another file.
    if (length >= GameCore::ContentFileList::kPathUnits)
        return false;
    // The extra unit copies the terminator. This is the only write to path, so the caller's buffer
    // is unchanged whenever the answer is false.
    std::memcpy(path, wide, (length + 1) * sizeof(char16_t));
    return true;
}

/*
 * Answers the gameplay library's calls into the program, mostly by passing them on to the
 * controller, the message bridge, the serializer and the log and script singletons. Get creates
 * the one object under a lock, and Destroy deletes it under the same lock. In between, Query and
 * Release move an atomic count that never drops below the program's own reference, so the count
 * does not end the object's life. Cache updates are the exception to plain forwarding: their
 * record is built here and queued as an event.
 */
#include "App/GameCoreSupport/GameCoreHostServices.h"

#include "App/GameCoreSupport/Colors.h"
#include "App/GameCoreSupport/GameCoreController.h"
#include "App/GameCoreSupport/GameCore_ScriptSystem.h"
#include "App/GameCoreSupport/GameCore_Serializer_StatusMessage.h"
#include "App/GameCoreSupport/GameCore_Utility_DirtyComponentsManager.h"
#include "App/GameCoreSupport/LogFile.h"
#include "App/GameCoreSupport/LogFileSet.h"
#include "App/GameCoreSupport/MessageBridge/MessageHandlerMap.h"
#include "App/Vlq6App.h"
#include "Database/GameplayDatabase.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Queues/GameCoreEventQueue.h"

#include <cstring>
#include <mutex>

namespace
{
// Guards the pointer below only while it is created or deleted. A caller that kept the result of
// Get is not covered, so Destroy must come after the last use.
std::mutex g_Lock;
GameCoreHostServices* g_pServices = nullptr;
} // namespace

GameCoreHostServices* GameCoreHostServices::Get()
{
    std::lock_guard<std::mutex> guard(g_Lock);
    if (!g_pServices)
    {
        // Called for their side effect: both singletons exist before the object that hands them
        // out. g_Lock is held and is not recursive, so neither may call back into
        // GameCoreHostServices::Get.
        LogFileSet::Get();
        GameCoreScriptSystem::Get();
        g_pServices = new GameCoreHostServices;
    }
    return g_pServices;
}

// Both ids lead to the same object. A successful call adds a reference the caller must give back
// through Release; an unknown id gives null and leaves the count alone.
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
    // A plain decrement could take the count to 0 before anyone noticed. Here a failed exchange
    // reloads `count`, so the test for more than 1 is repeated on the fresh value when several
    // threads release at once.
    while (count > 1 && !m_uReferences.compare_exchange_weak(count, count - 1))
    {
    }
    // `count` still holds the value from before the exchange: going from 2 to 1 leaves it at 2 and
    // returns here. At 1 the loop never ran and nothing was lowered.
    if (count > 1)
        return;
    // Only the host's own reference is left: the next context would get a freed object.
    if (m_bExtraReleaseLogged.exchange(true))
        return;
    if (LogFile* file = LogFileSet::Get()->OpenFile(u"GameCore.log", 0, nullptr))
        file->Printf("GameCoreHostServices: a release without a reference was ignored.");
}

void GameCoreHostServices::Destroy()
{
    std::lock_guard<std::mutex> guard(g_Lock);
    // Deletes without looking at the count. Deleting null does nothing, so a call before the first
    // Get or a second call is harmless to this pointer.
    delete g_pServices;
    g_pServices = nullptr;
    // Comes after the delete, in reverse order of creation. The log-file set is not destroyed
    // here.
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
    // The GameCore:: prefix is needed: the bare name would find this member first and call itself
    // without end. The same holds for ReceiveGameMessage below.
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
    // A fixed answer; it says nothing about what became of the message.
    return 0;
}

const char* GameCoreHostServices::GetPlayerColorTypeName(uint32_t colorType)
{
    const PlayerColors::Entry* entry = PlayerColors::FindEntryOrNull(colorType);
    // An unknown color type and an entry without a name both give an empty string, so the library
    // never gets null.
    return entry && entry->m_pName ? entry->m_pName : "";
}

void GameCoreHostServices::Acknowledge(uint32_t messageType)
{
    // Other message types are accepted and have no effect.
    if (messageType == kReadyAcknowledgement)
        GameCoreController::Get()->ClearReadyMessageOutstanding();
}

bool GameCoreHostServices::IsPresentationBlocked()
{
    return GameCoreController::Get()->IsPresentationBlocked();
}

const char* GameCoreHostServices::GetGameplayDatabaseUri()
{
    App::Vlq6App* app = App::Vlq6App::Get();
    // Null when there is no application or no gameplay database, so unlike the color name this
    // result must be checked.
    GameplayDatabase* database = app ? app->GetGameplayDatabase() : nullptr;
    return database ? database->GetURI() : nullptr;
}

int32_t GameCoreHostServices::PostCacheUpdateExtra(int32_t value, int32_t extra,
                                                   GameCore::ComponentRef component)
{
    GameCoreEvent::CacheUpdate::Data payload{};
    // The last two words are room for the 8-byte component reference. Value 7 and extra 0 give 7,
    // 0 and the two halves of the reference.
    uint32_t words[4] = {uint32_t(value), uint32_t(extra), 0, 0};
    // The copies below go by raw size, so a changed layout must stop the build: the record needs 4
    // + 16 = 20 bytes.
    static_assert(sizeof component == 8 && sizeof payload >= 4 + sizeof words);
    std::memcpy(&words[2], &component, sizeof component);
    // Skips the first 4 bytes, the sequence, which stay zero from the initialisation; value, extra
    // and the reference halves land at offsets 4, 8, 12 and 16.
    std::memcpy(reinterpret_cast<uint8_t*>(&payload) + 4, words, sizeof words);
    Events::EventDescriptor& descriptor = Events::DescriptorOf<GameCoreEvent::CacheUpdate>();
    // Runs before the event is queued and gets a writable pointer, so anything the hook changes in
    // the payload is what gets posted.
    if (Events::EventCallback* hook = descriptor.m_pPrePost; hook && hook->m_pfnFunction)
        hook->m_pfnFunction(hook->m_pUserData, &payload);
    GameCoreEventQueue::Posted<GameCoreEvent::CacheUpdate> posted(g_EventSystemGameCore.CurrentQueue(),
                                                                  payload);
    return 0;
}

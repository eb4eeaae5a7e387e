// The snapshot a host sends to a player who joins a running game: a saved game written to
// memory, kept while a game-sync check runs so that joiners of one check share one save; and
// on the joiner, the load of a received snapshot, reported to the session when it ends.
#include "App/Network/NetSessionCallbacks.h"

#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "Events/Events_Base.h"
#include "Events/Systems/SerialPayloads.h"
#include "Netlace/FGameSyncManager.h"
#include "Netlace/FNetSession.h"
#include "Netlace/NetLaunchMessages.h"
#include "Netlace/NetLog.h"
#include "Platform/Allocator.h"
#include "Platform/Log.h"
#include "Serialization/Streams/MemoryOutputStream.h"
#include "Serialization/Streams/PackageMemoryStream.h"

namespace
{
// Snapshot flag of a save made during a game-sync check.
constexpr uint32_t kSnapshotFlagsDuringSync = 128;

// Saves and loads of snapshots go to memory.
SaveRequest SnapshotLocation(uint32_t options)
{
    SaveRequest request;
    request.m_iType = SAVE_TYPE_NETWORK_MULTIPLAYER;
    request.m_iLocation = SAVE_LOCATION_IO_STREAM;
    request.m_uiOptions = options;
    return request;
}

bool IsSyncInProgress()
{
    const FGameSyncManager* sync = FGameSyncManager::Get();
    return sync && sync->IsSyncInProgress();
}
} // namespace

NetSessionCallbacks::NetSessionCallbacks()
{
    Events::Subscribe<SerialEvent::SaveComplete, &NetSessionCallbacks::OnSaveComplete>(this);
    Events::Subscribe<SerialEvent::LoadComplete, &NetSessionCallbacks::OnLoadComplete>(this);
}

NetSessionCallbacks::~NetSessionCallbacks()
{
    Events::Unsubscribe<SerialEvent::SaveComplete>(
        Events::ListenerDelegate::Bind<&NetSessionCallbacks::OnSaveComplete>(this));
    Events::Unsubscribe<SerialEvent::LoadComplete>(
        Events::ListenerDelegate::Bind<&NetSessionCallbacks::OnLoadComplete>(this));
}

bool NetSessionCallbacks::RequestSnapshotData()
{
    if (m_eSnapshotState == kSnapshotReady)
    {
        SendCachedSnapshot();
        return true;
    }
    if (m_eSnapshotState == kSnapshotSaveRequested)
        return true; // on its way
    Platform::LogLinePrintf(NetLog::kMessageLog, " Creating new save request for snapshot data.\r\n");
    m_eSnapshotState = kSnapshotSaveRequested;
    if (m_pSnapshotStream)
        return true;
    m_pSnapshotStream =
        std::make_unique<Serialization::MemoryOutputStream>(Platform::GetDefaultAllocator(), kSnapshotCapacity);
    if (GameCoreSerializer::RequestSave(u"", SnapshotLocation(0), m_pSnapshotStream.get()))
        return true;
    // Another save or load holds the saving layer: the session asks again later, and the
    // completion of that other request is not taken for this one.
    Platform::LogLinePrintf(NetLog::kMessageLog, " Snapshot save request refused, the saving layer is busy.\r\n");
    m_pSnapshotStream.reset();
    m_eSnapshotState = kSnapshotEmpty;
    return false;
}

void NetSessionCallbacks::OnSaveComplete(const void* payload)
{
    if (m_eSnapshotState != kSnapshotSaveRequested)
        return;
    const auto* saved = static_cast<const SerialEvent::SaveCompleteData*>(payload);
    if (saved && saved->m_iResult != 0)
    {
        // A failed save is no game to send: the next request saves again.
        Platform::LogLinePrintf(NetLog::kMessageLog, " Snapshot save failed. Result: %i\r\n", saved->m_iResult);
        m_pSnapshotStream.reset();
        m_eSnapshotState = kSnapshotEmpty;
        return;
    }
    Platform::LogLinePrintf(NetLog::kMessageLog, " Snapshot save complete.\r\n");
    m_eSnapshotState = kSnapshotReady;
    SendCachedSnapshot();
}

void NetSessionCallbacks::SendCachedSnapshot()
{
    Platform::LogLinePrintf(NetLog::kMessageLog, " Sending cached snapshot data to network session.\r\n");
    if (m_eSnapshotState != kSnapshotReady)
        return;
    const bool syncing = IsSyncInProgress();
    if (m_pSession && m_pSnapshotStream)
        m_pSession->OnSnapshotReceived(m_pSnapshotStream->GetData(),
                                       static_cast<uint32_t>(m_pSnapshotStream->GetSize()),
                                       syncing ? kSnapshotFlagsDuringSync : 0);
    if (!syncing)
        EmptyCachedSnapshot();
}

void NetSessionCallbacks::EmptyCachedSnapshot()
{
    if (m_eSnapshotState != kSnapshotReady)
        return;
    Platform::LogLinePrintf(NetLog::kMessageLog, " Emptying cached snapshot.\r\n");
    m_eSnapshotState = kSnapshotEmpty;
    m_pSnapshotStream.reset();
}

bool NetSessionCallbacks::CanSendSnapshots()
{
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    if (!app || !app->IsInGameOrLoading())
        return false;
    if (CanRecieveMessage())
        return true;
    const GameCoreController* controller = GameCoreController::Get();
    return controller && controller->IsAwaitingTurnSync();
}

void NetSessionCallbacks::OnSnapshotReceived(const uint8_t* data, uint32_t length, uint32_t loadFlags)
{
    if (!data || length == 0)
        return;
    // The serializer copies the bytes before the request returns.
    Serialization::PackageMemoryStream stream(data, length);
    if (GameCoreSerializer::RequestLoad(u"", SnapshotLocation(loadFlags), &stream))
        m_bSnapshotLoadRequested = true;
    else
        Platform::LogLinePrintf(NetLog::kMessageLog, " Snapshot load request refused, the saving layer is busy.\r\n");
}

void NetSessionCallbacks::OnLoadComplete(const void*)
{
    // Only the end of a snapshot's load is the session's business.
    if (!m_bSnapshotLoadRequested)
        return;
    m_bSnapshotLoadRequested = false;
    if (!m_pSession)
        return;
    NetSnapshotProcessed processed(m_pSession->GetLocalPlayerID(), false);
    m_pSession->BroadcastMessage(processed, true);
}

#pragma once
// The store's workshop interface, kept in folders. Without a workshop root (set by
// Store::Test::SetWorkshopRoot or AUREVANT_STORE_WORKSHOP) SteamUGC() answers null, as it does
// before SteamAPI_Init and after SteamAPI_Shutdown.
//
// Layout of the root:
//   available/<id>/   what a download of item <id> fetches
//   installed/<id>/   an installed item
//   subscribed        subscribed ids, one per line, in subscription order
//
// A download copies a share of the item at every pump into a temporary folder and renames it
// into place at the end; then DownloadItemResult_t and (on success) ItemInstalled_t are queued.
// Every notification waits for SteamAPI_RunCallbacks like any other callback.
#include "Store/Steam.h"

#include <cstdint>

using PublishedFileId_t = uint64_t;

enum EItemState : uint32_t
{
    k_EItemStateNone = 0,
    k_EItemStateSubscribed = 1,
    k_EItemStateInstalled = 4,
    k_EItemStateNeedsUpdate = 8,
    k_EItemStateDownloading = 16,
    k_EItemStateDownloadPending = 32,
};

struct RemoteStoragePublishedFileSubscribed_t
{
    enum
    {
        k_iCallback = 1321
    };
    PublishedFileId_t m_nPublishedFileId;
    AppId_t m_nAppID;
};
struct ItemInstalled_t
{
    enum
    {
        k_iCallback = 3405
    };
    AppId_t m_unAppID;
    PublishedFileId_t m_nPublishedFileId;
};
struct DownloadItemResult_t
{
    enum
    {
        k_iCallback = 3406
    };
    AppId_t m_unAppID;
    PublishedFileId_t m_nPublishedFileId;
    EResult m_eResult;
};

class ISteamUGC
{
public:
    // Non-zero call handles; the subscription change is written at once.
    SteamAPICall_t SubscribeItem(PublishedFileId_t id);
    SteamAPICall_t UnsubscribeItem(PublishedFileId_t id);
    uint32_t GetNumSubscribedItems();
    // Fills at most maxEntries ids in subscription order; the number filled.
    uint32_t GetSubscribedItems(PublishedFileId_t* ids, uint32_t maxEntries);
    // EItemState bits.
    uint32_t GetItemState(PublishedFileId_t id);
    // Size on disk, the absolute folder (false when it does not fit folderSize with its
    // terminator; never cut) and the folder's modification time in seconds.
    bool GetItemInstallInfo(PublishedFileId_t id, uint64_t* sizeOnDisk, char* folder, uint32_t folderSize,
                            uint32_t* timeStamp);
    // Bytes copied and the total of a download under way (or of an installed item).
    bool GetItemDownloadInfo(PublishedFileId_t id, uint64_t* downloaded, uint64_t* total);
    // False when the item is not available; true when it starts or is already under way.
    bool DownloadItem(PublishedFileId_t id, bool highPriority);
};

ISteamUGC* SteamUGC();

namespace Store::Test
{
// An empty or null root switches the workshop off (the environment is then not read again).
void SetWorkshopRoot(const char* root);
// The share of an item a download copies at each pump (0 < share <= 1; all at once by default).
void SetWorkshopDownloadShare(double share);
// The result the next downloads end with (k_EResultOK by default).
void SetWorkshopDownloadResult(EResult result);
// As the store does in the background: copies available/<id> into installed/<id> now and
// queues ItemInstalled_t. False when the item is not available.
bool InstallWorkshopItem(PublishedFileId_t id);
// A subscription made outside the program: appended to "subscribed", queues the 1321 notice.
void SubscribeWorkshopItemFromOutside(PublishedFileId_t id);
void SetWorkshopNeedsUpdate(PublishedFileId_t id, bool needsUpdate);
} // namespace Store::Test

namespace Store::Detail
{
// Called by the pump before it delivers, and by Store::Test::Reset.
void StepWorkshopDownloads();
void ResetWorkshop();
bool IsStoreInitialized();
} // namespace Store::Detail

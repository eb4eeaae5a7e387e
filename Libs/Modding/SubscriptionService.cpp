/*
 * Tracks Steam Workshop subscriptions and downloads and passes installed items to mod discovery.
 * Initialize registers what is already installed; after that, Steam's callbacks report finished
 * downloads, installations and new subscriptions. Both paths end in RegisterInstalledItem, which
 * adds the item's folder as a search path tagged with its published file id. m_inFlight holds ids
 * whose download result is still awaited, and such an item is not reported as installed until the
 * result arrives.
 */
#include "Modding/SubscriptionService.h"

#include "Modding/FilePath.h"
#include "Store/Ugc.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace Modding
{
namespace
{
constexpr uint32_t kFolderBufferSize = 260;

bool Contains(const std::vector<uint64_t>& ids, uint64_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
} // namespace

// The store's three notifications, registered for the service's whole life.
struct Subscriptions::Callbacks
{
    // CCallback registers itself on construction with this object's address, so the object must
    // stay where it was built. The unique_ptr in Subscriptions sees to that.
    explicit Callbacks(Subscriptions* owner)
        : owner(owner), downloadResult(this, &Callbacks::OnDownloadResult), installed(this, &Callbacks::OnInstalled),
          subscribed(this, &Callbacks::OnSubscribed)
    {
    }
    void OnDownloadResult(DownloadItemResult_t* data)
    {
        if (data)
            owner->OnDownloadResult(data->m_nPublishedFileId, data->m_eResult);
    }
    void OnInstalled(ItemInstalled_t* data)
    {
        if (data)
            owner->OnInstalled("ItemInstalled_t", data->m_nPublishedFileId);
    }
    void OnSubscribed(RemoteStoragePublishedFileSubscribed_t* data)
    {
        if (data)
            owner->OnInstalled("RemoteStoragePublishedFileSubscribed_t", data->m_nPublishedFileId);
    }

    // Not owned: the owner holds this object and so outlives it.
    Subscriptions* owner;
    CCallback<Callbacks, DownloadItemResult_t> downloadResult;
    CCallback<Callbacks, ItemInstalled_t> installed;
    CCallback<Callbacks, RemoteStoragePublishedFileSubscribed_t> subscribed;
};

Subscriptions::Subscriptions() : m_callbacks(std::make_unique<Callbacks>(this))
{
}

// Defined here because unique_ptr needs the complete Callbacks type to destroy it.
Subscriptions::~Subscriptions() = default;

// Works without a framework too, but then nothing is logged or registered.
bool Subscriptions::Initialize(IFramework* framework)
{
    m_framework = framework;
    std::vector<uint64_t> ids;
    ListSubscriptions(ids);
    char line[256];
    std::snprintf(line, sizeof(line), "Subscription Service - Detected %i subscriptions", int(ids.size()));
    if (m_framework)
        m_framework->LogMessage(line);
    for (uint64_t id : ids)
    {
        // A set of bit flags, taken once so that the tests on it below see the same moment.
        const uint32_t state = ItemState(id);
        std::snprintf(line, sizeof(line),
                      "Subscription Service - Subscription %" PRIu64 " - Installed? %d, Downloading? %d, "
                      "DownloadPending? %d",
                      id, IsInstalled(id) ? 1 : 0, IsDownloading(id) ? 1 : 0,
                      (state & k_EItemStateDownloadPending) ? 1 : 0);
        if (m_framework)
            m_framework->LogMessage(line);
        // The application discovers once after start-up.
        if (!IsInFlight(id) && (state & k_EItemStateInstalled))
            RegisterInstalledItem(id, false);
    }
    return true;
}

// The callbacks stay registered until destruction. One that arrives after this finds no framework,
// so it neither logs nor registers anything.
bool Subscriptions::Shutdown()
{
    m_requested.clear();
    m_inFlight.clear();
    m_framework = nullptr;
    return true;
}

// With download false, Steam is asked to subscribe. With download true, only a download is
// started, and the id stays in m_requested until Shutdown, so a repeated request is ignored.
void Subscriptions::Subscribe(uint64_t publishedFileId, bool download)
{
    if (!download)
    {
        if (ISteamUGC* ugc = SteamUGC())
            ugc->SubscribeItem(publishedFileId);
        return;
    }
    if (IsRequested(publishedFileId))
        return;
    m_requested.push_back(publishedFileId);
    StartDownload(publishedFileId);
}

uint64_t Subscriptions::Unsubscribe(uint64_t publishedFileId)
{
    ISteamUGC* ugc = SteamUGC();
    return ugc ? ugc->UnsubscribeItem(publishedFileId) : k_uAPICallInvalid;
}

// Sized for the count Steam gives, then cut to what it filled in: with room for 5 ids and 3
// filled, 3 remain. The min keeps the second resize from adding zero ids.
void Subscriptions::ListSubscriptions(std::vector<uint64_t>& ids)
{
    ids.clear();
    ISteamUGC* ugc = SteamUGC();
    if (!ugc)
        return;
    ids.resize(ugc->GetNumSubscribedItems());
    const uint32_t filled = ugc->GetSubscribedItems(ids.data(), uint32_t(ids.size()));
    ids.resize(std::min<size_t>(filled, ids.size()));
}

void Subscriptions::GetRequestedDownloads(std::vector<uint64_t>& ids)
{
    ids = m_requested;
}

// Without Steam the state is 0, so the flag tests built on it answer false.
uint32_t Subscriptions::ItemState(uint64_t publishedFileId)
{
    ISteamUGC* ugc = SteamUGC();
    return ugc ? ugc->GetItemState(publishedFileId) : 0;
}

bool Subscriptions::IsInFlight(uint64_t publishedFileId) const
{
    return Contains(m_inFlight, publishedFileId);
}

bool Subscriptions::IsSubscribed(uint64_t publishedFileId)
{
    return (ItemState(publishedFileId) & k_EItemStateSubscribed) != 0;
}

// An item being updated may already carry Steam's installed flag; while its download is in flight
// this still answers false.
bool Subscriptions::IsInstalled(uint64_t publishedFileId)
{
    if (!SteamUGC() || IsInFlight(publishedFileId))
        return false;
    return (ItemState(publishedFileId) & k_EItemStateInstalled) != 0;
}

bool Subscriptions::NeedsUpdate(uint64_t publishedFileId)
{
    return (ItemState(publishedFileId) & k_EItemStateNeedsUpdate) != 0;
}

// Also true from the moment StartDownload records the id, even before Steam sets its own
// downloading flag.
bool Subscriptions::IsDownloading(uint64_t publishedFileId)
{
    if (!SteamUGC())
        return false;
    return IsInFlight(publishedFileId) || (ItemState(publishedFileId) & k_EItemStateDownloading) != 0;
}

bool Subscriptions::IsDownloadPending(uint64_t publishedFileId)
{
    return (ItemState(publishedFileId) & k_EItemStateDownloadPending) != 0;
}

bool Subscriptions::IsRequested(uint64_t publishedFileId)
{
    return SteamUGC() && Contains(m_requested, publishedFileId);
}

// Reverses RegisterInstalledItem, which gave the published file id to AddSearchPath as the tag.
// Tag 0 means that the mod's search path did not come from a Workshop item.
bool Subscriptions::GetSubscriptionIdForMod(uint32_t modRowId, uint64_t& publishedFileId)
{
    publishedFileId = 0;
    ModDiscoveryService* discovery = m_framework ? m_framework->GetModDiscoveryService() : nullptr;
    uint64_t tag = 0;
    if (!discovery || !discovery->GetSearchPathTagForMod(modRowId, tag) || tag == 0)
        return false;
    publishedFileId = tag;
    return true;
}

bool Subscriptions::StartDownload(uint64_t publishedFileId)
{
    ISteamUGC* ugc = SteamUGC();
    if (!ugc)
        return false;
    // Recorded before Steam is asked, so the item already counts as downloading when the call is
    // made. An id is entered only once.
    if (!IsInFlight(publishedFileId))
        m_inFlight.push_back(publishedFileId);
    return ugc->DownloadItem(publishedFileId, false);
}

bool Subscriptions::GetInstalledSize(uint64_t publishedFileId, uint64_t& size)
{
    size = 0;
    ISteamUGC* ugc = SteamUGC();
    // The folder and time stamp are outputs the call requires; only the size is passed on.
    char folder[kFolderBufferSize];
    uint32_t stamp = 0;
    return ugc && ugc->GetItemInstallInfo(publishedFileId, &size, folder, kFolderBufferSize, &stamp);
}

bool Subscriptions::GetDownloadProgress(uint64_t publishedFileId, uint64_t& downloaded, uint64_t& total)
{
    downloaded = total = 0;
    ISteamUGC* ugc = SteamUGC();
    return ugc && ugc->GetItemDownloadInfo(publishedFileId, &downloaded, &total);
}

// Adds the item's install folder to mod discovery. With discover false the path is only added, so
// a caller with many items can leave the scan for later. False when Steam, the framework, the
// install info or discovery is not available, or the path is refused.
bool Subscriptions::RegisterInstalledItem(uint64_t publishedFileId, bool discover)
{
    ISteamUGC* ugc = SteamUGC();
    if (!ugc || !m_framework)
        return false;
    uint64_t size = 0;
    uint32_t stamp = 0;
    char folder[kFolderBufferSize];
    if (!ugc->GetItemInstallInfo(publishedFileId, &size, folder, kFolderBufferSize, &stamp))
        return false;
    ModDiscoveryService* discovery = m_framework->GetModDiscoveryService();
    if (!discovery)
        return false;
    if (!discovery->AddSearchPath(FilePath(folder), publishedFileId))
        return false;
    if (discover)
        discovery->DiscoverMods();
    return true;
}

void Subscriptions::OnDownloadResult(uint64_t publishedFileId, int32_t result)
{
    // Declared first so that the lock, if a guard is set, is held until the method returns. The
    // mutex is recursive, so a thread that already holds it can enter again.
    std::unique_lock<std::recursive_mutex> lock;
    if (m_guard)
        lock = m_guard();
    char line[256];
    std::snprintf(line, sizeof(line), "SteamCallback - DownloadItemResult_t - Result: %i, FileId: %" PRIu64,
                  int(result), publishedFileId);
    if (m_framework)
        m_framework->LogMessage(line);
    // Must come before the IsInstalled test, which answers false for an id still in flight. The id
    // is removed after a failed download as well.
    m_inFlight.erase(std::remove(m_inFlight.begin(), m_inFlight.end(), publishedFileId), m_inFlight.end());
    if (result == k_EResultOK && IsInstalled(publishedFileId))
        RegisterInstalledItem(publishedFileId, true);
}

// Serves both the installation and the subscription callback; the name is used only in the log
// line.
void Subscriptions::OnInstalled(const char* callbackName, uint64_t publishedFileId)
{
    std::unique_lock<std::recursive_mutex> lock;
    if (m_guard)
        lock = m_guard();
    char line[256];
    std::snprintf(line, sizeof(line), "SteamCallback - %s - FileId: %" PRIu64, callbackName, publishedFileId);
    if (m_framework)
        m_framework->LogMessage(line);
    // False while this service's own download of the item is in flight; OnDownloadResult then does
    // the registration. A new subscription whose files are not there yet is passed over in the
    // same way.
    if (IsInstalled(publishedFileId))
        RegisterInstalledItem(publishedFileId, true);
}
} // namespace Modding

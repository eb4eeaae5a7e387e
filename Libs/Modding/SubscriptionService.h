#pragma once
// Workshop items as mods: every installed subscribed item's folder becomes a search folder of
// the discovery service, tagged with the item's published-file id; items that finish
// installing while the program runs are registered and discovered at once. Everything that
// needs the store's workshop interface answers false (or does nothing) without it.
#include "Modding/Interfaces.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Modding
{
class Subscriptions final : public SubscriptionService
{
public:
    // Held while a store notification changes the framework (content runs may hold it on a
    // worker thread). Without one the notifications take no lock.
    using NotificationGuard = std::function<std::unique_lock<std::recursive_mutex>()>;

    Subscriptions();
    ~Subscriptions() override;
    Subscriptions(const Subscriptions&) = delete;
    Subscriptions& operator=(const Subscriptions&) = delete;

    void SetNotificationGuard(NotificationGuard guard) { m_guard = std::move(guard); }

    bool Initialize(IFramework* framework) override;
    bool Shutdown() override;
    void Subscribe(uint64_t publishedFileId, bool download) override;
    uint64_t Unsubscribe(uint64_t publishedFileId) override;
    void ListSubscriptions(std::vector<uint64_t>& ids) override;
    void GetRequestedDownloads(std::vector<uint64_t>& ids) override;
    bool IsSubscribed(uint64_t publishedFileId) override;
    bool IsInstalled(uint64_t publishedFileId) override;
    bool NeedsUpdate(uint64_t publishedFileId) override;
    bool IsDownloading(uint64_t publishedFileId) override;
    bool IsDownloadPending(uint64_t publishedFileId) override;
    bool IsRequested(uint64_t publishedFileId) override;
    bool GetSubscriptionIdForMod(uint32_t modRowId, uint64_t& publishedFileId) override;
    bool StartDownload(uint64_t publishedFileId) override;
    bool GetInstalledSize(uint64_t publishedFileId, uint64_t& size) override;
    bool GetDownloadProgress(uint64_t publishedFileId, uint64_t& downloaded, uint64_t& total) override;

private:
    struct Callbacks;

    bool RegisterInstalledItem(uint64_t publishedFileId, bool discover);
    bool IsInFlight(uint64_t publishedFileId) const;
    uint32_t ItemState(uint64_t publishedFileId);
    void OnDownloadResult(uint64_t publishedFileId, int32_t result);
    void OnInstalled(const char* callbackName, uint64_t publishedFileId);

    IFramework* m_framework = nullptr;
    std::vector<uint64_t> m_requested;
    std::vector<uint64_t> m_inFlight;
    NotificationGuard m_guard;
    std::unique_ptr<Callbacks> m_callbacks; // last: registered once the service is whole
};
} // namespace Modding

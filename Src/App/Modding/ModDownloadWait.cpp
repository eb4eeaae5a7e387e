/*
 * Checks mod downloads once per app update and applies a dirty configuration first. Each update
 * drops installed ids from the pending list; when the last one goes, the configuration is marked
 * dirty again so that the content gets configured. While ids remain, the frame time feeds a
 * countdown that runs its callback each time a period has passed.
 */
#include "App/Modding/AppModdingFramework.h"
#include "Events/Events_Base.h"
#include "Modding/Framework.h"
#include "Platform/NumberConversion.h"

#include <algorithm>

void ModDownloadWaitTimer::Advance(int64_t elapsedMicroseconds)
{
    // A remainder of exactly zero does not fire yet. The overshoot is dropped: with 10 left and a
    // step of 50, the callback runs once and the count restarts at the full period.
    m_remaining -= elapsedMicroseconds;
    if (m_remaining >= 0)
        return;
    m_remaining = m_period;
    if (m_callback)
        m_callback();
}

void AppModdingFramework::OnAppUpdate(const void* data)
{
    // A content run on the load job holds the lock: the frame goes on and the next one looks again.
    const ScopedLock lock = TryLock();
    if (!lock.owns_lock())
        return;
    if (IsConfigurationDirty())
    {
        GameplayContentConfigureResult result;
        ConfigureGameContent(result);
    }
    Modding::SubscriptionService* subscriptions = m_framework->GetSubscriptionService();
    if (m_pendingDownloads.empty() || !subscriptions)
        return;
    m_pendingDownloads.erase(std::remove_if(m_pendingDownloads.begin(), m_pendingDownloads.end(),
                                            [subscriptions](uint64_t id) { return subscriptions->IsInstalled(id); }),
                             m_pendingDownloads.end());
    if (m_pendingDownloads.empty())
    {
        m_framework->LogMessage("Finished waiting for mods to download!  Requesting configure content.");
        m_queuedDownloads = 0;
        // The flag was already tested above, so the configuring happens on a later update, not in
        // this one.
        SetConfigurationDirty();
        return;
    }
    const auto* frame = static_cast<const LocalMachineEvent::AppUpdateData*>(data);
    const double seconds = frame ? frame->m_fFrameTime : 0.0;
    // A frame of 0.016 s advances the wait by 16000 microseconds; without frame data it advances
    // by 0.
    m_downloadWait.Advance(Platform::ClampToInt64(seconds * 1000000.0));
}

void AppModdingFramework::PostDownloadStatus()
{
    uint64_t downloaded = 0;
    uint64_t total = 0;
    if (Modding::SubscriptionService* subscriptions = m_framework->GetSubscriptionService())
    {
        for (uint64_t id : m_pendingDownloads)
        {
            uint64_t done = 0;
            uint64_t size = 0;
            // An id without progress adds nothing to the byte sums but still counts as downloading
            // below.
            if (subscriptions->GetDownloadProgress(id, done, size))
            {
                downloaded += done;
                total += size;
            }
        }
    }
    if (auto record = Events::Queue<SerialEvent::SubscriptionDownloadStatus>())
    {
        // Capped because the cast alone would wrap: 65536 pending ids would be reported as 0.
        record->m_uDownloading = static_cast<uint16_t>(std::min<size_t>(m_pendingDownloads.size(), 0xFFFF));
        record->m_uSecondCount = m_queuedDownloads;
        record->m_uBytesDownloaded = downloaded;
        record->m_uBytesTotal = total;
    }
    m_downloadWait.SetPeriod(ModDownloadWaitTimer::kSecond);
}

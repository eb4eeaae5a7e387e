#include "Store/Ugc.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace
{
struct DownloadFile
{
    fs::path relative;
    uint64_t size;
};

struct Download
{
    std::vector<DownloadFile> files;
    size_t fileIndex = 0;
    uint64_t fileOffset = 0;
    uint64_t copied = 0;
    uint64_t total = 0;
    bool started = false;
};

struct WorkshopState
{
    std::recursive_mutex lock;
    bool rootChosen = false; // by a test; otherwise the environment decides
    std::string root;
    double share = 1.0;
    EResult result = k_EResultOK;
    std::map<PublishedFileId_t, Download> downloads;
    std::set<PublishedFileId_t> needsUpdate;
    SteamAPICall_t nextCall = 1;
};

WorkshopState& Workshop()
{
    static WorkshopState state;
    return state;
}

ISteamUGC g_ugc;

std::string Root(WorkshopState& state)
{
    if (state.rootChosen)
        return state.root;
    const char* value = std::getenv("AUREVANT_STORE_WORKSHOP");
    return value ? value : "";
}

std::string IdText(PublishedFileId_t id)
{
    return std::to_string(id);
}

fs::path ItemFolder(const std::string& root, const char* kind, PublishedFileId_t id)
{
    return fs::path(root) / kind / IdText(id);
}

bool IsFolder(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

// Lines that are not a whole decimal id are skipped.
std::vector<PublishedFileId_t> ReadSubscribed(const std::string& root)
{
    std::vector<PublishedFileId_t> ids;
    std::ifstream in(fs::path(root) / "subscribed");
    std::string line;
    while (std::getline(in, line))
    {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        PublishedFileId_t id = 0;
        const char* end = line.data() + line.size();
        auto [next, error] = std::from_chars(line.data(), end, id);
        if (error == std::errc() && next == end && id != 0 && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    return ids;
}

void WriteSubscribed(const std::string& root, const std::vector<PublishedFileId_t>& ids)
{
    std::error_code error;
    fs::create_directories(root, error);
    std::ofstream out(fs::path(root) / "subscribed", std::ios::trunc);
    for (PublishedFileId_t id : ids)
        out << id << '\n';
}

// Regular files only: links inside an item are not followed out of it.
std::vector<DownloadFile> ListFiles(const fs::path& folder, uint64_t& total)
{
    std::vector<DownloadFile> files;
    total = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        std::error_code statusError;
        if (!fs::is_regular_file(it->symlink_status(statusError)))
            continue;
        const uint64_t size = it->file_size(statusError);
        if (statusError)
            continue;
        files.push_back({fs::relative(it->path(), folder, statusError), size});
        total += size;
    }
    std::sort(files.begin(), files.end(),
              [](const DownloadFile& a, const DownloadFile& b) { return a.relative < b.relative; });
    return files;
}

void Queue(int32_t id, const void* payload, size_t size)
{
    Store::Test::QueueCallback(id, payload, size);
}

void QueueInstalled(PublishedFileId_t id)
{
    ItemInstalled_t installed{};
    installed.m_unAppID = SteamUtils() ? SteamUtils()->GetAppID() : Store::kDefaultAppId;
    installed.m_nPublishedFileId = id;
    Queue(ItemInstalled_t::k_iCallback, &installed, sizeof(installed));
}

fs::path TemporaryFolder(const std::string& root, PublishedFileId_t id)
{
    return fs::path(root) / "installed" / (".download-" + IdText(id));
}

// Replaces installed/<id> with the finished temporary folder.
bool MoveIntoPlace(const std::string& root, const fs::path& from, PublishedFileId_t id)
{
    std::error_code error;
    const fs::path target = ItemFolder(root, "installed", id);
    fs::remove_all(target, error);
    fs::rename(from, target, error);
    return !error;
}

// Copies up to budget bytes; true when the whole item is copied.
bool CopySome(const std::string& root, PublishedFileId_t id, Download& download, uint64_t budget)
{
    const fs::path source = ItemFolder(root, "available", id);
    const fs::path target = TemporaryFolder(root, id);
    std::error_code error;
    fs::create_directories(target, error);
    while (download.fileIndex < download.files.size())
    {
        const DownloadFile& file = download.files[download.fileIndex];
        const fs::path to = target / file.relative;
        fs::create_directories(to.parent_path(), error);
        const uint64_t left = file.size - download.fileOffset;
        const uint64_t take = std::min(left, budget);
        {
            std::ifstream in(source / file.relative, std::ios::binary);
            std::ofstream out(to, download.fileOffset == 0 ? std::ios::binary | std::ios::trunc
                                                           : std::ios::binary | std::ios::app);
            in.seekg(std::streamoff(download.fileOffset));
            std::vector<char> buffer(size_t(std::min<uint64_t>(take, 1 << 16)));
            uint64_t done = 0;
            while (done < take && in && out)
            {
                const size_t chunk = size_t(std::min<uint64_t>(buffer.size(), take - done));
                in.read(buffer.data(), std::streamsize(chunk));
                const std::streamsize got = in.gcount();
                if (got <= 0)
                    break;
                out.write(buffer.data(), got);
                done += uint64_t(got);
            }
            // A file that shrank since the listing counts as copied, so the download ends.
            if (done < take)
                done = take;
        }
        download.fileOffset += take;
        download.copied += take;
        budget -= take;
        if (download.fileOffset >= file.size)
        {
            ++download.fileIndex;
            download.fileOffset = 0;
        }
        if (budget == 0 && download.fileIndex < download.files.size())
            return false;
    }
    return true;
}
} // namespace

SteamAPICall_t ISteamUGC::SubscribeItem(PublishedFileId_t id)
{
    WorkshopState& state = Workshop();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    const std::string root = Root(state);
    std::vector<PublishedFileId_t> ids = ReadSubscribed(root);
    if (id != 0 && std::find(ids.begin(), ids.end(), id) == ids.end())
    {
        ids.push_back(id);
        WriteSubscribed(root, ids);
        RemoteStoragePublishedFileSubscribed_t notice{id,
                                                      SteamUtils() ? SteamUtils()->GetAppID() : Store::kDefaultAppId};
        Queue(RemoteStoragePublishedFileSubscribed_t::k_iCallback, &notice, sizeof(notice));
    }
    return state.nextCall++;
}

SteamAPICall_t ISteamUGC::UnsubscribeItem(PublishedFileId_t id)
{
    WorkshopState& state = Workshop();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    const std::string root = Root(state);
    std::vector<PublishedFileId_t> ids = ReadSubscribed(root);
    const auto kept = std::remove(ids.begin(), ids.end(), id);
    if (kept != ids.end())
    {
        ids.erase(kept, ids.end());
        WriteSubscribed(root, ids);
    }
    return state.nextCall++;
}

uint32_t ISteamUGC::GetNumSubscribedItems()
{
    WorkshopState& state = Workshop();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return uint32_t(std::min<size_t>(ReadSubscribed(Root(state)).size(), UINT32_MAX));
}

uint32_t ISteamUGC::GetSubscribedItems(PublishedFileId_t* ids, uint32_t maxEntries)
{
    if (!ids)
        return 0;
    WorkshopState& state = Workshop();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    const std::vector<PublishedFileId_t> subscribed = ReadSubscribed(Root(state));
    const uint32_t count = uint32_t(std::min<size_t>(subscribed.size(), maxEntries));
    std::copy_n(subscribed.begin(), count, ids);
    return count;
}

uint32_t ISteamUGC::GetItemState(PublishedFileId_t id)
{
    WorkshopState& state = Workshop();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    const std::string root = Root(state);
    uint32_t bits = k_EItemStateNone;
    const std::vector<PublishedFileId_t> subscribed = ReadSubscribed(root);
    if (std::find(subscribed.begin(), subscribed.end(), id) != subscribed.end())
        bits |= k_EItemStateSubscribed;
    if (IsFolder(ItemFolder(root, "installed", id)))
        bits |= k_EItemStateInstalled;
    if (state.needsUpdate.count(id))
        bits |= k_EItemStateNeedsUpdate;
    auto download = state.downloads.find(id);
    if (download != state.downloads.end())
        bits |= download->second.started ? k_EItemStateDownloading : k_EItemStateDownloadPending;
    return bits;
}

bool ISteamUGC::GetItemInstallInfo(PublishedFileId_t id, uint64_t* sizeOnDisk, char* folder, uint32_t folderSize,
                                   uint32_t* timeStamp)
{
    WorkshopState& state = Workshop();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    const fs::path item = ItemFolder(Root(state), "installed", id);
    if (!IsFolder(item))
        return false;
    std::error_code error;
    const std::string absolute = fs::absolute(item, error).lexically_normal().string();
    if (error || !folder || absolute.size() + 1 > folderSize)
        return false;
    std::memcpy(folder, absolute.c_str(), absolute.size() + 1);
    uint64_t total = 0;
    ListFiles(item, total);
    if (sizeOnDisk)
        *sizeOnDisk = total;
    if (timeStamp)
    {
        const auto written = fs::last_write_time(item, error);
        int64_t seconds = 0;
        if (!error)
        {
            const auto system = std::chrono::file_clock::to_sys(written);
            seconds = std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
        }
        *timeStamp = uint32_t(std::clamp<int64_t>(seconds, 0, UINT32_MAX));
    }
    return true;
}

bool ISteamUGC::GetItemDownloadInfo(PublishedFileId_t id, uint64_t* downloaded, uint64_t* total)
{
    WorkshopState& state = Workshop();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    uint64_t done = 0;
    uint64_t size = 0;
    auto download = state.downloads.find(id);
    if (download != state.downloads.end())
    {
        done = download->second.copied;
        size = download->second.total;
    }
    else
    {
        const fs::path item = ItemFolder(Root(state), "installed", id);
        if (!IsFolder(item))
            return false;
        ListFiles(item, size);
        done = size;
    }
    if (downloaded)
        *downloaded = done;
    if (total)
        *total = size;
    return true;
}

bool ISteamUGC::DownloadItem(PublishedFileId_t id, bool)
{
    WorkshopState& state = Workshop();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    const fs::path source = ItemFolder(Root(state), "available", id);
    if (!IsFolder(source))
        return false;
    if (state.downloads.count(id))
        return true;
    Download download;
    download.files = ListFiles(source, download.total);
    state.downloads.emplace(id, std::move(download));
    return true;
}

ISteamUGC* SteamUGC()
{
    if (!Store::Detail::IsStoreInitialized())
        return nullptr;
    WorkshopState& state = Workshop();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return Root(state).empty() ? nullptr : &g_ugc;
}

namespace Store::Detail
{
void StepWorkshopDownloads()
{
    WorkshopState& state = Workshop();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    const std::string root = Root(state);
    for (auto it = state.downloads.begin(); it != state.downloads.end();)
    {
        const PublishedFileId_t id = it->first;
        Download& download = it->second;
        download.started = true;
        const double share = std::clamp(state.share, 1e-9, 1.0);
        const uint64_t budget = std::max<uint64_t>(1, uint64_t(std::ceil(double(download.total) * share)));
        if (!CopySome(root, id, download, budget))
        {
            ++it;
            continue;
        }
        const fs::path temporary = TemporaryFolder(root, id);
        EResult result = state.result;
        if (result == k_EResultOK && !MoveIntoPlace(root, temporary, id))
            result = k_EResultFail;
        std::error_code error;
        fs::remove_all(temporary, error);
        DownloadItemResult_t finished{};
        finished.m_unAppID = SteamUtils() ? SteamUtils()->GetAppID() : Store::kDefaultAppId;
        finished.m_nPublishedFileId = id;
        finished.m_eResult = result;
        Queue(DownloadItemResult_t::k_iCallback, &finished, sizeof(finished));
        if (result == k_EResultOK)
        {
            state.needsUpdate.erase(id);
            QueueInstalled(id);
        }
        it = state.downloads.erase(it);
    }
}

void ResetWorkshop()
{
    WorkshopState& state = Workshop();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.rootChosen = false;
    state.root.clear();
    state.share = 1.0;
    state.result = k_EResultOK;
    state.downloads.clear();
    state.needsUpdate.clear();
    state.nextCall = 1;
}
} // namespace Store::Detail

namespace Store::Test
{
void SetWorkshopRoot(const char* root)
{
    WorkshopState& state = Workshop();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.rootChosen = true;
    state.root = root ? root : "";
}

void SetWorkshopDownloadShare(double share)
{
    WorkshopState& state = Workshop();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.share = (share > 0.0 && share <= 1.0) ? share : 1.0;
}

void SetWorkshopDownloadResult(EResult result)
{
    WorkshopState& state = Workshop();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.result = result;
}

bool InstallWorkshopItem(PublishedFileId_t id)
{
    WorkshopState& state = Workshop();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    const std::string root = Root(state);
    const fs::path source = ItemFolder(root, "available", id);
    if (root.empty() || !IsFolder(source))
        return false;
    Download download;
    download.files = ListFiles(source, download.total);
    const fs::path temporary = TemporaryFolder(root, id);
    CopySome(root, id, download, UINT64_MAX);
    const bool moved = MoveIntoPlace(root, temporary, id);
    std::error_code error;
    fs::remove_all(temporary, error);
    if (moved)
        QueueInstalled(id);
    return moved;
}

void SubscribeWorkshopItemFromOutside(PublishedFileId_t id)
{
    g_ugc.SubscribeItem(id);
}

void SetWorkshopNeedsUpdate(PublishedFileId_t id, bool needsUpdate)
{
    WorkshopState& state = Workshop();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (needsUpdate)
        state.needsUpdate.insert(id);
    else
        state.needsUpdate.erase(id);
}
} // namespace Store::Test

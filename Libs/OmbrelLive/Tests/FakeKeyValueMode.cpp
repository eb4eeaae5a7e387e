// The fake client's key/value mode: a folder plays the online storage.
#include "OmbrelLive/Tests/FakeOmbrelLive.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace OmbrelLive
{
namespace
{
constexpr int32_t kInternalError = 1;
constexpr int32_t kKeyDoesNotExist = 7;
constexpr int32_t kRemoveFailed = 10;
constexpr uintmax_t kMaxValueBytes = 1u << 30;

bool ReadValue(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxValueBytes || !std::filesystem::is_regular_file(path, error))
        return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bytes.resize(size_t(size));
    const bool ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    return ok;
}

// Written beside the target and renamed into place, so a reader sees the old or the new value.
bool WriteValue(const std::string& path, const uint8_t* data, size_t size)
{
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(data, 1, size, file) == size;
    ok = std::fflush(file) == 0 && ok;
    ok = ::fsync(fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

Notification Error(uint32_t id, int32_t result)
{
    Notification record;
    record.type = kNotifyKVPDataError;
    record.requestId = id;
    record.value = result;
    return record;
}
} // namespace

bool FakeOmbrelLive::IsValidKey(const char* key)
{
    if (!key)
        return false;
    size_t length = 0;
    for (; key[length]; ++length)
    {
        const char c = key[length];
        const bool allowed =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!allowed || length >= 63)
            return false;
    }
    return length >= 1;
}

void FakeOmbrelLive::SetKeyValueRoot(const std::string& root)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_root = root;
    m_dataRequests.clear();
    connected = !root.empty();
    userState = root.empty() ? 0 : 2;
}

bool FakeOmbrelLive::PutKey(const char* key, const void* data, size_t size)
{
    if (m_root.empty() || !IsValidKey(key))
        return false;
    std::error_code error;
    std::filesystem::create_directories(m_root, error);
    return WriteValue(m_root + "/" + key, static_cast<const uint8_t*>(data), size);
}

uint32_t FakeOmbrelLive::QueueKeyValue(int32_t operation, const char* key, const void* data, uint32_t size)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!connected || !IsValidKey(key) || operation < 1 || operation > 3)
        return 0;
    if (operation == 1 && (!data || size == 0))
        return 0;
    if (m_refuseIn > 0 && --m_refuseIn == 0)
        return 0;
    DataRequest& request = m_dataRequests.emplace_back();
    request.operation = operation;
    request.key = key;
    if (operation == 1)
        request.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    request.id = m_nextRequestId++;
    request.fail = std::exchange(m_failNext, false);
    const uint32_t id = request.id;
    if (std::exchange(m_dropNext, false))
        m_dataRequests.pop_back();
    return id;
}

void FakeOmbrelLive::AnswerKeyValue(const DataRequest& request)
{
    const std::string path = m_root + "/" + request.key;
    std::error_code error;
    switch (request.operation)
    {
    case 1:
    {
        std::filesystem::create_directories(m_root, error);
        if (request.fail || !WriteValue(path, request.data.data(), request.data.size()))
        {
            Queue(Error(request.id, kInternalError));
            break;
        }
        Notification done;
        done.type = kNotifyKVPDataProgress;
        done.key = request.key;
        done.requestId = request.id;
        done.bytesDone = done.bytesTotal = request.data.size();
        done.success = true;
        Queue(std::move(done));
        break;
    }
    case 2:
        // A key that is not there is quietly gone already; only a failure the test asks for answers.
        if (request.fail)
            Queue(Error(request.id, kRemoveFailed));
        else
            std::filesystem::remove(path, error);
        break;
    case 3:
    {
        Notification value;
        if (request.fail || !ReadValue(path, value.data))
        {
            Queue(Error(request.id, kKeyDoesNotExist));
            break;
        }
        value.type = kNotifyKVPData;
        value.key = request.key;
        value.requestId = request.id;
        value.size = uint32_t(value.data.size());
        Queue(std::move(value));
        break;
    }
    default:
    {
        Notification list;
        list.type = kNotifyKVPDataList;
        list.requestId = request.id;
        list.value = request.fail ? kInternalError : 0;
        if (!request.fail)
            for (const auto& item : std::filesystem::directory_iterator(m_root, error))
            {
                std::string name = item.path().filename().string();
                if (IsValidKey(name.c_str()) && item.is_regular_file(error))
                {
                    NotificationEntry& entry = list.entries.emplace_back();
                    entry.size = uint32_t(std::min<uintmax_t>(item.file_size(error), UINT32_MAX));
                    entry.key = std::move(name);
                }
            }
        std::sort(list.entries.begin(), list.entries.end(),
                  [](const NotificationEntry& a, const NotificationEntry& b) { return a.key < b.key; });
        Queue(std::move(list));
        break;
    }
    }
}
} // namespace OmbrelLive

/*
 * Plays key/value storage with a folder in which each key is one file. The public calls go through
 * Send, which checks the request and queues it under the lock; AnswerKeyValueRequests later takes
 * the whole batch and does the file work in Answer. An outcome therefore has two stages: the
 * returned bool says only that the request went out, while success or failure of the work follows
 * later. The test flags act in Send, where they refuse, fail or drop a request.
 */
#include "App/Online/KeyValueStandIn.h"

#include "Events/Events_Base.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace
{
constexpr const char16_t* kClientLog = u"OmbrelLive.log";
constexpr uint32_t kKeyDoesNotExist = 7;
// One gibibyte, 1073741824 bytes. A larger file is treated as unreadable.
constexpr uintmax_t kMaxValueBytes = 1u << 30;

// The key is joined as it is, which relies on IsValidKey having refused slashes and dots
// beforehand.
std::string KeyPath(const std::string& root, const std::string& key)
{
    return root + "/" + key;
}

// Succeeds only when the whole file was read; a file that shrinks between the size query and the
// read counts as a failure. An empty file succeeds with no bytes.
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
    // The dot makes this name an invalid key, so a leftover temporary file never shows up in a key
    // list.
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(data, 1, size, file) == size;
    // The call stands before "&& ok" so that it runs even after an earlier failure; for fclose
    // this keeps the handle from leaking.
    ok = std::fflush(file) == 0 && ok;
    // The bytes are forced to disk before the rename, so the key's name does not come to point at
    // data that was never written out.
    ok = ::fsync(fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
} // namespace

bool KeyValueStandIn::IsValidKey(const char* key)
{
    if (!key)
        return false;
    size_t length = 0;
    for (; key[length]; ++length)
    {
        const char c = key[length];
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '_' || c == '-';
        // The index is tested before the character is counted: a 63-character key ends at index 62
        // and passes, while a 64th character at index 63 is refused.
        if (!allowed || length >= 63)
            return false;
    }
    return length >= 1;
}

// Changing the folder discards waiting requests, which then get no answer, and undoes a logged-off
// state set by a test. Request ids keep counting.
void KeyValueStandIn::SetFolderRoot(const std::string& root)
{
    m_root = root;
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Requests.clear();
    m_bLoggedOn = true;
}

bool KeyValueStandIn::Send(RequestKind kind, const char* key, const void* data, uint32_t size)
{
    if (!IsLoggedOn())
        return false;
    if (kind != RequestKind::KeyList && !IsValidKey(key))
        return false;
    if (kind == RequestKind::Update && (!data || size == 0))
        return false;
    std::lock_guard<std::mutex> guard(m_Lock);
    // Counts only requests that passed the checks above. RefuseRequestForTests(2) sets 3: two
    // requests bring it to 2 and 1, the third reaches 0 and is refused, and 0 then switches the
    // hook off.
    if (m_uRefuseIn > 0 && --m_uRefuseIn == 0)
        return false;
    Request& request = m_Requests.emplace_back();
    request.m_eKind = kind;
    request.m_Key = key ? key : "";
    // The value is copied, so the caller may release its buffer as soon as Send returns.
    if (kind == RequestKind::Update)
        request.m_Data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    request.m_uId = m_uNextRequestId++;
    request.m_bFail = std::exchange(m_bFailNext, false);
    // A dropped request still uses up its id and any pending fail flag, and the caller still gets
    // true: it sees a request whose answer never comes. The reference above is invalid after the
    // pop.
    if (std::exchange(m_bDropNext, false))
        m_Requests.pop_back();
    return true;
}

bool KeyValueStandIn::KVPDataUpdate(const char* key, const void* data, uint32_t size)
{
    return Send(RequestKind::Update, key, data, size);
}

bool KeyValueStandIn::KVPDataRetrieve(const char* key)
{
    return Send(RequestKind::Retrieve, key, nullptr, 0);
}

bool KeyValueStandIn::KVPDataRemove(const char* key)
{
    return Send(RequestKind::Remove, key, nullptr, 0);
}

bool KeyValueStandIn::PutKeyForTests(const char* key, const void* data, size_t size)
{
    if (m_root.empty() || !IsValidKey(key))
        return false;
    std::error_code error;
    std::filesystem::create_directories(m_root, error);
    return WriteValue(KeyPath(m_root, key), static_cast<const uint8_t*>(data), size);
}

void KeyValueStandIn::AnswerKeyValueRequests()
{
    std::vector<Request> requests;
    {
        // The batch is swapped out and answered without the lock. An event handler may send a new
        // request, which takes this same mutex and would deadlock if it were still held.
        std::lock_guard<std::mutex> guard(m_Lock);
        requests.swap(m_Requests);
    }
    for (const Request& request : requests)
        Answer(request);
}

void KeyValueStandIn::Answer(const Request& request)
{
    const std::string path = KeyPath(m_root, request.m_Key);
    std::error_code error;
    switch (request.m_eKind)
    {
    case RequestKind::Update:
    {
        std::filesystem::create_directories(m_root, error);
        // A forced failure skips the write, so the key keeps its former value.
        const bool ok = !request.m_bFail && WriteValue(path, request.m_Data.data(), request.m_Data.size());
        if (ok)
            Platform::LogLinePrintf(kClientLog, "KVPData update success, requestID = %d\n",
                                    int(request.m_uId));
        else
            Platform::LogLinePrintf(kClientLog, "KVPData update failed\n");
        if (auto event = Events::Queue<LocalMachineEvent::OmbrelLiveKeyDataTransferResult>())
        {
            event->m_bSuccess = ok ? 1 : 0;
            event->m_uValue = request.m_uId;
        }
        break;
    }
    case RequestKind::Retrieve:
    {
        std::vector<uint8_t> bytes;
        if (!request.m_bFail && ReadValue(path, bytes))
        {
            Platform::LogLinePrintf(kClientLog, "KVPData retrieve success, requestID = %d\n",
                                    int(request.m_uId));
            LocalMachineEvent::KeyDataResultData payload{};
            // The payload points into the request and the local buffer, both gone once the batch
            // is answered. A handler that wants to keep the value must copy it.
            payload.m_pKey = request.m_Key.c_str();
            payload.m_pData = bytes.data();
            payload.m_uSize = uint32_t(bytes.size());
            payload.m_uRequestId = request.m_uId;
            payload.m_bSuccess = 1;
            Events::Raise<LocalMachineEvent::OmbrelLiveKeyDataResult>(payload);
        }
        else
        {
            // A missing key, an oversized or unreadable file and a forced failure all end here
            // with the same error number.
            Platform::LogLinePrintf(kClientLog, "KVPData retrieve failed\n");
            if (auto event = Events::Queue<LocalMachineEvent::OmbrelLiveKeyDataError>())
            {
                event->m_bSuccess = 0;
                event->m_iErrorFlags = int32_t(kKeyDoesNotExist);
                event->m_uValue = request.m_uId;
            }
        }
        break;
    }
    case RequestKind::Remove:
    {
        // Removing a key that does not exist counts as failed, because remove returns false for
        // it. The outcome goes to the log alone; no event is queued.
        const bool ok = !request.m_bFail && std::filesystem::remove(path, error) && !error;
        if (ok)
            Platform::LogLinePrintf(kClientLog, "KVPData remove success, requestID = %d\n",
                                    int(request.m_uId));
        else
            Platform::LogLinePrintf(kClientLog, "KVPData remove failed\n");
        break;
    }
    case RequestKind::KeyList:
    {
        std::vector<std::string> keys;
        if (!request.m_bFail)
            for (const auto& item : std::filesystem::directory_iterator(m_root, error))
            {
                std::string name = item.path().filename().string();
                if (IsValidKey(name.c_str()) && item.is_regular_file(error))
                    keys.push_back(std::move(name));
            }
        // Directory order is unspecified; sorting gives keyList its ordinal order.
        std::sort(keys.begin(), keys.end());
        OnKeyList(std::move(keys), !request.m_bFail, request.m_uId);
        break;
    }
    }
}

bool KeyValueStandIn::RequestKeyList()
{
    if (!IsLoggedOn())
        return false;
    // Cleared before sending, so an old list cannot be mistaken for the new answer. It stays empty
    // if Send refuses.
    keyList.clear();
    return Send(RequestKind::KeyList, nullptr, nullptr, 0);
}

void KeyValueStandIn::OnKeyList(std::vector<std::string> keys, bool success, uint32_t requestId)
{
    keyList = std::move(keys);
    if (auto event = Events::Queue<LocalMachineEvent::OmbrelLiveKeyListResult>())
    {
        event->m_bSuccess = success ? 1 : 0;
        event->m_uValue = requestId;
    }
}

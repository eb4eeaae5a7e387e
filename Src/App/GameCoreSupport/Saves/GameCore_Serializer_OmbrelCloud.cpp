/*
 * Keeps game saves in the online key/value store and turns the store's later answers into finished
 * requests. Saving picks a slot key, sends the header and then the whole stream, and leaves a
 * waiting record that two answers or a timeout end. Listing moves from a key request to one
 * metadata fetch per slot and then finishes the current query, whose results later serve delete,
 * save time and the full check. Opening fetches one slot key and hands the bytes to the caller's
 * handler. One static record holds all of this state, and only its waiting save is guarded by a
 * mutex.
 */
#include "App/GameCoreSupport/Saves/GameCore_Serializer_OmbrelCloud.h"

#include "App/GameCoreSupport/Saves/GameCore_SaveHeader.h"
#include "App/GameCoreSupport/Saves/GameCore_SaveListQueries.h"
#include "App/GameCoreSupport/Saves/GameCore_SaveStream.h"
#include "App/Online/OmbrelLiveClient.h"
#include "Events/Events_Base.h"
#include "LuaVM/LuaVM.h"
#include "Platform/Log.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace
{
constexpr size_t kMaxDisplayName = 255;
// Limits are in UTF-16 units for names and paths, and in bytes for the prefix.
constexpr size_t kMaxSlotPath = 259;
constexpr size_t kMaxPrefixForSlot = 61;
constexpr const char* kMetaSuffix = "_META";
constexpr int kResultRemoveFailed = 6;
constexpr int kResultNoCompletedQuery = 13;
constexpr const char16_t* kLogName = u"net_connection_debug.log";

// A listing goes from 0 to 1 to 2 and back to 0. It skips 2 when no metadata fetch went out, and a
// timeout returns it to 0 from either waiting state.
enum CloudStates : int32_t
{
    kCloudIdle = 0,
    kCloudKeyListRequested = 1,
    kCloudFetchingMetadata = 2,
};

// There is room for one open at a time. The answer is recognised by comparing its key with m_Key,
// and the handler is kept here until then.
struct PendingOpen
{
    bool m_bActive = false;
    std::string m_Key;
    SaveRequest m_Request;
    GameCoreSerializer::OpenHandler m_Handler;
};

// A cloud save between its two writes going out and the store's answers to them (updates
// answer in the order they were sent, and only cloud saves send them).
struct PendingSave
{
    bool m_bActive = false;
    std::string m_MetaKey;
    std::string m_SlotKey;
    // Stays at 0 or 1 while the save waits, because the second answer clears the whole record.
    uint32_t m_uAnswers = 0;
    bool m_bMetaStored = false;
    bool m_bSlotStored = false;
    int64_t m_iStart = 0;
};

// saveLock covers the save member and nothing else. The listing state, its start time and the
// pending open are read and written without a lock, so they must stay on one thread.
struct Cloud
{
    int32_t state = kCloudIdle;
    int64_t listingStart = 0;
    PendingOpen open;
    std::mutex saveLock; // a save may be written on the Game Core thread
    PendingSave save;
    GameCoreSerializer::CloudClockFn clock = nullptr;
};

Cloud& GetCloud()
{
    static Cloud cloud;
    return cloud;
}

int64_t Now()
{
    // Both timeouts measure with this clock. The steady clock does not jump when the system time
    // is changed, so a wait can neither end early nor stretch for that reason.
    if (GetCloud().clock)
        return GetCloud().clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::char_traits<char>::length(suffix);
    // The size test has to come first: the subtraction is unsigned and would wrap for a text
    // shorter than the suffix.
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // A text shorter than the prefix compares unequal, so no length test is needed.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The first units of a name, never cutting a surrogate pair.
std::u16string CutName(const char16_t* name, size_t limit)
{
    std::u16string text = name ? std::u16string(name) : std::u16string();
    if (text.size() > limit)
    {
        size_t cut = limit;
        // If the last unit kept would be the first half of a pair, it is dropped too. With limit
        // 255 and such a unit at index 254, the result has 254 units. The limit must be at least
        // 1.
        if (text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF)
            --cut;
        text.resize(cut);
    }
    return text;
}

// A cloud entry's slot key is the key it was listed under.
std::string EntryKey(const SaveListEntry& entry)
{
    return Platform::Utf16ToUtf8(entry.m_Path);
}

// Takes the text only from a cell that really is an array of 16-bit characters with data, since
// the header comes from outside. The text ends at the first zero unit, so trailing terminators do
// not become part of a name. Anything else gives an empty string.
std::u16string WideText(const Data::TypedVariant* cell)
{
    if (!cell || cell->m_eType != Data::dvt_char16 || !cell->m_Value.IsArray() ||
        cell->m_Value.m_uiElementSize != sizeof(char16_t) || !cell->m_Value.m_Payload.m_pData)
        return {};
    const auto* data = static_cast<const char16_t*>(cell->m_Value.m_Payload.m_pData);
    std::u16string text(data, cell->m_Value.GetCount());
    if (const size_t end = text.find(u'\0'); end != std::u16string::npos)
        text.resize(end);
    return text;
}

// Searches the newest query, not the one being filled. The returned pointer points into that
// query's results, so it must not be kept once they can change.
const SaveListEntry* FindCompletedEntry(const std::string& key)
{
    const SaveListQuery* query = GameCoreSerializer::GetNewestQuery();
    if (!query)
        return nullptr;
    for (const SaveListEntry& entry : query->m_Results)
        if (entry.m_Request.m_iLocation == SAVE_LOCATION_OMBREL_CLOUD && EntryKey(entry) == key)
            return &entry;
    return nullptr;
}

void FinishListing()
{
    // The state goes idle before the query is finished, so a new listing started from within
    // FinishQuery would not have its state overwritten here.
    GetCloud().state = kCloudIdle;
    GameCoreSerializer::FinishQuery();
}

struct CloudListeners
{
    void OnKeyList(const void* payload) { GameCoreSerializer::OnKeyListResult(payload); }
    void OnKeyData(const void* payload) { GameCoreSerializer::OnKeyDataResult(payload); }
    void OnKeyError(const void* payload) { GameCoreSerializer::OnKeyDataError(payload); }
    void OnKeyTransfer(const void* payload) { GameCoreSerializer::OnKeyTransferResult(payload); }
};

// Subscribing and unsubscribing both bind this one object. It is static, so the address the event
// system holds stays valid.
CloudListeners& GetCloudListeners()
{
    static CloudListeners listeners;
    return listeners;
}
} // namespace

// The prefix keeps the save types apart in one flat key space, for example "V6GAME_SINGLE", or
// "V6GAME_SINGLE_QUICK" with the quicksave option. Other types have no cloud form: they return
// false and leave out untouched, which CloudDelete relies on.
bool SaveRequest::GetCloudKeyPrefix(std::string& out) const
{
    const char* suffix = nullptr;
    switch (m_iType)
    {
    case SAVE_TYPE_SINGLE_PLAYER:
        suffix = "_SINGLE";
        break;
    case SAVE_TYPE_NETWORK_MULTIPLAYER:
        suffix = "_MULTI";
        break;
    case SAVE_TYPE_HOTSEAT:
        suffix = "_HOT";
        break;
    case SAVE_TYPE_WORLDBUILDER_MAP:
        suffix = "_WBMAP";
        break;
    default:
        return false;
    }
    out = "V6GAME";
    out += suffix;
    if (m_uiOptions & SAVE_OPTION_QUICKSAVE)
        out += "_QUICK";
    return true;
}

namespace GameCoreSerializer
{
bool GetCloudSlotKey(const SaveRequest& request, std::string& out)
{
    if (!request.GetCloudKeyPrefix(out))
        return false;
    // Slot 7 of a hotseat game gives "V6GAME_HOT_07". The two digits are a minimum width, so slot
    // 100 gives "_100".
    if (request.m_iSlot != -1 && out.size() <= kMaxPrefixForSlot)
    {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%02d", int(request.m_iSlot));
        out += suffix;
    }
    return true;
}

bool ParseCloudSlotNumber(const std::string& key, uint32_t& slot)
{
    size_t digits = 0;
    while (digits < key.size() && key[key.size() - 1 - digits] >= '0' && key[key.size() - 1 - digits] <= '9')
        ++digits;
    // Nine digits reach at most 999999999, which fits both the unsigned result and the signed slot
    // number of a request. A longer run is refused before the sum could overflow.
    if (digits > 9)
        return false;
    slot = 0;
    // For "V6GAME_HOT_07" two digits are counted from the end, and the sum goes 0, then 0 * 10 + 7
    // = 7.
    for (size_t i = key.size() - digits; i < key.size(); ++i)
        slot = slot * 10 + uint32_t(key[i] - '0');
    return true;
}

// Decides in three steps: an entry of the same name gives its own key, otherwise a full cloud
// refuses, otherwise the request's slot or a computed one is used. It reads the save list snapshot
// and does not ask the store, so the choice is as current as that snapshot.
bool ChooseCloudSlot(std::string& keyOut, const char16_t* name, const SaveRequest& request)
{
    // Cut to the same length as the names read from metadata, so that a long name still matches
    // the entry it was saved under.
    const std::u16string wanted = CutName(name, kMaxDisplayName);
    const std::vector<SaveListEntry>& snapshot = GetSaveListSnapshot();
    for (const SaveListEntry& entry : snapshot)
        if (entry.m_Request.m_iLocation == SAVE_LOCATION_OMBREL_CLOUD && !entry.m_DisplayName.empty() &&
            entry.m_DisplayName == wanted)
        {
            // The same name overwrites its slot, even when the cloud is full.
            keyOut = EntryKey(entry);
            return !keyOut.empty();
        }
    const size_t cloudEntries = size_t(std::count_if(snapshot.begin(), snapshot.end(), [](const SaveListEntry& entry) {
        return entry.m_Request.m_iLocation == SAVE_LOCATION_OMBREL_CLOUD;
    }));
    if (cloudEntries >= kMaxCloudSaves)
        return false;
    std::string prefix;
    if (!request.GetCloudKeyPrefix(prefix) || prefix.size() > kMaxPrefixForSlot)
        return false;
    int64_t slot = request.m_iSlot;
    if (slot == -1)
    {
        // Slot -1 asks for a number to be chosen, so the numbers already in use under this prefix
        // are collected. Metadata keys are left out because they end in no digits and would count
        // as slot 0.
        std::vector<int64_t> used;
        for (const SaveListEntry& entry : snapshot)
        {
            const std::string key = EntryKey(entry);
            uint32_t number = 0;
            if (StartsWith(key, prefix) && !EndsWith(key, kMetaSuffix) && ParseCloudSlotNumber(key, number))
                used.push_back(number);
        }
        std::sort(used.begin(), used.end());
        // Removing duplicates needs the sorted order, and the search below needs the duplicates
        // gone: with 0, 0, 1 the second 0 would look like a gap after the first, and the taken
        // slot 1 would be chosen.
        used.erase(std::unique(used.begin(), used.end()), used.end());
        slot = 0;
        for (size_t i = 0; i < used.size(); ++i)
            if (i + 1 == used.size() || used[i + 1] != used[i] + 1)
            {
                slot = used[i] + 1;
                break;
            }
        if (slot > INT32_MAX)
            return false;
    }
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "_%02lld", static_cast<long long>(slot));
    keyOut = prefix + suffix;
    return true;
}

void ReadCloudMetadata(SaveListEntry& entry, const void* data, uint32_t size)
{
    // Cleared at the start and again on failure, since reading the map may have filled part of it
    // before it failed. An entry that fails keeps the display name it had.
    entry.m_Header.Clear();
    Serialization::PackageMemoryStream stream(data, size);
    if (ReadHeader(stream) != kResultOk || ReadHeaderMap(stream, &entry.m_Header) != kResultOk)
    {
        entry.m_Header.Clear();
        return;
    }
    std::u16string name = WideText(entry.m_Header.Find(SaveHeader::kDisplayName));
    // The older name field is consulted only when the current one is missing, empty or not text.
    if (name.empty())
        name = WideText(entry.m_Header.Find(SaveHeader::kOldDisplayName));
    if (!name.empty())
        entry.m_DisplayName = CutName(name.c_str(), kMaxDisplayName);
}

// Sends the first headerSize bytes of the stream under the metadata key, then all of it under the
// slot key. The return value 1 means only that both went out; the outcome comes later through
// CompleteSave. On any other return no save is left waiting.
int CloudSave(const uint8_t* data, uint64_t size, const char16_t* name, const SaveRequest& request, uint64_t headerSize)
{
    if (request.m_iLocation != SAVE_LOCATION_OMBREL_CLOUD)
        return kResultWriteFailed;
    std::string key;
    if (!ChooseCloudSlot(key, name, request))
        return kResultWriteFailed;
    AppOmbrelLiveClient* client = AppOmbrelLiveClient::Get();
    // The store takes 32-bit sizes, so a larger stream is refused instead of being cut by the
    // casts below. The header is a leading part of the same buffer and cannot be longer than it.
    if (!client || size > UINT32_MAX || headerSize > size)
        return kResultWriteFailed;
    const std::string metaKey = key + kMetaSuffix;
    Cloud& cloud = GetCloud();
    // Held over both sends until the record is filled in. An answer handled on another thread
    // therefore waits here and finds the save active, instead of being dropped as belonging to
    // nothing.
    std::lock_guard<std::mutex> guard(cloud.saveLock);
    cloud.save = PendingSave();
    if (!client->KVPDataUpdate(metaKey.c_str(), data, uint32_t(headerSize)))
        return kResultWriteFailed;
    if (!client->KVPDataUpdate(key.c_str(), data, uint32_t(size)))
    {
        // A metadata key alone would never be listed, and so never deleted.
        Platform::LogLinePrintf(kLogName, " Serialization, cloud save of %s not sent\r\n", key.c_str());
        client->KVPDataRemove(metaKey.c_str());
        return kResultWriteFailed;
    }
    cloud.save.m_bActive = true;
    cloud.save.m_MetaKey = metaKey;
    cloud.save.m_SlotKey = key;
    cloud.save.m_iStart = Now();
    return kResultPending;
}

// Clears the record without calling CompleteSave and without removing keys, so the request itself
// is not ended here.
void DropCloudSave()
{
    Cloud& cloud = GetCloud();
    std::lock_guard<std::mutex> guard(cloud.saveLock);
    cloud.save = PendingSave();
}

namespace
{
// Ends the waiting save; a failed one takes back what the store may have kept of it, so no
// half of a save is left in the storage (the metadata first: a slot is listed only with it).
void EndCloudSave(const PendingSave& save, bool stored, bool removeMeta, bool removeSlot, const char* why)
{
    if (!stored)
    {
        Platform::LogLinePrintf(kLogName, " Serialization, cloud save of %s failed: %s\r\n", save.m_SlotKey.c_str(),
                                why);
        if (AppOmbrelLiveClient* client = AppOmbrelLiveClient::Get())
        {
            if (removeMeta)
                client->KVPDataRemove(save.m_MetaKey.c_str());
            if (removeSlot)
                client->KVPDataRemove(save.m_SlotKey.c_str());
        }
    }
    CompleteSave(stored ? kResultOk : kResultWriteFailed);
}
} // namespace

namespace
{
// One answer to the waiting save's writes, in the order they went out.
void CountCloudSaveAnswer(bool ok)
{
    Cloud& cloud = GetCloud();
    PendingSave ended;
    {
        std::lock_guard<std::mutex> guard(cloud.saveLock);
        PendingSave& save = cloud.save;
        if (!save.m_bActive)
            return;
        (save.m_uAnswers++ == 0 ? save.m_bMetaStored : save.m_bSlotStored) = ok;
        if (save.m_uAnswers < 2)
            return;
        // The record is copied and cleared under the lock, and the save is ended after the lock is
        // released. The mutex is not recursive, so anything reached from CompleteSave that takes
        // it again would otherwise deadlock.
        ended = save;
        save = PendingSave();
    }
    // Only keys the store accepted are removed. If the metadata was stored and the slot refused,
    // just the metadata key goes.
    EndCloudSave(ended, ended.m_bMetaStored && ended.m_bSlotStored, ended.m_bMetaStored, ended.m_bSlotStored,
                 "the store refused it");
}

bool IsCloudSaveWaiting()
{
    Cloud& cloud = GetCloud();
    std::lock_guard<std::mutex> guard(cloud.saveLock);
    return cloud.save.m_bActive;
}
} // namespace

void OnKeyTransferResult(const void* payload)
{
    const auto* data = static_cast<const LocalMachineEvent::KeyListResultData*>(payload);
    // A missing payload counts as a refusal, so the save still gets its second answer and can end.
    CountCloudSaveAnswer(data && data->m_bSuccess);
}

void CheckCloudSaveTimeout()
{
    Cloud& cloud = GetCloud();
    PendingSave ended;
    {
        std::lock_guard<std::mutex> guard(cloud.saveLock);
        // The start is taken once, after both sends, and a first answer does not renew it. A save
        // started at second 100 still waits at 159 and fails at 160.
        if (!cloud.save.m_bActive || Now() - cloud.save.m_iStart < kCloudSaveTimeoutSeconds)
            return;
        ended = cloud.save;
        cloud.save = PendingSave();
    }
    // Which write an answer belonged to is no longer certain: both keys go.
    EndCloudSave(ended, false, true, true, "no answer from the store");
}

bool StartCloudListing()
{
    AppOmbrelLiveClient* client = AppOmbrelLiveClient::Get();
    // Nothing was sent, so no event will come to end the listing. The state stays as it was and
    // the caller has to finish the query.
    if (!client || !client->RequestKeyList())
        return true;
    GetCloud().state = kCloudKeyListRequested;
    GetCloud().listingStart = Now();
    return false;
}

void CheckCloudListingTimeout()
{
    Cloud& cloud = GetCloud();
    // The start time is not renewed when the metadata phase begins, so the 60 seconds cover both
    // phases together.
    if ((cloud.state == kCloudKeyListRequested || cloud.state == kCloudFetchingMetadata) &&
        Now() - cloud.listingStart >= kCloudListingTimeoutSeconds)
    {
        Platform::LogLinePrintf(u"net_connection_debug.log", " Serialization, cloud listing timed out\r\n");
        FinishListing();
    }
}

void OnKeyListResult(const void* payload)
{
    Cloud& cloud = GetCloud();
    // Drops a key list that comes after the timeout or that no listing asked for, so it cannot
    // clear the results of the current query.
    if (cloud.state != kCloudKeyListRequested)
        return;
    const auto* data = static_cast<const LocalMachineEvent::KeyListResultData*>(payload);
    AppOmbrelLiveClient* client = AppOmbrelLiveClient::Get();
    if (!data->m_bSuccess || !client)
    {
        FinishListing();
        return;
    }
    // Builds one entry for each key that starts with a source's prefix, ends in a readable slot
    // number and has a metadata key beside it. The source request is copied into the entry, with
    // the location and slot replaced by those of the key.
    SaveListQuery& query = GetCurrentQuery();
    query.m_Results.clear();
    std::vector<std::string> keys;
    for (const KeyListEntry& entry : client->keyList)
        keys.push_back(entry.key);
    // Looked up in an ordered copy: a client need not answer its keys sorted.
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    for (const SaveRequest& source : query.m_Sources)
    {
        std::string prefix;
        if (!source.GetCloudKeyPrefix(prefix))
            continue;
        for (const std::string& key : keys)
        {
            uint32_t slot = 0;
            if (!StartsWith(key, prefix) || EndsWith(key, kMetaSuffix) || !ParseCloudSlotNumber(key, slot))
                continue;
            // A slot key without its metadata is half a save, so it is not shown.
            if (!std::binary_search(sorted.begin(), sorted.end(), key + kMetaSuffix))
                continue;
            SaveListEntry& entry = query.m_Results.emplace_back();
            entry.m_uiId = NewSaveListEntryId();
            entry.m_Request = source;
            entry.m_Request.m_iLocation = SAVE_LOCATION_OMBREL_CLOUD;
            entry.m_Request.m_iSlot = int32_t(slot);
            entry.m_Path = CutName(Platform::Utf8ToUtf16(key).c_str(), kMaxSlotPath);
        }
    }
    bool waiting = false;
    if (client->IsConnected())
        for (SaveListEntry& entry : query.m_Results)
        {
            const std::string metaKey = EntryKey(entry) + kMetaSuffix;
            // The fetch is made before the flags are combined, so every entry gets its request.
            // One that could not be sent is not waited for and stays in the list without header
            // details.
            entry.m_bNeedsFetch = client->KVPDataRetrieve(metaKey.c_str());
            waiting = waiting || entry.m_bNeedsFetch;
        }
    if (waiting)
    {
        cloud.state = kCloudFetchingMetadata;
        return;
    }
    FinishListing();
}

void OnKeyDataResult(const void* payload)
{
    const auto* data = static_cast<const LocalMachineEvent::KeyDataResultData*>(payload);
    const std::string key = data->m_pKey ? data->m_pKey : "";
    Cloud& cloud = GetCloud();
    // A pending open is checked first, by exact key. Other answers are taken as metadata, and only
    // while the listing is fetching it.
    if (cloud.open.m_bActive && key == cloud.open.m_Key)
    {
        // The record is copied out and cleared before the handler runs, so a handler that starts
        // another open does not have its new record wiped.
        PendingOpen open = cloud.open;
        cloud.open = PendingOpen();
        if (!open.m_Handler.m_pfnFunction)
            return;
        if (!data->m_bSuccess || !data->m_pData)
        {
            open.m_Handler.m_pfnFunction(open.m_Handler.m_pUser, nullptr, open.m_Request.m_iType, kResultCannotOpen,
                                         nullptr);
            return;
        }
        const auto* bytes = static_cast<const uint8_t*>(data->m_pData);
        // The bytes are copied, so the stream does not depend on the event's payload. The handler
        // takes ownership by setting accepted; otherwise the stream is deleted here.
        auto* stream = new LoadedStream(std::vector<uint8_t>(bytes, bytes + data->m_uSize));
        bool accepted = false;
        open.m_Handler.m_pfnFunction(open.m_Handler.m_pUser, stream, open.m_Request.m_iType, kResultOk, &accepted);
        if (!accepted)
            delete stream;
        return;
    }
    if (cloud.state != kCloudFetchingMetadata || !EndsWith(key, kMetaSuffix))
        return;
    SaveListQuery& query = GetCurrentQuery();
    bool matched = false;
    // The loop does not stop at the first match: two sources with the same prefix list the same
    // key twice, and one answer settles both entries.
    for (SaveListEntry& entry : query.m_Results)
        if (entry.m_bNeedsFetch && EntryKey(entry) + kMetaSuffix == key)
        {
            if (data->m_bSuccess && data->m_pData)
                ReadCloudMetadata(entry, data->m_pData, data->m_uSize);
            // Cleared for a failed answer as well. Otherwise one unreadable slot would hold up the
            // whole list until the timeout.
            entry.m_bNeedsFetch = false;
            matched = true;
        }
    if (matched && std::none_of(query.m_Results.begin(), query.m_Results.end(),
                                [](const SaveListEntry& entry) { return entry.m_bNeedsFetch; }))
        FinishListing();
}

void OnKeyDataError(const void*)
{
    Cloud& cloud = GetCloud();
    // The store answers a refused write with an error, not a transfer result.
    if (!cloud.open.m_bActive && IsCloudSaveWaiting())
    {
        CountCloudSaveAnswer(false);
        return;
    }
    if (cloud.open.m_bActive)
    {
        PendingOpen open = cloud.open;
        cloud.open = PendingOpen();
        if (open.m_Handler.m_pfnFunction)
            open.m_Handler.m_pfnFunction(open.m_Handler.m_pUser, nullptr, open.m_Request.m_iType, kResultCannotOpen,
                                         nullptr);
        return;
    }
    // Entries still waiting keep an empty header.
    if (cloud.state == kCloudFetchingMetadata)
        FinishListing();
}

// The name is not used, because the request's type, options and slot alone give the key. The
// pending record is filled only after the fetch was sent, so a refused fetch leaves an earlier
// record as it was.
int CloudOpen(const char16_t*, const SaveRequest& request, const OpenHandler& handler)
{
    AppOmbrelLiveClient* client = AppOmbrelLiveClient::Get();
    std::string key;
    if (request.m_iLocation != SAVE_LOCATION_OMBREL_CLOUD || !client || !GetCloudSlotKey(request, key))
        return kResultCannotOpen;
    if (!client->KVPDataRetrieve(key.c_str()))
        return kResultCannotOpen;
    Cloud& cloud = GetCloud();
    cloud.open.m_bActive = true;
    cloud.open.m_Key = key;
    cloud.open.m_Request = request;
    cloud.open.m_Handler = handler;
    return kResultPending;
}

int CloudDelete(const char16_t*, const SaveRequest& request)
{
    if (request.m_iLocation != SAVE_LOCATION_OMBREL_CLOUD)
        return kResultUnsupportedDelete;
    std::string key;
    // The result can be ignored: for a type without a prefix the key stays empty, and the test
    // below refuses it.
    GetCloudSlotKey(request, key);
    if (!GetNewestQuery())
        return kResultNoCompletedQuery;
    AppOmbrelLiveClient* client = AppOmbrelLiveClient::Get();
    if (key.empty() || !FindCompletedEntry(key) || !client)
        return kResultCannotDelete;
    const std::string metaKey = key + kMetaSuffix;
    // The metadata goes first, and a refusal there stops the second remove, so the save stays
    // complete and listed.
    const bool sent = client->KVPDataRemove(metaKey.c_str()) && client->KVPDataRemove(key.c_str());
    return sent ? kResultOk : kResultRemoveFailed;
}

uint64_t GetCloudSaveTime(const char16_t*, const SaveRequest& request)
{
    std::string key;
    if (request.m_iLocation != SAVE_LOCATION_OMBREL_CLOUD || !GetCloudSlotKey(request, key))
        return 0;
    const SaveListEntry* entry = FindCompletedEntry(key);
    if (!entry)
        return 0;
    const Data::TypedVariant* time = entry->m_Header.Find(SaveHeader::kSaveTime);
    if (!time)
        time = entry->m_Header.Find(SaveHeader::kOldSaveTime);
    // Only a single number can be a time. An array or another type gives 0, the same value as for
    // a save that is not found.
    if (!time || time->m_Value.IsArray())
        return 0;
    switch (time->m_eType)
    {
    case Data::dvt_Int32:
    case Data::dvt_UInt32:
        return time->m_Value.m_Payload.m_uiValue;
    case Data::dvt_Bool:
        return time->m_Value.m_Payload.m_bValue ? 1 : 0;
    case Data::dvt_Int64:
    case Data::dvt_UInt64:
        return time->m_Value.m_Payload.m_ui64Value;
    default:
        return 0;
    }
}

bool IsCloudFull()
{
    const SaveListQuery* query = GetNewestQuery();
    // Before any query has completed the count is unknown, and unknown is treated as full.
    if (!query)
        return true;
    const auto count = std::count_if(query->m_Results.begin(), query->m_Results.end(), [](const SaveListEntry& entry) {
        return entry.m_Request.m_iLocation == SAVE_LOCATION_OMBREL_CLOUD;
    });
    return size_t(count) >= kMaxCloudSaves;
}

int LuaIsAtMaxSaveCount(lua_State* state)
{
    SaveRequest request;
    const bool full = !ReadRequestFromLuaTable(state, 1, request) ||
                      (request.m_iLocation == SAVE_LOCATION_OMBREL_CLOUD && IsCloudFull());
    lua_pushboolean(state, full ? 1 : 0);
    // Tells Lua that one value was pushed.
    return 1;
}

void SubscribeCloudListeners()
{
    Events::Subscribe<LocalMachineEvent::OmbrelLiveKeyListResult, &CloudListeners::OnKeyList>(&GetCloudListeners());
    Events::Subscribe<LocalMachineEvent::OmbrelLiveKeyDataResult, &CloudListeners::OnKeyData>(&GetCloudListeners());
    Events::Subscribe<LocalMachineEvent::OmbrelLiveKeyDataError, &CloudListeners::OnKeyError>(&GetCloudListeners());
    Events::Subscribe<LocalMachineEvent::OmbrelLiveKeyDataTransferResult, &CloudListeners::OnKeyTransfer>(
        &GetCloudListeners());
}

// Binds the same object and methods as the subscription, so that the delegates match the ones to
// be removed.
void UnsubscribeCloudListeners()
{
    Events::Unsubscribe<LocalMachineEvent::OmbrelLiveKeyListResult>(
        Events::ListenerDelegate::Bind<&CloudListeners::OnKeyList>(&GetCloudListeners()));
    Events::Unsubscribe<LocalMachineEvent::OmbrelLiveKeyDataResult>(
        Events::ListenerDelegate::Bind<&CloudListeners::OnKeyData>(&GetCloudListeners()));
    Events::Unsubscribe<LocalMachineEvent::OmbrelLiveKeyDataError>(
        Events::ListenerDelegate::Bind<&CloudListeners::OnKeyError>(&GetCloudListeners()));
    Events::Unsubscribe<LocalMachineEvent::OmbrelLiveKeyDataTransferResult>(
        Events::ListenerDelegate::Bind<&CloudListeners::OnKeyTransfer>(&GetCloudListeners()));
}

int32_t GetCloudState()
{
    return GetCloud().state;
}

void ResetCloudState()
{
    GetCloud().state = kCloudIdle;
}

void SetCloudClockForTests(CloudClockFn clock)
{
    GetCloud().clock = clock;
}
} // namespace GameCoreSerializer

/*
 * Moves each save-list query from pending to current to completed, with an event driving every
 * start. Filing a query posts the event; ProcessNextQuery takes the oldest one and either fills it
 * from the local folders at once or starts a cloud listing that fills it later. FinishQuery files
 * the result, calls the callback and posts the event again when more queries wait. One mutex
 * guards the queues, and the processing flag keeps a second query from starting. Beside the queues
 * live a reusable entry for the running game and a snapshot of the newest results.
 */
#include "App/GameCoreSupport/Saves/GameCore_SaveListQueries.h"

#include "App/GameCoreSupport/Saves/GameCore_SaveHeader.h"
#include "App/GameCoreSupport/Saves/GameCore_SaveStream.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer_LocalStorage.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer_OmbrelCloud.h"
#include "Events/Events_Base.h"
#include "Platform/Directories.h"
#include "Platform/FileOps.h"
#include "Serialization/Streams/FileInputStream.h"

#include <atomic>
#include <deque>
#include <list>
#include <mutex>

namespace GameCoreSerializer
{
namespace
{
// The state behind every function here. processing is true from the moment a query leaves pending
// until FinishQuery or CloseAllQueries, and it is atomic so that IsQueryProcessing can read it
// without the lock.
struct Queries
{
    std::mutex lock;
    std::deque<SaveListQuery> pending;
    SaveListQuery current;
    std::atomic<bool> processing{false};
    // A list, because its nodes do not move: pointers to a completed query or its entries survive
    // when other queries are added or erased.
    std::list<SaveListQuery> completed;
    std::vector<SaveListEntry> madeMetaData;
    std::vector<SaveListEntry> snapshot;
};

Queries& Get()
{
    static Queries queries;
    return queries;
}

// Returns the value before the increment, so ids run 0, 1, 2 and so on; the atomic keeps them
// distinct across threads.
uint32_t NextEntryId()
{
    static std::atomic<uint32_t> next{0};
    return next.fetch_add(1);
}

struct FoundFiles
{
    std::vector<std::u16string> paths;
};

// Called by FindFiles for each match, with data being the FoundFiles that AddLocalEntries passed
// in. Folders whose names fit the pattern are dropped.
void CollectFile(const char16_t* path, int kind, void* data)
{
    if (kind == Platform::FIND_KIND_FILE && path)
        static_cast<FoundFiles*>(data)->paths.emplace_back(path);
}

// The header of a save file; the map stays empty when the file cannot be read or is not ours.
void ReadFileHeader(const std::u16string& path, Data::TypedVariantMap& header)
{
    header.Clear();
    Serialization::FileInputStream stream;
    if (stream.Open(path.c_str()) != 0)
        return;
    // The order matters: ReadHeader consumes the magic and leaves the stream at the version that
    // ReadHeaderMap expects. A failure part-way may leave some keys behind, hence the second
    // Clear.
    if (ReadHeader(stream) != kResultOk || ReadHeaderMap(stream, &header) != kResultOk)
        header.Clear();
}

// Works on a copy, so the entry made from the request still carries the location the caller asked
// for.
SaveRequest AsLocal(const SaveRequest& source)
{
    SaveRequest local = source;
    if (local.m_iLocation == SAVE_LOCATION_DEFAULT)
        local.m_iLocation = SAVE_LOCATION_LOCAL_STORAGE;
    return local;
}

// The entries of one local source; the change in the entry count.
int64_t AddLocalEntries(const SaveRequest& source, std::vector<SaveListEntry>& results)
{
    // Signed because a most-recent source can shrink the list: with three entries before and one
    // newer file replacing them, the result is -2.
    const int64_t before = int64_t(results.size());
    const SaveRequest local = AsLocal(source);
    if (local.m_iLocation != SAVE_LOCATION_LOCAL_STORAGE)
        return 0;
    const bool mostRecent = (local.m_uiOptions & SAVE_OPTION_MOST_RECENT_ONLY) != 0;
    const bool metadata = (local.m_uiOptions & SAVE_OPTION_LOAD_METADATA) != 0;
    const std::u16string pattern = std::u16string(local.m_uiOptions & SAVE_OPTION_AUTOSAVE ? u"*AutoSave*" : u"*") +
                                   GetSaveTypeFolder(local.m_iType).m_pszExtension;
    const std::u16string folder = BuildSaveFolder(local, false);
    FoundFiles found;
    if (!folder.empty())
        Platform::FindFiles(folder.c_str(), pattern.c_str(), false, &CollectFile, &found);
    for (const std::u16string& path : found.paths)
    {
        uint64_t time = 0;
        if (mostRecent)
        {
            // results holds the best file so far, also across sources. With write times 5, 9 and
            // 7, the 5 is kept first, the 9 replaces it and the 7 is skipped. On a tie the earlier
            // find stays, and a file whose time cannot be read is passed over.
            const uint64_t newest = results.empty() ? 0 : results.front().m_uiTime;
            if (Platform::GetFileWriteTime(path.c_str(), time) != 0 || time <= newest)
                continue;
            results.clear();
        }
        SaveListEntry& entry = results.emplace_back();
        entry.m_uiId = NextEntryId();
        entry.m_Request = source;
        entry.m_Path = path.size() <= kMaxPathLength ? path : path.substr(0, kMaxPathLength);
        entry.m_uiTime = time;
        // In most-recent mode the header is left for RunLocalQuery, which reads it once the winner
        // is known, so the losing files are never opened.
        if (!mostRecent && metadata)
            ReadFileHeader(path, entry.m_Header);
    }
    return int64_t(results.size()) - before;
}

void RunLocalQuery(SaveListQuery& query)
{
    for (const SaveRequest& source : query.m_Sources)
        AddLocalEntries(source, query.m_Results);
    // The first source's options decide for the whole query whether the single winner gets its
    // header read.
    const uint32_t first = query.m_Sources.empty() ? 0 : query.m_Sources.front().m_uiOptions;
    const uint32_t both = SAVE_OPTION_LOAD_METADATA | SAVE_OPTION_MOST_RECENT_ONLY;
    if ((first & both) == both && !query.m_Results.empty())
        ReadFileHeader(query.m_Results.front().m_Path, query.m_Results.front().m_Header);
}
} // namespace

bool QueueSaveListQuery(const std::vector<SaveRequest>& sources, SaveListCallback callback, void* user, uint32_t id)
{
    Queries& queries = Get();
    {
        std::lock_guard<std::mutex> guard(queries.lock);
        SaveListQuery& query = queries.pending.emplace_back();
        query.m_uiId = id;
        query.m_Sources = sources;
        query.m_pfnCallback = callback;
        query.m_pUser = user;
    }
    // Posted after the lock is released, because the listener takes the same lock.
    Events::Queue<SerialEvent::QuerySaveGames>();
    return true;
}

void ProcessNextQuery()
{
    // A cloud listing whose answer was lost must not block every later query.
    CheckCloudListingTimeout();
    Queries& queries = Get();
    SaveListQuery query;
    {
        std::lock_guard<std::mutex> guard(queries.lock);
        // The flag is tested and set under one lock, so two calls cannot both take a query.
        // Returning here loses nothing: FinishQuery posts the event again while queries are
        // pending.
        if (queries.pending.empty() || queries.processing.load())
            return;
        queries.processing.store(true);
        query = std::move(queries.pending.front());
        queries.pending.pop_front();
        query.m_Results.clear();
    }
    // The first source picks the path for the whole query. Without sources a location is used that
    // neither branch below serves, so the query ends at once with no entries.
    const int32_t location =
        query.m_Sources.empty() ? SAVE_LOCATION_STEAM_CLOUD : AsLocal(query.m_Sources.front()).m_iLocation;
    // Runs on the local query object before the lock is taken, so slow file access does not hold
    // up other callers.
    if (location == SAVE_LOCATION_LOCAL_STORAGE)
        RunLocalQuery(query);
    {
        std::lock_guard<std::mutex> guard(queries.lock);
        // Must happen before StartCloudListing, whose answers are stored in the current query.
        queries.current = std::move(query);
    }
    // A cloud listing finishes when its answers arrive; a first source that no path serves
    // finishes at once with no entries rather than blocking every later query.
    if (location == SAVE_LOCATION_OMBREL_CLOUD && !StartCloudListing())
        return;
    FinishQuery();
}

// Call once for each started query, when its results are in place. Everything the callback needs
// is collected under the lock and used after it.
void FinishQuery()
{
    Queries& queries = Get();
    SaveListCallback callback = nullptr;
    void* user = nullptr;
    uint32_t id = 0;
    const std::vector<SaveListEntry>* results = nullptr;
    bool more = false;
    {
        std::lock_guard<std::mutex> guard(queries.lock);
        queries.processing.store(false);
        SaveListQuery& done = queries.completed.emplace_back(std::move(queries.current));
        // A moved-from query has unspecified contents, so a fresh one takes its place.
        queries.current = SaveListQuery();
        callback = done.m_pfnCallback;
        user = done.m_pUser;
        id = done.m_uiId;
        results = &done.m_Results;
        more = !queries.pending.empty();
    }
    // Called without the lock, since the callback may well call CloseQuery or GetQueryEntry, which
    // take it. Closing its own query there destroys results, so the callback must not use them
    // afterwards; this function reads only more after the call.
    if (callback)
        callback(user, *results, id);
    if (more)
        Events::Queue<SerialEvent::QuerySaveGames>();
}

void CloseQuery(uint32_t id)
{
    Queries& queries = Get();
    std::lock_guard<std::mutex> guard(queries.lock);
    for (auto it = queries.completed.begin(); it != queries.completed.end(); ++it)
        if (it->m_uiId == id)
        {
            // Destroys the entries, so pointers from GetQueryEntry end here. The iterator is
            // invalid too, hence the immediate return.
            queries.completed.erase(it);
            return;
        }
}

void CloseAllQueries()
{
    // Done before the lock is taken. The made-metadata entry and the snapshot survive this
    // function.
    ResetCloudState();
    Queries& queries = Get();
    std::lock_guard<std::mutex> guard(queries.lock);
    queries.completed.clear();
    queries.pending.clear();
    queries.processing.store(false);
}

// A pending or running query gives false, just like an id that is unknown or already closed.
bool IsQueryComplete(uint32_t id)
{
    Queries& queries = Get();
    std::lock_guard<std::mutex> guard(queries.lock);
    for (const SaveListQuery& query : queries.completed)
        if (query.m_uiId == id)
            return true;
    return false;
}

bool IsQueryProcessing()
{
    return Get().processing.load();
}

const SaveListEntry* GetQueryEntry(uint32_t queryId, uint32_t entryId)
{
    Queries& queries = Get();
    std::lock_guard<std::mutex> guard(queries.lock);
    // Query id 0 ignores entryId and gives null until MakeSaveGameMetaData has run once.
    if (queryId == 0)
        return queries.madeMetaData.empty() ? nullptr : &queries.madeMetaData.front();
    for (const SaveListQuery& query : queries.completed)
        if (query.m_uiId == queryId)
        {
            for (const SaveListEntry& entry : query.m_Results)
                if (entry.m_uiId == entryId)
                    return &entry;
            // Stops at the oldest query with this id, the same one CloseQuery would erase, even if
            // a later one shares the id.
            return nullptr;
        }
    return nullptr;
}

// Newest by the time it finished. The pointer outlives the lock and stays good until that query is
// closed.
const SaveListQuery* GetNewestQuery()
{
    Queries& queries = Get();
    std::lock_guard<std::mutex> guard(queries.lock);
    return queries.completed.empty() ? nullptr : &queries.completed.back();
}

bool HasPendingFetch()
{
    Queries& queries = Get();
    std::lock_guard<std::mutex> guard(queries.lock);
    if (!queries.processing.load())
        return false;
    for (const SaveListEntry& entry : queries.current.m_Results)
        if (entry.m_bNeedsFetch)
            return true;
    return false;
}

// The entry is made on the first call and reused, so its id stays the same while its header is
// rewritten each time.
std::vector<SaveListEntry>& MakeSaveGameMetaData()
{
    Queries& queries = Get();
    std::u16string name;
    {
        std::lock_guard<std::mutex> guard(queries.lock);
        if (queries.madeMetaData.empty())
        {
            SaveListEntry& entry = queries.madeMetaData.emplace_back();
            entry.m_uiId = NextEntryId();
            entry.m_Request.m_iSlot = -1;
        }
        name = queries.madeMetaData.front().m_DisplayName;
    }
    Data::TypedVariantMap header;
    // Built between two short locks, so the query lock is not held while the header code takes its
    // own lock and asks the services.
    WriteSaveHeader(header, name.c_str());
    std::lock_guard<std::mutex> guard(queries.lock);
    queries.madeMetaData.front().m_Header.Clear();
    queries.madeMetaData.front().m_Header.CopyFrom(header);
    return queries.madeMetaData;
}

// Appends a copy of the stored header, where MakeSaveGameMetaData writes a new one from the
// running game.
void GetCurrentSaveMetaData(std::vector<SaveListEntry>& list)
{
    SaveListEntry& entry = list.emplace_back();
    entry.m_uiId = NextEntryId();
    entry.m_Request.m_iSlot = -1;
    GetCurrentHeader(entry.m_Header);
}

// Copies the entries, so closing the query later does not affect the snapshot. With no completed
// query the snapshot becomes empty.
void TakeSaveListSnapshot()
{
    Queries& queries = Get();
    std::lock_guard<std::mutex> guard(queries.lock);
    queries.snapshot.clear();
    if (!queries.completed.empty())
        for (const SaveListEntry& entry : queries.completed.back().m_Results)
            queries.snapshot.push_back(entry);
}

// Its contents belong to a running query only between the store in ProcessNextQuery and the move
// in FinishQuery.
SaveListQuery& GetCurrentQuery()
{
    return Get().current;
}

uint32_t NewSaveListEntryId()
{
    return NextEntryId();
}

void SetSaveListSnapshotForTests(std::vector<SaveListEntry> snapshot)
{
    Queries& queries = Get();
    std::lock_guard<std::mutex> guard(queries.lock);
    queries.snapshot = std::move(snapshot);
}

// A reference taken without the lock: the next snapshot replaces what it shows, so copy whatever
// must last longer.
const std::vector<SaveListEntry>& GetSaveListSnapshot()
{
    return Get().snapshot;
}
} // namespace GameCoreSerializer

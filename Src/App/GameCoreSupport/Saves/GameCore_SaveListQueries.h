#pragma once
// Save-list queries for the load and save screens: numbered jobs that list the saves of one
// or more sources, optionally with their headers, run one at a time in filing order on the
// main thread. Finished queries keep their results until the UI closes them.
#include <cstdint>
#include <string>
#include <vector>

#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "DataVariant/Data_TypedVariantMap.h"

struct SaveListEntry
{
    uint32_t m_uiId = 0; // process-wide, one per entry ever made
    Data::TypedVariantMap m_Header;
    SaveRequest m_Request;
    std::u16string m_Path;        // a local save's full path, or a cloud slot's key
    std::u16string m_DisplayName; // cloud entries only
    uint64_t m_uiTime = 0;        // last write (Windows file time) with MOST_RECENT_ONLY
    bool m_bNeedsFetch = false;
};

using SaveListCallback = void (*)(void* user, const std::vector<SaveListEntry>& results, uint32_t queryId);

struct SaveListQuery
{
    uint32_t m_uiId = 0;
    std::vector<SaveRequest> m_Sources;
    SaveListCallback m_pfnCallback = nullptr;
    void* m_pUser = nullptr;
    std::vector<SaveListEntry> m_Results;
};

namespace GameCoreSerializer
{
// Files the query and posts QuerySaveGames; always true.
bool QueueSaveListQuery(const std::vector<SaveRequest>& sources, SaveListCallback callback, void* user, uint32_t id);
// Starts the next pending query unless one is running (the QuerySaveGames listener).
void ProcessNextQuery();
void FinishQuery();
// Closes the oldest completed query with this id.
void CloseQuery(uint32_t id);
void CloseAllQueries();
bool IsQueryComplete(uint32_t id);
bool IsQueryProcessing();
// The entry of a completed query; query id 0 is the made-metadata entry. Valid until the
// query is closed.
const SaveListEntry* GetQueryEntry(uint32_t queryId, uint32_t entryId);
const SaveListQuery* GetNewestQuery();
bool HasPendingFetch();
// The header of the game being played, in a one-entry list.
std::vector<SaveListEntry>& MakeSaveGameMetaData();
void GetCurrentSaveMetaData(std::vector<SaveListEntry>& list);
// The newest query's results, copied when a save is filed (cloud slots choose from them).
void TakeSaveListSnapshot();
// The running query (main thread only, for the cloud listing that fills it).
SaveListQuery& GetCurrentQuery();
uint32_t NewSaveListEntryId();
const std::vector<SaveListEntry>& GetSaveListSnapshot();
void SetSaveListSnapshotForTests(std::vector<SaveListEntry> snapshot);
} // namespace GameCoreSerializer

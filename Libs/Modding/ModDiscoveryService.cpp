/*
 * Keeps the database's list of scanned files in step with the ".modinfo" files under the search
 * folders. DiscoverMods compares the files found with the recorded paths and write times, deletes
 * outdated records, adds new ones and passes each added file to the loader with its record's row
 * id. Database change notices and default enabling come after loading has ended. The ordered list
 * of search folders also serves the tag lookups, where the first matching folder wins.
 */
#include "Modding/ModDiscoveryService.h"

#include "Database/Database.h"
#include "Database/StoredProcedureSet.h"
#include "Modding/FileService.h"
#include "Modding/ProcedureCalls.h"
#include "Modding/PropertiesService.h"
#include "Platform/Directories.h"
#include "Platform/FileOps.h"

#include <algorithm>
#include <unordered_map>

namespace Modding
{
namespace
{
// Callback for Platform::FindFiles; data must point to a vector of FilePath. Entries that are not
// files are ignored.
void CollectFile(const char16_t* path, int kind, void* data)
{
    if (kind == Platform::FIND_KIND_FILE && path)
        static_cast<std::vector<FilePath>*>(data)->emplace_back(path);
}

struct ScannedFile
{
    std::string path;
    int64_t lastWriteTime;
};
} // namespace

bool ModDiscovery::Initialize(IFramework* framework)
{
    m_framework = framework;
    return true;
}

// A folder already listed keeps its old tag, and the call returns false.
bool ModDiscovery::AddSearchPath(const FilePath& folder, uint64_t tag)
{
    for (const SearchPath& entry : m_searchPaths)
        if (entry.folder == folder)
            return false;
    m_searchPaths.push_back({tag, folder});
    return true;
}

// Also returns true when the folder was not listed.
bool ModDiscovery::RemoveSearchPath(const FilePath& folder)
{
    m_searchPaths.erase(std::remove_if(m_searchPaths.begin(), m_searchPaths.end(),
                                       [&](const SearchPath& entry) { return entry.folder == folder; }),
                        m_searchPaths.end());
    return true;
}

bool ModDiscovery::DiscoverMods()
{
    RowIdList newMods;
    uint32_t deleted = 0;
    return DiscoverMods(newMods, deleted, true);
}

// Adds to deletedCount and newMods without resetting them, so callers start with zero and an empty
// list for the summary to match this run.
bool ModDiscovery::DiscoverMods(RowIdList& newMods, uint32_t& deletedCount, bool deleteMissing)
{
    if (!m_framework)
        return false;
    IFramework& framework = *m_framework;
    framework.LogMessage("Discovering new mods...");

    std::vector<FilePath> found;
    for (const SearchPath& entry : m_searchPaths)
        Platform::FindFiles(entry.folder.GetWide(), u"*.modinfo", true, CollectFile, &found);

    Database::IDatabaseConnection1* db = framework.GetDatabase();
    Database::DatabaseQuery* list = FindProcedure(&framework, kListScannedFiles);
    Database::DatabaseQuery* remove = FindProcedure(&framework, kDeleteScannedFile);
    Database::DatabaseQuery* add = FindProcedure(&framework, kAddScannedFile);
    // Checked before BeginLoading, so that each run that begins loading also reaches EndLoading.
    if (!db || !list || !remove || !add)
        return false;
    // Taken before any write; the comparison at the end tells whether this run changed the
    // database.
    const int32_t changeCount = db->GetChangeCount();
    ModLoaderService* loader = framework.GetModLoaderService();
    if (loader)
        loader->BeginLoading();

    // The whole list is read and the query reset before anything is deleted, so no row is removed
    // from under a running read.
    std::vector<ScannedFile> scanned;
    list = FindProcedure(&framework, kListScannedFiles);
    while (list && list->Step())
    {
        const char* path = list->GetColumnText(0);
        scanned.push_back({path ? path : "", list->GetColumnInt64(1)});
    }
    if (list)
        list->Reset();

    // Serves missing and changed files alike, so a reloaded mod counts as both deleted and
    // discovered in the summary.
    auto deleteScanned = [&](const std::string& path) {
        if (Database::DatabaseQuery* query = FindProcedure(&framework, kDeleteScannedFile))
        {
            query->BindText(1, path.c_str());
            query->Execute();
            query->Reset();
        }
        ++deletedCount;
    };

    // When this is off, records of vanished files stay; changed files are still replaced below.
    if (deleteMissing)
    {
        std::unordered_map<std::string, bool> present;
        for (const FilePath& file : found)
            present.emplace(file.GetUtf8(), true);
        for (const ScannedFile& file : scanned)
        {
            if (present.count(file.path))
                continue;
            framework.LogMessage("Deleting missing mod.");
            deleteScanned(file.path);
        }
    }

    // The first record of each path.
    std::unordered_map<std::string, int64_t> known;
    for (const ScannedFile& file : scanned)
        known.emplace(file.path, file.lastWriteTime);

    for (const FilePath& file : found)
    {
        Platform::FileInfo info{};
        // A file whose information cannot be read is skipped, and its existing record is left
        // alone.
        if (Platform::GetFileInfo(file.GetWide(), info) != 0)
            continue;
        const int64_t writeTime = static_cast<int64_t>(info.m_uiLastWriteTime);
        const std::string path = file.GetUtf8();
        auto at = known.find(path);
        if (at != known.end())
        {
            // Any difference triggers a reload, so replacing a file with an older copy is noticed
            // too.
            if (at->second == writeTime)
                continue;
            framework.LogMessage("Mod timestamps do not match.  Will reload the mod.");
            deleteScanned(path);
        }

        Database::DatabaseQuery* query = FindProcedure(&framework, kAddScannedFile);
        if (!query)
            continue;
        // A failed binding stops the chain before Execute, so no incomplete record is inserted.
        const bool added = query->BindText(1, path.c_str()) && query->BindInt64(2, writeTime) && query->Execute();
        query->Reset();
        // Must be read before LoadFile, whose own insertions could replace the last row id. The
        // range check matters because the loader takes 32 bits: a larger id would be cut to a
        // different one.
        const int64_t rowId = db->GetLastInsertRowId();
        // A row id is used only after the insertion that made it.
        if (!added || rowId < 1 || rowId > static_cast<int64_t>(UINT32_MAX))
            continue;
        framework.LogMessage(("Loading Mod - " + path).c_str());
        // A failed load is only logged. The scanned record is not removed here, so later runs skip
        // the file until its write time changes.
        if (loader && !loader->LoadFile(file, static_cast<uint32_t>(rowId), newMods))
            framework.LogWarning("Failed to load new mods.");
    }

    if (loader)
        loader->EndLoading();
    // An unchanged database sends no notices, so a run that finds nothing new costs its listeners
    // nothing.
    if (db->GetChangeCount() != changeCount)
    {
        db->PostChange();
        db->PostBuild();
    }

    framework.LogMessage("Finished Discovery.");
    framework.LogMessage("Discovery Summary:");
    framework.LogMessage(("Deleted " + std::to_string(deletedCount) + " mods.").c_str());
    framework.LogMessage(("Discovered " + std::to_string(newMods.size()) + " mods.").c_str());
    if (!newMods.empty())
    {
        framework.LogMessage("New/Reloaded Mods:");
        PropertiesService* properties = framework.GetPropertiesService();
        for (uint32_t mod : newMods)
        {
            std::string name;
            framework.GetModDisplayName(mod, name);
            framework.LogMessage(name.c_str());
            if (!properties)
                continue;
            std::string value;
            // A mod without this property is enabled; with it, only the exact value "1" enables
            // it. Without a properties service the loop only logs names.
            if (!properties->GetModProperty(mod, "EnabledByDefault", value) || value == "1")
                framework.EnableMod(mod, true);
        }
    }
    return true;
}

// Finds the mod's info file, then matches its path against the search folders. On failure tag is
// left untouched.
bool ModDiscovery::GetSearchPathTagForMod(uint32_t modRowId, uint64_t& tag)
{
    FileService* files = m_framework ? m_framework->GetFileService() : nullptr;
    FilePath path;
    if (!files || !files->GetModInfoPath(modRowId, path))
        return false;
    return GetSearchPathTagForPath(path, tag);
}

// Folders are tried in the order they were added. If a folder and one nested inside it are both
// listed, a file in the inner one gets the tag of whichever was added first.
bool ModDiscovery::GetSearchPathTagForPath(const FilePath& path, uint64_t& tag)
{
    for (const SearchPath& entry : m_searchPaths)
    {
        if (FilePath::IsPrefixOf(entry.folder, path))
        {
            tag = entry.tag;
            return true;
        }
    }
    return false;
}
} // namespace Modding

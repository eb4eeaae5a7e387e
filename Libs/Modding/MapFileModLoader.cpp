/*
 * Copies a mod's description out of a map file's own tables into the mod store. LoadMapFileMod
 * opens the file, reads the properties to find the mod id, and adds the mod row first, because the
 * relations, settings and components stored afterwards all carry its row id. StoreParts handles
 * settings and components alike, and ReadRows runs every query on the map and returns copied
 * texts, so no query stays open while the store is written.
 */
#include "Modding/MapFileModLoader.h"

#include "Database/Database.h"
#include "Modding/DatabaseLogRelay.h"
#include "Modding/FilePath.h"
#include "Modding/ModStore.h"

#include <strings.h>

#include <cstdlib>

namespace Modding
{
namespace
{
// One result row. The null flags keep a NULL column apart from an empty text, since both leave the
// string empty.
struct Row
{
    std::string first, second;
    bool firstNull = true, secondNull = true;
};

// Every row of a two-column query, with the texts of its bindings; empty when the query does
// not compile (a table the map file lacks).
std::vector<Row> ReadRows(Database::IDatabaseConnection1* map, const char* sql, const std::string* a = nullptr,
                          const std::string* b = nullptr)
{
    std::vector<Row> rows;
    Database::DatabaseQuery* query = map->Prepare(sql);
    if (!query)
        return rows;
    // Bindings count from 1 and columns from 0. A failed binding skips the stepping and gives an
    // empty list, but the query is still released.
    if ((!a || query->BindText(1, a->c_str())) && (!b || query->BindText(2, b->c_str())))
    {
        while (query->Step())
        {
            Row row;
            // The text is copied at once, because SQLite's column pointers do not outlive the next
            // step.
            if (const char* text = query->GetColumnText(0))
                row.first = text, row.firstNull = false;
            if (const char* text = query->GetColumnText(1))
                row.second = text, row.secondNull = false;
            rows.push_back(std::move(row));
        }
    }
    query->Release();
    return rows;
}

// Ignores ASCII case, and a NULL name matches nothing.
bool NameIs(const Row& row, const char* name)
{
    return !row.firstNull && strcasecmp(row.first.c_str(), name) == 0;
}

// Read as the metadata's integer attributes: a non-ASCII value gives the default.
int32_t ReadNumber(const std::string& text, int32_t fallback)
{
    for (unsigned char c : text)
        if (c > 127)
            return fallback;
    // Text without leading digits gives 0, not the fallback: "abc" read with fallback 1 is 0.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // Clamps to the 32-bit range, so "3000000000" becomes 2147483647, where ParseLoadOrder would
    // give 0.
    return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// Adds each part, then its files and properties, looked up by the part's Type and ID. Both kinds
// of part take these from the same two ModSettings_ tables.
void StoreParts(ModStore& store, Database::IDatabaseConnection1* map, uint32_t modRowId, ModPart part,
                const std::string& selfName)
{
    const char* sql =
        part == ModPart::kSetting ? "SELECT Type, ID from ModSettings" : "SELECT Type, ID from ModComponents";
    for (const Row& row : ReadRows(map, sql))
    {
        uint32_t rowId = 0;
        // A part without a type, or one the store does not accept, is skipped with its files and
        // properties, as there is no row id to attach them to.
        if (row.firstNull ||
            !store.AddPart(part, modRowId, row.secondNull ? nullptr : row.second.c_str(), row.first, rowId))
            continue;
        for (const Row& item : ReadRows(map, "SELECT Name, Value from ModSettings_Items WHERE Type = ? and ID = ?",
                                        &row.first, &row.second))
        {
            if (!NameIs(item, "File") || item.secondNull)
                continue;
            std::string path = item.second;
            // In a setting, "[self]" in any case stands for the map file's own name. Components
            // keep the text as written.
            if (part == ModPart::kSetting && strcasecmp(path.c_str(), "[self]") == 0)
                path = selfName;
            uint32_t fileRowId = 0;
            // The file must be stored first, since its row id links it to the part.
            if (store.AddFile(modRowId, path, &fileRowId) && fileRowId != 0)
                store.AddPartFile(part, rowId, fileRowId, 0);
        }
        for (const Row& property :
             ReadRows(map, "SELECT Name, Value from ModSettings_Properties WHERE Type = ? and ID = ?", &row.first,
                      &row.second))
            if (!property.firstNull)
                store.AddPartProperty(part, rowId, property.first,
                                      property.secondNull ? nullptr : property.second.c_str());
    }
}
} // namespace

// Appends to newMods only after the mod and its parts have been processed; the earlier returns
// leave the list as it was.
ModInfoResult LoadMapFileMod(IFramework& framework, ModStore& store, const FilePath& path, uint32_t scannedFileId,
                             RowIdList& newMods)
{
    // A plain relative name could read as a URI; the read-only content connection never writes.
    std::string name = path.GetUtf8();
    if (name.empty())
        return ModInfoResult::kUnreadable;
    // "file:a" becomes "./file:a", while an absolute path is kept as it is.
    if (name[0] != '/')
        name = "./" + name;
    Database::IDatabaseConnection1* map =
        Database::CreateConnection(name.c_str(), Database::kReadOnly, new DatabaseLogRelay(&framework));
    if (!map)
        return ModInfoResult::kUnreadable;
    // Releases the connection on each return below this point, including the early ones.
    struct Release
    {
        Database::IDatabaseConnection1* map;
        ~Release() { map->Release(); }
    } release{map};

    if (!store.HasAll())
        return ModInfoResult::kFailed;

    const std::vector<Row> properties = ReadRows(map, "SELECT Name, Value from ModProperties");
    std::string modId;
    // These defaults hold when the property is absent or its value is NULL. If a name occurs
    // twice, the last value wins.
    int32_t version = 1, dbVersion = 0;
    for (const Row& row : properties)
    {
        if (row.secondNull)
            continue;
        if (NameIs(row, "ID"))
            modId = row.second;
        else if (NameIs(row, "Version"))
            version = ReadNumber(row.second, 1);
        else if (NameIs(row, "DBVersion"))
            dbVersion = ReadNumber(row.second, 0);
    }
    if (modId.empty())
        return ModInfoResult::kLoaded; // not a mod: nothing to store
    store.SetModId(modId);

    uint32_t modRowId = 0;
    if (!store.AddMod(scannedFileId, modId, version, modRowId))
        return ModInfoResult::kFailed;
    // ID, Version and DBVersion were consumed above, so they are not repeated as ordinary
    // properties.
    for (const Row& row : properties)
        if (!row.firstNull && !NameIs(row, "ID") && !NameIs(row, "Version") && !NameIs(row, "DBVersion"))
            store.AddProperty(modRowId, row.first, row.secondNull ? nullptr : row.second.c_str());
    // Dependencies are read only when DBVersion is present and nonzero.
    if (dbVersion != 0)
        for (const Row& row : ReadRows(map, "SELECT ID, Title from ModDependencies"))
            if (!row.firstNull)
                store.AddRelation(modRowId, row.first, "Depends", row.secondNull ? nullptr : row.second.c_str());
    StoreParts(store, map, modRowId, ModPart::kSetting, path.GetFileName().GetUtf8());
    StoreParts(store, map, modRowId, ModPart::kComponent, "");
    newMods.push_back(modRowId);
    return ModInfoResult::kLoaded;
}
} // namespace Modding

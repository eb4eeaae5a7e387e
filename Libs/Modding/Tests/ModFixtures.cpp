/*
 * Turns the description of a mod into database rows by running named stored procedures one after
 * another on the given connection. The public entry wraps the work in a save point and hands it to
 * StoreRows, which inserts the scanned file, then the mod, then what hangs off the mod's row id.
 * Ids returned by one insert are arguments of later ones, so the order matters: files go in before
 * components and settings, which look them up by path.
 */
#include "ModFixtures.h"

#include "Database/Database.h"
#include "Database/StoredProcedureSet.h"
#include "Modding/ProcedureTables.h"

#include <map>

namespace ModdingTests
{
namespace
{
class Runner
{
public:
    explicit Runner(Database::IDatabaseConnection1* connection)
        : m_connection(connection), m_load(connection, true, Modding::kLoadModContext),
          m_modding(connection, true, Modding::kModdingContext)
    {
    }

    // Binds texts and integers in order and runs the procedure once; the new row id or 0.
    template <typename... Args> int64_t Run(StoredProcedureSet& set, const char* name, Args... args)
    {
        Database::DatabaseQuery* query = set.Get(name, true);
        if (!query)
            return 0;
        // Parameter indexes start at 1, and the comma fold runs left to right, so the arguments of
        // AddFile (modRowId, path) land at 1 and 2.
        int32_t index = 1;
        (Bind(query, index++, args), ...);
        const bool ok = query->Execute();
        // Reset follows a failed Execute too, so a later Run of the same name starts from a clean
        // statement.
        query->Reset();
        // The id is asked of the connection, not the query, so it has meaning only for a procedure
        // that inserts a row. Callers of the others drop the result.
        return ok ? m_connection->GetLastInsertRowId() : 0;
    }

    Database::IDatabaseConnection1* m_connection;
    StoredProcedureSet m_load;
    StoredProcedureSet m_modding;

private:
    static void Bind(Database::DatabaseQuery* query, int32_t index, const std::string& text)
    {
        query->BindText(index, text.c_str());
    }
    static void Bind(Database::DatabaseQuery* query, int32_t index, int64_t value) { query->BindInt64(index, value); }
};

// Serves components and settings alike; the flag only picks the procedure names. The ids come back
// in the order of the parts, so ids[i] belongs to parts[i], and a failed insert leaves 0 in its
// slot.
std::vector<uint32_t> StoreParts(Runner& run, int64_t modRowId, const std::vector<FixturePart>& parts,
                                 const std::map<std::string, int64_t>& fileIds, bool components)
{
    std::vector<uint32_t> ids;
    for (const FixturePart& part : parts)
    {
        const int64_t rowId =
            run.Run(run.m_load, components ? "AddComponent" : "AddSetting", modRowId, part.id, part.type);
        ids.push_back(static_cast<uint32_t>(rowId));
        for (const auto& [name, value] : part.properties)
            run.Run(run.m_load, components ? "AddComponentProperty" : "AddSettingProperty", rowId, name, value);
        for (const auto& [path, priority] : part.files)
        {
            // A path that the mod itself did not list has no row id and is skipped silently.
            auto found = fileIds.find(path);
            if (found != fileIds.end())
                run.Run(run.m_load, components ? "AddComponentFile" : "AddSettingFile", rowId, found->second,
                        static_cast<int64_t>(priority));
        }
    }
    return ids;
}
} // namespace

namespace
{
StoredMod StoreRows(Database::IDatabaseConnection1* mods, const FixtureMod& mod);
} // namespace

StoredMod StoreFixtureMod(Database::IDatabaseConnection1* mods, const FixtureMod& mod)
{
    StoredMod stored;
    if (!mods)
        return stored;
    // One commit per mod; a save point nests inside a caller's transaction too.
    mods->CreateSavepoint("StoreFixtureMod");
    stored = StoreRows(mods, mod);
    // Released even when StoreRows stops early, so a scanned file stored before a failing AddMod
    // stays in the database.
    mods->ReleaseSavepoint("StoreFixtureMod");
    return stored;
}

namespace
{
StoredMod StoreRows(Database::IDatabaseConnection1* mods, const FixtureMod& mod)
{
    StoredMod stored;
    Runner run(mods);
    const int64_t scanned = run.Run(run.m_modding, "AddScannedFile", mod.metadataPath, int64_t{1});
    if (scanned <= 0)
        return stored;
    const int64_t modRowId = run.Run(run.m_load, "AddMod", scanned, mod.modId, static_cast<int64_t>(mod.version));
    if (modRowId <= 0)
        return stored;
    for (const auto& [name, value] : mod.properties)
        run.Run(run.m_load, "AddProperty", modRowId, name, value);
    std::map<std::string, int64_t> fileIds;
    // A path listed twice runs AddFile twice, and the map keeps the later row id.
    for (const std::string& path : mod.files)
        fileIds[path] = run.Run(run.m_load, "AddFile", modRowId, path);
    // An entry without exactly three strings is skipped.
    for (const std::vector<std::string>& text : mod.localizedTexts)
        if (text.size() == 3)
            run.Run(run.m_load, "AddLocalizedText", modRowId, text[0], text[1], text[2]);
    if (mod.enabled)
        run.Run(run.m_modding, "EnableModByModRowId", modRowId);
    stored.components = StoreParts(run, modRowId, mod.components, fileIds, true);
    stored.settings = StoreParts(run, modRowId, mod.settings, fileIds, false);
    // Set last, so the early returns above leave 0. Failures after AddMod do not change it.
    stored.modRowId = static_cast<uint32_t>(modRowId);
    return stored;
}
} // namespace
} // namespace ModdingTests

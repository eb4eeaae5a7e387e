// The framework's queries of the mods database: existence and enabled tests, id conversions and
// lists, each through its "Modding" stored procedure.
#include "Database/Database.h"
#include "Modding/Framework.h"
#include "Modding/ProcedureCalls.h"

namespace Modding
{
namespace
{
// Framework.h declares its helpers with a plain number and so does not need the procedure enum;
// the conversion is made here. Callers test the result for null.
Database::DatabaseQuery* Procedure(IFramework* framework, uint32_t procedure)
{
    return FindProcedure(framework, static_cast<ModdingProcedure>(procedure));
}
} // namespace

// The choice of parameter rests on text: a non-null text is bound and rowId ignored, a null text
// binds rowId.
bool Framework::HasRow(uint32_t procedure, const char* text, uint32_t rowId)
{
    Database::DatabaseQuery* query = Procedure(this, procedure);
    if (!query)
        return false;
    const bool bound = text ? query->BindText(1, text) : BindRowId(query, 1, rowId);
    // The answer is whether a first row exists; no column is read, so the procedure must return no
    // row at all for "no".
    const bool found = bound && query->Step();
    query->Reset();
    return found;
}

bool Framework::ReadRowIdOf(uint32_t procedure, uint32_t rowId, uint32_t& out)
{
    Database::DatabaseQuery* query = Procedure(this, procedure);
    if (!query)
        return false;
    // The order of the tests matters: a column can be read only after Step has delivered a row,
    // and the reset has to wait until the value is in out.
    const bool found = BindRowId(query, 1, rowId) && query->Step() && ReadRowId(query, 0, out);
    query->Reset();
    return found;
}

bool Framework::ReadTextOf(uint32_t procedure, uint32_t rowId, std::string& out)
{
    Database::DatabaseQuery* query = Procedure(this, procedure);
    if (!query)
        return false;
    // The text goes into the caller's string before the reset, because SQLite's column text does
    // not outlive the current row.
    const bool found = BindRowId(query, 1, rowId) && query->Step() && ReadText(query, 0, out);
    query->Reset();
    return found;
}

bool Framework::ReadTypeOf(uint32_t procedure, uint32_t rowId, uint32_t& out)
{
    Database::DatabaseQuery* query = Procedure(this, procedure);
    if (!query)
        return false;
    // The text read serves as a NULL test: SQLite turns NULL into 0 when read as an integer, which
    // could not be told from a real key of 0. out keeps its old value when nothing is found.
    const bool found = BindRowId(query, 1, rowId) && query->Step() && query->GetColumnText(0);
    if (found)
        out = static_cast<uint32_t>(query->GetColumnInt(0)); // signed in SQL, the key's bits
    query->Reset();
    return found;
}

// Appends to out and leaves it as it was when the procedure is missing or the bind fails.
void Framework::ListRowIds(uint32_t procedure, uint32_t rowId, bool bindRowId, RowIdList& out)
{
    Database::DatabaseQuery* query = Procedure(this, procedure);
    if (!query)
        return;
    if (!bindRowId || BindRowId(query, 1, rowId))
    {
        uint32_t id = 0;
        // A row whose id cannot be read is skipped, and the rows after it are still listed.
        while (query->Step())
            if (ReadRowId(query, 0, id))
                out.push_back(id);
    }
    query->Reset();
}

bool Framework::ModIdExists(const char* modId)
{
    // The null test is needed here, since HasRow would take a null text as a request to bind the
    // row id, here 0.
    return modId && HasRow(kGetModIdExists, modId, 0);
}

bool Framework::ModExists(uint32_t modRowId)
{
    // The null text makes HasRow bind modRowId.
    return HasRow(kGetModRowIdExists, nullptr, modRowId);
}

bool Framework::IsModIdEnabled(const char* modId)
{
    return modId && HasRow(kGetModIdEnabled, modId, 0);
}

bool Framework::IsModEnabled(uint32_t modRowId)
{
    return HasRow(kGetModRowIdEnabled, nullptr, modRowId);
}

bool Framework::GetFirstModRowIdByModId(const char* modId, uint32_t& modRowId)
{
    if (!modId)
        return false;
    // An attached selection service has the last word: when it finds nothing, the stored procedure
    // is not tried as a second choice.
    if (ModSelectionService* selection = GetModSelectionService())
        return selection->Resolve(modId, modRowId);
    Database::DatabaseQuery* query = Procedure(this, kGetFirstModRowIdByModId);
    if (!query)
        return false;
    const bool found = query->BindText(1, modId) && query->Step() && ReadRowId(query, 0, modRowId);
    query->Reset();
    return found;
}

bool Framework::GetModIdByModRowId(uint32_t modRowId, std::string& modId)
{
    return ReadTextOf(kGetModIdByModRowId, modRowId, modId);
}

bool Framework::GetVersionByModRowId(uint32_t modRowId, int32_t& version)
{
    Database::DatabaseQuery* query = Procedure(this, kGetVersionByModRowId);
    if (!query)
        return false;
    // Same NULL test as in ReadTypeOf, so a stored version of 0 is found while a missing one
    // returns false and leaves version alone.
    const bool found = BindRowId(query, 1, modRowId) && query->Step() && query->GetColumnText(0);
    if (found)
        version = query->GetColumnInt(0);
    query->Reset();
    return found;
}

void Framework::ListMods(RowIdList& mods, bool allRows)
{
    if (allRows)
    {
        // No parameter is bound, and rows sharing a mod id are all listed.
        ListRowIds(kListModRowIds, 0, false, mods);
        return;
    }
    Database::DatabaseQuery* query = Procedure(this, kListDistinctModIds);
    if (!query)
        return;
    // Read every id first: resolving one runs other statements.
    std::vector<std::string> modIds;
    std::string modId;
    while (query->Step())
        if (ReadText(query, 0, modId))
            modIds.push_back(modId);
    query->Reset();
    // Each id yields the one row the resolution picks: if an id has rows 4 and 9, only one of them
    // is added. An id that does not resolve adds nothing.
    for (const std::string& id : modIds)
    {
        uint32_t modRowId = 0;
        if (GetFirstModRowIdByModId(id.c_str(), modRowId))
            mods.push_back(modRowId);
    }
}

void Framework::ListEnabledMods(RowIdList& mods)
{
    ListRowIds(kListEnabledMods, 0, false, mods);
}

bool Framework::GetSettingIdBySettingRowId(uint32_t settingRowId, std::string& settingId)
{
    return ReadTextOf(kGetSettingIdBySettingRowId, settingRowId, settingId);
}

bool Framework::GetModRowIdBySettingRowId(uint32_t settingRowId, uint32_t& modRowId)
{
    return ReadRowIdOf(kGetModRowIdBySettingRowId, settingRowId, modRowId);
}

bool Framework::GetSettingTypeBySettingRowId(uint32_t settingRowId, uint32_t& typeKey)
{
    // Uses ReadTypeOf and not ReadRowIdOf because a type key may have its top bit set and so be
    // negative in SQL: -1 is read back as 0xFFFFFFFF.
    return ReadTypeOf(kGetSettingTypeValueBySettingRowId, settingRowId, typeKey);
}

void Framework::ListSettingsByModRowId(uint32_t modRowId, RowIdList& settings)
{
    ListRowIds(kListSettingsByModRowId, modRowId, true, settings);
}

bool Framework::GetComponentIdByComponentRowId(uint32_t componentRowId, std::string& componentId)
{
    return ReadTextOf(kGetComponentIdByComponentRowId, componentRowId, componentId);
}

bool Framework::GetModRowIdByComponentRowId(uint32_t componentRowId, uint32_t& modRowId)
{
    return ReadRowIdOf(kGetModRowIdByComponentRowId, componentRowId, modRowId);
}

bool Framework::GetComponentTypeByComponentRowId(uint32_t componentRowId, uint32_t& typeKey)
{
    return ReadTypeOf(kGetComponentTypeValueByComponentRowId, componentRowId, typeKey);
}

void Framework::ListComponents(const RowIdList& mods, RowIdList& components)
{
    // Components come grouped in the order of mods, without the load-order sort that ListSettings
    // makes; a mod given twice has its components listed twice.
    for (uint32_t mod : mods)
        ListComponentsByModRowId(mod, components);
}

void Framework::ListComponentsByModRowId(uint32_t modRowId, RowIdList& components)
{
    // A mod with no components adds nothing, which the caller cannot tell from a missing
    // procedure.
    ListRowIds(kListComponentsByModRowId, modRowId, true, components);
}
} // namespace Modding

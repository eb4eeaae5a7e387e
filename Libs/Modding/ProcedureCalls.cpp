/*
 * Finds queries of the framework's own procedure set and moves row ids and text across the 64-bit
 * and nullable column types.
 */
#include "Modding/ProcedureCalls.h"

#include "Database/Database.h"
#include "Database/StoredProcedureSet.h"
#include "Modding/Interfaces.h"

namespace Modding
{
Database::DatabaseQuery* FindProcedure(IFramework* framework, ModdingProcedure procedure)
{
    // kModdingProcedureCount is itself an enum value, so the bound keeps it from indexing past the
    // table.
    if (!framework || procedure >= kModdingProcedureCount)
        return nullptr;
    StoredProcedureSet* set = framework->GetStoredProcedures();
    return set ? set->Get(kModdingProcedures[procedure].name, true) : nullptr;
}

bool BindRowId(Database::DatabaseQuery* query, int32_t index, uint32_t rowId)
{
    return query->BindInt64(index, static_cast<int64_t>(rowId));
}

bool ReadRowId(Database::DatabaseQuery* query, int32_t column, uint32_t& rowId)
{
    const int64_t value = query->GetColumnInt64(column);
    if (value < 1 || value > static_cast<int64_t>(UINT32_MAX))
        return false;
    rowId = static_cast<uint32_t>(value);
    return true;
}

bool ReadText(Database::DatabaseQuery* query, int32_t column, std::string& text)
{
    const char* value = query->GetColumnText(column);
    if (!value)
        return false;
    // Copied, because the column's text need not outlive the query's next step or reset.
    text = value;
    return true;
}
} // namespace Modding

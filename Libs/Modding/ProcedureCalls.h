#pragma once
// Small helpers shared by the framework and its services for running the stored procedures of
// the mods database.
#include "Modding/ProcedureTables.h"

#include <cstdint>
#include <string>

namespace Database
{
class DatabaseQuery;
}

namespace Modding
{
class IFramework;

// The "Modding" procedure, reset and ready for bindings; null without a framework, a procedure
// set or that procedure (the set reports the missing name through the connection).
Database::DatabaseQuery* FindProcedure(IFramework* framework, ModdingProcedure procedure);

bool BindRowId(Database::DatabaseQuery* query, int32_t index, uint32_t rowId);
// A row id of the current row; false unless it is in 1 to 2^32 - 1.
bool ReadRowId(Database::DatabaseQuery* query, int32_t column, uint32_t& rowId);
// False for NULL.
bool ReadText(Database::DatabaseQuery* query, int32_t column, std::string& text);
} // namespace Modding

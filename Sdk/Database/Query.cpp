/*
 * Runs one prepared statement for its caller: binds parameters, steps through rows, reads columns
 * and rewinds. A query enters itself in the shared connection state when built and leaves it in
 * Release, which also finalizes the statement and deletes the object, so a query must not be
 * touched after Release. Values can be read only while a row is available, whereas column names
 * and the column count work before the first step.
 */
#include "Database/ConnectionState.h"

#include <algorithm>
#include <utility>

namespace Database
{
Query::Query(std::shared_ptr<ConnectionState> state, sqlite3_stmt* statement)
    : m_state(std::move(state)), m_statement(statement)
{
    // The parameter was moved from above, so the body has to go through m_state.
    m_state->outstandingQueries.fetch_add(1);
    std::lock_guard<std::mutex> guard(m_state->liveLock);
    m_state->live.push_back(statement);
}

void Query::Release()
{
    {
        // The handle leaves the list before it is finalized, so a reader holding the lock never
        // meets a dead statement. The inner block ends the lock before the deletion below, which
        // may destroy the state and this mutex with it.
        std::lock_guard<std::mutex> guard(m_state->liveLock);
        std::erase(m_state->live, m_statement);
    }
    sqlite3_finalize(m_statement);
    m_state->outstandingQueries.fetch_sub(1);
    delete this;
}

bool Query::Execute()
{
    int result;
    while ((result = sqlite3_step(m_statement)) == SQLITE_ROW)
    {
    }
    m_lastStepFailed = result != SQLITE_DONE;
    if (m_lastStepFailed)
    {
        m_state->LogFailure("Execute", sqlite3_sql(m_statement), -1);
        return false;
    }
    return true;
}

bool Query::Step()
{
    const int result = sqlite3_step(m_statement);
    // Remembered for Reset, which has to tell a repeated step error from a new one.
    m_lastStepFailed = result != SQLITE_ROW && result != SQLITE_DONE;
    if (m_lastStepFailed)
        m_state->LogFailure("Step", sqlite3_sql(m_statement), -1);
    return result == SQLITE_ROW;
}

bool Query::Reset()
{
    // sqlite3_reset repeats the error of the last step, which Step or Execute already
    // reported; the rewind itself still happened.
    const int result = sqlite3_reset(m_statement);
    const bool ok = result == SQLITE_OK || m_lastStepFailed;
    m_lastStepFailed = false;
    return ok;
}

bool Query::CheckBind(int result)
{
    if (result == SQLITE_OK)
        return true;
    // The reason comes from the result code, because a length refused by BindTextWithLength never
    // reached SQLite and left no message on the connection.
    m_state->LogFailure("Bind", sqlite3_sql(m_statement), -1, sqlite3_errstr(result));
    return false;
}

bool Query::BindInt64(int32_t index, int64_t value)
{
    return CheckBind(sqlite3_bind_int64(m_statement, index, value));
}

bool Query::BindInt(int32_t index, int32_t value)
{
    return CheckBind(sqlite3_bind_int(m_statement, index, value));
}

bool Query::BindDouble(int32_t index, double value)
{
    return CheckBind(sqlite3_bind_double(m_statement, index, value));
}

bool Query::BindText(int32_t index, const char* text, bool)
{
    if (!text)
        return BindNull(index);
    return CheckBind(sqlite3_bind_text(m_statement, index, text, -1, SQLITE_TRANSIENT));
}

bool Query::BindTextWithLength(int32_t index, const char* text, int32_t length, bool)
{
    if (!text)
        return BindNull(index);
    // SQLite would take a negative length as "read to the terminator", which a text passed with a
    // length need not have.
    if (length < 0)
        return CheckBind(SQLITE_RANGE);
    return CheckBind(sqlite3_bind_text(m_statement, index, text, length, SQLITE_TRANSIENT));
}

bool Query::BindNull(int32_t index)
{
    return CheckBind(sqlite3_bind_null(m_statement, index));
}

bool Query::HasColumn(int32_t column) const
{
    // sqlite3_data_count is 0 before the first row and after the last, unlike
    // sqlite3_column_count.
    return column >= 0 && column < sqlite3_data_count(m_statement);
}

const char* Query::GetColumnText(int32_t column)
{
    if (!HasColumn(column))
        return nullptr;
    return reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
}

int32_t Query::GetColumnInt(int32_t column)
{
    return HasColumn(column) ? sqlite3_column_int(m_statement, column) : 0;
}

int64_t Query::GetColumnInt64(int32_t column)
{
    return HasColumn(column) ? sqlite3_column_int64(m_statement, column) : 0;
}

double Query::GetColumnDouble(int32_t column)
{
    return HasColumn(column) ? sqlite3_column_double(m_statement, column) : 0.0;
}

int32_t Query::GetColumnCount()
{
    return sqlite3_column_count(m_statement);
}

const char* Query::GetColumnName(int32_t column)
{
    if (column < 0 || column >= sqlite3_column_count(m_statement))
        return nullptr;
    return sqlite3_column_name(m_statement, column);
}

int32_t Query::GetColumnType(int32_t column)
{
    return HasColumn(column) ? sqlite3_column_type(m_statement, column) : 0;
}

bool Query::IsColumnBoolean(int32_t column)
{
    if (GetColumnType(column) != kTypeInteger)
        return false;
    // Null for an expression, so only a plain table column can be boolean.
    const char* declared = sqlite3_column_decltype(m_statement, column);
    return declared && sqlite3_stricmp(declared, "BOOLEAN") == 0;
}

bool Query::GetColumnBool(int32_t column)
{
    // Read as 64 bits: 4294967296 would become 0 in a 32-bit read and count as false.
    return HasColumn(column) && sqlite3_column_int64(m_statement, column) != 0;
}

int32_t Query::GetColumnIndex(const char* name)
{
    if (!name)
        return -1;
    const int count = sqlite3_column_count(m_statement);
    for (int column = 0; column < count; ++column)
    {
        const char* columnName = sqlite3_column_name(m_statement, column);
        if (columnName && sqlite3_stricmp(columnName, name) == 0)
            return column;
    }
    return -1;
}

const char* Query::GetColumnTextByName(const char* name)
{
    // An unknown name gives -1, which HasColumn refuses, so the result is null.
    return GetColumnText(GetColumnIndex(name));
}

int32_t Query::GetColumnIntByName(const char* name)
{
    return GetColumnInt(GetColumnIndex(name));
}
} // namespace Database

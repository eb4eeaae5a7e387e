/*
 * Compares three readings from SQLite with those stored by the last call and steps the count by
 * one when they differ, however many changes lie between.
 */
#include "Database/ChangeCounter.h"

namespace Database
{
namespace
{
int64_t ReadPragma(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    int64_t value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && statement &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}
} // namespace

int32_t ChangeCounter::Read(sqlite3* db)
{
    // Without a connection the last count stands and the stored readings stay.
    if (!db)
        return m_count;
    const int64_t now[3] = {sqlite3_total_changes64(db), ReadPragma(db, "PRAGMA schema_version"),
                            ReadPragma(db, "PRAGMA data_version")};
    if (now[0] != m_seen[0] || now[1] != m_seen[1] || now[2] != m_seen[2])
    {
        // The first reading only sets the baseline.
        if (m_seen[0] != -1)
            m_count = static_cast<int32_t>(static_cast<uint32_t>(m_count) + 1u);
        for (int i = 0; i < 3; ++i)
            m_seen[i] = now[i];
    }
    return m_count;
}
} // namespace Database

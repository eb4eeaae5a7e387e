#pragma once
// Private to the database library: the change count of one connection. SQLite's own total
// misses schema changes and writes made through other connections, so the counter moves on
// whenever (total changes, schema version, data version) differs from the last reading.
#include <sqlite3.h>

#include <cstdint>

namespace Database
{
class ChangeCounter
{
public:
    int32_t Read(sqlite3* db);

private:
    int64_t m_seen[3] = {-1, -1, -1};
    int32_t m_count = 0;
};
} // namespace Database

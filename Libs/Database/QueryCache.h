#pragma once
// Prepared queries by key (usually their SQL text) for one connection, so a loading run that
// inserts many rows of the same shape prepares each statement once. The cache owns its
// queries; it must be cleared or destroyed before its connection closes.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Database
{
class DatabaseQuery;
class IDatabaseConnection1;
} // namespace Database

class QueryCache
{
public:
    explicit QueryCache(Database::IDatabaseConnection1* connection);
    ~QueryCache();
    QueryCache(const QueryCache&) = delete;
    QueryCache& operator=(const QueryCache&) = delete;

    // The query of the key, reset and ready for new bindings; null when absent.
    Database::DatabaseQuery* Find(std::string_view key);
    // Prepares the SQL and stores it under the key, replacing (and releasing) an older query
    // of that key. Null when the SQL does not compile; the older query is then kept.
    Database::DatabaseQuery* Add(std::string_view key, const char* sql, int32_t length = -1);
    void Clear();
    Database::IDatabaseConnection1* GetConnection() const { return m_connection; }

private:
    struct KeyHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
    };

    Database::IDatabaseConnection1* m_connection;
    std::unordered_map<std::string, Database::DatabaseQuery*, KeyHash, std::equal_to<>> m_queries;
};

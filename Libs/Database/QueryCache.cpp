/*
 * Maps keys to prepared queries that callers borrow: Find first, then Add on a miss.
 */
#include "Database/QueryCache.h"

#include "Database/Database.h"

QueryCache::QueryCache(Database::IDatabaseConnection1* connection) : m_connection(connection)
{
}

QueryCache::~QueryCache()
{
    Clear();
}

Database::DatabaseQuery* QueryCache::Find(std::string_view key)
{
    auto found = m_queries.find(key);
    if (found == m_queries.end())
        return nullptr;
    // Callers of one key share one query, so finding it again ends any stepping still under way on
    // it.
    found->second->Reset();
    return found->second;
}

Database::DatabaseQuery* QueryCache::Add(std::string_view key, const char* sql, int32_t length)
{
    if (!m_connection)
        return nullptr;
    // Prepared before the map is touched, so a failure leaves the older entry usable.
    Database::DatabaseQuery* query = m_connection->Prepare(sql, length);
    if (!query)
        return nullptr;
    auto found = m_queries.find(key);
    if (found != m_queries.end())
    {
        found->second->Reset();
        // Pointers handed out earlier for this key must not be used after this.
        found->second->Release();
        found->second = query;
    }
    else
    {
        m_queries.emplace(std::string(key), query);
    }
    return query;
}

void QueryCache::Clear()
{
    for (auto& entry : m_queries)
        entry.second->Release();
    // A fresh map starts again with its initial bucket count.
    decltype(m_queries)().swap(m_queries);
}

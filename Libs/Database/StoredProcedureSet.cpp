/*
 * Finds SQL text in the database by context and name and keeps the prepared result in a map.
 * Preload fills the map in one pass; Get fills it one name at a time through a lookup query
 * prepared on the first miss. Queries are shared, so a second Get of a name resets the one already
 * handed out.
 */
#include "Database/StoredProcedureSet.h"

#include "Database/Database.h"

StoredProcedureSet::StoredProcedureSet(Database::IDatabaseConnection1* connection, bool preload, const char* context)
    : m_connection(connection), m_context(context ? context : "")
{
    if (m_connection && preload)
        Preload();
}

StoredProcedureSet::~StoredProcedureSet()
{
    Clear();
    m_context.clear();
    m_connection = nullptr;
}

void StoredProcedureSet::Preload()
{
    Database::DatabaseQuery* listing =
        m_connection->Prepare("SELECT Name, SQL from StoredProcedures where Context = ?");
    if (!listing)
        return;
    listing->BindText(1, m_context.c_str());
    while (listing->Step())
    {
        const char* name = listing->GetColumnText(0);
        const char* sql = listing->GetColumnText(1);
        if (!name || !sql)
            continue;
        // The first row of a name wins, as for a lookup.
        if (m_procedures.count(name))
            continue;
        // SQL that does not compile is skipped without ending the preload; a later Get of that
        // name tries it again.
        if (Database::DatabaseQuery* query = m_connection->Prepare(sql))
            m_procedures.emplace(name, query);
    }
    listing->Release();
}

Database::DatabaseQuery* StoredProcedureSet::Get(const char* name, bool reportMissing)
{
    if (!name || !m_connection)
        return nullptr;
    auto found = m_procedures.find(name);
    // A cached procedure no longer follows its table row: an updated SQL text is seen only after
    // Clear.
    if (found != m_procedures.end())
    {
        found->second->Reset();
        return found->second;
    }
    if (!m_lookup)
    {
        m_lookup = m_connection->Prepare("SELECT SQL from StoredProcedures where Context = ? and Name = ? LIMIT 1");
        if (!m_lookup)
            return nullptr;
    }
    Database::DatabaseQuery* query = nullptr;
    if (m_lookup->BindText(1, m_context.c_str()) && m_lookup->BindText(2, name) && m_lookup->Step())
    {
        if (const char* sql = m_lookup->GetColumnText(0))
            query = m_connection->Prepare(sql);
    }
    // The reset comes after Prepare because the column text is valid only until the lookup is
    // stepped or reset. It also ends the read and readies the lookup for the next name.
    m_lookup->Reset();
    if (query)
    {
        m_procedures.emplace(name, query);
        return query;
    }
    // A miss is not remembered, so each further Get asks the table again and finds a row added
    // meanwhile.
    if (reportMissing)
        m_connection->LogError((std::string("Cannot find Stored Procedure - ") + name).c_str());
    return nullptr;
}

bool StoredProcedureSet::Has(const char* name)
{
    // Not a bare test: it prepares and caches the procedure, resets one already cached, and logs a
    // missing one.
    return Get(name, true) != nullptr;
}

void StoredProcedureSet::Clear()
{
    for (auto& entry : m_procedures)
        entry.second->Release();
    m_procedures.clear();
    if (m_lookup)
        m_lookup->Release();
    // Null makes the next Get prepare the lookup again, so the set stays usable after Clear.
    m_lookup = nullptr;
}

#include "Database/FullTextSearch.h"

#include "Database/Database.h"
#include "Database/DatabaseLogger.h"
#include "Platform/StandInTrace.h"

FullTextSearch::~FullTextSearch()
{
    if (m_connection)
        m_connection->Release();
}

bool FullTextSearch::Initialize()
{
    Platform::StandInTrace::Record("FullTextSearch", "Initialize");
    if (m_connection)
        return true;
    m_connection = Database::CreateConnection(":memory:", Database::kReadWrite | Database::kCreate,
                                              new DatabaseLogger("FullTextSearch"));
    if (!m_connection)
        return false;
    m_connection->LogMessage("Initializing FullTextSearch");
    return true;
}

void FullTextSearch::Shutdown()
{
    Platform::StandInTrace::Record("FullTextSearch", "Shutdown");
    if (!m_connection)
        return;
    m_connection->LogMessage("FullTextSearch - Shutting down");
    m_connection->Release(); // an in-memory database: closing drops every table
    m_connection = nullptr;
}

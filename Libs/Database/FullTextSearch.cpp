#include "Database/FullTextSearch.h"

#include "Database/Database.h"
#include "Platform/Log.h"
#include "Platform/StandInTrace.h"

namespace
{
struct Logger : Database::IDatabaseLogger
{
    void LogMessage(const char* message) override
    {
        Platform::LogLinePrintf(u"Database.log", " FullTextSearch: %s\r\n", message);
    }
};
Logger g_logger;
} // namespace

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
    Platform::LogLinePrintf(u"Database.log", " Initializing FullTextSearch\r\n");
    m_connection = Database::CreateConnection(":memory:", Database::kReadWrite | Database::kCreate, &g_logger);
    return m_connection != nullptr;
}

void FullTextSearch::Shutdown()
{
    Platform::StandInTrace::Record("FullTextSearch", "Shutdown");
    if (!m_connection)
        return;
    Platform::LogLinePrintf(u"Database.log", " FullTextSearch - Shutting down\r\n");
    m_connection->Release(); // an in-memory database: closing drops every table
    m_connection = nullptr;
}

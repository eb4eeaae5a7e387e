/*
 * Owns one database connection and its log name, from opening to release. Open closes the earlier
 * connection first, so a failed open leaves none behind, and Validate and Close both accept that
 * state. The destructor records its trace entry and then closes.
 */
#include "Database/ApplicationDatabase.h"

#include "Database/Database.h"
#include "Database/DatabaseLogger.h"
#include "Platform/StandInTrace.h"

// A null name becomes an empty one, since std::string can't be built from null.
ApplicationDatabase::ApplicationDatabase(const char* logName) : m_logName(logName ? logName : "") {}

ApplicationDatabase::~ApplicationDatabase()
{
    // Shut-down order shows in the trace: the application deletes its three objects.
    Platform::StandInTrace::Record(m_logName.c_str(), "Delete");
    Close();
}

bool ApplicationDatabase::Open(const char* path)
{
    return Open(path, Database::kReadOnly);
}

bool ApplicationDatabase::Open(const char* path, uint32_t connectionFlags)
{
    Close();
    Platform::StandInTrace::Record(m_logName.c_str(), (std::string("Open ") + (path ? path : "")).c_str());
    // The library owns the logger from here on, also when the open fails.
    m_connection = Database::CreateConnection(path, connectionFlags, new DatabaseLogger(m_logName.c_str()));
    return m_connection != nullptr;
}

bool ApplicationDatabase::Validate()
{
    if (!m_connection)
        return false;
    Database::DatabaseQuery* check = m_connection->Prepare("PRAGMA quick_check");
    if (!check)
        return false;
    // The text is compared before the query is released, and tested for null before a string is
    // made from it.
    const bool ok = check->Step() && check->GetColumnText(0) && std::string(check->GetColumnText(0)) == "ok";
    check->Release();
    return ok;
}

void ApplicationDatabase::Close()
{
    if (!m_connection)
        return;
    // The count has to be read while the connection is still open.
    if (m_connection->GetOutstandingQueryCount() > 0)
        m_connection->LogWarning("Attempting to shutdown database with outstanding queries.");
    m_connection->Close();
    m_connection->Release();
    // Clearing the pointer makes a second Close, such as the destructor's, return at once.
    m_connection = nullptr;
}

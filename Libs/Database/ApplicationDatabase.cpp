#include "Database/ApplicationDatabase.h"

#include "Database/Database.h"
#include "Platform/Log.h"
#include "Platform/StandInTrace.h"

#include <string>

struct ApplicationDatabase::Logger final : Database::IDatabaseLogger
{
    explicit Logger(const char* logName) : name(logName ? logName : "") {}
    void LogMessage(const char* message) override
    {
        Platform::LogLinePrintf(u"Database.log", " %s: %s\r\n", name.c_str(), message);
    }
    std::string name;
};

ApplicationDatabase::ApplicationDatabase(const char* logName) : m_logger(new Logger(logName)) {}

ApplicationDatabase::~ApplicationDatabase()
{
    // Shut-down order shows in the trace: the application deletes its three objects.
    Platform::StandInTrace::Record(m_logger->name.c_str(), "Delete");
    Close();
    delete m_logger;
}

bool ApplicationDatabase::Open(const char* path)
{
    return Open(path, Database::kReadOnly);
}

bool ApplicationDatabase::Open(const char* path, uint32_t connectionFlags)
{
    Close();
    Platform::StandInTrace::Record(m_logger->name.c_str(), (std::string("Open ") + (path ? path : "")).c_str());
    m_connection = Database::CreateConnection(path, connectionFlags, m_logger);
    return m_connection != nullptr;
}

bool ApplicationDatabase::Validate()
{
    if (!m_connection)
        return false;
    Database::IDatabaseStatement* check = m_connection->Prepare("PRAGMA quick_check");
    if (!check)
        return false;
    bool ok = check->Step() == Database::StepResult::Row && check->ColumnText(0)
              && std::string(check->ColumnText(0)) == "ok";
    check->Release();
    return ok;
}

void ApplicationDatabase::Close()
{
    if (m_connection)
        m_connection->Release();
    m_connection = nullptr;
}

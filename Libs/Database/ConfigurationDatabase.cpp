#include "Database/ConfigurationDatabase.h"

#include "Database/Database.h"

ConfigurationDatabase::ConfigurationDatabase() : ApplicationDatabase("Configuration") {}

ConfigurationDatabase::~ConfigurationDatabase() = default;

bool ConfigurationDatabase::Open(const char* path, const char* dataFolder)
{
    m_dataFolder = dataFolder ? dataFolder : "";
    return ApplicationDatabase::Open(path);
}

bool ConfigurationDatabase::SetupDebugCopy(const char* path, const char* logName)
{
    m_debug.reset();
    if (!path || !*path)
        return false;
    // The log name is kept by the logger; the copy records its own open in the trace.
    m_debug = std::make_unique<ApplicationDatabase>(logName ? logName : "Configuration - Debug");
    return m_debug->Open(path, Database::kReadWrite | Database::kCreate);
}

Database::IDatabaseConnection1* ConfigurationDatabase::GetDebugConnection() const
{
    return m_debug ? m_debug->GetConnection() : nullptr;
}

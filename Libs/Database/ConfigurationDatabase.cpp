#include "Database/ConfigurationDatabase.h"

#include "Database/Database.h"
#include "Database/MakeHashFunction.h"

ConfigurationDatabase::ConfigurationDatabase() : ApplicationDatabase("Configuration") {}

ConfigurationDatabase::~ConfigurationDatabase() = default;

bool ConfigurationDatabase::Open(const char* path, const char* dataFolder)
{
    m_dataFolder = dataFolder ? dataFolder : "";
    if (!ApplicationDatabase::Open(path))
        return false;
    RegisterMakeHash(m_connection);
    return true;
}

bool ConfigurationDatabase::SetupDebugCopy(const char* path, const char* logName)
{
    m_debug.reset();
    if (!path || !*path)
        return false;
    // The copy records its own open in the trace.
    m_debug = std::make_unique<ApplicationDatabase>(logName ? logName : "Configuration - Debug");
    if (!m_debug->Open(path, Database::kReadWrite | Database::kCreate))
        return false;
    RegisterMakeHash(m_debug->GetConnection());
    return true;
}

Database::IDatabaseConnection1* ConfigurationDatabase::GetDebugConnection() const
{
    return m_debug ? m_debug->GetConnection() : nullptr;
}

#include "Database/DatabaseObjectSupport.h"

#include "Database/Database.h"
#include "Database/DatabaseLoadContext.h"
#include "Database/DatabaseLogger.h"
#include "Platform/FileOps.h"
#include "Platform/Utf.h"

namespace DatabaseObjects
{
Database::IDatabaseConnection1* Connect(const std::string& name, uint32_t flags, const char* logName)
{
    // The library owns the logger from this call on, also when the open fails.
    return Database::CreateConnection(name.c_str(), flags, new DatabaseLogger(logName));
}

void CloseConnection(Database::IDatabaseConnection1*& connection)
{
    if (!connection)
        return;
    if (connection->GetOutstandingQueryCount() > 0)
        connection->LogWarning("Attempting to shutdown database with outstanding queries.");
    connection->Close();
    Database::IDatabaseConnection1* released = connection;
    connection = nullptr;
    released->Release();
}

bool PathToUtf8(const std::u16string& path, std::string& out)
{
    if (path.size() > DatabaseLoadContext::kMaxPath)
        return false;
    bool ok = true;
    std::string text = Platform::Utf16ToUtf8(path, &ok);
    if (!ok)
        return false;
    out.swap(text);
    return true;
}

bool Exists(const std::u16string& path)
{
    return path.size() <= DatabaseLoadContext::kMaxPath && Platform::FileExists(path.c_str());
}
} // namespace DatabaseObjects

/*
 * Covers the life of a database connection: opening it with a logger, naming in-memory databases,
 * copying a prebuilt file in, and swapping a finished connection for the current one.
 */
#include "Database/DatabaseObjectSupport.h"

#include "Database/Database.h"
#include "Database/DatabaseLoadContext.h"
#include "Database/DatabaseLogger.h"
#include "Platform/FileOps.h"
#include "Platform/Utf.h"

#include <cstdio>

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
    // The caller's pointer is cleared before the release, so it never refers to a released
    // connection.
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
// With stem "Game" and counter 0 this gives "file:Game-0?mode=memory&cache=shared". The buffer
// fits a stem of 29 characters beside a three-digit counter, which wraps from 255 to 0.
std::string NextMemoryUri(const char* stem, uint8_t& counter)
{
    char text[64];
    std::snprintf(text, sizeof text, "file:%s-%i?mode=memory&cache=shared", stem, counter);
    ++counter;
    return text;
}

bool CopyPrebuilt(Database::IDatabaseConnection1* target, const std::u16string& path, uint32_t flags,
                  const char* logName, bool& found)
{
    std::string utf8;
    // A path that exists but has no UTF-8 form also counts as not found. Found with a false result
    // means that opening or copying failed.
    found = Exists(path) && PathToUtf8(path, utf8);
    if (!found)
        return false;
    Database::IDatabaseConnection1* file = Connect(utf8, flags, logName);
    const bool taken = file && target->CopyFrom(file);
    if (file)
        file->Release();
    return taken;
}

// Takes over fresh either way, so the caller must not release it afterwards. When not taken,
// current stays open and unchanged.
void Adopt(Database::IDatabaseConnection1*& current, Database::IDatabaseConnection1* fresh, bool taken)
{
    if (taken)
    {
        CloseConnection(current);
        current = fresh;
    }
    else
    {
        fresh->Release();
    }
}
} // namespace DatabaseObjects

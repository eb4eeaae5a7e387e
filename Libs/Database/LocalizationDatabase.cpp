/*
 * Keeps the localization tables in a private in-memory database whose open transaction doubles as
 * the undo record. Open fills it from a file or by a build, then sets the save point and notes the
 * change count. RevertToOriginal uses the two together: the count tells whether there is anything
 * to undo, the save point undoes it.
 */
#include "Database/LocalizationDatabase.h"

#include "Database/ContentBuilds.h"
#include "Database/Database.h"
#include "Database/DatabaseObjectSupport.h"

using namespace DatabaseObjects;

namespace
{
constexpr uint32_t kMemoryFlags = Database::kReadWrite | Database::kCreate | Database::kUri;
constexpr uint32_t kFileFlags = Database::kReadOnly | Database::kUri;
} // namespace

LocalizationDatabase::LocalizationDatabase(std::u16string documentsFolder)
    : m_documentsFolder(std::move(documentsFolder))
{
}

LocalizationDatabase::~LocalizationDatabase()
{
    CloseConnection(m_connection);
}

bool LocalizationDatabase::Open(const char16_t* path)
{
    if (m_connection || !path)
        return false;
    m_path = path;
    std::string file;
    // The build serves only a missing file or a path that does not convert; a file that exists but
    // fails to copy makes Open fail.
    if (Exists(m_path) && PathToUtf8(m_path, file))
    {
        Database::IDatabaseConnection1* source = Connect(file, kFileFlags, "Localization");
        Database::IDatabaseConnection1* memory = Connect(":memory:", kMemoryFlags, "Localization");
        if (source && memory && memory->CopyFrom(source))
            m_connection = memory;
        else if (memory)
            memory->Release();
        if (source)
            source->Release();
    }
    else
    {
        Database::IDatabaseConnection1* memory = Connect(":memory:", kMemoryFlags, "Localization");
        if (memory && ContentBuilds::BuildLocalization(memory, m_documentsFolder))
            m_connection = memory;
        else if (memory)
            memory->Release();
    }
    if (!m_connection)
        return false;
    // Outside a transaction SAVEPOINT starts one, and it stays open as long as the save point
    // does. Releasing it, or a COMMIT by a user of the connection, forces the next revert to
    // reopen.
    m_connection->Execute("SAVEPOINT Origin");
    m_changeCount = m_connection->GetChangeCount();
    return true;
}

bool LocalizationDatabase::RevertToOriginal()
{
    if (!m_connection || m_connection->GetChangeCount() == m_changeCount)
        return false;
    if (m_connection->RollbackToSavepoint("Origin"))
    {
        // ROLLBACK TO leaves the save point in place, so later reverts can use it again; the count
        // is read anew as the next baseline.
        m_changeCount = m_connection->GetChangeCount();
        return true;
    }
    // Open refuses while a connection is held, so the old one has to go first.
    CloseConnection(m_connection);
    m_changeCount = 0;
    // Open assigns its argument to m_path, so it gets a copy instead of a pointer into m_path
    // itself.
    const std::u16string path = m_path;
    // Without a connection the object is of no use: report the failed reopen.
    return Open(path.c_str());
}

bool LocalizationDatabase::Validate()
{
    return m_connection && (m_connection->Validate() & 1) != 0;
}

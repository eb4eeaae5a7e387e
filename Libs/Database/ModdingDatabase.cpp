/*
 * Provides one connection to the modding tables, from a file or from a build in memory, and closes
 * it on destruction. Calling Open again keeps the connection it has.
 */
#include "Database/ModdingDatabase.h"

#include "Database/ContentBuilds.h"
#include "Database/Database.h"
#include "Database/DatabaseObjectSupport.h"
#include "Database/MakeHashFunction.h"

using namespace DatabaseObjects;

ModdingDatabase::~ModdingDatabase()
{
    CloseConnection(m_connection);
}

bool ModdingDatabase::Open()
{
    if (m_connection)
        return true;
    std::string file;
    if (Exists(ContentBuilds::kModdingPrebuilt) && PathToUtf8(ContentBuilds::kModdingPrebuilt, file))
    {
        // A prebuilt file that exists but cannot be opened makes Open fail; the build is not
        // tried.
        m_connection = Connect(file, Database::kReadOnly | Database::kUri, nullptr);
        if (m_connection)
            RegisterMakeHash(m_connection);
    }
    else
    {
        Database::IDatabaseConnection1* memory =
            Connect(":memory:", Database::kReadWrite | Database::kCreate | Database::kUri, nullptr);
        if (memory && ContentBuilds::BuildModding(memory))
            m_connection = memory;
        else if (memory)
            memory->Release();
    }
    return m_connection != nullptr;
}

/*
 * Fills a shared in-memory database and can return it to its first state. Open connects to the
 * current URI, takes its content from the prebuilt file or the staging database, and then notes
 * the change count. RevertToOriginal compares against that count, and when it differs it drops the
 * connection, forms a new URI and opens again.
 */
#include "Database/ConfigurationDatabase.h"

#include "Database/ContentBuilds.h"
#include "Database/Database.h"
#include "Database/DatabaseObjectSupport.h"
#include "Database/MakeHashFunction.h"

#include <cstdio>

using namespace DatabaseObjects;

namespace
{
constexpr uint32_t kUriFlags = Database::kReadWrite | Database::kCreate | Database::kUri;
constexpr uint32_t kFileFlags = Database::kReadOnly | Database::kUri;
} // namespace

ConfigurationDatabase::ConfigurationDatabase(std::u16string documentsFolder)
    : m_documentsFolder(std::move(documentsFolder))
{
    FormURI();
}

ConfigurationDatabase::~ConfigurationDatabase()
{
    CloseConnection(m_staging);
    CloseConnection(m_connection);
}

void ConfigurationDatabase::FormURI()
{
    m_uri = NextMemoryUri("configuration", m_uriCounter);
}

bool ConfigurationDatabase::Open()
{
    Database::IDatabaseConnection1* uri = Connect(m_uri, kUriFlags, "Configuration");
    if (uri)
    {
        RegisterMakeHash(uri);
        bool found = false;
        // Only a missing file leads to the staging path; one that is found but can't be copied
        // makes taken false with no second attempt.
        bool taken = CopyPrebuilt(uri, ContentBuilds::kConfigurationPrebuilt, kFileFlags, "Configuration", found);
        if (!found)
        {
            if (!m_staging)
            {
                m_staging = Connect(":memory:", kUriFlags, "Configuration");
                if (m_staging)
                {
                    RegisterMakeHash(m_staging);
                    // A half-built staging database must not be kept, or a later Open would copy
                    // from it.
                    if (!ContentBuilds::BuildConfiguration(m_staging, ContentBuilds::kConfigurationData))
                        CloseConnection(m_staging);
                }
            }
            taken = m_staging && uri->CopyFrom(m_staging);
        }
        Adopt(m_connection, uri, taken);
    }
    if (!m_connection)
        return false;
    // Read after the copy, so that filling the database doesn't count as a change.
    m_changeCount = m_connection->GetChangeCount();
    return true;
}

bool ConfigurationDatabase::RevertToOriginal()
{
    // With no connection there is nothing to compare, so the call goes on and tries to open.
    if (m_connection && m_connection->GetChangeCount() == m_changeCount)
        return false;
    CloseConnection(m_connection);
    m_changeCount = 0;
    // A shared in-memory database lives as long as any connection to it, so reusing the old URI
    // could bring back the changed content.
    FormURI();
    return Open();
}

bool ConfigurationDatabase::Validate()
{
    return m_connection && (m_connection->Validate() & 1) != 0;
}

bool ConfigurationDatabase::SaveDebugCopy()
{
    if (!m_connection || m_documentsFolder.empty())
        return false;
    std::string path;
    // The path is checked before connecting, and a failure is logged through the main connection
    // because no debug connection exists yet.
    if (!PathToUtf8(m_documentsFolder + u"/Cache/DebugConfiguration.sqlite", path))
    {
        m_connection->LogError("The debug copy's path is too long or not valid; no copy written.");
        return false;
    }
    Database::IDatabaseConnection1* debug = Connect(path, kUriFlags, "Configuration - Debug");
    if (!debug)
        return false;
    const bool copied = m_connection->BackupTo(debug);
    debug->Release();
    return copied;
}

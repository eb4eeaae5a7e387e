/*
 * Loads the gameplay content through a connection to a named in-memory database and lends that
 * connection to the installed context link. Open fills the database, hands it over and then
 * records the change count. RevertToOriginal compares against that count and, on a difference,
 * takes the connection back, closes it and runs Open again under a new name. The link is looked up
 * at each use, so one installed after Open takes part only from the next call.
 */
#include "Database/GameplayDatabase.h"

#include "Database/ContentBuilds.h"
#include "Database/Database.h"
#include "Database/DatabaseObjectSupport.h"
#include "Database/GameplayContextLink.h"
#include "Database/MakeHashFunction.h"

#include <cstdio>

using namespace DatabaseObjects;

namespace
{
constexpr uint32_t kUriFlags = Database::kReadWrite | Database::kCreate | Database::kUri;
constexpr uint32_t kFileFlags = Database::kReadOnly | Database::kUri;
} // namespace

GameplayDatabase::GameplayDatabase(std::u16string documentsFolder) : m_documentsFolder(std::move(documentsFolder))
{
    FormURI();
}

GameplayDatabase::~GameplayDatabase()
{
    TakeBackFromContext();
    CloseConnection(m_connection);
}

// The context keeps the handed connection until the next hand-over; it must not keep one
// that is about to be closed.
void GameplayDatabase::TakeBackFromContext()
{
    if (!m_connection)
        return;
    if (GameplayContextLink* link = GameplayContextLink::Get())
        link->HandOver(nullptr);
}

void GameplayDatabase::FormURI()
{
    m_uri = NextMemoryUri("gameplay", m_uriCounter);
}

bool GameplayDatabase::Open()
{
    Database::IDatabaseConnection1* uri = Connect(m_uri, kUriFlags, "Gameplay");
    if (uri)
    {
        // Registered before any content arrives, so that SQL run by the build can call Make_Hash.
        // SQLite functions belong to one connection: another connection on the same URI has to
        // register its own.
        RegisterMakeHash(uri);
        bool found = false;
        bool taken = CopyPrebuilt(uri, ContentBuilds::kGameplayPrebuilt, kFileFlags, "Gameplay", found);
        // A build runs only when no prebuilt file was found; a found file whose copy fails is not
        // followed by one.
        if (!found)
        {
            taken = ContentBuilds::BuildGameplay(uri, ContentBuilds::kGameplayData);
        }
        else
        {
            // A copy keeps SQLite's default (off); mods' rows are checked against the keys.
            uri->Execute("PRAGMA foreign_keys = ON;");
        }
        Adopt(m_connection, uri, taken);
    }
    if (!m_connection)
        return false;
    if (GameplayContextLink* link = GameplayContextLink::Get())
        link->HandOver(m_connection);
    // Read after the hand-over, so writes the context makes there on this connection belong to the
    // original state.
    m_changeCount = m_connection->GetChangeCount();
    return true;
}

bool GameplayDatabase::RevertToOriginal()
{
    // Without a connection, as after a failed open, the test falls through and the revert tries to
    // open again.
    if (m_connection && m_connection->GetChangeCount() == m_changeCount)
        return false;
    TakeBackFromContext();
    CloseConnection(m_connection);
    m_changeCount = 0;
    // SQLite keeps a shared in-memory database while any connection to it is open, so reusing the
    // name could bring back the changed rows.
    FormURI();
    return Open();
}

bool GameplayDatabase::Validate()
{
    if (!m_connection)
        return false;
    // Only the lowest bit decides: a result of 3 passes, 2 fails.
    bool valid = (m_connection->Validate() & 1) != 0;
    if (GameplayContextLink* link = GameplayContextLink::Get())
    {
        bool hasContext = false;
        const bool checked = link->Check(m_connection, hasContext);
        if (hasContext)
            valid = valid && checked;
    }
    return valid;
}

bool GameplayDatabase::SaveDebugCopy()
{
    if (!m_connection || m_documentsFolder.empty())
        return false;
    std::string path;
    if (!PathToUtf8(m_documentsFolder + u"/Cache/DebugGameplay.sqlite", path))
    {
        m_connection->LogError("The debug copy's path is too long or not valid; no copy written.");
        return false;
    }
    Database::IDatabaseConnection1* debug = Connect(path, kUriFlags, "Gameplay - Debug");
    if (!debug)
        return false;
    const bool copied = m_connection->BackupTo(debug);
    debug->Release();
    return copied;
}

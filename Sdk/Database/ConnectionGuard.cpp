#include "Database/ConnectionGuard.h"

#include <initializer_list>

namespace Database
{
namespace
{
// The connection whose prepares on this thread must only read. The authorizer runs on the
// preparing thread, so other threads' prepares on the same connection are not affected.
thread_local sqlite3* t_readOnlyPrepare = nullptr;

// These only describe a table or index; their argument names it and sets nothing.
bool IsReadingPragma(const char* name)
{
    if (!name)
        return false;
    for (const char* allowed : {"table_info", "table_xinfo", "index_list", "index_info", "foreign_key_list"})
    {
        if (sqlite3_stricmp(name, allowed) == 0)
            return true;
    }
    return false;
}

bool IsForbiddenFunction(const char* name)
{
    return name && (sqlite3_stricmp(name, "load_extension") == 0 || sqlite3_stricmp(name, "fts3_tokenizer") == 0);
}

// Denies joining other files and the functions that reach native code or raw pointers,
// whatever the SQL text comes from.
int Authorize(void* db, int action, const char* first, const char* second, const char*, const char*)
{
    if (db && db == t_readOnlyPrepare)
    {
        switch (action)
        {
        case SQLITE_SELECT:
        case SQLITE_READ:
        case SQLITE_RECURSIVE:
            return SQLITE_OK;
        case SQLITE_FUNCTION:
            return IsForbiddenFunction(second) ? SQLITE_DENY : SQLITE_OK;
        case SQLITE_PRAGMA:
            return IsReadingPragma(first) ? SQLITE_OK : SQLITE_DENY;
        default:
            return SQLITE_DENY;
        }
    }
    switch (action)
    {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return SQLITE_DENY;
    case SQLITE_FUNCTION:
        return IsForbiddenFunction(second) ? SQLITE_DENY : SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

bool SetOff(sqlite3* db, int option)
{
    int state = -1;
    return sqlite3_db_config(db, option, 0, &state) == SQLITE_OK && state == 0;
}
} // namespace

bool GuardConnection(sqlite3* db, bool readOnly)
{
    if (!SetOff(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION) || !SetOff(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER))
        return false;
    // Forbids writes that corrupt the file on purpose (writable_schema and the like).
    int state = -1;
    if (sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, &state) != SQLITE_OK || state != 1)
        return false;
    // Files only read come from outside (maps, prebuilt copies): their views and triggers
    // may call only functions marked harmless.
    if (readOnly && !SetOff(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA))
        return false;
    return sqlite3_set_authorizer(db, Authorize, db) == SQLITE_OK;
}

ReadOnlyPrepareScope::ReadOnlyPrepareScope(sqlite3* db) : m_previous(t_readOnlyPrepare)
{
    t_readOnlyPrepare = db;
}

ReadOnlyPrepareScope::~ReadOnlyPrepareScope()
{
    t_readOnlyPrepare = m_previous;
}
} // namespace Database

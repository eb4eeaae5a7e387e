#include "Database/ConnectionGuard.h"

namespace Database
{
namespace
{
bool IsForbiddenFunction(const char* name)
{
    return name && (sqlite3_stricmp(name, "load_extension") == 0 || sqlite3_stricmp(name, "fts3_tokenizer") == 0);
}

// Denies joining other files and the functions that reach native code or raw pointers,
// whatever the SQL text comes from.
int Authorize(void*, int action, const char*, const char* second, const char*, const char*)
{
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
    return sqlite3_set_authorizer(db, Authorize, nullptr) == SQLITE_OK;
}
} // namespace Database

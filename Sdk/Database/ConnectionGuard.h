#pragma once
// Private to the database library: the settings every connection gets at its open.
#include <sqlite3.h>

namespace Database
{
// Turns off ATTACH (and VACUUM with it), load_extension and fts3_tokenizer, and makes the
// connection defensive; read-only connections also stop trusting their schema. False when a
// setting could not be applied (the connection must not be used then).
bool GuardConnection(sqlite3* db, bool readOnly);

// While one lives, statements this thread prepares on that connection may only read.
class ReadOnlyPrepareScope
{
public:
    explicit ReadOnlyPrepareScope(sqlite3* db);
    ~ReadOnlyPrepareScope();
    ReadOnlyPrepareScope(const ReadOnlyPrepareScope&) = delete;
    ReadOnlyPrepareScope& operator=(const ReadOnlyPrepareScope&) = delete;

private:
    sqlite3* m_previous;
};
} // namespace Database

/*
 * Opens SQLite connections with attaching, extension loading and the tokenizer function refused,
 * and keeps SQLite itself running for as long as it is needed. Control goes from Initialize to
 * CreateConnection, which opens the handle, hardens it and wraps it in a Connection, whose Prepare
 * hands out Statement objects. A statement reports its failures through a reference to its
 * connection, so it must not be bound or stepped once that connection is released. A start flag
 * and a count of open connections, both changed under one mutex, decide when SQLite stops.
 */
#include "Database/Database.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace Database
{
namespace
{
std::mutex g_libraryLock;
bool g_initialized = false;
bool g_initializeFails = false;
// Atomic so that GetOpenConnectionCount can read it without the lock.
std::atomic<int32_t> g_openConnections{0};

// Called with the library lock held, or at a connection's release.
void ShutdownWhenIdle()
{
    // With two connections open, Shutdown clears the flag and stops nothing; the second release
    // brings the count to 0 and stops SQLite. If Initialize ran again in between, the flag is set
    // and SQLite keeps running.
    if (!g_initialized && g_openConnections.load() == 0)
        sqlite3_shutdown();
}

bool IsForbiddenFunction(const char* name)
{
    // SQL function names ignore case, so LOAD_EXTENSION must match as well.
    return name && (sqlite3_stricmp(name, "load_extension") == 0 || sqlite3_stricmp(name, "fts3_tokenizer") == 0);
}

// Denies joining other files and the functions that reach native code or raw pointers,
// whatever the SQL text comes from.
int Authorize(void*, int action, const char* first, const char* second, const char*, const char*)
{
    switch (action)
    {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return SQLITE_DENY;
    case SQLITE_FUNCTION:
        // For a function call SQLite passes the function's name as the second string. The check
        // runs while the statement compiles, so a denied call fails in the prepare.
        return IsForbiddenFunction(second) ? SQLITE_DENY : SQLITE_OK;
    default:
        (void)first;
        return SQLITE_OK;
    }
}

class Connection;

class Statement final : public IDatabaseStatement
{
public:
    Statement(Connection& owner, sqlite3_stmt* statement) : m_owner(owner), m_statement(statement) {}

    bool BindText(int32_t index, const char* text) override;
    bool BindInt(int32_t index, int64_t value) override;
    bool BindNull(int32_t index) override;
    StepResult Step() override;
    void Reset() override { sqlite3_reset(m_statement); }
    int32_t ColumnCount() const override { return sqlite3_column_count(m_statement); }
    const char* ColumnText(int32_t column) override
    {
        if (column < 0 || column >= sqlite3_column_count(m_statement))
            return nullptr;
        // The text belongs to SQLite and lasts until the next Step, Reset or Release.
        return reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    }
    int64_t ColumnInt(int32_t column) override
    {
        if (column < 0 || column >= sqlite3_column_count(m_statement))
            return 0;
        return sqlite3_column_int64(m_statement, column);
    }
    void Release() override;

private:
    bool CheckBind(int result);

    Connection& m_owner;
    sqlite3_stmt* m_statement;
};

class Connection final : public IDatabaseConnection1
{
public:
    Connection(sqlite3* db, const char* name, IDatabaseLogger* logger) : m_db(db), m_name(name), m_logger(logger) {}

    IDatabaseStatement* Prepare(const char* sql) override
    {
        if (!sql)
            return nullptr;
        sqlite3_stmt* statement = nullptr;
        // Blank or comment-only text compiles to SQLITE_OK with a null statement, hence the second
        // test. Only the first statement of the text is compiled.
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK || !statement)
        {
            if (statement)
                sqlite3_finalize(statement);
            Fail(sql);
            return nullptr;
        }
        return new Statement(*this, statement);
    }

    bool Execute(const char* sql) override
    {
        if (!sql)
            return false;
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK)
        {
            // Freed unread, because Fail takes the same reason from the handle.
            sqlite3_free(message);
            Fail(nullptr);
            return false;
        }
        return true;
    }

    const char* GetName() const override { return m_name.c_str(); }
    const char* GetLastError() const override { return m_lastError.c_str(); }

    void Release() override
    {
        // Unlike sqlite3_close, this accepts statements that are not finalized yet and frees the
        // handle after the last of them.
        sqlite3_close_v2(m_db);
        delete this;
        std::lock_guard<std::mutex> guard(g_libraryLock);
        // Lowered after the close, so a Shutdown on another thread cannot stop SQLite while the
        // close is running. Only globals are used here, since the object is already deleted.
        g_openConnections.fetch_sub(1);
        ShutdownWhenIdle();
    }

    void Fail(const char* sql)
    {
        // Copied, because SQLite may overwrite its message at the next call on this handle.
        m_lastError = sqlite3_errmsg(m_db);
        if (m_logger)
        {
            std::string line = m_name + ": " + m_lastError;
            if (sql)
                line += std::string(" in \"") + sql + "\"";
            m_logger->LogMessage(line.c_str());
        }
    }

private:
    sqlite3* m_db;
    std::string m_name;
    std::string m_lastError;
    IDatabaseLogger* m_logger;
};

bool Statement::CheckBind(int result)
{
    if (result == SQLITE_OK)
        return true;
    m_owner.Fail(sqlite3_sql(m_statement));
    return false;
}

bool Statement::BindText(int32_t index, const char* text)
{
    if (!text)
        return BindNull(index);
    // SQLITE_TRANSIENT makes SQLite copy the text before returning, so the caller may free it at
    // once.
    return CheckBind(sqlite3_bind_text(m_statement, index, text, -1, SQLITE_TRANSIENT));
}

bool Statement::BindInt(int32_t index, int64_t value)
{
    return CheckBind(sqlite3_bind_int64(m_statement, index, value));
}

bool Statement::BindNull(int32_t index)
{
    return CheckBind(sqlite3_bind_null(m_statement, index));
}

StepResult Statement::Step()
{
    switch (sqlite3_step(m_statement))
    {
    case SQLITE_ROW:
        return StepResult::Row;
    case SQLITE_DONE:
        return StepResult::Done;
    default:
        m_owner.Fail(sqlite3_sql(m_statement));
        return StepResult::Error;
    }
}

void Statement::Release()
{
    sqlite3_finalize(m_statement);
    delete this;
}

bool Harden(sqlite3* db)
{
    // Starting from -1 means the setting counts as off only when SQLite itself reports 0.
    int state = -1;
    if (sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, &state) != SQLITE_OK || state != 0)
        return false;
    state = -1;
    if (sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, &state) != SQLITE_OK || state != 0)
        return false;
    // Forbids writes that corrupt the file on purpose (writable_schema and the like).
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    return sqlite3_set_authorizer(db, Authorize, nullptr) == SQLITE_OK;
}
} // namespace

bool Initialize()
{
    std::lock_guard<std::mutex> guard(g_libraryLock);
    if (g_initializeFails)
        return false;
    if (!g_initialized)
    {
        if (sqlite3_initialize() != SQLITE_OK)
            return false;
        // This is a flag, not a count: after two Initialize calls one Shutdown turns it off.
        g_initialized = true;
    }
    return true;
}

void Shutdown()
{
    std::lock_guard<std::mutex> guard(g_libraryLock);
    if (!g_initialized)
        return;
    g_initialized = false;
    ShutdownWhenIdle();
}

bool IsInitialized()
{
    std::lock_guard<std::mutex> guard(g_libraryLock);
    return g_initialized;
}

IDatabaseConnection1* CreateConnection(const char* name, uint32_t flags, IDatabaseLogger* logger)
{
    if (!name || !*name)
        return nullptr;
    {
        std::lock_guard<std::mutex> guard(g_libraryLock);
        if (!g_initialized)
        {
            if (logger)
                logger->LogMessage((std::string(name) + ": database library not initialized").c_str());
            return nullptr;
        }
        // Counted in the same locked block as the flag test, so Shutdown cannot stop SQLite
        // between the test and the open below.
        g_openConnections.fetch_add(1);
    }

    // FULLMUTEX lets several threads use the handle. Flags 6 give read-write with create, while 0,
    // or kCreate without kReadWrite, ends up read-only.
    int openFlags = SQLITE_OPEN_FULLMUTEX;
    if (flags & kReadWrite)
    {
        openFlags |= SQLITE_OPEN_READWRITE;
        if (flags & kCreate)
            openFlags |= SQLITE_OPEN_CREATE;
    }
    else
    {
        openFlags |= SQLITE_OPEN_READONLY;
    }
    if (std::strcmp(name, ":memory:") == 0)
        openFlags = SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY;

    sqlite3* db = nullptr;
    int result = sqlite3_open_v2(name, &db, openFlags, nullptr);
    if (result != SQLITE_OK || !Harden(db))
    {
        if (logger)
        {
            // A failed open normally still yields a handle that holds the reason and must be
            // closed; it is null only when memory ran out, and then the result code supplies the
            // text.
            std::string line = std::string(name) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(result));
            logger->LogMessage(line.c_str());
        }
        sqlite3_close_v2(db);
        std::lock_guard<std::mutex> guard(g_libraryLock);
        g_openConnections.fetch_sub(1);
        ShutdownWhenIdle();
        return nullptr;
    }
    return new Connection(db, name, logger);
}

namespace Test
{
void SetInitializeFails(bool fails)
{
    std::lock_guard<std::mutex> guard(g_libraryLock);
    g_initializeFails = fails;
}

int32_t GetOpenConnectionCount()
{
    return g_openConnections.load();
}
} // namespace Test
} // namespace Database

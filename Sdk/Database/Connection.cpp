/*
 * Opens SQLite databases and hands them out as connection objects that prepare queries, run
 * statements and scripts, copy databases and check them. Initialize must have succeeded first;
 * CreateConnection then counts the opening, guards the handle and wraps it. A connection keeps its
 * handle and logger in a shared state, which it also passes to the queries it prepares. Closing
 * clears the handle there, and later calls that need it return null, zero or false. SQLite itself
 * is shut down only when Shutdown has been called and the open count is back at zero.
 */
#include "Database/ChangeCounter.h"
#include "Database/ConnectionGuard.h"
#include "Database/ConnectionState.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace Database
{
namespace
{
// Held for both flags below and for each change of the open count, so that no connection can be
// counted in between the idle test and sqlite3_shutdown.
std::mutex g_libraryLock;
bool g_initialized = false;
bool g_initializeFails = false;
std::atomic<int32_t> g_openConnections{0};
// Atomic because CountPrepare takes no lock. The statements Execute and Validate compile are not
// counted.
std::atomic<int64_t> g_prepareCount{0};

// Called with the library lock held.
void ShutdownWhenIdle()
{
    if (!g_initialized && g_openConnections.load() == 0)
        sqlite3_shutdown();
}

// Balances the count taken in CreateConnection. If Shutdown came while connections were open, the
// last one to get here shuts SQLite down.
void ConnectionClosed()
{
    std::lock_guard<std::mutex> guard(g_libraryLock);
    g_openConnections.fetch_sub(1);
    ShutdownWhenIdle();
}

// Doubles each quote inside, so a"b becomes "a""b" and stays one identifier. The name must not be
// null.
std::string QuotedName(const char* name)
{
    std::string out = "\"";
    for (const char* p = name; *p; ++p)
    {
        if (*p == '"')
            out += '"';
        out += *p;
    }
    out += '"';
    return out;
}

class Connection final : public IDatabaseConnection1
{
public:
    Connection(sqlite3* db, IDatabaseLogger* logger) : m_state(std::make_shared<ConnectionState>())
    {
        m_state->db = db;
        m_state->logger = logger;
        // The first reading sets the baseline, so the count starts at 0 and moves only with
        // changes made after the opening.
        m_changes.Read(db);
    }

    void Release() override
    {
        Close();
        delete this;
    }

    void Close() override
    {
        // A second Close, or Release after Close, stops here, so the open count drops once per
        // connection.
        if (!m_state->db)
            return;
        // With queries still alive SQLite closes the handle when the last one is finalized.
        sqlite3_close_v2(m_state->db);
        m_state->db = nullptr;
        // Comes after sqlite3_close_v2, because it may shut the library down.
        ConnectionClosed();
    }

    // A negative length reads the text up to its terminator. Only the first statement is compiled;
    // text after it is ignored here, unlike in Execute.
    DatabaseQuery* Prepare(const char* sql, int32_t length) override
    {
        if (!sql || !m_state->db)
            return nullptr;
        sqlite3_stmt* statement = nullptr;
        CountPrepare();
        if (sqlite3_prepare_v2(m_state->db, sql, length, &statement, nullptr) != SQLITE_OK)
        {
            sqlite3_finalize(statement);
            m_state->LogFailure("Prepare", sql, length);
            return nullptr;
        }
        // Blank text or a lone comment compiles without an error but gives no statement, so SQLite
        // has no message and the reason is given here.
        if (!statement)
        {
            m_state->LogFailure("Prepare", sql, length, "no statement");
            return nullptr;
        }
        return new Query(m_state, statement);
    }

    DatabaseQuery* PrepareReadOnly(const char* sql, int32_t length) override
    {
        if (!sql || !m_state->db)
            return nullptr;
        DatabaseQuery* query = nullptr;
        {
            // Ends with this block, so the authorizer's reading-only rules cover this one compile
            // and not later ones on the thread.
            ReadOnlyPrepareScope scope(m_state->db);
            query = Prepare(sql, length);
        }
        // Prepare has already logged the reason.
        if (!query)
            return nullptr;
        // The authorizer has no say over statements such as ANALYZE's side tables or
        // VACUUM INTO; SQLite's own verdict closes what the action list misses.
        if (!sqlite3_stmt_readonly(static_cast<Query*>(query)->Handle()))
        {
            m_state->LogFailure("PrepareReadOnly", sql, length, "the statement would write");
            query->Release();
            return nullptr;
        }
        return query;
    }

    const char* GetQuerySQL(int32_t index) override
    {
        std::lock_guard<std::mutex> guard(m_state->liveLock);
        if (index < 0 || static_cast<size_t>(index) >= m_state->live.size())
            return nullptr;
        // The text belongs to the statement and lasts until that is finalized.
        return sqlite3_sql(m_state->live[static_cast<size_t>(index)]);
    }

    // Runs exactly one statement to its end and drops any rows. The text behind it is checked
    // before the first step, so a refused text has changed nothing.
    bool Execute(const char* sql, int32_t length) override
    {
        sqlite3* db = m_state->db;
        if (!sql || !db)
            return false;
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        const int compiled = sqlite3_prepare_v2(db, sql, length, &statement, &tail);
        if (compiled != SQLITE_OK || !statement)
        {
            sqlite3_finalize(statement);
            m_state->LogFailure("Execute", sql, length, compiled == SQLITE_OK ? "no statement" : nullptr);
            return false;
        }
        // Blanks, semicolons and comments may follow; another statement may not.
        const int32_t rest =
            length < 0 ? static_cast<int32_t>(std::strlen(tail)) : static_cast<int32_t>(sql + length - tail);
        // The rest is compiled to see whether it holds a statement. For "BEGIN; " with length 7
        // the tail starts at 6, rest is 1, and the blank compiles to null, which is accepted.
        // "DELETE FROM a; DELETE FROM b" gives a second statement and is refused, as is a rest
        // that does not compile.
        if (rest > 0)
        {
            sqlite3_stmt* second = nullptr;
            const int more = sqlite3_prepare_v2(db, tail, rest, &second, nullptr);
            sqlite3_finalize(second);
            if (more != SQLITE_OK || second)
            {
                sqlite3_finalize(statement);
                m_state->LogFailure("Execute", sql, length, "the text holds more than one statement");
                return false;
            }
        }
        int result;
        while ((result = sqlite3_step(statement)) == SQLITE_ROW)
        {
        }
        const bool ok = result == SQLITE_DONE;
        // Logged before the finalize, while the connection's error is still that of the failed
        // step.
        if (!ok)
            m_state->LogFailure("Execute", sql, length);
        sqlite3_finalize(statement);
        return ok;
    }

    bool ExecuteScript(const char* sql, int32_t length) override
    {
        if (!sql || !m_state->db)
            return false;
        // sqlite3_exec takes no length and needs a terminator, so text of a given length is copied
        // to get one.
        std::string copy;
        if (length >= 0)
        {
            copy.assign(sql, static_cast<size_t>(length));
            sql = copy.c_str();
        }
        char* message = nullptr;
        // Stops at the first statement that fails. Those before it keep their effect unless the
        // script opened a transaction around them.
        const int result = sqlite3_exec(m_state->db, sql, nullptr, nullptr, &message);
        if (result != SQLITE_OK)
        {
            m_state->LogFailure("ExecuteScript", nullptr, 0, message ? message : sqlite3_errstr(result));
            sqlite3_free(message);
            return false;
        }
        return true;
    }

    // Still answers after Close, with the last count.
    int32_t GetChangeCount() override { return m_changes.Read(m_state->db); }

    int64_t GetLastInsertRowId() override { return m_state->db ? sqlite3_last_insert_rowid(m_state->db) : 0; }

    void PostChange() override {}

    void PostBuild() override
    {
        // Lets SQLite refresh its planner statistics where it sees a need; the result is ignored,
        // as a failure costs only speed.
        if (m_state->db)
            sqlite3_exec(m_state->db, "PRAGMA optimize", nullptr, nullptr, nullptr);
    }

    int32_t GetOutstandingQueryCount() override { return m_state->outstandingQueries.load(); }

    bool BeginTransaction() override { return Execute("BEGIN", -1); }
    bool CommitTransaction() override { return Execute("COMMIT", -1); }
    bool RollbackTransaction() override { return Execute("ROLLBACK", -1); }

    bool CreateSavepoint(const char* name) override { return SavepointStatement("SAVEPOINT ", name); }
    bool ReleaseSavepoint(const char* name) override { return SavepointStatement("RELEASE ", name); }
    bool RollbackToSavepoint(const char* name) override { return SavepointStatement("ROLLBACK TO ", name); }

    // Both directions share Copy, whose first argument is the database that gets overwritten.
    bool BackupTo(IDatabaseConnection1* other) override { return Copy(Handle(other), m_state->db); }
    bool CopyFrom(IDatabaseConnection1* other) override { return Copy(m_state->db, Handle(other)); }

    void LogMessage(const char* text) override { m_state->Log(text, 0); }
    void LogWarning(const char* text) override { m_state->Log(text, 1); }
    void LogError(const char* text) override { m_state->Log(text, 2); }

    bool CreateFunction(const char* name, int32_t argumentCount, uint32_t flags, IDatabaseFunction* function) override
    {
        // The function object is taken over even when the call is refused, so it is deleted here;
        // the caller must not use it after a false.
        if (!name || !function || !m_state->db)
        {
            delete function;
            return false;
        }
        // SQLite keeps the text encoding in the low three bits. Flags of 0x800 name none and
        // become 0x801, UTF-8.
        int textFlags = static_cast<int>(flags);
        if ((textFlags & 0x7) == 0)
            textFlags |= SQLITE_UTF8;
        // SQLite runs the destructor itself when the registration fails.
        const int result =
            sqlite3_create_function_v2(m_state->db, name, argumentCount, textFlags, function, FunctionContext::Call,
                                       nullptr, nullptr, FunctionContext::Destroy);
        if (result != SQLITE_OK)
        {
            m_state->LogFailure("CreateFunction", name, -1);
            return false;
        }
        return true;
    }

    // Returns 1 only when both checks ran to their end and found nothing. The second runs even if
    // the first failed, so one call logs the problems of both.
    int32_t Validate() override
    {
        sqlite3* db = m_state->db;
        if (!db)
            return 0;
        bool ok = false;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK && statement)
        {
            ok = true;
            int result;
            // A sound database gives the single row "ok"; any other row describes a problem.
            while ((result = sqlite3_step(statement)) == SQLITE_ROW)
            {
                const char* line = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                if (line && std::strcmp(line, "ok") == 0)
                    continue;
                ok = false;
                m_state->Log((std::string("Integrity check: ") + (line ? line : "")).c_str(), 1);
            }
            if (result != SQLITE_DONE)
            {
                ok = false;
                m_state->LogFailure("Validate", "PRAGMA integrity_check", -1);
            }
        }
        else
        {
            m_state->LogFailure("Validate", "PRAGMA integrity_check", -1);
        }
        sqlite3_finalize(statement);
        statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA foreign_key_check", -1, &statement, nullptr) == SQLITE_OK && statement)
        {
            int result;
            while ((result = sqlite3_step(statement)) == SQLITE_ROW)
            {
                // Each row is a violation: the table, the row id, then the parent table. The row
                // id is null for a table WITHOUT ROWID and is logged as 0.
                ok = false;
                const char* table = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                const char* parent = reinterpret_cast<const char*>(sqlite3_column_text(statement, 2));
                std::string line = std::string("Foreign key violation: table ") + (table ? table : "") + " row " +
                                   std::to_string(sqlite3_column_int64(statement, 1)) + " references " +
                                   (parent ? parent : "");
                m_state->Log(line.c_str(), 1);
            }
            if (result != SQLITE_DONE)
            {
                ok = false;
                m_state->LogFailure("Validate", "PRAGMA foreign_key_check", -1);
            }
        }
        else
        {
            ok = false;
            m_state->LogFailure("Validate", "PRAGMA foreign_key_check", -1);
        }
        sqlite3_finalize(statement);
        return ok ? 1 : 0;
    }

    const char* GetLastErrorMessage() override
    {
        sqlite3* db = m_state->db;
        if (!db)
            return nullptr;
        // ROW and DONE are normal results of a step, not errors.
        const int code = sqlite3_errcode(db);
        if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE)
            return nullptr;
        return sqlite3_errmsg(db);
    }

    sqlite3* GetHandle() const { return m_state->db; }

private:
    // Private, so that a connection ends through Release; the destructor itself does not close the
    // handle.
    ~Connection() = default;

    static sqlite3* Handle(IDatabaseConnection1* other)
    {
        // Null, or another implementation of the interface, gives a null handle, which Copy
        // refuses without a log line.
        Connection* connection = dynamic_cast<Connection*>(other);
        return connection ? connection->GetHandle() : nullptr;
    }

    bool SavepointStatement(const char* verb, const char* name)
    {
        // QuotedName reads the name without a check, so null must stop here.
        if (!name)
            return false;
        return Execute((verb + QuotedName(name)).c_str(), -1);
    }

    bool Copy(sqlite3* destination, sqlite3* source)
    {
        if (!destination || !source || destination == source)
            return false;
        sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
        if (!backup)
        {
            m_state->LogFailure("Copy", nullptr, 0, sqlite3_errmsg(destination));
            return false;
        }
        // -1 copies all remaining pages in one step. The finish must follow whatever the step
        // returned, since it frees the backup.
        const int stepped = sqlite3_backup_step(backup, -1);
        const int finished = sqlite3_backup_finish(backup);
        // Both results count: after a step that met a busy or locked database the finish can still
        // return OK.
        if (stepped != SQLITE_DONE || finished != SQLITE_OK)
        {
            m_state->LogFailure("Copy", nullptr, 0, sqlite3_errstr(stepped != SQLITE_DONE ? stepped : finished));
            return false;
        }
        return true;
    }

    std::shared_ptr<ConnectionState> m_state;
    ChangeCounter m_changes;
};
} // namespace

// The logger goes with the last holder of the state, so it outlasts a Close while the state is
// still shared.
ConnectionState::~ConnectionState()
{
    delete logger;
}

void ConnectionState::Log(const char* text, int32_t level)
{
    if (logger)
        logger->Log(text ? text : "", level);
}

// A given reason replaces SQLite's message, for refusals that SQLite does not see as errors. A
// null sql leaves the statement text out.
void ConnectionState::LogFailure(const char* what, const char* sql, int32_t sqlLength, const char* reason)
{
    if (!logger)
        return;
    std::string line = what;
    line += " failed: ";
    line += reason ? reason : (db ? sqlite3_errmsg(db) : "the connection is closed");
    if (sql)
    {
        // Generated statements can be huge; the start shows which one it was.
        constexpr size_t kShown = 4000;
        // A negative length measures the text. With 5000 characters the line shows the first 4000
        // and ends in "...)".
        const size_t length = sqlLength < 0 ? std::strlen(sql) : static_cast<size_t>(sqlLength);
        line += " (";
        line.append(sql, length < kShown ? length : kShown);
        line += length > kShown ? "...)" : ")";
    }
    logger->Log(line.c_str(), 2);
}

void CountPrepare()
{
    g_prepareCount.fetch_add(1);
}

// Calls are not counted: after several of them one Shutdown is enough. A call made while old
// connections still hold off the shutdown cancels it, because the flag is set again.
bool Initialize()
{
    std::lock_guard<std::mutex> guard(g_libraryLock);
    // Tested first, so the switch makes the call fail even when the library is already up.
    if (g_initializeFails)
        return false;
    if (!g_initialized)
    {
        if (sqlite3_initialize() != SQLITE_OK)
            return false;
        g_initialized = true;
    }
    return true;
}

void Shutdown()
{
    std::lock_guard<std::mutex> guard(g_libraryLock);
    if (!g_initialized)
        return;
    // New connections are refused from here on, while open ones keep working; with none open
    // SQLite shuts down at once.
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
    // The logger is ours from here on: a failed open deletes it.
    auto fail = [logger](const std::string& line) {
        if (logger)
        {
            logger->Log(line.c_str(), 2);
            delete logger;
        }
        return nullptr;
    };
    if (!name || !*name)
        return fail("Cannot open a database without a name.");
    {
        std::lock_guard<std::mutex> guard(g_libraryLock);
        if (!g_initialized)
            return fail(std::string("Cannot open ") + name + ": the database library is not initialized.");
        // Counted before the open, under the lock, so a Shutdown arriving during sqlite3_open_v2
        // leaves the library up.
        g_openConnections.fetch_add(1);
    }

    // Read-only means the read-only flag without the read-write one; with both or neither set, the
    // stricter schema setting is not applied.
    const bool readOnly = (flags & (kReadOnly | kReadWrite)) == kReadOnly;
    sqlite3* db = nullptr;
    const int result = sqlite3_open_v2(name, &db, static_cast<int>(flags), nullptr);
    if (result != SQLITE_OK || !GuardConnection(db, readOnly))
    {
        // The message is built before the close because it lives in the handle. SQLite usually
        // gives a handle even when the open fails, and it must be closed; closing null does
        // nothing.
        std::string line =
            std::string("Cannot open ") + name + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(result));
        sqlite3_close_v2(db);
        ConnectionClosed();
        return fail(line);
    }
    return new Connection(db, logger);
}

namespace Test
{
// Affects later Initialize calls only; a library already up stays up.
void SetInitializeFails(bool fails)
{
    std::lock_guard<std::mutex> guard(g_libraryLock);
    g_initializeFails = fails;
}

int32_t GetOpenConnectionCount()
{
    return g_openConnections.load();
}

int64_t GetPrepareCount()
{
    return g_prepareCount.load();
}
} // namespace Test
} // namespace Database

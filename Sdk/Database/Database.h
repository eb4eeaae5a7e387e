#pragma once
// The database library: connections to SQLite databases, prepared queries, transactions and
// save points, whole-database copies, custom scalar functions and a logger per connection.
//
// The gameplay library is handed connections and calls them through this header, so the
// virtual operations of IDatabaseConnection1, DatabaseQuery and DatabaseFunctionContext keep
// their order and have no virtual destructor: they are destroyed only by Release.
//
// Every connection refuses what database content and scripts must never reach: ATTACH (and
// so VACUUM, which attaches internally), load_extension (native code from a file) and
// fts3_tokenizer (which hands the full-text module a raw function pointer). Read-only
// connections do not trust their schema: views and triggers of a file from outside cannot
// call functions that have side effects.
#include <cstdint>

#define DATABASE_API __attribute__((visibility("default")))

namespace Database
{
class DatabaseFunctionContext;

// Receives the library's messages for one connection. Levels: 0 message, 1 warning, 2 error.
class IDatabaseLogger
{
public:
    virtual ~IDatabaseLogger() = default;
    virtual void Log(const char* message, int32_t level) = 0;
};

// A scalar SQL function registered with CreateFunction.
class IDatabaseFunction
{
public:
    virtual ~IDatabaseFunction() = default;
    virtual void Invoke(DatabaseFunctionContext* context) = 0;
};

// CreateConnection flags: SQLite's own open flags.
enum ConnectionFlags : uint32_t
{
    kReadOnly = 0x1,  // the file must exist; nothing is written
    kReadWrite = 0x2, // the file must exist
    kCreate = 0x4,    // with kReadWrite: create the file when missing
    kUri = 0x40,      // "file:" names are URIs (the library reads them so even without)
};

// CreateFunction flags: 1 is UTF-8 text; SQLite's other function flags pass through.
enum FunctionFlags : uint32_t
{
    kFunctionUtf8 = 0x1,
    kFunctionDeterministic = 0x800,
    kFunctionInnocuous = 0x200000,
};

// SQLite's fundamental type codes, as GetArgumentType gives them.
enum ValueType : int32_t
{
    kTypeInteger = 1,
    kTypeFloat = 2,
    kTypeText = 3,
    kTypeBlob = 4,
    kTypeNull = 5,
};

class DatabaseQuery
{
public:
    virtual void Release() = 0;
    // Runs the statement to its end, discarding rows.
    virtual bool Execute() = 0;
    virtual bool ExecuteForAbort() = 0;
    // True while a result row is available; false at the end and on an error (logged).
    virtual bool Step() = 0;
    // Rewinds for another run; bindings are kept. False only when the rewind itself fails.
    virtual bool Reset() = 0;
    virtual bool ResetForAbort() = 0;
    // Parameters count from 1. Texts are always copied; a null text binds NULL.
    virtual bool BindInt64(int32_t index, int64_t value) = 0;
    virtual bool BindInt(int32_t index, int32_t value) = 0;
    virtual bool BindDouble(int32_t index, double value) = 0;
    virtual bool BindText(int32_t index, const char* text, bool copy = true) = 0;
    virtual bool BindTextWithLength(int32_t index, const char* text, int32_t length, bool copy = true) = 0;
    virtual bool BindNull(int32_t index) = 0;
    // Columns count from 0, valid while a row is available. Text is null for NULL or a bad
    // column and lives until the next Step, Reset or Release.
    virtual const char* GetColumnText(int32_t column) = 0;
    virtual int32_t GetColumnInt(int32_t column) = 0;
    virtual int64_t GetColumnInt64(int32_t column) = 0;
    // SQLite's own conversion: NULL and text that is no number read 0. Last, so the earlier
    // operations keep their places.
    virtual double GetColumnDouble(int32_t column) = 0;
    // Appended after the operations above, which keep their places.
    // Columns of the result, also before the first Step.
    virtual int32_t GetColumnCount() = 0;
    // Null for a column out of range.
    virtual const char* GetColumnName(int32_t column) = 0;
    // A ValueType of the current row's value; 0 when no row is available or the column is
    // out of range.
    virtual int32_t GetColumnType(int32_t column) = 0;
    // True for an integer column declared BOOLEAN (in any case); the value is then
    // GetColumnBool.
    virtual bool IsColumnBoolean(int32_t column) = 0;
    virtual bool GetColumnBool(int32_t column) = 0;
    // The first column of that name (case-insensitive), or -1.
    virtual int32_t GetColumnIndex(const char* name) = 0;
    virtual const char* GetColumnTextByName(const char* name) = 0;
    virtual int32_t GetColumnIntByName(const char* name) = 0;

protected:
    ~DatabaseQuery() = default;
};

// The arguments and result of one call of a custom function.
class DatabaseFunctionContext
{
public:
    virtual int32_t GetArgumentCount() = 0;
    // A ValueType; 0 for an index out of range.
    virtual int32_t GetArgumentType(int32_t index) = 0;
    // Null for NULL or an index out of range.
    virtual const char* GetArgumentText(int32_t index) = 0;
    virtual void SetError(const char* message) = 0;
    virtual void SetNull() = 0;
    virtual void SetInt(int32_t value) = 0;

protected:
    ~DatabaseFunctionContext() = default;
};

class IDatabaseConnection1
{
public:
    // Destroys the connection (closing it when still open).
    virtual void Release() = 0;
    virtual void Close() = 0;
    // Null when the SQL does not compile (the SQL and the reason are logged). length -1:
    // NUL-terminated.
    virtual DatabaseQuery* Prepare(const char* sql, int32_t length = -1) = 0;
    // Runs one statement. A text holding a second statement is refused, not cut short.
    virtual bool Execute(const char* sql, int32_t length = -1) = 0;
    // Runs every statement of the text in turn; false at the first error (logged).
    virtual bool ExecuteScript(const char* sql, int32_t length = -1) = 0;
    // Differs from its earlier value whenever the content or the schema changed since, by
    // this connection or by another one; compare for equality only.
    virtual int32_t GetChangeCount() = 0;
    virtual int64_t GetLastInsertRowId() = 0;
    virtual void PostChange() = 0;
    virtual void PostBuild() = 0;
    virtual int32_t GetOutstandingQueryCount() = 0;
    virtual bool BeginTransaction() = 0;
    // False when the transaction did not commit (for example a deferred foreign-key
    // violation); the transaction then stays open and the caller rolls back.
    virtual bool CommitTransaction() = 0;
    virtual bool RollbackTransaction() = 0;
    // Save points nest inside and outside transactions; any name is allowed.
    virtual bool CreateSavepoint(const char* name) = 0;
    virtual bool ReleaseSavepoint(const char* name) = 0;
    virtual bool RollbackToSavepoint(const char* name) = 0;
    // Copies this whole database into the other connection's.
    virtual bool BackupTo(IDatabaseConnection1* other) = 0;
    // Replaces this database's whole content by the other connection's.
    virtual bool CopyFrom(IDatabaseConnection1* other) = 0;
    virtual void LogMessage(const char* text) = 0;
    virtual void LogWarning(const char* text) = 0;
    virtual void LogError(const char* text) = 0;
    // Takes ownership of the function object, also when the registration fails.
    virtual bool CreateFunction(const char* name, int32_t argumentCount, uint32_t flags,
                                IDatabaseFunction* function) = 0;
    // Bit 0 set when the database passes its integrity and foreign-key checks (each
    // violation is logged).
    virtual int32_t Validate() = 0;
    // The last database error on this connection, or null when the last call succeeded.
    virtual const char* GetLastErrorMessage() = 0;
    // Appended after the operations above, which keep their places.
    // The SQL text of the live query at a 0-based position in creation order (see
    // GetOutstandingQueryCount); null outside 0 to count - 1.
    virtual const char* GetQuerySQL(int32_t index) = 0;
    // Prepares the first statement of the text for reading only: anything that would change a
    // database, its schema, its settings or the transaction state is refused (null, logged).
    // Reading PRAGMAs that list a table's columns, indexes and foreign keys are allowed.
    virtual DatabaseQuery* PrepareReadOnly(const char* sql, int32_t length = -1) = 0;

protected:
    ~IDatabaseConnection1() = default;
};

// Starts the library. False when it cannot start.
DATABASE_API bool Initialize();
// Stops the library. Connections still open keep it running until the last is released.
DATABASE_API void Shutdown();
bool IsInitialized();
// Opens a file name, ":memory:" or a "file:" URI with SQLite's open flags. The logger (may be
// null) belongs to the library from this call on, also when the open fails. Null when the
// library is not started or the database cannot be opened (logged).
DATABASE_API IDatabaseConnection1* CreateConnection(const char* name, uint32_t flags, IDatabaseLogger* logger);

namespace Test
{
// Makes the next Initialize calls fail (true) or work again (false).
void SetInitializeFails(bool fails);
// Connections not yet released.
int32_t GetOpenConnectionCount();
// Statements prepared through Prepare since the program started.
int64_t GetPrepareCount();
} // namespace Test
} // namespace Database

#pragma once
// The database library: connections to SQLite databases, prepared statements with text and
// integer parameters, and row reading by column.
//
// Every connection refuses what mod content and scripts must never reach: ATTACH (another
// file joined to the connection), load_extension (native code from a file) and the
// two-argument fts3_tokenizer (which hands the full-text module a raw function pointer).
#include <cstdint>

namespace Database
{
// Receives the library's error messages for one connection ("<name>: <message>").
class IDatabaseLogger
{
public:
    virtual void LogMessage(const char* message) = 0;

protected:
    ~IDatabaseLogger() = default;
};

// CreateConnection flags.
enum ConnectionFlags : uint32_t
{
    kReadOnly = 0x1,  // the file must exist; nothing is written
    kReadWrite = 0x2, // the file must exist
    kCreate = 0x4,    // with kReadWrite: create the file when missing
};

enum class StepResult : int32_t
{
    Row = 0,   // a row is ready to read
    Done = 1,  // no (more) rows; the statement ran to completion
    Error = 2, // see the logger
};

class IDatabaseStatement
{
public:
    // Parameters count from 1, as in SQL. False when the index is out of range.
    virtual bool BindText(int32_t index, const char* text) = 0;
    virtual bool BindInt(int32_t index, int64_t value) = 0;
    virtual bool BindNull(int32_t index) = 0;
    virtual StepResult Step() = 0;
    // Starts the statement again; bindings are kept.
    virtual void Reset() = 0;
    virtual int32_t ColumnCount() const = 0;
    // Columns count from 0. Text of the current row (null for NULL or a bad column); valid
    // until the next Step, Reset or Release.
    virtual const char* ColumnText(int32_t column) = 0;
    virtual int64_t ColumnInt(int32_t column) = 0;
    virtual void Release() = 0;

protected:
    ~IDatabaseStatement() = default;
};

class IDatabaseConnection1
{
public:
    // Null when the text does not compile (logged).
    virtual IDatabaseStatement* Prepare(const char* sql) = 0;
    // Runs every statement of the text, discarding rows. False on the first error (logged).
    virtual bool Execute(const char* sql) = 0;
    virtual const char* GetName() const = 0;
    // The library's message for the last failure on this connection.
    virtual const char* GetLastError() const = 0;
    // Closes the connection (every statement must have been released).
    virtual void Release() = 0;

protected:
    ~IDatabaseConnection1() = default;
};

// Starts the library. False when it cannot start.
bool Initialize();
// Stops the library. Connections still open keep it running until the last is released.
void Shutdown();
bool IsInitialized();
// Opens the database file name (":memory:" for a private in-memory database) with the
// ConnectionFlags; logger may be null. Null when the library is not started or the file
// cannot be opened (logged).
IDatabaseConnection1* CreateConnection(const char* name, uint32_t flags, IDatabaseLogger* logger);

namespace Test
{
// Makes the next Initialize calls fail (true) or work again (false).
void SetInitializeFails(bool fails);
// Connections not yet released.
int32_t GetOpenConnectionCount();
} // namespace Test
} // namespace Database

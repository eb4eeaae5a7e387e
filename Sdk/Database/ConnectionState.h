#pragma once
// Private to the database library: what a connection and its queries share. Queries keep the
// state alive, so a query released after its connection still finds its counters (the handle
// itself is closed lazily by SQLite until the last statement is finalized).
#include "Database/Database.h"

#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Database
{
struct ConnectionState
{
    ~ConnectionState();

    // "<what> failed: <reason> (<sql>)" at level 2; reason from the connection when null.
    void LogFailure(const char* what, const char* sql, int32_t sqlLength, const char* reason = nullptr);
    void Log(const char* text, int32_t level);

    sqlite3* db = nullptr;
    IDatabaseLogger* logger = nullptr; // owned
    std::atomic<int32_t> outstandingQueries{0};
    // Live statements in creation order, for GetQuerySQL.
    std::mutex liveLock;
    std::vector<sqlite3_stmt*> live;
};

// Counts prepares for tests (cache hits must not prepare again).
void CountPrepare();

class Query final : public DatabaseQuery
{
public:
    Query(std::shared_ptr<ConnectionState> state, sqlite3_stmt* statement);

    void Release() override;
    bool Execute() override;
    bool ExecuteForAbort() override { return Execute(); }
    bool Step() override;
    bool Reset() override;
    bool ResetForAbort() override { return Reset(); }
    bool BindInt64(int32_t index, int64_t value) override;
    bool BindInt(int32_t index, int32_t value) override;
    bool BindDouble(int32_t index, double value) override;
    bool BindText(int32_t index, const char* text, bool copy) override;
    bool BindTextWithLength(int32_t index, const char* text, int32_t length, bool copy) override;
    bool BindNull(int32_t index) override;
    const char* GetColumnText(int32_t column) override;
    int32_t GetColumnInt(int32_t column) override;
    int64_t GetColumnInt64(int32_t column) override;
    double GetColumnDouble(int32_t column) override;
    sqlite3_stmt* Handle() const { return m_statement; }
    int32_t GetColumnCount() override;
    const char* GetColumnName(int32_t column) override;
    int32_t GetColumnType(int32_t column) override;
    bool IsColumnBoolean(int32_t column) override;
    bool GetColumnBool(int32_t column) override;
    int32_t GetColumnIndex(const char* name) override;
    const char* GetColumnTextByName(const char* name) override;
    int32_t GetColumnIntByName(const char* name) override;

private:
    ~Query() = default;
    bool CheckBind(int result);
    bool HasColumn(int32_t column) const;

    std::shared_ptr<ConnectionState> m_state;
    sqlite3_stmt* m_statement;
    bool m_lastStepFailed = false;
};

class FunctionContext final : public DatabaseFunctionContext
{
public:
    FunctionContext(sqlite3_context* context, int count, sqlite3_value** values)
        : m_context(context), m_count(count), m_values(values)
    {
    }
    ~FunctionContext() = default;

    int32_t GetArgumentCount() override;
    int32_t GetArgumentType(int32_t index) override;
    const char* GetArgumentText(int32_t index) override;
    void SetError(const char* message) override;
    void SetNull() override;
    void SetInt(int32_t value) override;

    // The sqlite3_create_function_v2 callbacks; the user data is the IDatabaseFunction.
    static void Call(sqlite3_context* context, int count, sqlite3_value** values);
    static void Destroy(void* function);

private:
    sqlite3_context* m_context;
    int m_count;
    sqlite3_value** m_values;
};
} // namespace Database

/*
 * Carries one SQL call of a registered function to its IDatabaseFunction: SQLite enters through
 * Call, which wraps the arguments on the stack, and Invoke reads them and sets the result through
 * that wrapper. The wrapper and the argument texts end with the call, so Invoke must not keep
 * them.
 */
#include "Database/ConnectionState.h"

namespace Database
{
int32_t FunctionContext::GetArgumentCount()
{
    return m_count;
}

int32_t FunctionContext::GetArgumentType(int32_t index)
{
    if (index < 0 || index >= m_count)
        return 0;
    return sqlite3_value_type(m_values[index]);
}

const char* FunctionContext::GetArgumentText(int32_t index)
{
    if (index < 0 || index >= m_count)
        return nullptr;
    return reinterpret_cast<const char*>(sqlite3_value_text(m_values[index]));
}

void FunctionContext::SetError(const char* message)
{
    sqlite3_result_error(m_context, message ? message : "", -1);
}

void FunctionContext::SetNull()
{
    sqlite3_result_null(m_context);
}

void FunctionContext::SetInt(int32_t value)
{
    sqlite3_result_int(m_context, value);
}

void FunctionContext::Call(sqlite3_context* context, int count, sqlite3_value** values)
{
    FunctionContext wrapper(context, count, values);
    static_cast<IDatabaseFunction*>(sqlite3_user_data(context))->Invoke(&wrapper);
}

void FunctionContext::Destroy(void* function)
{
    // SQLite calls this when the function is replaced, its registration fails or the connection
    // closes.
    delete static_cast<IDatabaseFunction*>(function);
}
} // namespace Database

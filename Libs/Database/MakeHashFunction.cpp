/*
 * Makes the native name hash callable from SQL. One function object is created for each
 * registration and builds its CRC table once, so a call only runs over the text.
 */
#include "Database/MakeHashFunction.h"

MakeHashFunction::MakeHashFunction()
{
    Hash::CRC32::Init(m_table, 0xEDB88320u);
}

MakeHashFunction::~MakeHashFunction() = default;

void MakeHashFunction::Invoke(Database::DatabaseFunctionContext* context)
{
    if (context->GetArgumentCount() == 1)
    {
        switch (context->GetArgumentType(0))
        {
        case Database::kTypeText:
        {
            const char* text = context->GetArgumentText(0);
            const uint32_t hash = Hash::CRC32::UpdateString(m_table, text ? text : "", 0xFFFFFFFFu);
            // The cast keeps the 32 bits but changes the sign of the upper half: 0x80000000
            // becomes -2147483648, so SQL must compare with signed values.
            context->SetInt(static_cast<int32_t>(hash));
            return;
        }
        case Database::kTypeNull:
            context->SetNull();
            return;
        // Numbers and blobs are not converted to text: Make_Hash(5) ends in the error below.
        default:
            break;
        }
    }
    context->SetError("Invalid Argument(s).");
}

bool RegisterMakeHash(Database::IDatabaseConnection1* connection)
{
    if (!connection)
        return false;
    // Any argument count reaches Invoke, so a wrong count gets the function's own message
    // instead of SQLite's.
    return connection->CreateFunction(
        "Make_Hash", -1, Database::kFunctionUtf8 | Database::kFunctionDeterministic | Database::kFunctionInnocuous,
        new MakeHashFunction());
}

#pragma once
// The SQL function Make_Hash(text): the name hash of native code (CRC-32 with the reflected
// polynomial 0xEDB88320 from 0xFFFFFFFF, without the final inversion) as a signed 32-bit
// integer; NULL for NULL; an error for any other argument.
#include "Database/Database.h"
#include "Platform/Hash/CRC32.h"

class MakeHashFunction final : public Database::IDatabaseFunction
{
public:
    MakeHashFunction();
    ~MakeHashFunction() override;
    void Invoke(Database::DatabaseFunctionContext* context) override;

private:
    Hash::CRC32::Table m_table;
};

// Registers Make_Hash on the connection, marked deterministic and innocuous so that schemas
// may use it in indexes, views and triggers, also where the schema is not trusted.
bool RegisterMakeHash(Database::IDatabaseConnection1* connection);

#pragma once
// The statements a database keeps for the program in its table StoredProcedures (Context, Name,
// SQL): a set sees the rows of one context and hands out each procedure as a prepared query,
// prepared once. The set owns its queries; clear or destroy it before the connection closes.
#include <string>
#include <unordered_map>

namespace Database
{
class DatabaseQuery;
class IDatabaseConnection1;
} // namespace Database

class StoredProcedureSet
{
public:
    // With preload, prepares every procedure of the context now.
    StoredProcedureSet(Database::IDatabaseConnection1* connection, bool preload, const char* context);
    ~StoredProcedureSet();
    StoredProcedureSet(const StoredProcedureSet&) = delete;
    StoredProcedureSet& operator=(const StoredProcedureSet&) = delete;

    // The procedure, reset and ready for new bindings; null when the context has no such
    // procedure (or its SQL does not compile). reportMissing logs
    // "Cannot find Stored Procedure - <name>" through the connection.
    Database::DatabaseQuery* Get(const char* name, bool reportMissing);
    bool Has(const char* name);
    // Releases every prepared procedure and the lookup query.
    void Clear();

private:
    void Preload();

    Database::IDatabaseConnection1* m_connection;
    std::string m_context;
    Database::DatabaseQuery* m_lookup = nullptr;
    std::unordered_map<std::string, Database::DatabaseQuery*> m_procedures;
};

// <DeleteMissingReferences table="P" column="Id"/>: deletes the rows of every table whose
// foreign key to P(Id) points at no row. The work runs in a save point of its own, so it nests
// inside the caller's transaction or save point and undoes only itself when it fails.
#include "Database/Database.h"
#include "Database/XMLElementText.h"
#include "Database/XMLSerializer.h"
#include "Database/XMLValueClass.h"

#include <strings.h>

namespace Database
{
namespace
{
constexpr const char* kSavepoint = "DeleteMissingReferences";

struct Reference
{
    std::string table;
    std::string from;
    std::string to;
};

bool SameNameNoCase(const char* a, std::string_view b)
{
    return a && std::string_view(a).size() == b.size() && strncasecmp(a, b.data(), b.size()) == 0;
}
} // namespace

bool XMLSerializer::DeleteMissingReferences(const XML::Element& command)
{
    std::string_view table, column;
    if (!FindAttributeText(command, "table", table))
    {
        Record("'table' attribute expected.");
        return false;
    }
    if (!FindAttributeText(command, "column", column))
    {
        Record("'column' attribute expected.");
        return false;
    }
    if (!m_connection->CreateSavepoint(kSavepoint))
        return false;
    if (DeleteReferencesIn(table, column))
    {
        if (m_connection->ReleaseSavepoint(kSavepoint))
            return true;
    }
    m_connection->RollbackToSavepoint(kSavepoint);
    m_connection->ReleaseSavepoint(kSavepoint);
    return false;
}

bool XMLSerializer::DeleteReferencesIn(std::string_view table, std::string_view column)
{
    DatabaseQuery* listing = m_connection->Prepare("select name from sqlite_master where type = 'table'");
    if (!listing)
        return false;
    std::vector<std::string> tables;
    while (listing->Step())
        if (const char* name = listing->GetColumnText(0))
            tables.emplace_back(name);
    listing->Release();

    // Read every reference first: no statement stays open while rows are deleted.
    std::vector<Reference> references;
    std::string& sql = m_sql;
    for (const std::string& referencing : tables)
    {
        sql.assign("pragma foreign_key_list(");
        AppendSQLQuoted(sql, referencing, '"');
        sql += ");";
        DatabaseQuery* keys = m_connection->Prepare(sql.c_str(), static_cast<int32_t>(sql.size()));
        if (!keys)
            return false;
        while (keys->Step())
        {
            const char* to = keys->GetColumnText(4);
            const char* from = keys->GetColumnText(3);
            if (from && SameNameNoCase(keys->GetColumnText(2), table) && SameNameNoCase(to, column))
                references.push_back({referencing, from, to});
        }
        keys->Release();
    }
    for (const Reference& reference : references)
    {
        sql.assign("DELETE FROM ");
        AppendSQLQuoted(sql, reference.table, '"');
        sql += " WHERE ";
        AppendSQLQuoted(sql, reference.from, '"');
        sql += " NOT IN (SELECT ";
        AppendSQLQuoted(sql, reference.to, '"');
        sql += " FROM ";
        AppendSQLQuoted(sql, table, '"');
        sql += ")";
        if (!m_connection->Execute(sql.c_str(), static_cast<int32_t>(sql.size())))
            return false;
    }
    return true;
}
} // namespace Database

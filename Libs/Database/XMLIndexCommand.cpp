// <Index name="I" table="T"><Column name="C" sort="DESC"/></Index>: create index if not exists.
#include "Database/Database.h"
#include "Database/XMLElementText.h"
#include "Database/XMLSerializer.h"
#include "Database/XMLValueClass.h"

namespace Database
{
bool XMLSerializer::CreateIndex(const XML::Element& index)
{
    std::string_view name, table;
    if (!FindAttributeText(index, "name", name))
    {
        Record("'name' is a required attribute of 'Index'.");
        return false;
    }
    if (!FindAttributeText(index, "table", table))
    {
        Record("'table' is a required attribute of 'Index'.");
        return false;
    }
    XML::Element column;
    if (!index.FindChild(column, "Column"))
    {
        Record("'Index' requires at least 1 child 'Column' element.");
        return false;
    }
    // The table name goes into the statement unquoted further down, so this check has to come
    // first.
    if (!CheckTableName(table))
        return false;

    std::string& sql = m_sql;
    sql.assign("CREATE INDEX IF NOT EXISTS ");
    AppendSQLQuoted(sql, name, '\'');
    sql += " on ";
    sql += table;
    sql += " (";
    bool first = true;
    // The handle already holds the first 'Column', so the body runs before stepping. Siblings with
    // other names are skipped.
    for (bool more = true; more; more = ToNextSibling(column, "Column"))
    {
        std::string_view columnName, sort;
        if (!FindAttributeText(column, "name", columnName))
        {
            Record("'Column' element inside of 'Index' requires 'name' attribute.");
            return false;
        }
        if (!CheckColumnName(columnName))
            return false;
        const bool sorted = FindAttributeText(column, "sort", sort);
        // The sort text is also appended bare. It may hold several words, such as "COLLATE NOCASE
        // ASC", but a comma would start another column and is refused.
        if (sorted && !IsSQLWords(sort))
        {
            Log("Invalid sort order '%.*s' of column '%.*s'.", PrintLength(sort), sort.data(), PrintLength(columnName),
                columnName.data());
            return false;
        }
        if (!first)
            sql += ", ";
        first = false;
        AppendSQLName(sql, columnName);
        if (sorted)
        {
            sql += ' ';
            sql += sort;
        }
    }
    sql += "); ";
    if (!m_connection->Execute(sql.c_str(), static_cast<int32_t>(sql.size())))
    {
        Record("A database error occurred while creating an index.");
        return false;
    }
    return true;
}
} // namespace Database

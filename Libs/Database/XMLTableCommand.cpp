// <Table name="T"><Column name="C" type="text" primarykey="true" .../></Table>: create table.
#include "Database/Database.h"
#include "Database/XMLElementText.h"
#include "Database/XMLSerializer.h"
#include "Database/XMLValueClass.h"

namespace Database
{
namespace
{
// Only the first letter counts, so "True" and "t" both qualify; the empty test keeps text[0] in
// range.
bool IsTrueLetter(std::string_view text)
{
    return !text.empty() && (text[0] == 'T' || text[0] == 't');
}
} // namespace

// Builds the statement in one pass over the columns. Column definitions go straight into sql,
// while key names and foreign key clauses gather in strings of their own, because SQL wants table
// constraints after the last column. An integer column ID with primarykey set in table T gives:
// create table T ('ID' integer , PRIMARY KEY (ID));
bool XMLSerializer::CreateTable(const XML::Element& table)
{
    std::string_view name;
    if (!FindAttributeText(table, "name", name))
        return false;
    XML::Element column;
    // Fetches the first column for the loop below, which therefore starts with `more` true and
    // always has a valid element.
    if (!table.GetFirstChild(column))
    {
        Log("Table contains no 'Column' elements.");
        return false;
    }
    if (!CheckTableName(name))
        return false;

    // An alias of the shared m_sql, so nothing called while the statement is being built may write
    // to that member.
    std::string& sql = m_sql;
    sql.assign("create table ");
    sql += name;
    sql += " (";
    std::string primaryKeys;
    std::string foreignKeys;
    bool first = true;
    for (bool more = true; more; more = ToNextSibling(column))
    {
        const std::string_view element = NameOf(column);
        if (element != "Column")
        {
            Record("'Column' expected, got '%.*s'.", PrintLength(element), element.data());
            return false;
        }
        std::string_view columnName;
        if (!FindAttributeText(column, "name", columnName))
            return false;
        if (!CheckColumnName(columnName))
            return false;
        // The type is written bare into the statement, hence the check: "integer not null" is
        // refused because "not" begins a constraint.
        std::string_view type = "integer";
        FindAttributeText(column, "type", type);
        if (!IsSQLTypeName(type))
        {
            Log("Invalid type '%.*s' of column '%.*s'.", PrintLength(type), type.data(), PrintLength(columnName),
                columnName.data());
            return false;
        }
        bool unique = false, notNull = false, primaryKey = false, autoIncrement = false;
        ReadAttributeFlag(column, "unique", unique);
        ReadAttributeFlag(column, "notnull", notNull);
        ReadAttributeFlag(column, "primarykey", primaryKey);
        ReadAttributeFlag(column, "autoincrement", autoIncrement);
        std::string_view defaultValue, reference;
        FindAttributeText(column, "default", defaultValue);
        FindAttributeText(column, "reference", reference);

        if (!first)
            sql += ", ";
        first = false;
        AppendSQLQuoted(sql, columnName, '\'');
        sql += ' ';
        sql += type;
        sql += ' ';
        // An autoincrement key has to be declared within its column definition. Other key columns
        // are collected, so that A and B together become PRIMARY KEY (A, B). Without primarykey,
        // the autoincrement flag has no effect.
        if (primaryKey)
        {
            if (autoIncrement)
            {
                sql += "primary key autoincrement";
            }
            else
            {
                if (!primaryKeys.empty())
                    primaryKeys += ", ";
                AppendSQLName(primaryKeys, columnName);
            }
        }
        if (notNull)
            sql += " not null ";
        if (unique)
            sql += "unique ";
        // An empty default counts as none and writes no clause.
        if (!defaultValue.empty())
        {
            sql += "default ";
            if (type == "boolean" && m_booleanConversion)
                defaultValue = IsTrueLetter(defaultValue) ? "1" : "0";
            // The default becomes part of the SQL text, so its class decides the form: -5 and 2.5
            // go in bare, while abc and "5." are quoted.
            switch (ClassifyXMLValue(defaultValue))
            {
            case XMLValueClass::Null:
                sql += "NULL ";
                break;
            case XMLValueClass::Integer:
            case XMLValueClass::Real:
                sql += defaultValue;
                sql += ' ';
                break;
            case XMLValueClass::Text:
                AppendSQLQuoted(sql, defaultValue, '\'');
                sql += ' ';
                break;
            }
        }
        if (!reference.empty())
        {
            // Must come before the append below, which copies the reference unquoted.
            if (!IsSQLReference(reference))
            {
                Log("Invalid reference '%.*s' of column '%.*s'.", PrintLength(reference), reference.data(),
                    PrintLength(columnName), columnName.data());
                return false;
            }
            // Begins with a comma because it always follows a column or the primary key. Column
            // OwnerID with reference Owners(ID) gives: , foreign key (OwnerID) references
            // Owners(ID)
            foreignKeys += ", foreign key (";
            AppendSQLName(foreignKeys, columnName);
            foreignKeys += ") references ";
            foreignKeys += reference;
        }
    }
    if (!primaryKeys.empty())
    {
        sql += ", PRIMARY KEY (";
        sql += primaryKeys;
        sql += ")";
    }
    sql += foreignKeys;
    sql += ");";
    if (!m_connection->Execute(sql.c_str(), static_cast<int32_t>(sql.size())))
    {
        // Adds only the table and file as context; LoadDocument fetches the connection's error
        // message once this returns false.
        Note(255, "In XMLSerializer while building table %.*s from file %s.", PrintLength(name), name.data(),
             m_sourceName.c_str());
        return false;
    }
    return true;
}
} // namespace Database

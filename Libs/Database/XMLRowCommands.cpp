// <TableName><Row A="1"><B>2</B></Row><Delete .../><Update><Set .../><Where .../></Update>
// </TableName>: the row commands of one table.
#include "Database/Database.h"
#include "Database/QueryCache.h"
#include "Database/XMLElementText.h"
#include "Database/XMLSerializer.h"
#include "Database/XMLValueClass.h"

#include <iterator>

namespace Database
{
// The values double as indexes into kInsertCommands, so both lists must keep the same order and
// length.
enum class XMLSerializer::RowVerb : int32_t
{
    Row,
    InsertOrAbort,
    InsertOrIgnore,
    Replace,
};

namespace
{
struct RowCommand
{
    std::string_view element;
    const char* verb;
};
// Element names are compared exactly, including case. Each verb ends in a space because the table
// name is appended directly after it.
constexpr RowCommand kInsertCommands[] = {
    {"Row", "insert into "},
    {"InsertOrAbort", "insert or abort into "},
    {"InsertOrIgnore", "insert or ignore into "},
    {"Replace", "insert or replace into "},
};
} // namespace

// Runs the child elements of one table element in document order and stops at the first that
// fails. Rows handled before the failure are not undone here; that is left to the caller. An
// element without children succeeds before its name is even checked.
bool XMLSerializer::UpdateTableData(const XML::Element& data, std::string_view table, QueryCache& cache)
{
    XML::Element row;
    if (!data.GetFirstChild(row))
        return true;
    if (!CheckTableName(table))
        return false;
    for (bool more = true; more; more = ToNextSibling(row))
    {
        const std::string_view name = NameOf(row);
        bool ok = false;
        bool known = false;
        for (size_t i = 0; i < std::size(kInsertCommands) && !known; ++i)
        {
            if (name == kInsertCommands[i].element)
            {
                known = true;
                // The position in the table is the verb, which Insert uses to look the SQL text up
                // again.
                ok = Insert(row, static_cast<RowVerb>(i), table, cache);
            }
        }
        if (!known && name == "Delete")
        {
            known = true;
            ok = Delete(row, table);
        }
        if (!known && name == "Update")
        {
            known = true;
            ok = Update(row, table);
        }
        if (!known)
        {
            Log("'Row' or 'Delete' expected, got '%.*s'.", PrintLength(name), name.data());
            return false;
        }
        if (!ok)
        {
            TakeConnectionError();
            Note(255, "In XMLSerializer while updating table %.*s from file %s.", PrintLength(table), table.data(),
                 m_sourceName.c_str());
            return false;
        }
    }
    return true;
}

// Adds one row through a statement cached by its shape: verb, table and column names in order. For
// columns A and B of table T the key is insert into T('A', 'B') and the statement adds values (?,
// ?); to it. The same columns in another order make a different key. Values are bound and stay out
// of the key, so rows of one shape share a statement.
bool XMLSerializer::Insert(const XML::Element& row, RowVerb verb, std::string_view table, QueryCache& cache)
{
    const char* verbText = kInsertCommands[static_cast<size_t>(verb)].verb;
    const bool abort = verb == RowVerb::InsertOrAbort;
    std::vector<Pair>& pairs = m_pairs;
    CollectPairs(row, pairs);
    size_t duplicate = 0;
    if (FindDuplicate(pairs, duplicate))
    {
        Log("Duplicate column names detected in <Row>. Name: %.*s, Value: %.*s", PrintLength(pairs[duplicate].name),
            pairs[duplicate].name.data(), PrintLength(pairs[duplicate].value), pairs[duplicate].value.data());
        return false;
    }

    std::string& key = m_key;
    DatabaseQuery* query = nullptr;
    if (pairs.empty())
    {
        // The verb is part of the key: each verb has its own statement of defaults.
        key.assign("Empty ");
        key += verbText;
        key += table;
        query = cache.Find(key);
        if (!query)
        {
            m_sql.assign(verbText);
            m_sql += table;
            m_sql += " default values;";
            query = cache.Add(key, m_sql.c_str(), static_cast<int32_t>(m_sql.size()));
            if (!query)
                return false;
        }
    }
    else
    {
        key.assign(verbText);
        key += table;
        key += '(';
        for (size_t i = 0; i < pairs.size(); ++i)
        {
            if (i)
                key += ", ";
            // SQLite accepts a single-quoted string as a column name in this list.
            AppendSQLQuoted(key, pairs[i].name, '\'');
        }
        key += ')';
        query = cache.Find(key);
        if (!query)
        {
            // Checked only on a cache miss: a key found in the cache contains the same names,
            // which passed when the statement was added.
            if (!CheckColumnNames(pairs))
                return false;
            m_sql.assign(key);
            m_sql += " values (";
            // Counting from 1 leaves the last placeholder to the closing text, so three pairs give
            // "?, ?, ?);". This relies on the pairs not being empty.
            for (size_t i = 1; i < pairs.size(); ++i)
                m_sql += "?, ";
            m_sql += "?);";
            query = cache.Add(key, m_sql.c_str(), static_cast<int32_t>(m_sql.size()));
            if (!query)
                return false;
        }
        if (!BindPairs(*query, pairs, 1))
            return false;
    }

    // InsertOrAbort uses its own execute and reset calls; the two must be chosen by the same flag.
    if (!(abort ? query->ExecuteForAbort() : query->Execute()))
    {
        std::string values;
        // The size is tested before each value is added, so the list stops growing once it reaches
        // 4096 bytes, though the last value may run past that.
        for (size_t i = 0; i < pairs.size() && values.size() < 4096; ++i)
        {
            if (i)
                values += ", ";
            values += pairs[i].value;
        }
        Note(4095, "In XMLSerializer while inserting row into table %.*s with  values (%s).", PrintLength(table),
             table.data(), values.c_str());
        // A failed statement is rewound for the next row of its shape; the failure stands.
        abort ? query->ResetForAbort() : query->Reset();
        return false;
    }
    // The statement stays in the cache, so it must be rewound before reuse. A failed reset makes
    // the whole insert fail.
    return abort ? query->ResetForAbort() : query->Reset();
}

// Deletes the rows that match every given pair. With A and B the text is: DELETE FROM T WHERE A =
// ? AND B = ?; Without pairs there is no WHERE clause, so the table is emptied.
bool XMLSerializer::Delete(const XML::Element& row, std::string_view table)
{
    std::vector<Pair>& pairs = m_pairs;
    CollectPairs(row, pairs);
    size_t duplicate = 0;
    if (FindDuplicate(pairs, duplicate))
    {
        Log("Duplicate column names detected in <Delete>. Name: %.*s, Value: %.*s", PrintLength(pairs[duplicate].name),
            pairs[duplicate].name.data(), PrintLength(pairs[duplicate].value), pairs[duplicate].value.data());
        return false;
    }
    if (!CheckColumnNames(pairs))
        return false;
    std::string& sql = m_sql;
    sql.assign("DELETE FROM ");
    sql += table;
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        sql += i ? " AND " : " WHERE ";
        // Names here must be bare or in double quotes: in an expression, single quotes would make
        // a string constant that is compared instead of the column.
        AppendSQLName(sql, pairs[i].name);
        sql += " = ?";
    }
    sql += ';';
    DatabaseQuery* query = m_connection->Prepare(sql.c_str(), static_cast<int32_t>(sql.size()));
    if (!query)
    {
        Log("There was an error executing the delete statement! See Database.log for details.");
        return false;
    }
    // From here on the statement is owned by this method, so failures are kept in a flag and both
    // outcomes reach the release.
    bool ok = BindPairs(*query, pairs, 1);
    if (ok && !query->Execute())
    {
        Log("There was an error executing the delete statement! See Database.log for details.");
        ok = false;
    }
    query->Release();
    return ok;
}

// Sets columns from 'Set' on the rows matched by 'Where'. Setting A and B where C matches gives:
// UPDATE T SET "A" = ?, "B" = ? WHERE "C" = ?; Without a 'Where' element every row changes, but an
// empty one is an error, so it can't widen the update to the whole table.
bool XMLSerializer::Update(const XML::Element& row, std::string_view table)
{
    XML::Element set, where, child;
    int sets = 0, wheres = 0;
    for (bool more = row.GetFirstChild(child); more; more = ToNextSibling(child))
    {
        const std::string_view name = NameOf(child);
        // The counters keep rising after the first match: the first element is kept, and a count
        // above one reveals duplicates later. Children with other names are ignored.
        if (name == "Set" && sets++ == 0)
            set = child;
        else if (name == "Where" && wheres++ == 0)
            where = child;
    }
    if (sets == 0)
    {
        Log("<Update> element requires a child <Set> element.");
        return false;
    }
    std::vector<Pair>& setPairs = m_pairs;
    CollectPairs(set, setPairs);
    if (setPairs.empty())
    {
        Log("<Set> Needs at least one attribute or child element.");
        return false;
    }
    if (sets > 1)
    {
        Log("Duplicate <Set> elements are not allowed.");
        return false;
    }
    // A second buffer is needed because both lists are in use until binding ends. It is cleared
    // since it may still hold the pairs of an earlier update.
    std::vector<Pair>& wherePairs = m_wherePairs;
    wherePairs.clear();
    if (wheres > 0)
    {
        CollectPairs(where, wherePairs);
        if (wherePairs.empty())
        {
            Log("<Where> needs at least one attribute or child element.");
            return false;
        }
        if (wheres > 1)
        {
            Log("Duplicate <Where> elements are not allowed.");
            return false;
        }
    }

    if (!CheckColumnNames(setPairs) || !CheckColumnNames(wherePairs))
        return false;
    std::string& sql = m_sql;
    sql.assign("UPDATE ");
    sql += table;
    sql += " SET ";
    for (size_t i = 0; i < setPairs.size(); ++i)
    {
        if (i)
            sql += ", ";
        AppendSQLQuoted(sql, setPairs[i].name, '"');
        sql += " = ?";
    }
    for (size_t i = 0; i < wherePairs.size(); ++i)
    {
        sql += i ? " AND " : " WHERE ";
        AppendSQLQuoted(sql, wherePairs[i].name, '"');
        sql += " = ?";
    }
    sql += ';';
    DatabaseQuery* query = m_connection->Prepare(sql.c_str(), static_cast<int32_t>(sql.size()));
    if (!query)
    {
        Log("There was an error executing the update statement! See Database.log for details.");
        return false;
    }
    // Values bind exactly as for inserts: texts unchanged, reals at full precision.
    bool ok =
        BindPairs(*query, setPairs, 1) && BindPairs(*query, wherePairs, static_cast<int32_t>(setPairs.size()) + 1);
    // Parameters are numbered from 1 across the whole statement, so with two 'Set' pairs the first
    // 'Where' value is bound at position 3.
    if (ok && !query->Execute())
    {
        Log("There was an error executing the update statement! See Database.log for details.");
        ok = false;
    }
    query->Release();
    return ok;
}
} // namespace Database

/*
 * Runs named full-text indexes in one in-memory SQLite database. CreateContext makes an FTS5 table
 * and prepares its insert and search statements, which AddData and Search then reuse by binding
 * new values. Initialize must come first, since the other operations fail without a connection.
 * Context names become table names inside SQL text, so Usable checks them before a statement is
 * built. The statements belong to the connection and are released before it.
 */
#include "Database/FullTextSearch.h"

#include "Database/Database.h"
#include "Database/DatabaseLogger.h"

#include <cstring>

namespace
{
// A marker inside a '...' literal, with every quote doubled.
std::string Literal(const char* text)
{
    std::string out = "'";
    for (const char* c = text ? text : ""; *c; ++c)
    {
        out += *c;
        if (*c == '\'')
            out += '\'';
    }
    out += '\'';
    return out;
}
} // namespace

FullTextSearch::~FullTextSearch()
{
    Shutdown();
}

// SQL cannot bind a table name, so the name is restricted to characters that need no quoting.
// "Units_2" passes; "2Units" and "My Table" do not.
bool FullTextSearch::IsValidContextName(const char* name)
{
    if (!name)
        return false;
    const size_t length = std::strlen(name);
    if (length == 0 || length > 64)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

bool FullTextSearch::Initialize()
{
    if (m_connection)
        return true;
    m_connection = Database::CreateConnection(":memory:", Database::kReadWrite | Database::kCreate,
                                              new DatabaseLogger("FullTextSearch"));
    if (!m_connection)
        return false; // the library has logged why
    m_connection->LogMessage("Initializing FullTextSearch");
    return true;
}

bool FullTextSearch::Usable(const char* name, const char* operation) const
{
    if (!m_connection)
        return false;
    if (IsValidContextName(name))
        return true;
    m_connection->LogError((std::string(operation) + ": the context name is not a plain name of at most 64 "
                                                     "characters; nothing done.")
                               .c_str());
    return false;
}

// The pointer is good only until m_contexts changes. The comparison is case-sensitive while
// SQLite's table names are not, so after "Units" a request for "units" finds nothing here, and
// CreateContext then fails at CREATE.
FullTextSearch::Context* FullTextSearch::Find(const char* name)
{
    for (Context& context : m_contexts)
        if (context.name == name)
            return &context;
    return nullptr;
}

// Context has no destructor, so this must run before an entry is discarded. Clearing the pointers
// makes a second call harmless.
void FullTextSearch::ReleaseQueries(Context& context)
{
    if (context.insert)
        context.insert->Release();
    if (context.search)
        context.search->Release();
    context.insert = context.search = nullptr;
}

void FullTextSearch::DropTable(const std::string& name)
{
    m_connection->Execute(("DROP TABLE " + name).c_str());
}

bool FullTextSearch::CreateContext(const char* name, const char* startMarker, const char* endMarker)
{
    if (!m_connection || !name)
        return false;
    m_connection->LogMessage("FTS - Creating Context");
    if (!Usable(name, "CreateContext") || Find(name))
        return false;
    const std::string table = name;
    // The type is stored but not searched. Words are reduced to their stems, and square brackets
    // count as part of a word, so "[Gold]" and "Gold" are different words.
    if (!m_connection->Execute(("CREATE VIRTUAL TABLE " + table +
                                " using fts5(type UNINDEXED, name, description, tokenize=\"porter unicode61 "
                                "tokenchars '[]'\")")
                                   .c_str()))
        return false;
    const std::string start = Literal(startMarker), end = Literal(endMarker);
    Context context;
    context.name = table;
    context.insert =
        m_connection->Prepare(("INSERT INTO " + table + "(type, name, description) values(?,?,?)").c_str());
    // Columns count from 0, so highlight works on the name (1) and snippet on the description (2),
    // cut to at most 10 tokens with "..." at the cuts. A better match has a lower rank, so
    // ascending order puts it first.
    context.search = m_connection->Prepare(("select type, highlight(" + table + ", 1, " + start + ", " + end +
                                            "), snippet(" + table + ", 2, " + start + ", " + end +
                                            ", '...', 10) from " + table + " where " + table + " MATCH ? order by rank")
                                               .c_str());
    // A context needs both statements. If either is missing the table is dropped again, which
    // leaves the name free for another attempt.
    if (context.insert && context.search)
    {
        m_contexts.push_back(std::move(context));
        return true;
    }
    DropTable(table);
    ReleaseQueries(context);
    return false;
}

// Skips Usable because it builds no SQL, so an invalid name gives false without a log line.
bool FullTextSearch::HasContext(const char* name) const
{
    if (!name)
        return false;
    for (const Context& context : m_contexts)
        if (context.name == name)
            return true;
    return false;
}

bool FullTextSearch::DestroyContext(const char* name)
{
    if (!Usable(name, "DestroyContext"))
        return false;
    for (auto it = m_contexts.begin(); it != m_contexts.end(); ++it)
    {
        if (it->name != name)
            continue;
        ReleaseQueries(*it);
        // Copied because erase destroys the entry that holds the name.
        const std::string table = it->name;
        m_contexts.erase(it);
        DropTable(table);
        return true;
    }
    return false;
}

bool FullTextSearch::ClearData(const char* name)
{
    if (!Usable(name, "ClearData") || !Find(name))
        return false;
    return m_connection->Execute(("DELETE FROM " + std::string(name)).c_str());
}

bool FullTextSearch::AddData(const char* contextName, const char* type, const char* name, const char* description)
{
    if (!Usable(contextName, "AddData"))
        return false;
    Context* context = Find(contextName);
    if (!context || !context->insert)
        return false;
    Database::DatabaseQuery* insert = context->insert;
    // Every step runs, so a failed binding never leaves the statement half-reset.
    bool ok = insert->BindText(1, type);
    // The call stands left of "&& ok" so that it runs even after an earlier failure; the other
    // order would skip it.
    ok = insert->BindText(2, name) && ok;
    ok = insert->BindText(3, description) && ok;
    ok = insert->Execute() && ok;
    ok = insert->Reset() && ok;
    return ok;
}

bool FullTextSearch::Optimize(const char* name)
{
    if (!Usable(name, "Optimize") || !Find(name))
        return false;
    const std::string table = name;
    // FTS5 takes commands through a column named like the table: "INSERT INTO Units(Units)
    // VALUES('optimize');" merges the index and adds no row.
    return m_connection->Execute(("INSERT INTO " + table + "(" + table + ") VALUES('optimize');").c_str());
}

bool FullTextSearch::Search(const char* contextName, const char* expression, int maximum, std::vector<Row>& rows)
{
    if (!Usable(contextName, "Search"))
        return false;
    Context* context = Find(contextName);
    if (!context || !context->search)
        return false;
    Database::DatabaseQuery* search = context->search;
    // Zero or a negative maximum gives no rows, though the result still tells whether the
    // expression was bound.
    const size_t limit = maximum > 0 ? static_cast<size_t>(maximum) : 0;
    // The maximum comes from scripts: reserve a little and grow as rows arrive.
    constexpr size_t kReservedRows = 64;
    // With 5 rows present and a maximum of 1000, this reserves 5 + 64 = 69.
    rows.reserve(rows.size() + (limit < kReservedRows ? limit : kReservedRows));
    const bool bound = search->BindText(1, expression);
    size_t added = 0;
    while (added < limit && search->Step())
    {
        // The text is copied at once, as SQLite's column text lasts only until the next step or
        // reset. A null column becomes an empty string.
        auto column = [search](int32_t index) {
            const char* text = search->GetColumnText(index);
            return std::string(text ? text : "");
        };
        rows.push_back(Row{column(0), column(1), column(2)});
        ++added;
    }
    // The loop can stop at the limit with rows still pending; the reset ends that query so the
    // statement can be bound again.
    search->Reset();
    return bound;
}

void FullTextSearch::Shutdown()
{
    if (!m_connection)
        return;
    m_connection->LogMessage("FullTextSearch - Shutting down");
    for (Context& context : m_contexts)
    {
        ReleaseQueries(context);
        DropTable(context.name);
    }
    m_contexts.clear();
    // DropTable uses m_connection, so it is cleared only after the loop. A repeated call, such as
    // the destructor's, then returns at the first check.
    Database::IDatabaseConnection1* connection = m_connection;
    m_connection = nullptr;
    connection->Release();
}

#pragma once
// A small search engine that scripts fill and query: one in-memory database with one FTS5
// table per named context. A result row is (type, name with the matching words between the
// context's markers, snippet of the description). Context names are plain identifiers
// ([A-Za-z_][A-Za-z0-9_]{0,63}); any other name is refused with one log line.
#include <string>
#include <vector>

namespace Database
{
class DatabaseQuery;
class IDatabaseConnection1;
} // namespace Database

class FullTextSearch
{
public:
    struct Row
    {
        std::string type;
        std::string name;
        std::string description;
    };

    FullTextSearch() = default;
    virtual ~FullTextSearch();
    FullTextSearch(const FullTextSearch&) = delete;
    FullTextSearch& operator=(const FullTextSearch&) = delete;

    // Opens the engine's database; true when open (also when it already was).
    bool Initialize();
    bool CreateContext(const char* name, const char* startMarker, const char* endMarker);
    bool HasContext(const char* name) const;
    bool DestroyContext(const char* name);
    bool ClearData(const char* name);
    bool AddData(const char* context, const char* type, const char* name, const char* description);
    bool Optimize(const char* name);
    // At most maximum rows, best-ranked first, appended to rows. True when the expression could
    // be bound; an invalid expression gives no rows (logged).
    bool Search(const char* context, const char* expression, int maximum, std::vector<Row>& rows);
    // Drops every context and closes; a later Initialize starts empty.
    void Shutdown();
    Database::IDatabaseConnection1* GetConnection() const { return m_connection; }

    static bool IsValidContextName(const char* name);

private:
    struct Context
    {
        std::string name;
        Database::DatabaseQuery* insert = nullptr;
        Database::DatabaseQuery* search = nullptr;
    };

    Context* Find(const char* name);
    // False (logged once) without a connection or with a name that is not a plain identifier.
    bool Usable(const char* name, const char* operation) const;
    void DropTable(const std::string& name);
    static void ReleaseQueries(Context& context);

    Database::IDatabaseConnection1* m_connection = nullptr;
    std::vector<Context> m_contexts;
};

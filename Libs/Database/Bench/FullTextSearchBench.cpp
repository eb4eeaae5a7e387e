// The search engine against the same statements on raw sqlite3 handles: create one context,
// add 10,000 entries, then run 1,000 searches of at most 10 rows each. Both sides copy the
// three texts of each row, as scripts receive them.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "Database/Database.h"
#include "Database/FullTextSearch.h"

namespace
{
constexpr int kEntries = 10000;
constexpr int kSearches = 1000;
// Sixteen words, and the prime to them steps 7 and 3 used below spread them over the entries.
const char* const kWords[] = {"stone", "river", "road", "field", "lamp", "bread", "hill", "water",
                              "shoe",  "boat",  "rope", "track", "sun",  "rain",  "wall", "path"};
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

struct Entry
{
    std::string type, name, description;
};

const std::vector<Entry>& Entries()
{
    // Built once, on the first call. Both benchmarks make that call before their timed loop, so
    // building the texts is not measured.
    static const std::vector<Entry> entries = [] {
        std::vector<Entry> out;
        for (int i = 0; i < kEntries; ++i)
        {
            std::string description;
            // For entry 1 the indexes run 7, 10, 13, 0, giving "water rope rain stones ". Every
            // fourth word gets a plural "s", so finding it by its singular depends on stemming.
            for (int w = 0; w < 12; ++w)
                description += std::string(kWords[(i * 7 + w * 3) % kWordCount]) + (w % 4 == 3 ? "s " : " ");
            // Entry 35 is named "field road 35": 35 % 16 is 3 and 35 / 16 is 2. The number keeps
            // names distinct.
            out.push_back({"TYPE_" + std::to_string(i),
                           std::string(kWords[i % kWordCount]) + " " + kWords[(i / kWordCount) % kWordCount] + " " +
                               std::to_string(i),
                           description});
        }
        return out;
    }();
    return entries;
}

const char* Query(int i)
{
    // The six forms take turns: plain word, plural, exclusion, prefix, phrase and alternative.
    static const char* const queries[] = {"river", "stones", "road NOT lamp", "sho*", "\"hill water\"", "boat OR rope"};
    return queries[i % 6];
}

void Engine(benchmark::State& state)
{
    Database::Initialize();
    const std::vector<Entry>& entries = Entries();
    for (auto _ : state)
    {
        // Each round builds and drops its own index, so the time covers creating, filling,
        // searching and shutting down.
        FullTextSearch search;
        search.Initialize();
        search.CreateContext("Items", "[", "]");
        for (const Entry& entry : entries)
            search.AddData("Items", entry.type.c_str(), entry.name.c_str(), entry.description.c_str());
        std::vector<FullTextSearch::Row> rows;
        for (int i = 0; i < kSearches; ++i)
        {
            rows.clear();
            search.Search("Items", Query(i), 10, rows);
        }
        // Keeps the compiler from dropping the searches because nobody reads their rows.
        benchmark::DoNotOptimize(rows.data());
        search.Shutdown();
    }
    Database::Shutdown();
}

// The text must be copied, as SQLite's pointer is good only until the next step, reset or
// finalize. A null column becomes an empty string.
std::string Text(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

void RawSqlite(benchmark::State& state)
{
    const std::vector<Entry>& entries = Entries();
    for (auto _ : state)
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(db,
                     "CREATE VIRTUAL TABLE Items using fts5(type UNINDEXED, name, description, "
                     "tokenize=\"porter unicode61 tokenchars '[]'\")",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Items(type, name, description) values(?,?,?)", -1, &insert, nullptr);
        // Columns count from 0, so 1 is the name and 2 the description, cut to at most 10 tokens.
        // Ordering by rank puts the best match first.
        sqlite3_prepare_v2(db,
                           "select type, highlight(Items, 1, '[', ']'), snippet(Items, 2, '[', ']', '...', 10) "
                           "from Items where Items MATCH ? order by rank",
                           -1, &select, nullptr);
        for (const Entry& entry : entries)
        {
            sqlite3_bind_text(insert, 1, entry.type.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, entry.name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, entry.description.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            // A stepped statement must be reset before new values can be bound to it.
            sqlite3_reset(insert);
        }
        std::vector<FullTextSearch::Row> rows;
        for (int i = 0; i < kSearches; ++i)
        {
            rows.clear();
            sqlite3_bind_text(select, 1, Query(i), -1, SQLITE_TRANSIENT);
            // The size is tested first, so a full result ends the loop without stepping to an
            // eleventh row.
            while (rows.size() < 10 && sqlite3_step(select) == SQLITE_ROW)
                rows.push_back({Text(select, 0), Text(select, 1), Text(select, 2)});
            // Also ends a search that stopped at ten rows with more still to come.
            sqlite3_reset(select);
        }
        benchmark::DoNotOptimize(rows.data());
        // Both statements must go before the table is dropped and the handle closed; sqlite3_close
        // refuses while a statement is left.
        sqlite3_finalize(insert);
        sqlite3_finalize(select);
        sqlite3_exec(db, "DROP TABLE Items", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
}
} // namespace

BENCHMARK(Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(RawSqlite)->Unit(benchmark::kMillisecond);

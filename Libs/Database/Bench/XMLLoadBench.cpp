// The XML-to-SQL loader against the least work that stores the same rows: one raw prepared
// insert, bound and stepped per row. Both fill one table of five columns (integer, text, real,
// text, integer) with 10,000 rows inside one transaction on ":memory:". The loader's run
// includes parsing the text; the parse alone is measured beside it, so the loader's own cost
// is XMLLoad minus XMLParse.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "Database/Database.h"
#include "Database/QueryCache.h"
#include "Database/XMLSerializer.h"
#include "XMLSerialization/Document.h"

namespace
{
constexpr int kRows = 10000;
// Shared by the loader and the raw insert, so both fill the same columns. The names must match the
// attributes written by Text() and the column list in RawInsert.
constexpr const char* kCreate = "CREATE TABLE Items(Id INTEGER, Name TEXT, Weight REAL, Tag TEXT, Count INTEGER)";

struct Row
{
    int id;
    std::string name;
    double weight;
    std::string tag;
    int count;
};

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = [] {
        std::vector<Row> out;
        // Row 20 becomes weight 20.25, tag "TAG_3" (20 % 17) and count 60.
        for (int i = 0; i < kRows; ++i)
            out.push_back({i, "ITEM_NAME_" + std::to_string(i), i + 0.25, "TAG_" + std::to_string(i % 17), i * 3});
        return out;
    }();
    return rows;
}

const std::string& Text()
{
    static const std::string text = [] {
        std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Content>\n<Items>\n";
        // The weight is written as the id followed by ".25", which equals i + 0.25 without the
        // trailing zeros std::to_string would add to a double.
        for (const Row& row : Rows())
            out += "<Row Id=\"" + std::to_string(row.id) + "\" Name=\"" + row.name + "\" Weight=\"" +
                   std::to_string(row.id) + ".25\" Tag=\"" + row.tag + "\" Count=\"" + std::to_string(row.count) +
                   "\"/>\n";
        out += "</Items>\n</Content>\n";
        return out;
    }();
    return text;
}

void XMLLoad(benchmark::State& state)
{
    Database::Initialize();
    for (auto _ : state)
    {
        // Opening the database and creating the table stay out of the time, as does the release at
        // the end.
        state.PauseTiming();
        Database::IDatabaseConnection1* connection = Database::CreateConnection(":memory:", 0x06, nullptr);
        connection->Execute(kCreate);
        state.ResumeTiming();
        {
            // The inner block destroys the cache and the serializer while the connection still
            // exists, and while the clock is running, so their clean-up counts as part of the
            // load.
            Database::XMLSerializer serializer(connection, true);
            QueryCache cache(connection);
            // Without one transaction around the load, each insert would commit by itself and the
            // commits would blur the comparison.
            connection->BeginTransaction();
            if (!serializer.Load("Items.xml", Text().c_str(), static_cast<int32_t>(Text().size()), &cache))
                state.SkipWithError(serializer.GetErrorText());
            connection->CommitTransaction();
        }
        state.PauseTiming();
        connection->Release();
        state.ResumeTiming();
    }
    // Reports rows per second, which makes the three benchmarks comparable.
    state.SetItemsProcessed(state.iterations() * kRows);
}

void RawInsert(benchmark::State& state)
{
    const std::vector<Row>& rows = Rows();
    for (auto _ : state)
    {
        state.PauseTiming();
        sqlite3* db = nullptr;
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
        state.ResumeTiming();
        // The timed part runs from here to the COMMIT and includes preparing and finalizing the
        // statement, just as the loader's time includes its own set-up.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Items(Id, Name, Weight, Tag, Count) VALUES(?, ?, ?, ?, ?)", -1, &insert,
                           nullptr);
        for (const Row& row : rows)
        {
            sqlite3_bind_int(insert, 1, row.id);
            // Passing the length spares SQLite from measuring the text; SQLITE_TRANSIENT still
            // makes it take a copy.
            sqlite3_bind_text(insert, 2, row.name.c_str(), static_cast<int>(row.name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 3, row.weight);
            sqlite3_bind_text(insert, 4, row.tag.c_str(), static_cast<int>(row.tag.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 5, row.count);
            // An insert returns no rows, so SQLITE_DONE is its one successful result.
            if (sqlite3_step(insert) != SQLITE_DONE)
                state.SkipWithError("insert failed");
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close_v2(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void XMLParse(benchmark::State& state)
{
    XMLSerialization::Document document;
    std::string copy;
    for (auto _ : state)
    {
        // Parse is given a writable buffer, so each round starts from a new copy of the text. The
        // copying is part of the measured time.
        copy = Text();
        if (!document.Parse(copy.data()))
            state.SkipWithError("parse failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
} // namespace

BENCHMARK(XMLLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(RawInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(XMLParse)->Unit(benchmark::kMillisecond);

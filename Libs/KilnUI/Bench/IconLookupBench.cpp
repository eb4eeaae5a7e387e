// FindIconAtlasNearestSize over 2,000 icons in four atlas sizes against stepping the same
// statement through raw sqlite3 handles with the selection loop written inline. The goal: at
// most 1.5 times the raw loop ("ratio", both measured in turn in the same run).
#include "KilnUI/Managers/IconManager.h"

#include "Database/Database.h"
#include "Platform/Utf.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Builds one set of icon rows twice, as an XML file loaded through IconManager and as SQL inserts
// into an in-memory sqlite3 database, then times one lookup on each side per iteration. Fixture
// owns both stores, the temporary directory tree and the list of icon names that the benchmark
// cycles through. RawLookup repeats the size choice by hand on one prepared statement. The two XML
// and SQL strings are filled by the same loops, so a change to the data has to be made in both or
// the sides stop matching.
constexpr int kIcons = 2000;
constexpr int kSizes[] = {256, 128, 64, 32};
constexpr char kSql[] =
    "SELECT IconSize, AtlasIcons.'Index', Filename, IconsPerRow, OffsetH, OffsetV from IconAtlasTextures "
    "inner join AtlasIcons on IconAtlasTextures.Name = AtlasIcons.Atlas where AtlasIcons.Name = ? ORDER BY "
    "IconAtlasTextures.IconSize DESC;";

// Finds the repository root by cutting this source file's own path at "/Libs/KilnUI/", so the
// build must pass a path with a directory before that part. A file that can't be opened yields an
// empty string, not an error.
std::string SchemaText()
{
    std::string source = __FILE__;
    source = source.substr(0, source.find("/Libs/KilnUI/")) + "/Data/Assets/Database/IconManager.sql";
    std::ifstream file(source);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct Fixture
{
    fs::path root;
    fs::path previous;
    KilnUI::IconManager icons;
    sqlite3* raw = nullptr;
    sqlite3_stmt* statement = nullptr;
    std::vector<std::string> names;

    Fixture()
    {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/iconbench-XXXXXX";
        root = ::mkdtemp(pattern);
        fs::create_directories(root / "Game/Bin/Linux");
        fs::create_directories(root / "Game/Assets/Database");
        const std::string schema = SchemaText();
        std::ofstream(root / "Game/Assets/Database/IconManager.sql") << schema;
        std::string xml = "<Icons><IconAtlases>";
        // One transaction wraps all the inserts: 4 atlases, 4 textures, 2,000 icons and 8,000
        // icon-to-atlas rows.
        std::string sql = "BEGIN;";
        for (int size : kSizes)
        {
            xml += "<Row Name=\"A" + std::to_string(size) + "\"/>";
            sql += "INSERT INTO IconAtlases VALUES('A" + std::to_string(size) + "');";
        }
        xml += "</IconAtlases><IconAtlasTextures>";
        for (int size : kSizes)
        {
            const std::string name = "A" + std::to_string(size);
            xml += "<Row Name=\"" + name + "\" IconSize=\"" + std::to_string(size) + "\" Filename=\"" + name +
                   ".dds\" IconsPerRow=\"16\"/>";
            sql += "INSERT INTO IconAtlasTextures VALUES('" + name + "'," + std::to_string(size) + ",'" + name +
                   ".dds',16,0,0);";
        }
        xml += "</IconAtlasTextures><Icons>";
        for (int i = 0; i < kIcons; ++i)
        {
            names.push_back("ICON_" + std::to_string(i));
            xml += "<Row Name=\"" + names.back() + "\"/>";
            sql += "INSERT INTO Icons VALUES('" + names.back() + "');";
        }
        xml += "</Icons><AtlasIcons>";
        for (int i = 0; i < kIcons; ++i)
            for (int size : kSizes)
            {
                // Index stays in 0 to 255, which is 16 rows of 16 icons at the IconsPerRow given
                // above. ICON_300 gets index 44 in each of the four atlases.
                xml += "<Row Name=\"" + names[size_t(i)] + "\" Atlas=\"A" + std::to_string(size) + "\" Index=\"" +
                       std::to_string(i % 256) + "\"/>";
                sql += "INSERT INTO AtlasIcons VALUES('" + names[size_t(i)] + "','A" + std::to_string(size) + "'," +
                       std::to_string(i % 256) + ");";
            }
        xml += "</AtlasIcons></Icons>";
        sql += "COMMIT;";
        std::ofstream(root / "icons.xml") << xml;

        // The working directory moves before Database::Initialize runs. From Game/Bin/Linux the
        // schema copy lies at ../../Assets/Database, and the old directory is kept for the
        // destructor.
        previous = fs::current_path();
        fs::current_path(root / "Game/Bin/Linux");
        Database::Initialize();
        icons.Initialize();
        icons.AddDatabaseFile(Platform::Utf8ToUtf16((root / "icons.xml").string()).c_str(), 0);
        icons.RebuildDatabase();

        sqlite3_open(":memory:", &raw);
        sqlite3_exec(raw, schema.c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(raw, kSql, -1, &statement, nullptr);
    }
    ~Fixture()
    {
        // The statement goes first because sqlite3_close refuses to close a connection that still
        // has an unfinalized one. The working directory is restored before the tree that contains
        // it is deleted.
        sqlite3_finalize(statement);
        sqlite3_close(raw);
        fs::current_path(previous);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // The nearest-size choice with the same rule, straight over sqlite3.
    int RawLookup(const std::string& name, int want)
    {
        // SQLITE_STATIC makes sqlite keep the pointer without copying, so name must outlive the
        // stepping. The benchmark passes elements of names, which live as long as the fixture.
        sqlite3_bind_text(statement, 1, name.c_str(), int(name.size()), SQLITE_STATIC);
        int best = 0, x = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
        {
            const int d = sqlite3_column_int(statement, 0);
            // Rows come largest first, so best shrinks while sizes are still above want, and a
            // smaller size can't replace a larger one. Want 100 takes 256, then 128, and rejects
            // 64 and 32. Want 300 keeps 256, and want 10 goes down to 32.
            if (best == 0 || d == want || (d < want && d > best) || (d > want && d != best))
            {
                const int index = sqlite3_column_int(statement, 1);
                const int perRow = sqlite3_column_int(statement, 3);
                // Left edge of the icon in its atlas: index 20 with 16 per row is column 4, so at
                // size 128 x is 512.
                x = sqlite3_column_int(statement, 4) + d * (index % perRow);
                benchmark::DoNotOptimize(sqlite3_column_text(statement, 2));
                best = d;
            }
            // Only an exact match ends the scan early: want 64 stops after the third row, while
            // 100, 300 and 10 read all four.
            if (best == want)
                break;
        }
        // Needed after the early break as well, since sqlite rejects a new bind on a statement
        // that is still mid-scan.
        sqlite3_reset(statement);
        return x + best;
    }
};

void IconLookupOverRawStatement(benchmark::State& state)
{
    Fixture fixture;
    using Clock = std::chrono::steady_clock;
    Clock::duration managed{}, raw{};
    size_t next = 0;
    const int wants[] = {100, 64, 300, 10};
    for (auto _ : state)
    {
        // 2,000 is a multiple of 4, so a given icon meets the same wanted size on every round:
        // ICON_0 is asked for at 100, ICON_5 at 64.
        const std::string& name = fixture.names[next % fixture.names.size()];
        const int want = wants[next % 4];
        ++next;
        const Clock::time_point start = Clock::now();
        KilnUI::IconPlacement placement;
        benchmark::DoNotOptimize(fixture.icons.FindIconAtlasNearestSize(name.c_str(), want, &placement, false));
        // This reading ends the managed interval and starts the raw one. The benchmark's own time
        // covers both lookups plus the clock calls, so the comparison is in the counter, not in
        // that time.
        const Clock::time_point middle = Clock::now();
        benchmark::DoNotOptimize(fixture.RawLookup(name, want));
        const Clock::time_point end = Clock::now();
        managed += middle - start;
        raw += end - middle;
    }
    const double rawTicks = double(raw.count());
    state.counters["ratio"] = rawTicks > 0 ? double(managed.count()) / rawTicks : 0.0;
}
BENCHMARK(IconLookupOverRawStatement)->Unit(benchmark::kMicrosecond);
} // namespace

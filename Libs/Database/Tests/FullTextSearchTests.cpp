/*
 * Drives the full text engine through its public calls and compares what comes back as text. The
 * fixture starts the database library before the engine and stops them in reverse order. Find
 * turns a search into one string, so row order, markers and emptiness are compared at once. One
 * test replays the same rows in the sqlite3 shell as a reference, and the others pin edge cases,
 * refused names and restart behaviour. The last test does without the fixture, because it needs
 * the library not to be started.
 */
#include "DatabaseTestSupport.h"

#include "Database/Database.h"
#include "Database/FullTextSearch.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace DatabaseTests;

class FullTextSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, but TearDown still runs.
        ASSERT_TRUE(Database::Initialize());
        ASSERT_TRUE(m_search.Initialize());
    }
    void TearDown() override
    {
        m_search.Shutdown();
        // Counted between the two shutdowns, so that a connection the engine did not give back
        // shows up here.
        EXPECT_EQ(Database::Test::GetOpenConnectionCount(), 0);
        Database::Shutdown();
    }

    // Gives one "type|name|description" line per row. A search that fails gives "<unbound>", which
    // keeps it apart from a search that succeeds without rows and gives "".
    std::string Find(const char* context, const char* expression, int maximum)
    {
        std::vector<FullTextSearch::Row> rows;
        if (!m_search.Search(context, expression, maximum, rows))
            return "<unbound>";
        std::string out;
        for (const FullTextSearch::Row& row : rows)
            out += row.type + "|" + row.name + "|" + row.description + "\n";
        return out;
    }

    ScopedLogTarget m_log;
    FullTextSearch m_search;
};

struct Entry
{
    const char* type;
    const char* name;
    const char* description;
};

// The texts are pasted into the shell script as they are, so a single quote in one of them would
// end its SQL literal early.
const Entry kEntries[] = {
    {"ITEM_1", "Running Shoes", "Light shoes for the long road and the short track alike"},
    {"ITEM_2", "Run Book", "A book about how to run a small farm by the river"},
    {"ITEM_3", "Rain Coat", "Keeps the rain off on the [road] to the market"},
    {"ITEM_4", "Stone Wall", "A wall of grey stone around the old field"},
    {"ITEM_5", "River Boat", "A flat boat that runs up and down the river every day"},
    {"ITEM_6", "Road Map", "Every [road] and track of the valley drawn on one large sheet of paper for travellers"},
    {"ITEM_7", "Walking Stick", "A stick for walking, running or standing still"},
    {"ITEM_8", "Shoe Polish", "Black polish for shoes and boots"},
    {"ITEM_9", "Runner Bean", "A climbing bean that grows fast in the warm months"},
    {"ITEM_10", "Night Lamp", "A small lamp for the road at night"},
    {"ITEM_11", "Water Jar", "Holds water for the run home"},
    {"ITEM_12", "Field Guide", "Names of every plant in the field and by the road"},
    {"ITEM_13", "Shoes Rack", "A rack for shoes by the door"},
    {"ITEM_14", "Bread Oven", "Bakes bread for the whole street"},
    {"ITEM_15", "Running Track", "A track for running laps, with lines painted every ten steps along the way"},
    {"ITEM_16", "Sun Hat", "A wide hat for the sun on the road"},
    {"ITEM_17", "Rope Ladder", "A ladder of rope that runs down the wall"},
    {"ITEM_18", "Tea Pot", "Makes tea for four"},
    {"ITEM_19", "Shoehorn", "Helps shoes slip on"},
    {"ITEM_20", "Hill Path", "A path up the hill that runners use in the morning"},
};

// The tokenchars option makes brackets part of a word, so "[road]" and "road" are different
// tokens. UNINDEXED keeps type stored but out of matching. The column order matters: highlight and
// snippet below address name as 1 and description as 2.
const char* kCreate = "CREATE VIRTUAL TABLE Items using fts5(type UNINDEXED, name, description, "
                      "tokenize=\"porter unicode61 tokenchars '[]'\")";

// The engine's rows equal what the sqlite3 shell prints for the same CREATE, INSERT and
// SELECT texts, cut to the maximum; an invalid expression gives no rows in both.
TEST_F(FullTextSearchTest, RowsMatchTheShell)
{
    ASSERT_TRUE(m_search.CreateContext("Items", "<b>", "</b>"));
    std::ostringstream script;
    script << kCreate << ";\nBEGIN;\n";
    for (const Entry& entry : kEntries)
    {
        ASSERT_TRUE(m_search.AddData("Items", entry.type, entry.name, entry.description));
        script << "INSERT INTO Items(type, name, description) values('" << entry.type << "','" << entry.name << "','"
               << entry.description << "');\n";
    }
    script << "COMMIT;\n";
    const std::string folder = MakeTempFolder();
    // The bracketed word needs double quotes, since FTS5 does not accept brackets in a bare word.
    // "AND (" is the invalid expression.
    for (const char* expression : {"run", "running", "shoe*", "\"[road]\"", "run NOT shoes", "AND ("})
    {
        std::string quoted;
        for (const char* c = expression; *c; ++c)
            quoted += *c == '\'' ? std::string("''") : std::string(1, *c);
        const std::string shell =
            ShellQuery(folder + "/fts.sqlite", script.str() +
                                                   "select type, highlight(Items, 1, '<b>', '</b>'), "
                                                   "snippet(Items, 2, '<b>', '</b>', '...', 10) from "
                                                   "Items where Items MATCH '" +
                                                   quoted + "' order by rank;");
        std::istringstream lines(shell);
        std::vector<std::string> rows;
        // Drops the shell's error lines, which leaves no rows for the invalid expression. No real
        // row is lost, because each begins with "ITEM_".
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("Error", 0) != 0 && line.rfind("Parse error", 0) != 0 && line.rfind("Runtime error", 0) != 0)
                rows.push_back(line);
        // The next expression runs the whole script again, and its CREATE would fail on a table
        // left in this file.
        std::remove((folder + "/fts.sqlite").c_str());
        // The shell query has no limit, so one run serves the three maxima; 0 must give an empty
        // string even when rows match.
        for (int maximum : {0, 3, 10})
        {
            std::string expected;
            for (size_t i = 0; i < rows.size() && i < static_cast<size_t>(maximum); ++i)
                expected += rows[i] + "\n";
            EXPECT_EQ(Find("Items", expression, maximum), expected) << expression << " at " << maximum;
        }
    }
    RemoveFolder(folder);
}

// The behaviours scripts rely on, one row each.
TEST_F(FullTextSearchTest, EdgeCases)
{
    ASSERT_TRUE(m_search.CreateContext("Items", "[", "]"));
    for (const Entry& entry : kEntries)
        ASSERT_TRUE(m_search.AddData("Items", entry.type, entry.name, entry.description));

    // Creating a context twice fails the second time and keeps the first.
    EXPECT_FALSE(m_search.CreateContext("Items", "<", ">"));
    // The square brackets in the result show that the markers of the first call still apply, not
    // those of the refused one.
    EXPECT_EQ(Find("Items", "tea", 10), "ITEM_18|[Tea] Pot|Makes [tea] for four\n");
    // A maximum of 0: true and no rows; 3 of many: the three best.
    EXPECT_EQ(Find("Items", "road", 0), "");
    std::vector<FullTextSearch::Row> rows;
    EXPECT_TRUE(m_search.Search("Items", "road OR run", 3, rows));
    EXPECT_EQ(rows.size(), 3u);
    // A maximum as large as a script may ask for reserves little and grows with the rows.
    std::vector<FullTextSearch::Row> all;
    EXPECT_TRUE(m_search.Search("Items", "road OR run", 2147483647, all));
    EXPECT_GE(all.size(), 10u);
    // Only 20 entries exist, so a capacity of at most 64 shows that the maximum of 2147483647 was
    // not reserved up front.
    EXPECT_LE(all.capacity(), 64u);
    // Stemming: "running" also finds plain "run"; the snippet has at most 10 tokens and "...".
    const std::string running = Find("Items", "running", 20);
    // The query and the stored text are both reduced to the stem "run", while the markers enclose
    // the word as it was written.
    EXPECT_NE(running.find("ITEM_2|[Run] Book|"), std::string::npos) << running;
    const std::string map = Find("Items", "sheet", 1);
    // The word occurs only in ITEM_6, whose description has 16 words. A snippet of 10 tokens must
    // leave some out, hence the dots.
    EXPECT_NE(map.find("..."), std::string::npos) << map;
    EXPECT_NE(map.find("[sheet]"), std::string::npos) << map;
    // A word written with brackets stays one token.
    EXPECT_EQ(Find("Items", "\"[road]\"", 20).find("ITEM_1|"), std::string::npos);
    // ITEM_6 holds the bracketed word and ITEM_1 only the plain one, so the two checks tell the
    // tokens apart.
    EXPECT_NE(Find("Items", "\"[road]\"", 20).find("ITEM_6|"), std::string::npos);
    // Clearing keeps the context searchable; destroying removes it.
    EXPECT_TRUE(m_search.ClearData("Items"));
    EXPECT_EQ(Find("Items", "tea", 10), "");
    EXPECT_TRUE(m_search.AddData("Items", "T", "Tea", "Hot"));
    EXPECT_TRUE(m_search.Optimize("Items"));
    EXPECT_EQ(Find("Items", "tea", 10), "T|[Tea]|Hot\n");
    EXPECT_TRUE(m_search.DestroyContext("Items"));
    EXPECT_FALSE(m_search.HasContext("Items"));
    EXPECT_FALSE(m_search.DestroyContext("Items"));
    EXPECT_EQ(Find("Items", "tea", 10), "<unbound>");
    // NULL texts come back empty.
    ASSERT_TRUE(m_search.CreateContext("Sparse", "<", ">"));
    EXPECT_TRUE(m_search.AddData("Sparse", nullptr, "Lone", nullptr));
    EXPECT_EQ(Find("Sparse", "lone", 5), "|<Lone>|\n");
}

// Names that are not plain identifiers never reach the SQL and touch no other context; markers
// with quotes work.
TEST_F(FullTextSearchTest, HostileNamesAndMarkers)
{
    ASSERT_TRUE(m_search.CreateContext("Keep", "<", ">"));
    ASSERT_TRUE(m_search.AddData("Keep", "K", "Kept", "Still here"));
    const std::string longName(300, 'a');
    for (const char* name : {"", "a b", "x;DROP", "a'b", longName.c_str(), "1abc"})
    {
        // Cleared for each name, so that the count below belongs to this name alone.
        m_log.target.Clear();
        EXPECT_FALSE(m_search.CreateContext(name, "<", ">")) << name;
        EXPECT_FALSE(m_search.AddData(name, "t", "n", "d")) << name;
        EXPECT_FALSE(m_search.DestroyContext(name)) << name;
        EXPECT_FALSE(m_search.ClearData(name)) << name;
        EXPECT_FALSE(m_search.Optimize(name)) << name;
        EXPECT_FALSE(m_search.HasContext(name)) << name;
        // Six refused calls give five such lines, so not every refusal is logged.
        EXPECT_EQ(m_log.target.Count("not a plain name"), 5) << name;
    }
    // A name of 64 letters is accepted and one of 300 is refused above, so the length limit lies
    // somewhere between them.
    EXPECT_TRUE(m_search.CreateContext(std::string(64, 'b').c_str(), "<", ">"));
    EXPECT_EQ(Find("Keep", "kept", 5), "K|<Kept>|Still here\n");
    // A single quote in a marker or a text would end an SQL literal if pasted in unescaped; both
    // must come back unchanged.
    ASSERT_TRUE(m_search.CreateContext("Quoted", "<'>", "</'>"));
    ASSERT_TRUE(m_search.AddData("Quoted", "Q", "It's here", "quote"));
    EXPECT_EQ(Find("Quoted", "here", 5), "Q|It's <'>here</'>|quote\n");
}

// After Shutdown every operation fails; a later Initialize starts empty.
TEST_F(FullTextSearchTest, ShutdownAndRestart)
{
    ASSERT_TRUE(m_search.CreateContext("Items", "<", ">"));
    m_search.Shutdown();
    EXPECT_EQ(m_log.target.Count("[FullTextSearch]: FullTextSearch - Shutting down"), 1);
    EXPECT_FALSE(m_search.HasContext("Items"));
    EXPECT_FALSE(m_search.AddData("Items", "t", "n", "d"));
    EXPECT_FALSE(m_search.CreateContext("Other", "<", ">"));
    ASSERT_TRUE(m_search.Initialize());
    EXPECT_FALSE(m_search.HasContext("Items"));
    EXPECT_TRUE(m_search.CreateContext("Items", "<", ">"));
}

// Without the database library the engine does not start, and says so.
TEST(FullTextSearchStartTest, InitializeFailsWithoutConnection)
{
    ScopedLogTarget log;
    FullTextSearch search;
    // Nothing here calls Database::Initialize, so the test relies on earlier tests in the same
    // process having shut the library down, as the fixture does in TearDown.
    EXPECT_FALSE(search.Initialize());
    EXPECT_EQ(search.GetConnection(), nullptr);
    EXPECT_FALSE(search.CreateContext("Items", "<", ">"));
}
} // namespace

/*
 * Tests the database library through its public interface on real SQLite databases, in memory and
 * in a temporary folder. The fixture starts the library for each test, Open gives each connection
 * a logger that writes into one shared record, and TearDown releases what is still open and checks
 * that no connection is left. A test that releases a connection itself must first clear the list
 * of open ones, or TearDown would release it twice. Tests clear the recorded lines before a step
 * so that the next check sees that step alone. Some results are read back with the sqlite3
 * command-line tool, which must be installed.
 */
#include "Database/Database.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
struct LogLine
{
    int32_t level;
    std::string text;
};

// What a connection's logger saw, kept beyond the logger (the library deletes it).
struct LogRecord
{
    std::vector<LogLine> lines;
    // Counts the loggers deleted so far, which lets a test pin down the moment the library lets go
    // of one.
    int destroyed = 0;

    // An empty part matches any line, so Contains("", 2) asks whether anything at all was logged
    // as an error. A negative level accepts every level.
    bool Contains(const std::string& part, int32_t level = -1) const
    {
        for (const LogLine& line : lines)
            if (line.text.find(part) != std::string::npos && (level < 0 || line.level == level))
                return true;
        return false;
    }
};

struct RecordingLogger final : Database::IDatabaseLogger
{
    explicit RecordingLogger(std::shared_ptr<LogRecord> record) : record(std::move(record)) {}
    ~RecordingLogger() override { ++record->destroyed; }
    void Log(const char* message, int32_t level) override { record->lines.push_back({level, message}); }
    std::shared_ptr<LogRecord> record;
};

// Collects standard output only and drops the exit status, so a command that cannot run shows up
// as an empty text in the caller's comparison.
std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

class DatabaseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Database::Initialize());
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/dbtestXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override
    {
        // Connections are released before the count is checked, so a non-zero count means a
        // connection that never entered the list or was not given back by the library.
        for (Database::IDatabaseConnection1* connection : m_open)
            connection->Release();
        EXPECT_EQ(Database::Test::GetOpenConnectionCount(), 0);
        Database::Shutdown();
        // The folder goes last, when no connection should have a file open in it.
        std::system(("rm -rf '" + m_folder + "'").c_str());
    }

    // Returns null when the open fails. The logger is not deleted here in either case, because
    // CreateConnection takes it over from the call on.
    Database::IDatabaseConnection1* Open(const std::string& name,
                                         uint32_t flags = Database::kReadWrite | Database::kCreate)
    {
        Database::IDatabaseConnection1* connection =
            Database::CreateConnection(name.c_str(), flags, new RecordingLogger(m_log));
        // A null must stay out of the list, since TearDown calls Release on each entry.
        if (connection)
            m_open.push_back(connection);
        return connection;
    }
    Database::IDatabaseConnection1* OpenMemory() { return Open(":memory:"); }

    std::string m_folder;
    // Shared by all connections of a test, so a recorded line does not tell which connection wrote
    // it.
    std::shared_ptr<LogRecord> m_log = std::make_shared<LogRecord>();
    std::vector<Database::IDatabaseConnection1*> m_open;
};

// Column 0 of every row, "<null>" for NULL; {"<error>"} when the SQL does not compile.
std::vector<std::string> Column0(Database::IDatabaseConnection1* connection, const char* sql,
                                 const char* parameter = nullptr)
{
    Database::DatabaseQuery* query = connection->Prepare(sql);
    if (!query)
        return {"<error>"};
    std::vector<std::string> rows;
    if (parameter)
        query->BindText(1, parameter);
    // Step is false at an error as well as at the end, so a query that fails midway returns the
    // rows read up to then.
    while (query->Step())
    {
        const char* text = query->GetColumnText(0);
        // Copied into the vector at once, because the pointer dies with the next Step.
        rows.emplace_back(text ? text : "<null>");
    }
    query->Release();
    return rows;
}

std::string One(Database::IDatabaseConnection1* connection, const char* sql)
{
    std::vector<std::string> rows = Column0(connection, sql);
    return rows.empty() ? "<none>" : rows[0];
}

TEST_F(DatabaseTest, PrepareBindStepAndColumns)
{
    Database::IDatabaseConnection1* connection = OpenMemory();
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(connection->ExecuteScript("CREATE TABLE T(Key TEXT, Value TEXT, N INTEGER);"
                                          "INSERT INTO T VALUES('a','x',1),('b','y',2),('b','z',3);"));
    // Two rows share the key b, so the bound text must select both and leave out the row of key a.
    EXPECT_EQ(Column0(connection, "SELECT Value FROM T WHERE Key = ? ORDER BY N", "b"),
              (std::vector<std::string>{"y", "z"}));

    // Parameters are numbered from left to right: the one in the select list is 1 and fills column
    // 3, the one after WHERE is 2.
    Database::DatabaseQuery* query = connection->Prepare("SELECT Key, NULL, N, ? FROM T WHERE N = ?");
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->GetColumnText(0), nullptr); // no row yet
    // This value needs 41 bits, so any 32-bit step on the way would change it.
    EXPECT_TRUE(query->BindInt64(1, int64_t(1) << 40));
    EXPECT_TRUE(query->BindInt(2, 2));
    EXPECT_FALSE(query->BindInt(3, 0)); // no such parameter
    // The refused bind above does not spoil the two good ones: N = 2 still finds the row of b and
    // y.
    ASSERT_TRUE(query->Step());
    EXPECT_STREQ(query->GetColumnText(0), "b");
    EXPECT_EQ(query->GetColumnText(1), nullptr);
    EXPECT_EQ(query->GetColumnInt(2), 2);
    EXPECT_EQ(query->GetColumnInt64(3), int64_t(1) << 40);
    EXPECT_EQ(query->GetColumnText(4), nullptr);
    EXPECT_EQ(query->GetColumnText(-1), nullptr);
    // The stored integer 2 is converted to 2.0 on reading.
    EXPECT_EQ(query->GetColumnDouble(2), 2.0);
    EXPECT_EQ(query->GetColumnDouble(1), 0.0); // NULL
    EXPECT_EQ(query->GetColumnDouble(0), 0.0); // text that is no number
    EXPECT_EQ(query->GetColumnDouble(9), 0.0); // no such column
    EXPECT_FALSE(query->Step());
    // The rewound query must find its row again. Had the rewind dropped the bindings, N would be
    // compared with NULL and no row would match.
    EXPECT_TRUE(query->Reset());
    EXPECT_TRUE(query->Step()); // bindings kept
    query->Release();

    // A float, a text that reads as a number and a value far beyond the integer range all have to
    // arrive as doubles.
    query = connection->Prepare("SELECT 0.25, '1.5', 1e300");
    ASSERT_NE(query, nullptr);
    ASSERT_TRUE(query->Step());
    EXPECT_EQ(query->GetColumnDouble(0), 0.25);
    EXPECT_EQ(query->GetColumnDouble(1), 1.5);
    EXPECT_EQ(query->GetColumnDouble(2), 1e300);
    query->Release();

    // The two typeof columns show the storage type SQLite received, which the text of a value
    // would not reveal.
    query = connection->Prepare("SELECT ?, typeof(?), ?, typeof(?)");
    ASSERT_NE(query, nullptr);
    std::string text = "abc";
    EXPECT_TRUE(query->BindText(1, text.c_str(), true));
    text = "xyz"; // the library copied it
    EXPECT_TRUE(query->BindDouble(2, 0.1));
    // Only the first 3 of the 5 characters are bound, which gives "hel" below.
    EXPECT_TRUE(query->BindTextWithLength(3, "hello", 3, true));
    // A null text is a valid bind of NULL, so this returns true and typeof reports null.
    EXPECT_TRUE(query->BindText(4, nullptr, true));
    ASSERT_TRUE(query->Step());
    EXPECT_STREQ(query->GetColumnText(0), "abc");
    EXPECT_STREQ(query->GetColumnText(1), "real");
    EXPECT_STREQ(query->GetColumnText(2), "hel");
    EXPECT_STREQ(query->GetColumnText(3), "null");
    query->Release();
}

// Statements that fail are reported and logged with their SQL; Execute runs exactly one.
TEST_F(DatabaseTest, StatementsAndScripts)
{
    Database::IDatabaseConnection1* connection = OpenMemory();
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(connection->Execute("CREATE TABLE T(V)"));
    // Null, not an empty text, is what a successful call leaves behind.
    EXPECT_EQ(connection->GetLastErrorMessage(), nullptr);

    struct Case
    {
        const char* sql;
        bool ok;
        const char* logged; // part of the logged line on failure
    };
    // Empty statements and comments after the first statement are accepted. Any other tail refuses
    // the whole text before its first statement runs, even when that tail is not valid SQL, so the
    // values 4 and 6 must never reach the table.
    const Case cases[] = {
        {"INSERT INTO T VALUES(1)", true, nullptr},
        {"INSERT INTO T VALUES(2);", true, nullptr},
        {"INSERT INTO T VALUES(3); ; -- done\n /* really */ ", true, nullptr},
        {"PRAGMA table_info(T)", true, nullptr}, // rows are discarded
        {"INSERT INTO T VALUES(4); INSERT INTO T VALUES(5)", false, "more than one statement"},
        {"INSERT INTO T VALUES(6); garbage", false, "more than one statement"},
        {"SELECT * FROM Missing", false, "no such table: Missing"},
        {"SELEC nonsense", false, "SELEC nonsense"},
        {"  -- nothing\n", false, "no statement"},
    };
    for (const Case& c : cases)
    {
        m_log->lines.clear();
        // The SQL is streamed into the message so that a failing case can be told apart from the
        // others.
        EXPECT_EQ(connection->Execute(c.sql), c.ok) << c.sql;
        if (c.logged)
            EXPECT_TRUE(m_log->Contains(c.logged, 2)) << c.sql;
        else
            EXPECT_TRUE(m_log->lines.empty()) << c.sql;
    }
    // Only the three single statements ran; the refused texts ran nothing.
    EXPECT_EQ(Column0(connection, "SELECT V FROM T ORDER BY V"), (std::vector<std::string>{"1", "2", "3"}));
    // The first 23 characters end right after the closing parenthesis, so the comment behind them
    // is not part of the SQL.
    EXPECT_TRUE(connection->Execute("INSERT INTO T VALUES(7) -- trailing", 23));

    m_log->lines.clear();
    EXPECT_EQ(connection->Prepare("SELECT thing FROM Nowhere"), nullptr);
    EXPECT_TRUE(m_log->Contains("SELECT thing FROM Nowhere", 2));
    EXPECT_TRUE(m_log->Contains("no such table: Nowhere", 2));
    // The connection keeps the bare reason, while the logged line checked above holds the SQL as
    // well.
    EXPECT_STREQ(connection->GetLastErrorMessage(), "no such table: Nowhere");
    EXPECT_EQ(connection->Prepare(nullptr), nullptr);

    EXPECT_TRUE(connection->ExecuteScript("INSERT INTO T VALUES(8); INSERT INTO T VALUES(9);"));
    EXPECT_EQ(connection->GetLastErrorMessage(), nullptr);
    m_log->lines.clear();
    // A script is not undone at an error: the insert of 10 ran before the bad statement and stays,
    // as the list below shows.
    EXPECT_FALSE(connection->ExecuteScript("INSERT INTO T VALUES(10); INSERT INTO Missing VALUES(1);"));
    EXPECT_TRUE(m_log->Contains("no such table: Missing", 2));
    EXPECT_EQ(One(connection, "SELECT group_concat(V) FROM T"), "1,2,3,7,8,9,10");
    EXPECT_EQ(connection->GetLastErrorMessage(), nullptr); // the query after it succeeded
    // Seven rows were inserted in all (1, 2, 3, 7, 8, 9 and 10), so the last row id is 7 although
    // its value is 10. Refused texts used up no row id.
    EXPECT_EQ(connection->GetLastInsertRowId(), 7);
}

TEST_F(DatabaseTest, TransactionsAndSavepoints)
{
    Database::IDatabaseConnection1* connection = OpenMemory();
    ASSERT_NE(connection, nullptr);
    // SQLite ignores the foreign_keys setting inside a transaction, so it is made here, before the
    // first one begins. The deferred reference is checked at the commit and not at the insert.
    ASSERT_TRUE(connection->ExecuteScript("PRAGMA foreign_keys = ON;"
                                          "CREATE TABLE P(Id INTEGER PRIMARY KEY);"
                                          "CREATE TABLE C(P INTEGER REFERENCES P(Id) DEFERRABLE INITIALLY DEFERRED);"));

    // A deferred violation refuses the commit; the transaction stays open until rolled back.
    ASSERT_TRUE(connection->BeginTransaction());
    // There is no parent row 5, yet the insert succeeds, because the check waits for the commit.
    ASSERT_TRUE(connection->Execute("INSERT INTO C VALUES(5)"));
    EXPECT_FALSE(connection->CommitTransaction());
    EXPECT_TRUE(m_log->Contains("FOREIGN KEY constraint failed", 2));
    // The row is still visible, which shows that the failed commit neither kept nor discarded the
    // transaction.
    EXPECT_EQ(One(connection, "SELECT count(*) FROM C"), "1");
    EXPECT_TRUE(connection->RollbackTransaction());
    EXPECT_EQ(One(connection, "SELECT count(*) FROM C"), "0");

    // BEGIN inside a transaction fails with SQLite's own words and leaves the outer one open.
    ASSERT_TRUE(connection->BeginTransaction());
    ASSERT_TRUE(connection->Execute("INSERT INTO P VALUES(1)"));
    // Cleared so that the message found below can come only from the second BEGIN.
    m_log->lines.clear();
    EXPECT_FALSE(connection->BeginTransaction());
    EXPECT_TRUE(m_log->Contains("cannot start a transaction within a transaction", 2));
    EXPECT_TRUE(connection->RollbackTransaction()); // still open: this undoes the insert
    EXPECT_EQ(One(connection, "SELECT count(*) FROM P"), "0");

    // Save points with names that need quoting, nested inside a transaction and alone.
    const char* names[] = {"a b", "x\"y", "plain", "semi;colon"};
    for (const char* name : names)
    {
        // Outside a transaction the outermost save point opens one itself and its release commits.
        // Inside one, the changes wait for the outer commit.
        for (bool inTransaction : {false, true})
        {
            if (inTransaction)
            {
                ASSERT_TRUE(connection->BeginTransaction());
            }
            ASSERT_TRUE(connection->CreateSavepoint(name)) << name;
            ASSERT_TRUE(connection->Execute("INSERT INTO P VALUES(2)"));
            // Rolling back undoes the insert of 2 but keeps the save point, so the same name can
            // still be released below.
            EXPECT_TRUE(connection->RollbackToSavepoint(name)) << name;
            EXPECT_EQ(One(connection, "SELECT count(*) FROM P"), "0") << name;
            ASSERT_TRUE(connection->Execute("INSERT INTO P VALUES(3)"));
            EXPECT_TRUE(connection->ReleaseSavepoint(name)) << name;
            // A second release must fail, because the first removed the only save point of that
            // name.
            EXPECT_FALSE(connection->ReleaseSavepoint(name)) << name; // gone
            if (inTransaction)
            {
                EXPECT_TRUE(connection->CommitTransaction());
            }
            // Only row 3 is left: row 2 was rolled back, and the release kept what came after it.
            EXPECT_EQ(One(connection, "SELECT count(*) FROM P"), "1") << name;
            // Empties the table, so the next round can insert the same keys and count from 0
            // again.
            ASSERT_TRUE(connection->Execute("DELETE FROM P"));
        }
    }
    EXPECT_FALSE(connection->CreateSavepoint(nullptr));
}

TEST_F(DatabaseTest, BackupAndCopyRoundTrip)
{
    Database::IDatabaseConnection1* source = OpenMemory();
    ASSERT_NE(source, nullptr);
    // The rows cover a NULL, a quote inside a key and the integer -3, which a REAL column turns
    // into -3.0.
    ASSERT_TRUE(source->ExecuteScript("CREATE TABLE T(K TEXT PRIMARY KEY, V REAL);"
                                      "CREATE INDEX TV ON T(V);"
                                      "INSERT INTO T VALUES('one', 1.5), ('two', NULL), ('it''s', -3);"));
    const std::string path = m_folder + "/copy.sqlite";
    Database::IDatabaseConnection1* file = Open(path);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(source->BackupTo(file));

    Database::IDatabaseConnection1* back = OpenMemory();
    ASSERT_NE(back, nullptr);
    // This table has to disappear, which proves that the copy replaces the content and does not
    // merge into it.
    ASSERT_TRUE(back->Execute("CREATE TABLE Old(X)"));
    ASSERT_TRUE(back->CopyFrom(file));
    // The text primary key has an automatic index whose name begins with sqlite, so the filter
    // leaves just the table and the index created by hand.
    EXPECT_EQ(Column0(back, "SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite%' ORDER BY name"),
              (std::vector<std::string>{"T", "TV"}));
    const std::string copyPath = m_folder + "/back.sqlite";
    Database::IDatabaseConnection1* copy = Open(copyPath);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(back->BackupTo(copy));

    // The data has gone from memory to a file, back to memory and on to a second file, and both
    // files must dump alike. The known row is looked for first, because two empty outputs would be
    // equal too.
    const std::string first = Shell("sqlite3 '" + path + "' .dump");
    EXPECT_NE(first.find("INSERT INTO T VALUES('it''s',-3.0);"), std::string::npos) << first;
    EXPECT_EQ(first, Shell("sqlite3 '" + copyPath + "' .dump"));

    // A missing partner and the connection itself are both refused with false.
    EXPECT_FALSE(source->BackupTo(nullptr));
    EXPECT_FALSE(source->CopyFrom(source));
}

TEST_F(DatabaseTest, ValidateFindsPlantedViolation)
{
    const std::string path = m_folder + "/planted.sqlite";
    // Written with the command-line tool, since SQLite does not enforce foreign keys by default
    // and so accepts the row that refers to the absent parent 9.
    Shell("sqlite3 '" + path +
          "' \"CREATE TABLE P(Id INTEGER PRIMARY KEY); CREATE TABLE C(P INTEGER REFERENCES P(Id));"
          " INSERT INTO P VALUES(1); INSERT INTO C VALUES(1); INSERT INTO C VALUES(9);\"");
    Database::IDatabaseConnection1* planted = Open(path, Database::kReadOnly);
    ASSERT_NE(planted, nullptr);
    // Only bit 0 is tested here, the one that says the checks passed.
    EXPECT_EQ(planted->Validate() & 1, 0);
    // The orphan is the second row of C, hence row 2, and it is logged as a warning and not as an
    // error.
    EXPECT_TRUE(m_log->Contains("table C row 2 references P", 1));

    Database::IDatabaseConnection1* clean = OpenMemory();
    ASSERT_TRUE(clean->ExecuteScript("CREATE TABLE P(Id INTEGER PRIMARY KEY); INSERT INTO P VALUES(1);"));
    EXPECT_EQ(clean->Validate(), 1);
}

TEST_F(DatabaseTest, ChangeCountFollowsEveryKindOfChange)
{
    // A named memory database with a shared cache: both connections open the same name and so see
    // the same tables. Flags 0x46 are kReadWrite, kCreate and kUri together.
    const char* uri = "file:t-0?mode=memory&cache=shared";
    Database::IDatabaseConnection1* connection = Open(uri, 0x46);
    Database::IDatabaseConnection1* other = Open(uri, 0x46);
    ASSERT_NE(connection, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(connection->Execute("CREATE TABLE T(V)"));

    struct Case
    {
        const char* what;
        // The connection that runs the SQL; the count is read from the first connection in every
        // case.
        Database::IDatabaseConnection1* by;
        const char* sql;
        bool moves;
    };
    const Case cases[] = {
        {"insert", connection, "INSERT INTO T VALUES(1)", true},
        {"select", connection, "SELECT * FROM T", false},
        {"create index", connection, "CREATE INDEX TI ON T(V)", true},
        {"drop index", connection, "DROP INDEX TI", true},
        {"insert by another connection", other, "INSERT INTO T VALUES(2)", true},
        {"select by another connection", other, "SELECT * FROM T", false},
    };
    // The count is compared around each statement for equality only, as the size and direction of
    // a change mean nothing.
    for (const Case& c : cases)
    {
        const int32_t before = connection->GetChangeCount();
        EXPECT_EQ(connection->GetChangeCount(), before) << c.what; // reading changes nothing
        // Running the statement must succeed, or an unchanged count would say nothing about it.
        ASSERT_TRUE(c.by->Execute(c.sql)) << c.what;
        EXPECT_EQ(connection->GetChangeCount() != before, c.moves) << c.what;
    }
}

TEST_F(DatabaseTest, OutstandingQueriesAndFunctions)
{
    Database::IDatabaseConnection1* connection = OpenMemory();
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->GetOutstandingQueryCount(), 0);
    // The counter runs for the whole program, so earlier tests have already raised it and only the
    // difference counts.
    const int64_t prepared = Database::Test::GetPrepareCount();
    Database::DatabaseQuery* a = connection->Prepare("SELECT 1");
    Database::DatabaseQuery* b = connection->Prepare("SELECT 2");
    EXPECT_EQ(connection->Prepare("SELECT thing FROM Nowhere"), nullptr);
    // The prepare that failed is counted too: three attempts, but only two live queries.
    EXPECT_EQ(Database::Test::GetPrepareCount() - prepared, 3);
    EXPECT_EQ(connection->GetOutstandingQueryCount(), 2);
    a->Release();
    EXPECT_EQ(connection->GetOutstandingQueryCount(), 1);
    b->Release();
    EXPECT_EQ(connection->GetOutstandingQueryCount(), 0);

    // A function object belongs to the connection and dies with it.
    struct Twice final : Database::IDatabaseFunction
    {
        explicit Twice(int* deleted) : deleted(deleted) {}
        ~Twice() override { ++*deleted; }
        void Invoke(Database::DatabaseFunctionContext* context) override
        {
            // The type is checked before the text is read, because the text of a NULL argument is
            // a null pointer and atoi must not get one.
            if (context->GetArgumentType(0) == Database::kTypeNull)
                context->SetNull();
            else if (context->GetArgumentType(0) != Database::kTypeInteger)
                context->SetError("twice wants an integer");
            else
                context->SetInt(2 * std::atoi(context->GetArgumentText(0)));
            // The function is registered with one argument, so index 1 is the first one out of
            // range.
            EXPECT_EQ(context->GetArgumentType(1), 0);
            EXPECT_EQ(context->GetArgumentText(1), nullptr);
        }
        int* deleted;
    };
    int deleted = 0;
    ASSERT_TRUE(connection->CreateFunction("Twice", 1, Database::kFunctionUtf8, new Twice(&deleted)));
    EXPECT_EQ(One(connection, "SELECT Twice(21)"), "42");
    EXPECT_EQ(One(connection, "SELECT Twice(NULL)"), "<null>");
    m_log->lines.clear();
    // The function's error makes the step fail, so the query compiles but yields no row, and the
    // reason is found in the log.
    EXPECT_EQ(One(connection, "SELECT Twice('x')"), "<none>");
    EXPECT_TRUE(m_log->Contains("twice wants an integer", 2));
    // Replacing the function deletes the old object; a bad registration deletes the new one.
    ASSERT_TRUE(connection->CreateFunction("Twice", 1, 1, new Twice(&deleted)));
    // The object registered first is the one deleted; the new one now answers to the name.
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(connection->CreateFunction("Twice", 1000, 1, new Twice(&deleted)));
    EXPECT_EQ(deleted, 2);
    // Released by hand below, so the list that TearDown walks has to be empty.
    m_open.clear();
    connection->Release();
    // Two were deleted before; the third is the object still registered, which goes with the
    // connection.
    EXPECT_EQ(deleted, 3);
}

// A query released after its connection still finds what it needs.
TEST_F(DatabaseTest, QueryMayOutliveItsConnection)
{
    Database::IDatabaseConnection1* connection = OpenMemory();
    ASSERT_NE(connection, nullptr);
    Database::DatabaseQuery* query = connection->Prepare("SELECT 1");
    ASSERT_NE(query, nullptr);
    // This test releases the connection itself, so TearDown must not find it.
    m_open.clear();
    connection->Close();
    // After Close the object can still be called but refuses work; only Release destroys it.
    EXPECT_EQ(connection->Prepare("SELECT 1"), nullptr);
    EXPECT_FALSE(connection->Execute("SELECT 1"));
    connection->Release();
    EXPECT_EQ(m_log->destroyed, 0); // the query still refers to it
    // The logger goes with the last holder of the shared state, which by now is this query.
    query->Release();
    EXPECT_EQ(m_log->destroyed, 1);
}

TEST_F(DatabaseTest, FailedOpenReleasesTheLogger)
{
    const std::string blocker = m_folder + "/blocker";
    // A folder occupies the name where a database file is expected, so no open mode can succeed on
    // it.
    ASSERT_EQ(mkdir(blocker.c_str(), 0700), 0);
    struct Case
    {
        std::string name;
        uint32_t flags;
    };
    // 0x06 is read-write with create, 0x01 read-only and 0x02 read-write on a file that must
    // exist. The names cover a folder, an absent file and an empty name.
    const Case cases[] = {
        {blocker, 0x06},                     // a folder in the way
        {blocker + "/missing.sqlite", 0x01}, // read-only, absent
        {blocker + "/missing.sqlite", 0x02}, // must exist
        {m_folder + "/x.sqlite", 0x00},      // no open mode
        {"", 0x06},
    };
    for (const Case& c : cases)
    {
        // A fresh record for each case, so that exactly one deletion can be expected every time.
        auto record = std::make_shared<LogRecord>();
        EXPECT_EQ(Database::CreateConnection(c.name.c_str(), c.flags, new RecordingLogger(record)), nullptr) << c.name;
        EXPECT_EQ(record->destroyed, 1) << c.name;
        // A failed open has to leave a reason in the log before the logger is deleted.
        EXPECT_FALSE(record->lines.empty()) << c.name;
    }
    // Neither a name nor a logger is given, and the call must still just return null.
    EXPECT_EQ(Database::CreateConnection(nullptr, 0x06, nullptr), nullptr);
    // A failed open must not stay in the count, or the library could not stop later.
    EXPECT_EQ(Database::Test::GetOpenConnectionCount(), 0);
}

// The doors database content must never open: each is refused, whatever the SQL looks like.
TEST_F(DatabaseTest, AttachLoadExtensionAndTokenizerAreOff)
{
    const std::string other = m_folder + "/other.sqlite";
    const std::string vacuumed = m_folder + "/y.db";
    Database::IDatabaseConnection1* connection = Open(m_folder + "/main.sqlite");
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(connection->Execute("CREATE TABLE T(V)"));
    // The same doors are tried in upper and lower case, with one and two arguments and from inside
    // a subquery.
    const std::string cases[] = {
        "ATTACH DATABASE '" + other + "' AS other",
        "attach '" + other + "' as x",
        "SELECT load_extension('/lib/x86_64-linux-gnu/libm.so.6')",
        "SELECT LOAD_EXTENSION('libm.so.6', 'sqrt')",
        "SELECT fts3_tokenizer('simple')",
        "SELECT fts3_tokenizer('simple', x'0000000000000000')",
        "SELECT * FROM (SELECT fts3_tokenizer('porter'))",
        "VACUUM",
        "VACUUM INTO '" + vacuumed + "'",
    };
    for (const std::string& sql : cases)
    {
        m_log->lines.clear();
        EXPECT_FALSE(connection->Execute(sql.c_str())) << sql;
        // The wording differs from case to case, so any line at error level will do.
        EXPECT_TRUE(m_log->Contains("", 2)) << sql;
        EXPECT_FALSE(connection->ExecuteScript(sql.c_str())) << sql;
        // A statement may be refused at the prepare or only when it runs: VACUUM can compile and
        // fail later, because it attaches its work file while running. A null query and a false
        // first Step are therefore both accepted.
        Database::DatabaseQuery* query = connection->Prepare(sql.c_str());
        if (query)
        {
            EXPECT_FALSE(query->Step()) << sql;
            query->Release();
        }
    }
    // Nothing was attached and no file was created.
    EXPECT_EQ(Column0(connection, "SELECT name FROM pragma_database_list"), std::vector<std::string>{"main"});
    // access returns 0 for an existing file, so a non-zero result means none was made.
    EXPECT_NE(access(other.c_str(), F_OK), 0);
    EXPECT_NE(access(vacuumed.c_str(), F_OK), 0);
    // Full-text search itself still works, both modules.
    EXPECT_TRUE(
        connection->ExecuteScript("CREATE VIRTUAL TABLE F USING fts4(Body); INSERT INTO F VALUES('hello world');"
                                  "CREATE VIRTUAL TABLE G USING fts5(Body, tokenize = \"porter unicode61\");"
                                  "INSERT INTO G VALUES('running words');"));
    EXPECT_EQ(Column0(connection, "SELECT Body FROM F WHERE F MATCH ?", "hello"),
              std::vector<std::string>{"hello world"});
    // The porter tokenizer reduces "running" to "run", so the search finds the row, and highlight
    // marks the word as it was written.
    EXPECT_EQ(Column0(connection, "SELECT highlight(G, 0, '[', ']') FROM G WHERE G MATCH ?", "run"),
              std::vector<std::string>{"[running] words"});
    // The connection is writable and keeps trusting its schema; compare the read-only one below.
    EXPECT_EQ(One(connection, "PRAGMA trusted_schema"), "1");

    // Read-only opens do not trust the file's schema.
    Database::IDatabaseConnection1* reader = Open(m_folder + "/main.sqlite", 0x41);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(One(reader, "PRAGMA trusted_schema"), "0");
    EXPECT_FALSE(reader->Execute("INSERT INTO T VALUES(1)"));
}

// Statements prepared for reading only: everything that changes a database, its schema, its
// settings or the transaction state is refused; reading goes on as before.
TEST_F(DatabaseTest, PrepareReadOnlyRefusesEveryWrite)
{
    const std::string path = m_folder + "/game.sqlite";
    const std::string attached = m_folder + "/p.db";
    Database::IDatabaseConnection1* connection = Open(path);
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(connection->ExecuteScript("CREATE TABLE Units(UnitType TEXT PRIMARY KEY, Cost INTEGER);"
                                          "INSERT INTO Units VALUES('ALPHA', 1), ('BETA', 2);"
                                          "CREATE INDEX UnitsCost ON Units(Cost);"));
    const std::string refused[] = {
        "ATTACH DATABASE '" + attached + "' AS p",
        "select fts3_tokenizer('simple')",
        "select load_extension('libm.so.6')",
        "DELETE FROM Units",
        "UPDATE Units SET Cost = 0",
        "INSERT INTO Units VALUES('GAMMA', 3)",
        "DROP TABLE Units",
        "CREATE TABLE x(a)",
        "CREATE TEMP TABLE x(a)",
        "CREATE TRIGGER t AFTER INSERT ON Units BEGIN DELETE FROM Units; END",
        "PRAGMA writable_schema=1",
        "PRAGMA writable_schema",
        "PRAGMA user_version=7",
        "PRAGMA journal_mode",
        "BEGIN",
        "COMMIT",
        "SAVEPOINT s",
        "ANALYZE",
        "VACUUM",
        "REINDEX",
        "WITH c(n) AS (SELECT 1) DELETE FROM Units",
    };
    for (const std::string& sql : refused)
    {
        // Cleared for each statement, so every refusal has to log an error of its own.
        m_log->lines.clear();
        Database::DatabaseQuery* query = connection->PrepareReadOnly(sql.c_str());
        EXPECT_EQ(query, nullptr) << sql;
        if (query)
            query->Release();
        EXPECT_TRUE(m_log->Contains("", 2)) << sql;
    }
    EXPECT_NE(access(attached.c_str(), F_OK), 0);
    // A separate program reads the file. The 2 rows are untouched, and the 3 schema entries are
    // the table, the automatic index of its primary key and UnitsCost.
    EXPECT_EQ(Shell("sqlite3 '" + path + "' 'select count(*) from Units; select count(*) from sqlite_master'"),
              "2\n3\n");

    // Reading, including the pragmas that describe a table, and only the first statement.
    const std::pair<std::string, std::vector<std::string>> allowed[] = {
        {"select UnitType from Units order by rowid", {"ALPHA", "BETA"}},
        {"pragma table_info(\"Units\")", {"0", "1"}},
        {"PRAGMA index_list('Units')", {"0", "1"}},
        {"PRAGMA table_xinfo(Units)", {"0", "1"}},
        {"WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 3) SELECT n FROM c",
         {"1", "2", "3"}},
        {"select upper(UnitType) from Units where Cost = 2", {"BETA"}},
        {"select 1; drop table Units", {"1"}},
    };
    for (const auto& [sql, rows] : allowed)
    {
        Database::DatabaseQuery* query = connection->PrepareReadOnly(sql.c_str());
        ASSERT_NE(query, nullptr) << sql;
        std::vector<std::string> seen;
        while (query->Step())
            seen.emplace_back(query->GetColumnText(0));
        query->Release();
        EXPECT_EQ(seen, rows) << sql;
    }
    // The ordinary prepare on the same connection is not limited afterwards.
    EXPECT_TRUE(connection->Execute("INSERT INTO Units VALUES('GAMMA', 3)"));
    // Two rows at the start and one just added make 3, which also shows that the drop above had no
    // effect.
    EXPECT_EQ(One(connection, "select count(*) from Units"), "3");
}

TEST_F(DatabaseTest, ColumnDescriptionAndLiveQueryTexts)
{
    Database::IDatabaseConnection1* connection = OpenMemory();
    ASSERT_NE(connection, nullptr);
    // The second row puts the text 'yes' into a BOOLEAN column, which SQLite allows because a
    // declared type does not bind the value, and 7 into the other one.
    ASSERT_TRUE(connection->ExecuteScript(
        "CREATE TABLE T(Name TEXT, Flag BOOLEAN, Other boolean, Amount REAL, Big INTEGER, Data BLOB, Empty);"
        "INSERT INTO T VALUES('a', 1, 0, 1.5, 5000000000, x'0102', NULL);"
        "INSERT INTO T VALUES('b', 'yes', 7, 2, 3, NULL, NULL);"));
    Database::DatabaseQuery* query = connection->Prepare("SELECT Name, Flag, Other, Amount, Big, Data, Empty FROM T");
    ASSERT_NE(query, nullptr);
    // The columns are known once the statement is compiled, so count, names and index lookups are
    // checked before any step.
    EXPECT_EQ(query->GetColumnCount(), 7);
    EXPECT_STREQ(query->GetColumnName(3), "Amount");
    EXPECT_EQ(query->GetColumnName(7), nullptr);
    EXPECT_EQ(query->GetColumnName(-1), nullptr);
    EXPECT_EQ(query->GetColumnType(0), 0); // no row yet
    EXPECT_EQ(query->GetColumnIndex("amount"), 3);
    EXPECT_EQ(query->GetColumnIndex("Missing"), -1);
    EXPECT_EQ(query->GetColumnIndex(nullptr), -1);

    ASSERT_TRUE(query->Step());
    // The codes describe the stored values and not the declarations, so both BOOLEAN columns count
    // as integers here.
    const int32_t kinds[] = {Database::kTypeText,  Database::kTypeInteger, Database::kTypeInteger,
                             Database::kTypeFloat, Database::kTypeInteger, Database::kTypeBlob,
                             Database::kTypeNull};
    for (int32_t column = 0; column < 7; ++column)
        EXPECT_EQ(query->GetColumnType(column), kinds[column]) << column;
    EXPECT_EQ(query->GetColumnType(7), 0);
    EXPECT_TRUE(query->IsColumnBoolean(1));
    EXPECT_TRUE(query->IsColumnBoolean(2));
    // An integer is not enough: this column is declared INTEGER, so it is no boolean.
    EXPECT_FALSE(query->IsColumnBoolean(4));
    EXPECT_TRUE(query->GetColumnBool(1));
    EXPECT_FALSE(query->GetColumnBool(2));
    EXPECT_DOUBLE_EQ(query->GetColumnDouble(3), 1.5);
    // SQLite keeps the low 32 bits: 5,000,000,000 - 4,294,967,296 = 705,032,704.
    EXPECT_EQ(query->GetColumnInt(4), 705032704); // 32-bit read of 5,000,000,000
    EXPECT_STREQ(query->GetColumnTextByName("NAME"), "a");
    EXPECT_EQ(query->GetColumnTextByName("Missing"), nullptr);
    EXPECT_EQ(query->GetColumnIntByName("Big"), 705032704);
    // A missing name reads 0, the same as a stored zero; GetColumnIndex tells the two apart.
    EXPECT_EQ(query->GetColumnIntByName("Missing"), 0);

    // A BOOLEAN column holding text is no boolean; a non-zero integer is true.
    ASSERT_TRUE(query->Step());
    EXPECT_FALSE(query->IsColumnBoolean(1));
    EXPECT_TRUE(query->IsColumnBoolean(2));
    EXPECT_TRUE(query->GetColumnBool(2));
    EXPECT_FALSE(query->Step());
    // Past the last row the columns still exist but hold no values, so the type is 0 and the
    // boolean false.
    EXPECT_EQ(query->GetColumnType(0), 0);
    EXPECT_FALSE(query->GetColumnBool(1));

    // Live queries by position in creation order.
    Database::DatabaseQuery* second = connection->Prepare("SELECT 2");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(connection->GetOutstandingQueryCount(), 2);
    EXPECT_STREQ(connection->GetQuerySQL(0), "SELECT Name, Flag, Other, Amount, Big, Data, Empty FROM T");
    EXPECT_STREQ(connection->GetQuerySQL(1), "SELECT 2");
    EXPECT_EQ(connection->GetQuerySQL(2), nullptr);
    EXPECT_EQ(connection->GetQuerySQL(-1), nullptr);
    // Releasing the first query moves the later one from position 1 to 0, so a position is valid
    // only until the next release.
    query->Release();
    EXPECT_STREQ(connection->GetQuerySQL(0), "SELECT 2");
    EXPECT_EQ(connection->GetQuerySQL(1), nullptr);
    second->Release();
    EXPECT_EQ(connection->GetQuerySQL(0), nullptr);
}

// Table locks of shared-cache memory databases: a reader meets a writer's open transaction at
// once and the failure is reported, not waited out.
TEST_F(DatabaseTest, SharedCacheReaderMeetsTableLock)
{
    const char* uri = "file:t-lock?mode=memory&cache=shared";
    Database::IDatabaseConnection1* writer = Open(uri, 0x46);
    Database::IDatabaseConnection1* reader = Open(uri, 0x46);
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(writer->Execute("CREATE TABLE T(V)"));
    ASSERT_TRUE(writer->BeginTransaction());
    ASSERT_TRUE(writer->Execute("INSERT INTO T VALUES(1)"));
    m_log->lines.clear();
    // The lock may be met while compiling, when the schema is read, or at the first step. Both are
    // accepted, and the log check below covers either path.
    Database::DatabaseQuery* query = reader->Prepare("SELECT * FROM T");
    if (query)
    {
        EXPECT_FALSE(query->Step());
        // The step's error was already reported, so the rewind itself counts as a success.
        EXPECT_TRUE(query->Reset());
        query->Release();
    }
    EXPECT_TRUE(m_log->Contains("locked", 2));
    EXPECT_TRUE(writer->CommitTransaction());
    // With the commit the lock is gone, and the reader sees the new row.
    EXPECT_EQ(One(reader, "SELECT count(*) FROM T"), "1");
}

// Written without the fixture because it drives the start and stop itself. It expects the library
// to be stopped when it begins, which the TearDown of the other tests provides.
TEST(DatabaseLibraryTest, InitializeShutdownAndFailureSwitch)
{
    Database::Test::SetInitializeFails(true);
    EXPECT_FALSE(Database::Initialize());
    EXPECT_EQ(Database::CreateConnection(":memory:", Database::kReadWrite, nullptr), nullptr);
    // The switch is global and outlasts this test, so it has to be turned back before anything
    // else can start the library.
    Database::Test::SetInitializeFails(false);
    ASSERT_TRUE(Database::Initialize());
    EXPECT_TRUE(Database::Initialize()); // twice is harmless
    Database::IDatabaseConnection1* connection = Database::CreateConnection(":memory:", Database::kReadWrite, nullptr);
    ASSERT_NE(connection, nullptr);
    // One Shutdown is enough after two successful starts. The library reports itself stopped at
    // once, although the open connection keeps SQLite running.
    Database::Shutdown();
    EXPECT_FALSE(Database::IsInitialized());
    // An open connection stays usable until it is released.
    EXPECT_TRUE(connection->Execute("CREATE TABLE T(V)"));
    connection->Release();
    // New connections are refused from the Shutdown on, until Initialize is called again.
    EXPECT_EQ(Database::CreateConnection(":memory:", Database::kReadWrite, nullptr), nullptr);
}
} // namespace

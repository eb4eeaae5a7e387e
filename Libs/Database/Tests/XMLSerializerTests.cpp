/*
 * Feeds XML to the serializer and checks what it creates, writes or refuses in SQLite databases.
 * Tests that use a database file inspect it with the sqlite3 shell as an independent reader; the
 * others ask the same connection through QueryOne. The fixture keeps the connections handed out by
 * Open and releases them in TearDown, after the serializers and caches local to a test are gone.
 * Failures are judged by the lines m_log collects and by the serializer's own messages.
 */
#include "Database/Database.h"
#include "Database/DatabaseLogger.h"
#include "Database/QueryCache.h"
#include "Database/XMLSerializer.h"

#include "DatabaseTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using DatabaseTests::ReadFixture;
using DatabaseTests::ShellQuery;

class XMLSerializerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Database::Initialize());
        m_folder = DatabaseTests::MakeTempFolder();
        ASSERT_FALSE(m_folder.empty());
    }
    void TearDown() override
    {
        // The order matters: connections go first, then the count can be zero, then the library
        // stops, and the folder with the database files goes last.
        for (Database::IDatabaseConnection1* connection : m_open)
            connection->Release();
        EXPECT_EQ(Database::Test::GetOpenConnectionCount(), 0);
        Database::Shutdown();
        DatabaseTests::RemoveFolder(m_folder);
    }

    // A database file for the shell to read afterwards, or ":memory:".
    Database::IDatabaseConnection1* Open(const std::string& name = ":memory:")
    {
        Database::IDatabaseConnection1* connection =
            Database::CreateConnection(name.c_str(), 0x46, new DatabaseLogger("Test"));
        // A null connection is not kept, so TearDown can release each entry without a check. The
        // caller must not release what it gets from here.
        if (connection)
            m_open.push_back(connection);
        return connection;
    }

    // Takes two routes into the serializer. With a cache it calls Load and passes -1, leaving the
    // length to the terminating zero; without one it calls LoadText with the exact byte count. The
    // fixtures so exercise both forms of length.
    bool LoadFixture(Database::XMLSerializer& serializer, const char* name, QueryCache* cache = nullptr)
    {
        const std::string text = ReadFixture(name);
        EXPECT_FALSE(text.empty()) << name;
        if (cache)
            return serializer.Load(name, text.c_str(), -1, cache);
        return serializer.LoadText(name, text.c_str(), static_cast<int32_t>(text.size()));
    }

    DatabaseTests::ScopedLogTarget m_log;
    std::string m_folder;
    std::vector<Database::IDatabaseConnection1*> m_open;
};

std::string QueryOne(Database::IDatabaseConnection1* connection, const std::string& sql)
{
    Database::DatabaseQuery* query = connection->Prepare(sql.c_str());
    if (!query)
        return "<error>";
    std::string value = "<none>";
    if (query->Step())
        value = query->GetColumnText(0) ? query->GetColumnText(0) : "<null>";
    query->Release();
    return value;
}

TEST_F(XMLSerializerTest, TableStatementIsExact)
{
    const std::string path = m_folder + "/kinds.sqlite";
    Database::IDatabaseConnection1* connection = Open(path);
    ASSERT_NE(connection, nullptr);
    Database::XMLSerializer serializer(connection, true);
    ASSERT_TRUE(LoadFixture(serializer, "Kinds.xml")) << serializer.GetErrorText();
    EXPECT_STREQ(serializer.GetErrorText(), "No Error");
    // A load that succeeds writes nothing to the log.
    EXPECT_TRUE(m_log.target.lines.empty());
    // SQLite keeps the text of a CREATE TABLE statement, so this compares the serializer's SQL
    // down to its odd blanks. A change in spacing alone fails the test.
    EXPECT_EQ(ShellQuery(path, "select sql from sqlite_master where name='Kinds';"),
              "CREATE TABLE Kinds ('Kind' text , 'Hash' integer  not null default 0 , 'Parent' text , "
              "PRIMARY KEY (Kind), foreign key (Parent) references Kinds(Kind))\n");
    // Ordering by rowid gives the order of insertion, and quote() tells NULL from an empty text.
    EXPECT_EQ(ShellQuery(path, "select Kind, Hash, quote(Parent) from Kinds order by rowid;"),
              "KIND_ROOT|-5|NULL\nKIND_LEAF|0|'KIND_ROOT'\nKIND_BRANCH|0|'KIND_ROOT'\n");
    EXPECT_EQ(ShellQuery(path, "pragma foreign_key_check;"), "");
}

TEST_F(XMLSerializerTest, ValueClassesAndBooleanConversion)
{
    struct Expect
    {
        const char* name;
        const char* converted; // typeof|quote with boolean conversion on
        const char* plain;     // and off
    };
    // Only plain forms count as numbers: an optional minus and digits, and for a real a dot with
    // digits after it. So -5 and 1.5 turn into numbers, while '5.', '+5', '1e5' and ' 5' stay
    // text, as does 99999999999999999999, which does not fit 64 bits. With conversion on, letter
    // case is ignored and a matching start is enough: 'truest' becomes 1. The entries must stand
    // in the order of the fixture's rows, since the result is compared as one text.
    const Expect rows[] = {
        {"negative", "integer|-5", "integer|-5"},
        {"wide", "integer|4294967296", "integer|4294967296"},
        {"long", "integer|-9223372036854775808", "integer|-9223372036854775808"},
        {"real", "real|1.5", "real|1.5"},
        {"dot", "text|'5.'", "text|'5.'"},
        {"dots", "text|'1.2.3'", "text|'1.2.3'"},
        {"plus", "text|'+5'", "text|'+5'"},
        {"exponent", "text|'1e5'", "text|'1e5'"},
        {"blank", "text|' 5'", "text|' 5'"},
        {"huge", "text|'99999999999999999999'", "text|'99999999999999999999'"},
        {"empty", "null|NULL", "null|NULL"},
        {"null", "null|NULL", "null|NULL"},
        {"nullable", "null|NULL", "null|NULL"},
        {"lower", "text|'null'", "text|'null'"},
        {"upper", "integer|1", "text|'True'"},
        {"shout", "integer|0", "text|'FALSE'"},
        {"prefix", "integer|1", "text|'truest'"},
        {"quote", "text|'it''s \"quoted\"'", "text|'it''s \"quoted\"'"},
    };
    for (bool conversion : {true, false})
    {
        // Each mode gets its own file, because the fixture creates its table and must find an
        // empty database.
        const std::string path = m_folder + (conversion ? "/on.sqlite" : "/off.sqlite");
        Database::IDatabaseConnection1* connection = Open(path);
        ASSERT_NE(connection, nullptr);
        Database::XMLSerializer serializer(connection, conversion);
        ASSERT_TRUE(LoadFixture(serializer, "Values.xml")) << serializer.GetErrorText();
        std::string expected;
        for (const Expect& row : rows)
            expected += std::string(row.name) + "|" + (conversion ? row.converted : row.plain) + "\n";
        EXPECT_EQ(ShellQuery(path, "select Name, typeof(v), quote(v) from Samples order by rowid;"), expected);
        // Defaults: a boolean column's "true", and a quote inside a text default.
        EXPECT_EQ(ShellQuery(path, "select quote(Flag), quote(Word) from Samples where Name = 'real';"),
                  conversion ? "1|'it''s'\n" : "'true'|'it''s'\n");
    }
}

TEST_F(XMLSerializerTest, RowsDeletesAndUpdates)
{
    const std::string path = m_folder + "/rows.sqlite";
    Database::IDatabaseConnection1* connection = Open(path);
    ASSERT_NE(connection, nullptr);
    Database::XMLSerializer serializer(connection, true);
    ASSERT_TRUE(LoadFixture(serializer, "Rows.xml")) << serializer.GetErrorText();
    // The row with A=1 and B=2 went; defaults filled the empty rows; the update stored its
    // text and its real unchanged.
    EXPECT_EQ(ShellQuery(path, "select quote(A), quote(B), quote(Label), quote(x) from Cells order by rowid;"),
              "1|3|'none'|2.5\n2|2|'it''s'|0.1\nNULL|NULL|'none'|2.5\nNULL|NULL|'none'|2.5\n");
    // The comparison holds only if the stored real is the very double SQLite reads from 0.1; a
    // loss of digits on the way would lose the row.
    EXPECT_EQ(ShellQuery(path, "select count(*) from Cells where x = 0.1 and Label = 'it''s';"), "1\n");

    // Attribute columns come first: the duplicate is the child element's.
    m_log.target.Clear();
    // The message must name the value 2, which comes from the child element, and not the 1 of the
    // attribute.
    const char* duplicate = "<C><Cells><Row A='1'><A>2</A></Row></Cells></C>";
    EXPECT_FALSE(serializer.LoadText("dup.xml", duplicate, -1));
    EXPECT_EQ(m_log.target.Count("Duplicate column names detected in <Row>. Name: A, Value: 2"), 1);

    // An empty Delete empties the table; an Update without Where changes every row.
    ASSERT_TRUE(serializer.LoadText("all.xml", "<C><Cells><Update><Set Label='x'/></Update></Cells></C>", -1));
    // Four rows are the ones listed above, so the refused duplicate row added none.
    EXPECT_EQ(QueryOne(connection, "select count(*) from Cells where Label = 'x'"), "4");
    // An element without any command in it, like Empty here, does not make the load fail.
    ASSERT_TRUE(serializer.LoadText("none.xml", "<C><Cells><Delete/></Cells><Empty/></C>", -1));
    EXPECT_EQ(QueryOne(connection, "select count(*) from Cells"), "0");
}

TEST_F(XMLSerializerTest, KeysAndIndexes)
{
    const std::string path = m_folder + "/keys.sqlite";
    Database::IDatabaseConnection1* connection = Open(path);
    ASSERT_NE(connection, nullptr);
    Database::XMLSerializer serializer(connection, true);
    ASSERT_TRUE(LoadFixture(serializer, "Keys.xml")) << serializer.GetErrorText();
    // A key over two columns becomes a clause at the end of the table, while the autoincrement key
    // stands at its column, the only place where SQLite allows AUTOINCREMENT.
    EXPECT_EQ(ShellQuery(path, "select sql from sqlite_master where name in ('Pairs', 'Serials') order by name;"),
              "CREATE TABLE Pairs ('First' text , 'Second' text , 'Weight' NUMERIC(10, 2) unique , "
              "PRIMARY KEY (First, Second))\n"
              "CREATE TABLE Serials ('Id' integer primary key autoincrement, 'Tag' text , 'odd name' text , "
              "'Other' text , foreign key (Other) references Pairs(First) ON DELETE CASCADE)\n");
    // The pattern fixes only the end of the statement: the columns, their order and the DESC. The
    // 1 is the result of like.
    EXPECT_EQ(ShellQuery(path, "select tbl_name, sql like '%(Second DESC, Weight)' from sqlite_master"
                               " where type = 'index' and name = 'PairsByRight';"),
              "Pairs|1\n");
    EXPECT_EQ(ShellQuery(path, "select Id, Tag from Serials order by Id;"), "1|a\n2|b\n");
}

TEST_F(XMLSerializerTest, SecondFileReusesPreparedInserts)
{
    Database::IDatabaseConnection1* connection = Open();
    ASSERT_NE(connection, nullptr);
    Database::XMLSerializer serializer(connection, true);
    QueryCache cache(connection);
    ASSERT_TRUE(LoadFixture(serializer, "Kinds.xml", &cache));
    // Taken after the first load has filled the cache. The second file must then load without
    // preparing a single statement.
    const int64_t prepared = Database::Test::GetPrepareCount();
    ASSERT_TRUE(LoadFixture(serializer, "MoreKinds.xml", &cache));
    EXPECT_EQ(Database::Test::GetPrepareCount(), prepared);
    // Kinds.xml brings three rows and MoreKinds.xml two more, which shows that the reused
    // statements did insert.
    EXPECT_EQ(QueryOne(connection, "select count(*) from Kinds"), "5");

    // A cache of another connection is refused before anything runs.
    Database::IDatabaseConnection1* other = Open();
    // A prepared statement belongs to the connection it was made on, so running this cache's
    // statements would write to the other database.
    QueryCache foreign(other);
    EXPECT_FALSE(LoadFixture(serializer, "MoreKinds.xml", &foreign));
    EXPECT_EQ(m_log.target.Count("[Test] ERROR: Database::XMLSerializer (MoreKinds.xml): QueryCache uses different "
                                 "database connection than XMLSerializer."),
              1);
}

// Each failure of the loader, one malformed text each: logged ones reach "Database.log" through
// LogError, notes through LogMessage, recorded ones only the serializer's own message.
TEST_F(XMLSerializerTest, FailureMessages)
{
    enum How
    {
        Logged,
        Noted,
        Recorded
    };
    struct Case
    {
        const char* xml;
        How how;
        const char* message;
    };
    // Each text breaks one rule, and the message is given without the common prefix that names the
    // class and the file. The prefix is added below for the logged and recorded cases; the noted
    // ones appear without it.
    const Case cases[] = {
        {"<C><Table name='T'>", Logged, "Cannot parse file."},
        {"<C><Table name='N'/></C>", Logged, "Table contains no 'Column' elements."},
        {"<C><Table name='N'><Row/></Table></C>", Recorded, "'Column' expected, got 'Row'."},
        {"<C><Table name='N'><Column name='a'/><Column name='a'/></Table></C>", Noted,
         "In XMLSerializer while building table N from file f.xml."},
        {"<C><Index table='T'><Column name='A'/></Index></C>", Recorded, "'name' is a required attribute of 'Index'."},
        {"<C><Index name='I'><Column name='A'/></Index></C>", Recorded, "'table' is a required attribute of 'Index'."},
        {"<C><Index name='I' table='T'><Row/></Index></C>", Recorded,
         "'Index' requires at least 1 child 'Column' element."},
        {"<C><Index name='I' table='T'><Column sort='ASC'/></Index></C>", Recorded,
         "'Column' element inside of 'Index' requires 'name' attribute."},
        {"<C><Index name='I' table='Missing'><Column name='A'/></Index></C>", Recorded,
         "A database error occurred while creating an index."},
        {"<C><DeleteMissingReferences column='A'/></C>", Recorded, "'table' attribute expected."},
        {"<C><DeleteMissingReferences table='T'/></C>", Recorded, "'column' attribute expected."},
        {"<C><T><Insert A='1'/></T></C>", Logged, "'Row' or 'Delete' expected, got 'Insert'."},
        {"<C><T><Row Missing='1'/></T></C>", Noted, "In XMLSerializer while updating table T from file f.xml."},
        {"<C><T><Row A='1' B='x'><B>y</B></Row></T></C>", Logged,
         "Duplicate column names detected in <Row>. Name: B, Value: y"},
        {"<C><T><Row A='7'/></T></C>", Noted, "In XMLSerializer while inserting row into table T with  values (7)."},
        {"<C><T><Delete A='1' A2='2'><A>3</A></Delete></T></C>", Logged,
         "Duplicate column names detected in <Delete>. Name: A, Value: 3"},
        {"<C><T><Delete Missing='1'/></T></C>", Logged,
         "There was an error executing the delete statement! See Database.log for details."},
        {"<C><T><Update><Where A='1'/></Update></T></C>", Logged, "<Update> element requires a child <Set> element."},
        {"<C><T><Update><Set/></Update></T></C>", Logged, "<Set> Needs at least one attribute or child element."},
        {"<C><T><Update><Set A='1'/><Set A='2'/></Update></T></C>", Logged,
         "Duplicate <Set> elements are not allowed."},
        {"<C><T><Update><Set A='1'/><Where/></Update></T></C>", Logged,
         "<Where> needs at least one attribute or child element."},
        {"<C><T><Update><Set A='1'/><Where A='1'/><Where A='2'/></Update></T></C>", Logged,
         "Duplicate <Where> elements are not allowed."},
        {"<C><T><Update><Set Missing='1'/></Update></T></C>", Logged,
         "There was an error executing the update statement! See Database.log for details."},
    };
    for (const Case& c : cases)
    {
        // Every case gets a fresh database, so neither a table nor an error message left by one
        // case can reach the next.
        Database::IDatabaseConnection1* connection = Open();
        ASSERT_NE(connection, nullptr);
        // B is NOT NULL and has no default. The case that inserts only A='7' therefore fails in
        // SQLite, after the XML itself was accepted.
        ASSERT_TRUE(connection->Execute("CREATE TABLE T(A INTEGER, B TEXT NOT NULL)"));
        Database::XMLSerializer serializer(connection, true);
        m_log.target.Clear();
        EXPECT_FALSE(serializer.LoadText("f.xml", c.xml, -1)) << c.xml;
        const std::string full = std::string("Database::XMLSerializer (f.xml): ") + c.message;
        switch (c.how)
        {
        case Logged:
            EXPECT_EQ(m_log.target.Count("[Test] ERROR: " + full), 1) << c.xml;
            break;
        case Noted:
            EXPECT_EQ(m_log.target.Count(std::string("[Test]: ") + c.message), 1) << c.xml;
            break;
        case Recorded:
            // A recorded failure must be absent from the log, so a caller learns of it only by
            // asking the serializer.
            EXPECT_EQ(m_log.target.Count(c.message), 0) << c.xml;
            EXPECT_EQ(serializer.GetLastMessage(), full) << c.xml;
            break;
        }
        // A command's failure ends with the connection's message in the error text, or
        // "No Error" without one; a text that does not parse keeps its own.
        const char* database = connection->GetLastErrorMessage();
        // When the connection has no message, GetErrorText gives "No Error" although the load
        // returned false. The reason then has to be read from GetLastMessage or the log.
        if (c.how == Logged && std::string(c.message) == "Cannot parse file.")
            EXPECT_EQ(serializer.GetErrorText(), full);
        else
            EXPECT_EQ(std::string(serializer.GetErrorText()),
                      database ? "Database::XMLSerializer (f.xml): " + std::string(database) : std::string("No Error"))
                << c.xml;
    }
}

// Orphans go, inside the caller's save point or transaction, and a failure undoes only the
// command's own deletions.
TEST_F(XMLSerializerTest, DeleteMissingReferencesNestsInCallersWork)
{
    const char* command = "<C><DeleteMissingReferences table='Owners' column='Name'/></C>";
    // The inner selects fix the order in which group_concat joins the names. The result reads
    // "pets|toys", for example "rex,kit|rope" once the orphans tom and ball are gone.
    const std::string remaining =
        "select (select group_concat(Name) from (select Name from Pets order by rowid)) || '|' ||"
        " (select group_concat(Name) from (select Name from Toys order by rowid))";
    struct Case
    {
        const char* what;
        const char* before; // SQL run by the caller before the command
        bool ok;
        const char* after; // SQL run by the caller after it
        const char* rows;  // remaining pets and toys at the end
    };
    // The rolled back case gets tom and ball back, which works only if the command did not commit
    // the caller's save point. In the failing case a trigger stops deletions from Toys: tom must
    // still be there at the end, and so must the caller's own row "new", which shows that only the
    // command's work was undone.
    const Case cases[] = {
        {"alone", "", true, "", "rex,kit|rope"},
        {"released save point", "SAVEPOINT \"mod one\"", true, "RELEASE \"mod one\"", "rex,kit|rope"},
        {"rolled back save point", "SAVEPOINT \"mod one\"", true, "ROLLBACK TO \"mod one\"; RELEASE \"mod one\"",
         "rex,tom,kit|ball,rope"},
        {"transaction", "BEGIN", true, "COMMIT", "rex,kit|rope"},
        {"failing delete",
         "SAVEPOINT outer; INSERT INTO Pets VALUES('new', 'ana');"
         "CREATE TRIGGER KeepToys BEFORE DELETE ON Toys BEGIN SELECT RAISE(ABORT, 'toys stay'); END;",
         false, "RELEASE outer", "rex,tom,kit,new|ball,rope"},
    };
    for (const Case& c : cases)
    {
        Database::IDatabaseConnection1* connection = Open();
        ASSERT_NE(connection, nullptr);
        Database::XMLSerializer serializer(connection, true);
        ASSERT_TRUE(LoadFixture(serializer, "References.xml")) << serializer.GetErrorText();
        // The text is empty for the first case, and running an empty script counts as success.
        ASSERT_TRUE(connection->ExecuteScript(c.before)) << c.what;
        EXPECT_EQ(serializer.LoadText("dmr.xml", command, -1), c.ok) << c.what;
        EXPECT_TRUE(connection->ExecuteScript(c.after)) << c.what;
        EXPECT_EQ(QueryOne(connection, remaining), c.rows) << c.what;
        // Nothing of the command is left open.
        EXPECT_TRUE(connection->Execute("BEGIN")) << c.what;
        // SQLite refuses BEGIN while a transaction or save point is open, so the check above would
        // fail if one were left. This line ends the probe again.
        EXPECT_TRUE(connection->Execute("ROLLBACK")) << c.what;
        EXPECT_EQ(QueryOne(connection, "select count(*) from Lonely"), "1") << c.what;
    }
}

// Content cannot reach beyond the data it carries, and hostile or broken text gives a clear
// failure, never a crash.
TEST_F(XMLSerializerTest, HostileContent)
{
    Database::IDatabaseConnection1* connection = Open();
    ASSERT_NE(connection, nullptr);
    // T is the table that most of the texts below try to drop; it is looked for again after every
    // case.
    ASSERT_TRUE(connection->Execute("CREATE TABLE T(A, B)"));
    Database::XMLSerializer serializer(connection, true);

    // Cut anywhere before its end, a file does not parse and nothing runs.
    const std::string kinds = ReadFixture("Kinds.xml");
    // Stops right behind the last ">", since a cut in the blanks after it would leave a complete
    // document.
    const size_t end = kinds.rfind('>') + 1;
    for (size_t cut = 7; cut < end; cut += 7)
    {
        m_log.target.Clear();
        QueryCache cache(connection);
        // The buffer still holds the whole document, so the load fails only if the given length is
        // respected and not the terminating zero.
        EXPECT_FALSE(serializer.Load("cut.xml", kinds.c_str(), static_cast<int32_t>(cut), &cache)) << cut;
        EXPECT_EQ(m_log.target.Count("Cannot parse file."), 1) << cut;
    }
    // Parsing has to finish before the first command runs; otherwise one of the longer cuts could
    // have created the table.
    EXPECT_EQ(QueryOne(connection, "select count(*) from sqlite_master where name = 'Kinds'"), "0");

    // 1 << 20 is 1,048,576 bytes, far above the bound on a log line checked below.
    const std::string big(1 << 20, 'v');
    struct Case
    {
        std::string what;
        std::string xml;
        bool ok;
        const char* message; // part of a logged line
    };
    // Builds one Row with the attributes c0='0' to c9999='9999'. T has only A and B, so the load
    // must fail, and its message must not list all the columns at full length.
    std::string wide = "<C><T><Row";
    for (int i = 0; i < 10000; ++i)
        wide += " c" + std::to_string(i) + "='" + std::to_string(i) + "'";
    wide += "/></T></C>";
    // The cases share one connection and run in order. The refused ones that name table U must not
    // create it, because the case with quotes in names creates it later and the checks after the
    // loop read it. A null message leaves the wording of a failure open.
    const Case cases[] = {
        {"quotes, blanks and ; in a table name",
         "<C><Table name='T2&quot; (x); DROP TABLE T; --'><Column name='a'/></Table></C>", false, "Invalid table name"},
        {"hostile index table", "<C><Index name='I' table='T (A); DROP TABLE T'><Column name='A'/></Index></C>", false,
         "Invalid table name"},
        {"hostile type", "<C><Table name='U'><Column name='a' type='text); DROP TABLE T; --'/></Table></C>", false,
         "Invalid type"},
        {"hostile reference", "<C><Table name='U'><Column name='a' reference='T(A)); DROP TABLE T; --'/></Table></C>",
         false, "Invalid reference"},
        {"hostile sort", "<C><Index name='I' table='T'><Column name='A' sort='); DROP TABLE T; --'/></Index></C>",
         false, "Invalid sort order"},
        {"quotes in names and defaults",
         "<C><Table name='U'><Column name=\"it's\" type='text' default=\"x'); DROP TABLE T; --\"/>"
         "<Column name='a\"b' primarykey='1'/></Table><U><Row a\"b='1'/><Update><Set a\"b='2'/><Where "
         "a\"b='1'/></Update><Delete a\"b='9'/></U><Index name=\"i'x\" table='U'><Column name='a\"b'/></Index></C>",
         true, nullptr},
        {"invalid UTF-8 in a table name", "<C><T\xff\xfe><Row A='1'/></T\xff\xfe></C>", false, nullptr},
        {"invalid UTF-8 in a column name", "<C><T><Row A\xc3='1'/></T></C>", false, nullptr},
        {"invalid UTF-8 in a created column", "<C><Table name='V'><Column name='\xed\xa0\x80'/></Table></C>", false,
         "Invalid column name"},
        {"1 MB value stored", "<C><T><Row A='" + big + "'/></T></C>", true, nullptr},
        {"1 MB value in a duplicate", "<C><T><Row A='" + big + "'><A>1</A></Row></T></C>", false, "Duplicate"},
        {"1 MB value in a failed row", "<C><T><Row A='" + big + "' Missing='1'/></T></C>", false, nullptr},
        {"10,000 columns", wide, false, nullptr},
        {"deep nesting", std::string(2000, '<') + "x", false, "Cannot parse file."},
        {"hostile reference check", "<C><DeleteMissingReferences table='T&quot;; DROP TABLE T; --' column='A'/></C>",
         true, nullptr},
    };
    for (const Case& c : cases)
    {
        m_log.target.Clear();
        EXPECT_EQ(serializer.LoadText("hostile.xml", c.xml.c_str(), -1), c.ok) << c.what;
        // A failure must leave at least one line, even where no wording is expected.
        if (!c.ok)
        {
            EXPECT_FALSE(m_log.target.lines.empty()) << c.what;
        }
        if (c.message)
        {
            EXPECT_GE(m_log.target.Count(c.message), 1) << c.what;
        }
        // A load that succeeds must stay silent; the first unexpected line is shown to help find
        // the cause.
        if (c.ok && !m_log.target.lines.empty())
            ADD_FAILURE() << c.what << ": " << m_log.target.lines[0];
        for (const std::string& line : m_log.target.lines)
            EXPECT_LT(line.size(), 8192u) << c.what; // messages keep their bounds
        // Still finding T shows that no DROP TABLE carried in a name, type or default was run.
        EXPECT_EQ(QueryOne(connection, "select count(*) from sqlite_master where name = 'T'"), "1") << c.what;
    }
    // T holds a single row, from the case that stores the big value. The later rows with the same
    // value were refused, and the length shows that nothing was cut off.
    EXPECT_EQ(QueryOne(connection, "select length(A) from T"), std::to_string(big.size()));
    // Traces the case with quotes in names: the row starts with 1, the update turns 1 into 2, and
    // the delete looks for 9 and finds nothing. The other column was left out of the row and so
    // holds its default, with the DROP TABLE stored as plain text.
    EXPECT_EQ(QueryOne(connection, "select quote(\"a\"\"b\") || quote(\"it's\") from U"), "2'x''); DROP TABLE T; --'");
    EXPECT_EQ(QueryOne(connection, "select dflt_value from pragma_table_info('U') where name = 'it''s'"),
              "'x''); DROP TABLE T; --'");
    // The index kept the single quote in its name, written here as two.
    EXPECT_EQ(QueryOne(connection, "select count(*) from sqlite_master where name = 'i''x'"), "1");
}
} // namespace

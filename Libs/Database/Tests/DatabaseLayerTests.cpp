/*
 * Tests the logger, the connection messages, the Make_Hash SQL function and the query cache
 * against live SQLite connections. Tests get connections from Open, which keeps them in m_open for
 * TearDown to release, and read single values through One. Log lines land in m_log, where tests
 * count or compare them. The hash is checked against fixed values and against a list computed by a
 * Python process.
 */
#include "Database/Database.h"
#include "Database/DatabaseLogger.h"
#include "Database/MakeHashFunction.h"
#include "Database/QueryCache.h"

#include "DatabaseTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using DatabaseTests::ScopedLogTarget;

// Owns the connections its tests open: a test must not release what Open returned, because
// TearDown does so before it checks that none is left.
class DatabaseLayerTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Database::Initialize()); }
    void TearDown() override
    {
        for (Database::IDatabaseConnection1* connection : m_open)
            connection->Release();
        EXPECT_EQ(Database::Test::GetOpenConnectionCount(), 0);
        Database::Shutdown();
    }

    Database::IDatabaseConnection1* Open(const char* logName = "Test",
                                         const char* name = ":memory:", uint32_t flags = 0x46)
    {
        Database::IDatabaseConnection1* connection =
            Database::CreateConnection(name, flags, new DatabaseLogger(logName));
        // A failed open is returned as null but not stored, since TearDown calls Release on every
        // entry.
        if (connection)
            m_open.push_back(connection);
        return connection;
    }

    ScopedLogTarget m_log;
    std::vector<Database::IDatabaseConnection1*> m_open;
};

std::string One(Database::IDatabaseConnection1* connection, const std::string& sql)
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

TEST_F(DatabaseLayerTest, LoggerLinesByLevel)
{
    struct Case
    {
        const char* name;
        int32_t level;
        const char* line; // null: nothing written
    };
    const Case cases[] = {
        {"Gameplay", 0, "[Gameplay]: m"},
        {"Gameplay", 1, "[Gameplay] Warning: m"},
        {"Gameplay", 2, "[Gameplay] ERROR: m"},
        {"Gameplay", 3, nullptr},
        {"Gameplay", -1, nullptr},
        {nullptr, 0, "[]: m"},
        {"", 2, "[] ERROR: m"},
    };
    for (const Case& c : cases)
    {
        // Clear empties the lines but keeps the registrations, so those of every logger in this
        // loop are still there for the check after it.
        m_log.target.Clear();
        DatabaseLogger logger(c.name);
        logger.Log("m", c.level);
        if (c.line)
            EXPECT_EQ(m_log.target.lines, std::vector<std::string>{c.line}) << c.level;
        else
            EXPECT_TRUE(m_log.target.lines.empty()) << c.level;
    }
    // Each logger registers the log, as the log-file set expects it.
    ASSERT_FALSE(m_log.target.registrations.empty());
    for (const auto& registration : m_log.target.registrations)
    {
        EXPECT_EQ(registration.id, 0x0D1C6135u);
        EXPECT_EQ(registration.fileName, "Database.log");
        EXPECT_EQ(registration.mode, 5u);
        EXPECT_FALSE(registration.header);
    }

    // A disabled log drops lines; so does a program without a target.
    m_log.target.Clear();
    m_log.target.enabled = false;
    DatabaseLogger("Gameplay").Log("m", 2);
    EXPECT_TRUE(m_log.target.lines.empty());
    // Enabled again before the target is taken away, so that the next empty result can only come
    // from the absent target.
    m_log.target.enabled = true;
    DatabaseLogTarget::Install(nullptr);
    DatabaseLogger("Gameplay").Log("m", 2);
    // Put back before the check, so the recording target is in place again for the rest of the
    // test.
    DatabaseLogTarget::Install(&m_log.target);
    EXPECT_TRUE(m_log.target.lines.empty());
}

// The layer's own messages reach "Database.log" under the connection's name.
TEST_F(DatabaseLayerTest, ConnectionMessagesGoThroughTheLogger)
{
    Database::IDatabaseConnection1* connection = Open("Configuration");
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->Prepare("SELECT * FROM Missing"), nullptr);
    EXPECT_EQ(m_log.target.Count("[Configuration] ERROR: "), 1);
    // The log also names the SQL that failed, not only the reason.
    EXPECT_EQ(m_log.target.Count("SELECT * FROM Missing"), 1);
    connection->LogMessage("hello");
    connection->LogWarning("careful");
    // Index 0 holds the error from the failed Prepare, so these positions depend on it having
    // written exactly one line.
    EXPECT_EQ(m_log.target.lines[1], "[Configuration]: hello");
    EXPECT_EQ(m_log.target.lines[2], "[Configuration] Warning: careful");

    m_log.target.Clear();
    // Called directly rather than through Open, as null is the expected result. The logger still
    // has to report the failure under its own name although no connection comes of it.
    EXPECT_EQ(Database::CreateConnection("/nonexistent/folder/x.sqlite", 0x01, new DatabaseLogger("Maps")), nullptr);
    EXPECT_EQ(m_log.target.Count("[Maps] ERROR: Cannot open /nonexistent/folder/x.sqlite"), 1);
}

// Python's zlib as the independent reference: Make_Hash is the complemented CRC-32.
std::vector<std::pair<std::string, int32_t>> ReferenceHashes(const std::vector<std::string>& names)
{
    // The names go unescaped into Python strings inside a double-quoted shell argument and are
    // read back up to white space, so they may hold no quotes, spaces or shell characters.
    std::string script = "import zlib\nfor n in [";
    for (const std::string& name : names)
        script += "'" + name + "',";
    // zlib.crc32 already ends with a complement, and the XOR undoes it. Values from 2^31 up are
    // then shifted into the signed 32-bit range: 'abc' has the CRC 0x352441C2, which becomes
    // 0xCADBBE3D = 3403398717, and minus 2^32 that is -891568579.
    script += "]:\n    v = zlib.crc32(n.encode()) ^ 0xFFFFFFFF\n    print(n, v - (1 << 32) if v >= (1 << 31) else v)\n";
    std::vector<std::pair<std::string, int32_t>> out;
    FILE* pipe = popen(("python3 -c \"" + script + "\"").c_str(), "r");
    if (!pipe)
        return out;
    char name[256];
    long long value;
    // %255s leaves room for the terminator in the 256-byte buffer. If Python cannot run, nothing
    // matches and the list stays empty, which the caller catches by its size.
    while (std::fscanf(pipe, "%255s %lld", name, &value) == 2)
        out.emplace_back(name, static_cast<int32_t>(value));
    pclose(pipe);
    return out;
}

TEST_F(DatabaseLayerTest, MakeHash)
{
    Database::IDatabaseConnection1* connection = Open();
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(RegisterMakeHash(connection));
    struct Case
    {
        const char* sql;
        const char* result;
        const char* error;
    };
    const Case cases[] = {
        {"SELECT Make_Hash('abc')", "-891568579", nullptr},
        {"SELECT printf('%x', Make_Hash('abc') & 0xFFFFFFFF)", "cadbbe3d", nullptr},
        {"SELECT Make_Hash('')", "-1", nullptr},
        {"SELECT Make_Hash(NULL)", "<null>", nullptr},
        {"SELECT Make_Hash(1)", "<none>", "Invalid Argument(s)."},
        {"SELECT Make_Hash(1.5)", "<none>", "Invalid Argument(s)."},
        {"SELECT Make_Hash(x'00')", "<none>", "Invalid Argument(s)."},
        {"SELECT Make_Hash('a', 'b')", "<none>", "Invalid Argument(s)."},
        {"SELECT Make_Hash()", "<none>", "Invalid Argument(s)."},
    };
    for (const Case& c : cases)
    {
        m_log.target.Clear();
        EXPECT_EQ(One(connection, c.sql), c.result) << c.sql;
        if (c.error)
        {
            EXPECT_EQ(m_log.target.Count(c.error), 1) << c.sql;
        }
    }

    std::vector<std::string> names;
    // The index varies number, suffix and length: 4 gives NAME_31676_UNITxxxx, and 3 gives
    // NAME_23757xxx.
    for (int i = 0; i < 200; ++i)
        names.push_back("NAME_" + std::to_string(i * 7919) + (i % 3 ? "_UNIT" : "") + std::string(i % 5, 'x'));
    const auto reference = ReferenceHashes(names);
    // Without this check an empty reference list would let the loop below pass without comparing
    // anything.
    ASSERT_EQ(reference.size(), names.size());
    for (const auto& [name, hash] : reference)
        EXPECT_EQ(One(connection, "SELECT Make_Hash('" + name + "')"), std::to_string(hash)) << name;
}

// Deterministic and innocuous: usable in an index, and in a view of a file whose schema is not
// trusted (read-only opens).
TEST_F(DatabaseLayerTest, MakeHashInSchemas)
{
    // Two connections must see the same database, which ":memory:" cannot offer, so this one lives
    // in a file.
    const std::string folder = DatabaseTests::MakeTempFolder();
    const std::string path = folder + "/hashed.sqlite";
    Database::IDatabaseConnection1* writer = Open("Test", path.c_str(), 0x06);
    ASSERT_NE(writer, nullptr);
    // Has to come before the script: SQLite rejects an index on a function it does not know, and
    // the INSERT calls the function to fill the index.
    ASSERT_TRUE(RegisterMakeHash(writer));
    EXPECT_TRUE(writer->ExecuteScript("CREATE TABLE T(Name TEXT);"
                                      "CREATE INDEX TH ON T(Make_Hash(Name));"
                                      "CREATE VIEW V AS SELECT Name, Make_Hash(Name) AS Hash FROM T;"
                                      "INSERT INTO T VALUES('abc');"));
    Database::IDatabaseConnection1* reader = Open("Test", path.c_str(), 0x41);
    ASSERT_NE(reader, nullptr);
    // SQL functions belong to a connection and are not stored in the file, so the reader registers
    // its own.
    ASSERT_TRUE(RegisterMakeHash(reader));
    // With this setting at 0, SQLite lets a view call only functions marked innocuous, so the next
    // query would fail without that mark.
    EXPECT_EQ(One(reader, "PRAGMA trusted_schema"), "0");
    EXPECT_EQ(One(reader, "SELECT Hash FROM V"), "-891568579");
    EXPECT_EQ(One(reader, "SELECT Name FROM T WHERE Make_Hash(Name) = -891568579"), "abc");
    // Both connections are still open here. POSIX allows open files to be unlinked, and TearDown
    // releases the connections afterwards.
    DatabaseTests::RemoveFolder(folder);
}

TEST_F(DatabaseLayerTest, QueryCacheFindAndAdd)
{
    Database::IDatabaseConnection1* connection = Open();
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(connection->ExecuteScript("CREATE TABLE T(V); INSERT INTO T VALUES(1), (2), (3);"));
    {
        // The block ends the cache while the connection is still open, so the count after it shows
        // what the destructor released.
        QueryCache cache(connection);
        EXPECT_EQ(cache.GetConnection(), connection);
        EXPECT_EQ(cache.Find("rows"), nullptr);
        Database::DatabaseQuery* rows = cache.Add("rows", "SELECT V FROM T ORDER BY V");
        ASSERT_NE(rows, nullptr);
        ASSERT_TRUE(rows->Step());
        // Stepping to the second row makes the rewind visible: without it, the Step after Find
        // would return 3 and not 1.
        ASSERT_TRUE(rows->Step());
        EXPECT_STREQ(rows->GetColumnText(0), "2");
        // Found again: rewound to the first row.
        ASSERT_EQ(cache.Find("rows"), rows);
        ASSERT_TRUE(rows->Step());
        EXPECT_STREQ(rows->GetColumnText(0), "1");

        // SQL that does not compile keeps the older query of the key.
        EXPECT_EQ(cache.Add("rows", "SELECT V FROM Missing"), nullptr);
        EXPECT_EQ(cache.Find("rows"), rows);
        // The failed Add leaves no query of its own behind.
        EXPECT_EQ(connection->GetOutstandingQueryCount(), 1);

        // A new query of the key replaces (and releases) the older one.
        Database::DatabaseQuery* count = cache.Add(std::string("rows"), "SELECT count(*) FROM T", 22);
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(cache.Find("rows"), count);
        // Still 1, so the older query is gone and rows must not be used from here on.
        EXPECT_EQ(connection->GetOutstandingQueryCount(), 1);
        ASSERT_NE(cache.Add("other", "SELECT 1"), nullptr);
        EXPECT_EQ(connection->GetOutstandingQueryCount(), 2);
        cache.Clear();
        EXPECT_EQ(connection->GetOutstandingQueryCount(), 0);
        EXPECT_EQ(cache.Find("rows"), nullptr);
        // The cache works again after Clear, and this entry gives the destructor something to
        // release.
        ASSERT_NE(cache.Add("rows", "SELECT 1"), nullptr);
    }
    EXPECT_EQ(connection->GetOutstandingQueryCount(), 0); // destruction releases too
}
} // namespace

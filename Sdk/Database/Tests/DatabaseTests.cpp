#include "Database/Database.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
struct RecordingLogger : Database::IDatabaseLogger
{
    void LogMessage(const char* message) override { lines.emplace_back(message); }
    std::vector<std::string> lines;
};

class DatabaseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Database::Initialize());
        char pattern[] = "/tmp/dbtestXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override
    {
        Database::Shutdown();
        std::system(("rm -rf '" + m_folder + "'").c_str());
    }

    Database::IDatabaseConnection1* OpenMemory()
    {
        return Database::CreateConnection(":memory:", Database::kReadWrite, &m_logger);
    }

    std::string m_folder;
    RecordingLogger m_logger;
};

std::vector<std::string> Column0(Database::IDatabaseConnection1* connection, const char* sql, const char* parameter)
{
    std::vector<std::string> rows;
    Database::IDatabaseStatement* statement = connection->Prepare(sql);
    if (!statement)
        return rows;
    if (parameter)
        statement->BindText(1, parameter);
    while (statement->Step() == Database::StepResult::Row)
    {
        const char* text = statement->ColumnText(0);
        rows.emplace_back(text ? text : "<null>");
    }
    statement->Release();
    return rows;
}

TEST_F(DatabaseTest, PrepareBindStepAndColumns)
{
    Database::IDatabaseConnection1* connection = OpenMemory();
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(connection->Execute("CREATE TABLE T(Key TEXT, Value TEXT, N INTEGER);"
                                    "INSERT INTO T VALUES('a','x',1),('b','y',2),('b','z',3);"));
    EXPECT_EQ(Column0(connection, "SELECT Value FROM T WHERE Key = ? ORDER BY N", "b"),
              (std::vector<std::string>{"y", "z"}));
    EXPECT_TRUE(Column0(connection, "SELECT Value FROM T WHERE Key = ?", "none").empty());

    Database::IDatabaseStatement* statement = connection->Prepare("SELECT Key, NULL, N FROM T WHERE N = ?");
    ASSERT_NE(statement, nullptr);
    EXPECT_TRUE(statement->BindInt(1, 2));
    EXPECT_FALSE(statement->BindInt(2, 0)); // no such parameter
    ASSERT_EQ(statement->Step(), Database::StepResult::Row);
    EXPECT_EQ(statement->ColumnCount(), 3);
    EXPECT_STREQ(statement->ColumnText(0), "b");
    EXPECT_EQ(statement->ColumnText(1), nullptr);
    EXPECT_EQ(statement->ColumnInt(2), 2);
    EXPECT_EQ(statement->ColumnText(3), nullptr);
    EXPECT_EQ(statement->ColumnText(-1), nullptr);
    EXPECT_EQ(statement->Step(), Database::StepResult::Done);
    statement->Reset();
    EXPECT_EQ(statement->Step(), Database::StepResult::Row); // binding kept
    statement->Release();
    connection->Release();
}

TEST_F(DatabaseTest, ErrorsAreReportedNotFatal)
{
    Database::IDatabaseConnection1* connection = OpenMemory();
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->Prepare("SELEC nonsense"), nullptr);
    EXPECT_EQ(connection->Prepare(nullptr), nullptr);
    EXPECT_FALSE(connection->Execute("SELECT * FROM Missing"));
    ASSERT_FALSE(m_logger.lines.empty());
    EXPECT_NE(m_logger.lines.back().find("no such table"), std::string::npos);
    EXPECT_NE(std::string(connection->GetLastError()).find("no such table"), std::string::npos);
    connection->Release();
}

TEST_F(DatabaseTest, FilesOpenByFlags)
{
    std::string path = m_folder + "/a.sqlite";
    EXPECT_EQ(Database::CreateConnection(path.c_str(), Database::kReadOnly, &m_logger), nullptr);
    EXPECT_EQ(Database::CreateConnection(path.c_str(), Database::kReadWrite, &m_logger), nullptr);
    Database::IDatabaseConnection1* writer =
        Database::CreateConnection(path.c_str(), Database::kReadWrite | Database::kCreate, &m_logger);
    ASSERT_NE(writer, nullptr);
    ASSERT_TRUE(writer->Execute("CREATE TABLE T(V TEXT); INSERT INTO T VALUES('kept');"));
    writer->Release();

    Database::IDatabaseConnection1* reader = Database::CreateConnection(path.c_str(), Database::kReadOnly, nullptr);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(Column0(reader, "SELECT V FROM T", nullptr), std::vector<std::string>{"kept"});
    EXPECT_FALSE(reader->Execute("INSERT INTO T VALUES('no')"));
    EXPECT_STREQ(reader->GetName(), path.c_str());
    reader->Release();
    EXPECT_EQ(Database::Test::GetOpenConnectionCount(), 0);
}

// The doors mod content must never open: each is refused, whatever the SQL looks like.
TEST_F(DatabaseTest, AttachLoadExtensionAndTokenizerAreOff)
{
    std::string other = m_folder + "/other.sqlite";
    Database::IDatabaseConnection1* connection = OpenMemory();
    ASSERT_NE(connection, nullptr);
    const std::string cases[] = {
        "ATTACH DATABASE '" + other + "' AS other",
        "attach '" + other + "' as x",
        "SELECT load_extension('/lib/x86_64-linux-gnu/libm.so.6')",
        "SELECT LOAD_EXTENSION('libm.so.6', 'sqrt')",
        "SELECT fts3_tokenizer('simple')",
        "SELECT fts3_tokenizer('simple', x'0000000000000000')",
        "SELECT * FROM (SELECT fts3_tokenizer('porter'))",
    };
    for (const std::string& sql : cases)
    {
        EXPECT_FALSE(connection->Execute(sql.c_str())) << sql;
        Database::IDatabaseStatement* statement = connection->Prepare(sql.c_str());
        if (statement)
        {
            EXPECT_EQ(statement->Step(), Database::StepResult::Error) << sql;
            statement->Release();
        }
    }
    // Nothing was attached and no file was created.
    EXPECT_EQ(Column0(connection, "SELECT name FROM pragma_database_list", nullptr),
              std::vector<std::string>{"main"});
    EXPECT_NE(access(other.c_str(), F_OK), 0);
    // Full-text search itself still works.
    EXPECT_TRUE(connection->Execute("CREATE VIRTUAL TABLE F USING fts4(Body); INSERT INTO F VALUES('hello world');"));
    EXPECT_EQ(Column0(connection, "SELECT Body FROM F WHERE F MATCH ?", "hello"),
              std::vector<std::string>{"hello world"});
    connection->Release();
}

TEST(DatabaseLibraryTest, InitializeShutdownAndFailureSwitch)
{
    Database::Test::SetInitializeFails(true);
    EXPECT_FALSE(Database::Initialize());
    EXPECT_EQ(Database::CreateConnection(":memory:", Database::kReadWrite, nullptr), nullptr);
    Database::Test::SetInitializeFails(false);
    ASSERT_TRUE(Database::Initialize());
    EXPECT_TRUE(Database::Initialize()); // twice is harmless
    Database::IDatabaseConnection1* connection = Database::CreateConnection(":memory:", Database::kReadWrite, nullptr);
    ASSERT_NE(connection, nullptr);
    Database::Shutdown();
    EXPECT_FALSE(Database::IsInitialized());
    // An open connection stays usable until it is released.
    EXPECT_TRUE(connection->Execute("CREATE TABLE T(V)"));
    connection->Release();
    EXPECT_EQ(Database::CreateConnection(":memory:", Database::kReadWrite, nullptr), nullptr);
    EXPECT_EQ(Database::CreateConnection(nullptr, Database::kReadWrite, nullptr), nullptr);
}
} // namespace

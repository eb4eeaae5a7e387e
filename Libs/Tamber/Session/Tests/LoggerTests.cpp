#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TamberTestSupport.h"
#include "Platform/Time.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/ThreadManager.h"
#include "Tamber/Session/Session.h"

namespace {

using tamber::Logger;

void SetDebugMode(int32_t mode)
{
    tamber::HeapSingleton<tamber::Session>::getInstance()->debugMode = mode;
}

// A private log folder registered as the SDK's, removed with its file afterwards.
class LoggerFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "/tamber_log_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern + "/";
        path = folder + "tamberC.log";
        ASSERT_TRUE(tamber::FilepathManager::GetInstance().SetPath(tamber::FilepathManager::TYPE_LOG, folder.c_str()));
        SetDebugMode(1);
    }
    void TearDown() override
    {
        Logger::GetInstance().deinit();
        tamber::FilepathManager::GetInstance().reset();
        ::unlink(path.c_str());
        ::rmdir(folder.c_str());
    }

    std::string folder;
    std::string path;
};

TEST(Logger, LevelsPassByDebugModeAndThreshold)
{
    TamberTest::captureLog();
    SetDebugMode(0);
    Logger::log(4, "fatal while quiet");
    Logger::log(-1, "always");
    SetDebugMode(1);
    Logger::setThreshold(3);
    Logger::log(2, "warning below the threshold");
    Logger::log(3, "error at the threshold");
    const auto lines = TamberTest::capturedLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(":***: always"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(":ERR: error at the threshold"), std::string::npos) << lines[1];
}

TEST(Logger, MessagesStayOneBoundedLine)
{
    TamberTest::captureLog();
    Logger::log(1, "a\r\nb");
    const std::string hostile(Logger::kMaxMessage + 100, 'x');
    Logger::log(1, "%s", hostile.c_str());
    const auto lines = TamberTest::capturedLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(":INF: a  b"), std::string::npos) << lines[0];
    const std::string kept = std::string(Logger::kMaxMessage, 'x') + "...";
    EXPECT_EQ(lines[1].substr(lines[1].size() - kept.size()), kept);
    EXPECT_EQ(lines[1].find("x"), lines[1].size() - kept.size());
}

TEST(Logger, HeaderUnderAFixedClock)
{
    TamberTest::captureLog();
    const int64_t stamp = 1483228799; // 31 December 2016, 23:59:59 UTC
    Platform::SetFixedTimeForTests(stamp);
    Logger::log(3, "dated");
    Platform::ClearFixedTimeForTests();
    const time_t seconds = static_cast<time_t>(stamp);
    struct tm local {};
    ::localtime_r(&seconds, &local);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "%02d/%02d/%04d-%02d:%02d:%02d:%s:ERR: dated", local.tm_mon + 1,
                  local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                  tamber::ThreadManager::currentThreadTag());
    const auto lines = TamberTest::capturedLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], expected);
}

TEST(Logger, ContainersAreLoggedOneMemberALine)
{
    TamberTest::captureLog();
    tamber::Container container;
    container.insertString(tamber::staticstring("b"), "raw \"text\"");
    container.insertInt(tamber::staticstring("a"), 7);
    tamber::Container* child = tamber::Container::create();
    child->pushBackI64(1);
    container.insert(tamber::staticstring("c"), child);
    Logger::logContainer(1, container, 20);
    const auto lines = TamberTest::capturedLines();
    ASSERT_EQ(lines.size(), 3u);
    const std::string indent(16, ' ');
    EXPECT_NE(lines[0].find(":INF: " + indent + "\"a\":7"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(":INF: " + indent + "\"b\":\"raw \"text\"\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(":INF: " + indent + "\"c\":[1]"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[2].find(":INF: " + std::string(17, ' ')), std::string::npos);

    // Credentials are masked here too, and the logged container is left alone.
    tamber::Container secret;
    secret.insertString(tamber::staticstring("refreshToken"), "leak-refresh");
    Logger::logContainer(1, secret, 0);
    EXPECT_FALSE(TamberTest::logHas("leak-refresh"));
    EXPECT_TRUE(TamberTest::logHas("\"refreshToken\":\"********\""));
    tamber::string kept;
    secret.findString(tamber::staticstring("refreshToken"), kept);
    EXPECT_STREQ(kept.c_str(), "leak-refresh");
}

TEST_F(LoggerFile, InitTruncatesAndLinesAreAppendedPrivately)
{
    {
        std::ofstream old(path, std::ios::binary);
        old << "from an earlier run\r\n";
    }
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    Logger::GetInstance().init(0, nullptr, nullptr);
    Logger::log(1, "first");
    Logger::log(2, "second");
    const std::string text = TamberTest::readFile(path);
    EXPECT_EQ(text.find("earlier run"), std::string::npos);
    EXPECT_EQ(text.find("Logger::openFile: Truncated logfile='" + path + "', mode='wb', handle="), 0u) << text;
    EXPECT_NE(text.find(": SUCCESS\r\n"), std::string::npos);
    EXPECT_NE(text.find(":INF: first\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(":WRN: second\r\n"), std::string::npos) << text;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(LoggerFile, WithoutKeepOpenEachLineReopensInAppendMode)
{
    Logger::GetInstance().setFlushMode(0);
    Logger::GetInstance().init(0, nullptr, nullptr);
    Logger::log(1, "one");
    Logger::log(1, "two");
    const std::string text = TamberTest::readFile(path);
    EXPECT_NE(text.find(":INF: one\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(":INF: two\r\n"), std::string::npos) << text;

    Logger second;
    second.init(0, nullptr, nullptr); // closed between lines: a second writer takes it
    EXPECT_EQ(TamberTest::readFile(path).find("one"), std::string::npos);
}

TEST_F(LoggerFile, ASecondWriterIsRefusedButReachesItsCallback)
{
    Logger::GetInstance().init(0, nullptr, nullptr);
    Logger::log(1, "kept");
    Logger second;
    static std::string reached;
    reached.clear();
    second.init(
        0, [](const char*, const char* message, void*) { reached = message; }, nullptr);
    second.writeLine(1, "header", "refused line");
    EXPECT_EQ(reached, "refused line");
    const std::string text = TamberTest::readFile(path);
    EXPECT_NE(text.find(":INF: kept\r\n"), std::string::npos) << text; // not truncated by the second
    EXPECT_EQ(text.find("refused line"), std::string::npos);
}

TEST_F(LoggerFile, AMissingFolderReachesOnlyTheCallback)
{
    TamberTest::captureLog();
    ASSERT_TRUE(tamber::FilepathManager::GetInstance().SetPath(tamber::FilepathManager::TYPE_LOG,
                                                               (folder + "missing/").c_str()));
    Logger::GetInstance().init(0, nullptr, nullptr);
    EXPECT_FALSE(Logger::GetInstance().openFile(false));
    TamberTest::captureLog();
    Logger::log(1, "nowhere to go");
    EXPECT_TRUE(TamberTest::logHas(":INF: nowhere to go"));
}

} // namespace

namespace {

// Logs one line from the command thread.
class LoggingCommand : public tamber::ThreadCommand::Handler {
public:
    int32_t handleCommand(int32_t, int32_t, uint32_t, uint64_t*, tamber::Container*, void*,
                          tamber::ThreadCommand::Callback) override
    {
        Logger::log(3, "made on the command thread");
        logged = true;
        return 0;
    }
    std::atomic<bool> logged{false};
};

} // namespace

TEST_F(LoggerFile, WorkerThreadLinesReachTheFileThroughAPumpWithTheirOwnTime)
{
    Logger::GetInstance().init(0, nullptr, nullptr);
    tamber::ThreadCommand& commands = tamber::ThreadCommand::getInstance();
    commands.init();
    LoggingCommand handler;
    const int32_t index = commands.addHandler(&handler);
    const int64_t made = 1483228799;
    Platform::SetFixedTimeForTests(made);
    ASSERT_TRUE(commands.addCommand(0, index, 1001, 0, nullptr, nullptr, nullptr, true, false));
    ASSERT_TRUE(TamberTest::waitUntil([&] { return handler.logged.load(); }));
    Platform::SetFixedTimeForTests(made + 3600);
    EXPECT_EQ(TamberTest::readFile(path).find("made on the command thread"), std::string::npos);

    int32_t command = 0;
    int32_t packed = 0;
    EXPECT_EQ(tamber::DispatchCommand::GetInstance().processCommands(0, command, packed),
              tamber::kDispatchNothingToDispatch);
    Platform::ClearFixedTimeForTests();
    const time_t seconds = static_cast<time_t>(made);
    struct tm local {};
    ::localtime_r(&seconds, &local);
    char expected[80];
    std::snprintf(expected, sizeof(expected), "%02d/%02d/%04d-%02d:%02d:%02d:CMD:ERR: made on the command thread\r\n",
                  local.tm_mon + 1, local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    const std::string text = TamberTest::readFile(path);
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    commands.deinit();
}

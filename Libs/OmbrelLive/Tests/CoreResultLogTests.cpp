#include "OmbrelLive/Core/Log.h"
#include "OmbrelLive/Core/Result.h"
#include "Platform/Time.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace OmbrelLive;

namespace CoreResultLogTests
{
class CapturingTarget : public ILogTarget
{
public:
    void Output(const char* text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

// A format that would crash (reading a string from a missing argument) if it were expanded.
void LogWithoutArguments()
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-security"
    OmbrelLive::Log("file.cpp", 1, 0, "%s%s%s%s%n");
#pragma GCC diagnostic pop
}

void LogThrough(ILogTarget& target, const char* file, uint32_t line, size_t level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    target.Log(file, line, level, format, args);
    va_end(args);
}

struct FixedClock
{
    explicit FixedClock(int64_t seconds) { Platform::SetFixedTimeForTests(seconds); }
    ~FixedClock() { Platform::ClearFixedTimeForTests(); }
};
} // namespace CoreResultLogTests

TEST(OmbrelLiveResult, RecordsAndBounds)
{
    const Result unfilled;
    EXPECT_FALSE(unfilled.ok);
    EXPECT_EQ(unfilled.code, -1);
    EXPECT_STREQ(unfilled.message, "Failure");
    EXPECT_TRUE(Result::kOK.ok);
    EXPECT_EQ(Result::kOK.code, 0);
    EXPECT_STREQ(Result::kOK.message, "OK");
    EXPECT_TRUE(unfilled.Equals(Result::kFailure));

    const std::string long3000(3000, 'm');
    const Result cut(long3000.c_str(), true, 7);
    EXPECT_EQ(std::strlen(cut.message), 2047u);
    EXPECT_EQ(std::strlen(Result(cut).message), 2047u);
    const Result formatted = Result::Format("%s", long3000.c_str());
    EXPECT_EQ(std::strlen(formatted.message), 2047u);
    EXPECT_FALSE(formatted.ok);
    EXPECT_EQ(formatted.code, -1);
    const Result success = Result::FormatSuccess("n=%d", 3);
    EXPECT_TRUE(success.ok);
    EXPECT_EQ(success.code, 0);
    EXPECT_STREQ(success.message, "n=3");

    Result assigned;
    assigned = cut;
    assigned = assigned;
    EXPECT_TRUE(assigned.Equals(cut));
    EXPECT_TRUE(Result("abc", false, 2).Equals(Result("abcd", false, 2)));
    EXPECT_FALSE(Result("abc", false, 2).Equals(Result("abc", false, 3)));
    EXPECT_FALSE(Result("abc", false, 2).Equals(Result("abd", false, 2)));
}

TEST(OmbrelLiveResult, FromError)
{
    EXPECT_TRUE(Result::FromError(0, "Open").Equals(Result::kOK));
    const Result failed = Result::FromError(5, "Open");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.code, 5);
    const std::string message = failed.message;
    EXPECT_EQ(message.rfind("Open", 0), 0u) << message;
    EXPECT_EQ(message.substr(message.size() - 12), "(0x00000005)") << message;

    const std::string longContext(3000, 'c');
    EXPECT_STREQ(Result::FromError(5, longContext.c_str()).message, "");
    errno = 2;
    EXPECT_EQ(Result::FromLastError("f").code, 2);
}

TEST(OmbrelLiveLogTarget, PrefixFlagsAndLevelFilter)
{
    const CoreResultLogTests::FixedClock clock(86400 + 3661); // 1/2/1970 01:01:01.000
    CoreResultLogTests::CapturingTarget target;
    EXPECT_EQ(target.GetFlags(), 13);
    CoreResultLogTests::LogThrough(target, "/src/dir/file.cpp", 10, 1, "%s", "dropped");
    EXPECT_TRUE(target.lines.empty());
    CoreResultLogTests::LogThrough(target, "/src/dir/file.cpp", 10, 0, "%s", "x");

    EXPECT_EQ(target.SetFlags(0), 13);
    CoreResultLogTests::LogThrough(target, "/src/dir/file.cpp", 10, 0, "%s", "x");
    target.SetFlags(16);
    CoreResultLogTests::LogThrough(target, "/src/dir/file.cpp", 10, 0, "%s", "x");
    target.SetFlags(ILogTarget::LOG_FILE_LINE | ILogTarget::LOG_STRIP_PATH | ILogTarget::LOG_LEVEL |
                    ILogTarget::LOG_NEWLINE);
    EXPECT_EQ(target.SetLevel(3), 0u);
    CoreResultLogTests::LogThrough(target, "C:\\src\\file.cpp", 7, 3, "%d", 42);
    CoreResultLogTests::LogThrough(target, "C:\\src\\file.cpp", 7, 4, "%d", 43);
    target.SetFlags(ILogTarget::LOG_NEWLINE);
    CoreResultLogTests::LogThrough(target, nullptr, 7, 0, nullptr);
    target.LogText("/a/b.cpp", 3, 0, "ready text");
    target.Print("%s:%d", "print", 1);

    const std::vector<std::string> expected = {
        "/src/dir/file.cpp(10):[1/2/1970 01:01:01.000] x\n",
        "x",
        "0 x",
        "file.cpp(7):3 42\n",
        "\n",
        "ready text\n",
        "print:1",
    };
    EXPECT_EQ(target.lines, expected);
}

TEST(OmbrelLiveLogTarget, OverLongMessagesStayInTheLine)
{
    CoreResultLogTests::CapturingTarget target;
    const std::string huge(10000, 'h');
    const std::string path(5000, 'p');
    CoreResultLogTests::LogThrough(target, "f.cpp", 1, 0, "%s", huge.c_str());
    CoreResultLogTests::LogThrough(target, path.c_str(), 1, 0, "%s", huge.c_str());
    target.LogText("f.cpp", 1, 0, huge.c_str());
    target.LogText(path.c_str(), 1, 0, huge.c_str());
    target.Print("%s", huge.c_str());
    ASSERT_EQ(target.lines.size(), 5u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_LT(target.lines[i].size(), ILogTarget::kLineSize) << i;
        EXPECT_EQ(target.lines[i].back(), '\n') << i;
    }
    EXPECT_EQ(target.lines[0].size(), 4093u);
    EXPECT_EQ(target.lines[2].size(), 4095u);
    EXPECT_EQ(target.lines[4].size(), 4095u);
}

TEST(OmbrelLiveLogTarget, HexDump)
{
    CoreResultLogTests::CapturingTarget target;
    const uint8_t bytes[] = {0x41, 0x00, 0x7F};
    std::string out = "stale";
    target.HexDump(out, bytes, sizeof(bytes), 100, 8, 15);
    EXPECT_EQ(out, " Offset  " + std::string(8, '-') + " Data " + std::string(9, '-') + " " + " ASCII -\n" +
                       "00000000 41 00 7f " + std::string(15, ' ') + "A  \n");

    target.HexDump(out, bytes, sizeof(bytes), 0, 8, 15);
    EXPECT_EQ(out, " Offset  -------- Data --------- "
                   " ASCII -\n");
    target.HexDump(out, bytes, sizeof(bytes), 0, 8, 14);
    EXPECT_EQ(out, "");
    target.HexDump(out, nullptr, 3, 3, 8, 11);
    EXPECT_EQ(out, " Offset  -------- Data --------- \n 0x-------- NULL Pointer\n");
    target.HexDump(out, nullptr, 3, 3, 8, 1);
    EXPECT_EQ(out, "-------- Data --------- NULL Pointer");

    // Rows of 16 with the wide title; a raised row width; a second, short row.
    std::vector<uint8_t> twenty(20);
    for (size_t i = 0; i < twenty.size(); ++i)
        twenty[i] = uint8_t('a' + i);
    target.HexDump(out, twenty.data(), twenty.size(), 100, 16, 15);
    const std::string header =
        " Offset  " + std::string(20, '-') + " Data " + std::string(21, '-') + " --" + " ASCII Data " + "--\n";
    EXPECT_EQ(out.substr(0, header.size()), header);
    EXPECT_NE(out.find("00000010 71 72 73 74 " + std::string(36, ' ') + "qrst\n"), std::string::npos) << out;
    target.HexDump(out, twenty.data(), 2, 100, 1, 0);
    EXPECT_EQ(out, "61 62 ");
}

TEST(OmbrelLiveLog, SinkSlot)
{
    // Without a sink the format is never expanded (this one would crash).
    SetLogSink(nullptr);
    CoreResultLogTests::LogWithoutArguments();
    LogFlush("nowhere");

    auto first = std::make_shared<CoreResultLogTests::CapturingTarget>();
    first->SetFlags(0);
    EXPECT_EQ(SetLogSink(first), nullptr);
    OmbrelLive::Log(__FILE__, __LINE__, 0, "n=%d", 4);
    OmbrelLive::Log(__FILE__, __LINE__, 2, "filtered %d", 5);
    LogFlush("flushed\n");
    auto second = std::make_shared<CoreResultLogTests::CapturingTarget>();
    EXPECT_EQ(SetLogSink(second), first);
    EXPECT_EQ(SetLogSink(nullptr), second);
    EXPECT_EQ(first->lines, (std::vector<std::string>{"n=4", "flushed\n"}));
    EXPECT_TRUE(second->lines.empty());
}

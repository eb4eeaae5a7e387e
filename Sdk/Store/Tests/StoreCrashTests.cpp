// The store's crash record: where it goes, its mode, and the bounded comment.
#include "Store/Steam.h"

#include "Platform/Crash/MiniDump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{
std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class StoreCrashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/storecrash-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        Platform::MiniDump::ResetForTests();
        Platform::MiniDump::SetDumpFolder(m_folder.c_str());
    }
    void TearDown() override
    {
        SteamAPI_SetMiniDumpComment(nullptr);
        Platform::MiniDump::ResetForTests();
        fs::remove_all(m_folder);
    }
    fs::path Record() const { return m_folder / (std::string(Platform::MiniDump::GetCaption()) + ".store.dmp"); }
    fs::path m_folder;
};

TEST_F(StoreCrashTest, RecordBesideTheDumpWithCodeBuildAndComment)
{
    SteamAPI_SetMiniDumpComment("first");
    SteamAPI_SetMiniDumpComment("line one\nline two\n");
    SteamAPI_WriteMiniDump(0xC0000005u, nullptr, 7);
    EXPECT_EQ(ReadText(Record()),
              "Store crash record\nexception: 0xC0000005\nbuild: 7\ncomment: 18\nline one\nline two\n");
    struct stat status
    {
    };
    ASSERT_EQ(stat(Record().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(StoreCrashTest, CommentIsBoundedAndNullClears)
{
    const std::string huge(10000, 'r');
    SteamAPI_SetMiniDumpComment(huge.c_str());
    SteamAPI_WriteMiniDump(1, nullptr, 0);
    const std::string record = ReadText(Record());
    EXPECT_NE(record.find("comment: 8192\n"), std::string::npos);
    EXPECT_EQ(record.substr(record.find("comment: 8192\n") + 14), std::string(8192, 'r'));
    SteamAPI_SetMiniDumpComment(nullptr);
    SteamAPI_WriteMiniDump(1, nullptr, 0);
    EXPECT_EQ(ReadText(Record()), "Store crash record\nexception: 0x00000001\nbuild: 0\ncomment: 0\n");
}
} // namespace

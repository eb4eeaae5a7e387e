#include "Platform/TextFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class TextFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/textfileXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + m_folder).c_str()); }
    std::string Write(const char* name, const std::string& bytes)
    {
        const std::string path = m_folder + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string m_folder;
};

TEST_F(TextFileTest, ReadsWholeFileZeroTerminated)
{
    Platform::TextFile file;
    ASSERT_TRUE(file.ReadAll(Write("a.txt", std::string("one\r\ntwo\0three", 14)).c_str()));
    EXPECT_TRUE(file.IsValid());
    EXPECT_EQ(file.Length(), 14u);
    EXPECT_EQ(std::string(file.Text(), 14), std::string("one\r\ntwo\0three", 14));
    EXPECT_EQ(file.Text()[14], '\0');
    EXPECT_EQ(file.Cursor(), 0u);
}

TEST_F(TextFileTest, EmptyMissingAndFolder)
{
    Platform::TextFile file;
    ASSERT_TRUE(file.ReadAll(Write("empty.txt", "").c_str()));
    EXPECT_EQ(file.Length(), 0u);
    EXPECT_STREQ(file.Text(), "");
    EXPECT_FALSE(file.ReadAll((m_folder + "/missing.txt").c_str()));
    EXPECT_FALSE(file.IsValid());
    EXPECT_STREQ(file.Text(), "");
    EXPECT_FALSE(file.ReadAll(m_folder.c_str()));
    EXPECT_FALSE(file.ReadAll(static_cast<const char*>(nullptr)));
}

// A file that reports more bytes than it delivers (as one that shrinks while it is read)
// must end the read at the first read that delivers nothing, keeping what arrived. Files of
// /sys report a size of a page and deliver a few bytes.
TEST_F(TextFileTest, StopsWhenReadsDeliverNothing)
{
    const char* path = "/sys/kernel/mm/transparent_hugepage/enabled";
    struct stat info
    {
    };
    if (stat(path, &info) != 0 || info.st_size <= 0)
        GTEST_SKIP() << "no sysfs file with a reported size";
    Platform::TextFile file;
    ASSERT_TRUE(file.ReadAll(path));
    EXPECT_GT(file.Length(), 0u);
    EXPECT_LT(file.Length(), static_cast<uint64_t>(info.st_size));
    EXPECT_EQ(file.Text()[file.Length()], '\0');
}

TEST_F(TextFileTest, LinesDropCarriageReturnBeforeLineFeed)
{
    Platform::TextFile file;
    ASSERT_TRUE(file.ReadAll(Write("l.txt", "a\r\n\r\nb\rc\nlast").c_str()));
    std::vector<std::string> lines;
    const char* line = nullptr;
    uint64_t length = 0;
    while (file.NextLine(line, length))
        lines.emplace_back(line, length);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "b\rc", "last"}));
}
} // namespace

#include "OmbrelLive/Core/Hash.h"
#include "OmbrelLive/Core/OSSupport.h"
#include "OmbrelLive/Core/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace OmbrelLive;

namespace OSSupportTests
{
// Sets or unsets a variable for the scope, then restores it.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

TEST(OSSupport, EnvironmentValuesAndTheirFallbacks)
{
    EXPECT_TRUE(OSSupport::Initialize().ok);
    EXPECT_EQ("", OSSupport::GetEnvironmentVar(""));
    EXPECT_EQ("", OSSupport::GetEnvironmentVar(nullptr));
    {
        ScopedVariable appData("APPDATA", "/home/a/data");
        EXPECT_EQ("/home/a/data/", OSSupport::GetAppDataPath());
    }
    {
        ScopedVariable appData("APPDATA", "/home/a/data/");
        EXPECT_EQ("/home/a/data/", OSSupport::GetAppDataPath());
    }
    {
        ScopedVariable appData("APPDATA", nullptr);
        ScopedVariable xdg("XDG_DATA_HOME", "/x/share");
        EXPECT_EQ("/x/share/", OSSupport::GetAppDataPath());
    }
    {
        ScopedVariable appData("APPDATA", nullptr);
        ScopedVariable xdg("XDG_DATA_HOME", nullptr);
        ScopedVariable home("HOME", "/home/b");
        EXPECT_EQ("/home/b/.local/share/", OSSupport::GetAppDataPath());
        ScopedVariable noHome("HOME", nullptr);
        EXPECT_EQ("/", OSSupport::GetAppDataPath());
    }
    {
        ScopedVariable user("USERNAME", "alice");
        ScopedVariable computer("COMPUTERNAME", "box");
        ScopedVariable server("LOGONSERVER", "\\\\dc");
        ScopedVariable domain("USERDOMAIN", "home");
        EXPECT_EQ("alice", OSSupport::GetUserName());
        EXPECT_EQ("box", OSSupport::GetComputerName());
        EXPECT_EQ("\\\\dc", OSSupport::GetLogonServer());
        EXPECT_EQ("home", OSSupport::GetUserDomain());
    }
    {
        ScopedVariable user("USERNAME", nullptr);
        ScopedVariable linuxUser("USER", "bob");
        ScopedVariable computer("COMPUTERNAME", nullptr);
        ScopedVariable server("LOGONSERVER", nullptr);
        ScopedVariable domain("USERDOMAIN", nullptr);
        EXPECT_EQ("bob", OSSupport::GetUserName());
        EXPECT_FALSE(OSSupport::GetComputerName().empty());
        EXPECT_EQ("", OSSupport::GetLogonServer());
        EXPECT_EQ("", OSSupport::GetUserDomain());
    }
}

TEST(OSSupport, MachineIdIsTheHashOfTheReversedFirstAddress)
{
    const uint8_t zeros[8] = {};
    EXPECT_EQ(Hash64::FromData(zeros, 8).Value(), OSSupport::MachineIDFromAdapters({}));
    HostAdapterInfo first;
    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::copy(mac, mac + 6, first.physicalAddress);
    HostAdapterInfo second;
    second.physicalAddress[0] = 0xff;
    const uint8_t reversed[8] = {0x55, 0x44, 0x33, 0x22, 0x11, 0x00, 0, 0};
    EXPECT_EQ(Hash64::FromData(reversed, 8).Value(), OSSupport::MachineIDFromAdapters({first, second}));
    EXPECT_EQ(OSSupport::GetMachineID(), OSSupport::GetMachineID());
    EXPECT_NE(0u, OSSupport::GetMachineID());
}

class CreatePathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = std::filesystem::temp_directory_path() / ("ombrel-paths-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }
    std::filesystem::path m_root;
};

TEST_F(CreatePathTest, CreatesMissingLevelsOnly)
{
    const std::string fresh = (m_root / "a" / "b" / "c" / "d").string();
    ASSERT_TRUE(Util::CreatePath(fresh.c_str()).ok);
    EXPECT_TRUE(Util::DirectoryExists(fresh.c_str()));
    const auto stamp = std::filesystem::last_write_time(m_root / "a");
    EXPECT_TRUE(Util::CreatePath((fresh + "/").c_str()).ok);
    EXPECT_EQ(stamp, std::filesystem::last_write_time(m_root / "a"));
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(m_root / "a" / "b" / "c"), {}));
}

TEST_F(CreatePathTest, RefusalsAndSystemFailures)
{
    EXPECT_STREQ("UNC paths not supported.", Util::CreatePath("//server/share").message);
    EXPECT_STREQ("No path to create", Util::CreatePath("/").message);
    EXPECT_STREQ("Invalid 'relativeName'", Util::CreatePath("").message);
    std::ofstream((m_root / "file").string()) << "x";
    const std::string through = (m_root / "file" / "sub").string();
    const Result failed = Util::CreatePath(through.c_str());
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(EEXIST, failed.code) << failed.message;
    EXPECT_NE(nullptr, std::strstr(failed.message, "Can't create \""));
    EXPECT_FALSE(Util::DirectoryExists((m_root / "file").string().c_str()));
    EXPECT_FALSE(Util::DirectoryExists(""));
}

TEST(Paths, ExpandJoinsRelativeNamesWithTheCurrentFolder)
{
    std::string full;
    ASSERT_TRUE(Util::ExpandPath(full, "not/there").ok);
    EXPECT_EQ(std::filesystem::current_path().string() + "/not/there", full);
    ASSERT_TRUE(Util::ExpandPath(full, "/abs").ok);
    EXPECT_EQ("/abs", full);
    EXPECT_STREQ("Can't expand path", Util::ExpandPath(full, ("/" + std::string(600, 'x')).c_str()).message);
    EXPECT_EQ("/", Util::PathSeparator());
}
} // namespace OSSupportTests

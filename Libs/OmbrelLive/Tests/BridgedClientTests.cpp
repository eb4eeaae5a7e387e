// Which client a run gets: the bridged client only when AUREVANT_ONLINE_SERVICE names a
// well-formed service and the startup bag holds a user id; otherwise the null client, and a
// malformed setting is one line naming the variable, never its value.
#include "OmbrelLive/Client/Bridged/BridgedClient.h"
#include "OmbrelLive/Client/IOmbrelLive.h"
#include "OmbrelLive/Client/MyZeph/MyZephBridge.h"
#include "OmbrelLive/Client/MyZeph/MyZephFiles.h"
#include "OmbrelLive/Client/NullClient/NullClient.h"
#include "Platform/Log.h"
#include "Tamber/CInterface/TamberC.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace BridgedClientTests
{
using OmbrelLive::BridgedClient;
using OmbrelLive::InternalAttrib;
using OmbrelLive::IOmbrelLive;

// Guards g_lines, because log lines may come from a thread other than the test's. The callback,
// SetUp, Lines and the loop over malformed settings all take it before touching the text.
std::mutex g_linesLock;
std::string g_lines;

// The log callback that SetUp installs. It is a free function and has no fixture to write to,
// which is why the captured text lives in a global.
void CaptureLine(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    // Lines for other log files are dropped, so that the tests can count newlines and expect
    // exactly one, or none, whatever else the process logs.
    if (std::u16string_view(name).find(u"OmbrelLive.log") == std::u16string_view::npos)
        return;
    std::lock_guard<std::mutex> guard(g_linesLock);
    // The text is taken by its length, so it need not end in a zero byte.
    g_lines.append(static_cast<const char*>(text), length);
}

// Gives each test a data folder of its own through XDG_DATA_HOME, an unset service variable and an
// empty log capture, and undoes all of it afterwards. A test that wants a service sets the
// variable itself before it calls Create.
class ServiceSetting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/bridged-client.XXXXXX";
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array and is copied into folder only after the call. A failure here is fatal and keeps
        // the test body from running.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
        ::unsetenv(BridgedClient::kServiceVariable);
        // The capture is cleared after the callback goes in, since g_lines outlives the fixture
        // and may still hold the lines of the test before.
        previous = EXP_SetLogEventCallback(&CaptureLine);
        std::lock_guard<std::mutex> guard(g_linesLock);
        g_lines.clear();
    }
    void TearDown() override
    {
        EXP_SetLogEventCallback(previous);
        ::unsetenv(BridgedClient::kServiceVariable);
        ::unsetenv("XDG_DATA_HOME");
        std::system(("rm -rf '" + folder + "'").c_str());
    }
    // The startup bag. Without a user it lacks the two myZeph entries as well as the user id, and
    // only the application's own entry remains.
    static InternalAttrib Bag(bool withUser)
    {
        InternalAttrib bag;
        bag.AddString("OmbrelLiveID", "0123456789abcdef:TestOnlyApplicationKeyNotForAnyDeployment00");
        if (withUser)
        {
            bag.AddString("myZephClientID", "0123456789abcdef0123456789abcde1");
            bag.AddString("myZephSecret", "ffffffffffffffffffffffffffffffff");
            bag.AddString("UserID", "11000010abcdef0");
        }
        return bag;
    }
    // Returns a copy made under the lock, so callers can search it while logging goes on.
    static std::string Lines()
    {
        std::lock_guard<std::mutex> guard(g_linesLock);
        return g_lines;
    }
    // True for anything that stat finds at that path; the permission test below looks at the
    // modes.
    bool OnlineFolderExists() const
    {
        struct stat facts = {};
        return ::stat((folder + "/Aurevant VI/Online").c_str(), &facts) == 0;
    }

    std::string folder;
    // The callback that was in force before SetUp, put back by TearDown.
    Platform::LogEventCallback previous = nullptr;
};

// The bag holds a user here, so the unset variable is the only thing that can lead to the null
// client.
TEST_F(ServiceSetting, WithoutTheSettingTheClientIsTheNullClientAndNoFolderIsMade)
{
    const std::shared_ptr<IOmbrelLive> client = IOmbrelLive::Create(Bag(true));
    ASSERT_TRUE(client);
    EXPECT_EQ(dynamic_cast<BridgedClient*>(client.get()), nullptr);
    EXPECT_FALSE(client->MyZephIsConnected());
    EXPECT_FALSE(OnlineFolderExists());
    // An unset variable is a normal state and not a malformed one, hence no line at all.
    EXPECT_EQ(Lines(), "");
}

TEST_F(ServiceSetting, AMalformedSettingIsOneLineNamingTheVariableAndTheNullClient)
{
    // In order: no scheme at all, a scheme other than http or https, no path after the host, a
    // first host label that is too short, and a single slash after the scheme.
    const char* const malformed[] = {"not a url", "ftp://0123456789abcdef0123456789abcde1.example/portvane/1",
                                     "https://0123456789abcdef0123456789abcde1.example", "https://short.example/p",
                                     "https:/x"};
    for (const char* value : malformed)
    {
        SCOPED_TRACE(value);
        {
            // The inner block releases the lock before Create runs. Create logs its complaint
            // through CaptureLine, which takes the same non-recursive mutex and would otherwise
            // block for good.
            std::lock_guard<std::mutex> guard(g_linesLock);
            g_lines.clear();
        }
        ::setenv(BridgedClient::kServiceVariable, value, 1);
        const std::shared_ptr<IOmbrelLive> client = IOmbrelLive::Create(Bag(true));
        ASSERT_TRUE(client);
        EXPECT_EQ(dynamic_cast<BridgedClient*>(client.get()), nullptr);
        const std::string lines = Lines();
        EXPECT_NE(lines.find(BridgedClient::kServiceVariable), std::string::npos) << lines;
        EXPECT_EQ(lines.find(value), std::string::npos) << "the value is not logged: " << lines;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
        EXPECT_FALSE(OnlineFolderExists());
    }
}

TEST_F(ServiceSetting, AWellFormedSettingMakesTheBridgedClientOnlyWithAUserId)
{
    ::setenv(BridgedClient::kServiceVariable, "https://0123456789abcdef0123456789abcde1.localhost:9/portvane/1", 1);
    // The variable is now well formed, so the missing user entries alone decide for the null
    // client. Together with the test above, this shows that both conditions are needed.
    const std::shared_ptr<IOmbrelLive> withoutUser = IOmbrelLive::Create(Bag(false));
    ASSERT_TRUE(withoutUser);
    EXPECT_EQ(dynamic_cast<BridgedClient*>(withoutUser.get()), nullptr);

    const std::shared_ptr<IOmbrelLive> bridged = IOmbrelLive::Create(Bag(true));
    ASSERT_NE(dynamic_cast<BridgedClient*>(bridged.get()), nullptr);
    // Not started: nothing of the SDK runs, nothing is busy or connected, and the folder is
    // made only by the start.
    EXPECT_FALSE(bridged->MyZephIsBusy());
    EXPECT_FALSE(bridged->MyZephIsConnected());
    EXPECT_FALSE(bridged->MyZephLogin(3));
    EXPECT_FALSE(bridged->MyZephLogin(1)) << "full logons are deprecated";
    EXPECT_FALSE(OnlineFolderExists());
}

TEST_F(ServiceSetting, TheOnlineFolderAndItsFilesAreTheUsersAlone)
{
    namespace Files = OmbrelLive::MyZephFiles;
    const std::string online = folder + "/Aurevant VI/Online/";
    ::umask(022);
    ASSERT_TRUE(Files::PrepareFolder(online));
    // Gives the permission bits without the file type bits, or -1 for a path that does not exist,
    // so a missing file can never pass for one with the right mode.
    const auto mode = [](const std::string& path) {
        struct stat facts = {};
        return ::stat(path.c_str(), &facts) == 0 ? int(facts.st_mode & 0777) : -1;
    };
    // With a mask of 022 a plain mkdir with 0777 would give 0755, so 0700 has to come from
    // PrepareFolder. The parent folder is held to the same mode.
    EXPECT_EQ(mode(online), 0700);
    EXPECT_EQ(mode(folder + "/Aurevant VI"), 0700);
    // Files written under the user's mask, then restricted; one made private keeps its bytes.
    std::system(("echo cache > '" + online + "cache.mzq' && echo log > '" + folder + "/own.log'").c_str());
    // The starting point that gives the next check its meaning: the shell creates the file with
    // 0666, the mask 022 takes away the write bits of group and others, and 0644 is left for
    // RestrictFiles to narrow.
    EXPECT_EQ(mode(online + "cache.mzq"), 0644);
    Files::RestrictFiles(online);
    EXPECT_EQ(mode(online + "cache.mzq"), 0600);
    Files::CreatePrivate(folder + "/own.log");
    EXPECT_EQ(mode(folder + "/own.log"), 0600);
    struct stat facts = {};
    ASSERT_EQ(::stat((folder + "/own.log").c_str(), &facts), 0);
    // The shell's echo wrote "log" and a newline, 4 bytes. A size of 0 would mean that
    // CreatePrivate had truncated the file.
    EXPECT_EQ(facts.st_size, 4) << "the file keeps what it holds";
    Files::CreatePrivate(folder + "/new.log");
    EXPECT_EQ(mode(folder + "/new.log"), 0600);
    EXPECT_FALSE(Files::PrepareFolder(""));
}

// The SDK's busy report makes the bridge busy only once the application asked for it (a busy
// mode of 1 to 6); mode 0 clears that again.
TEST(MyZephBridgeBusy, TheSdksBusyReportCountsOnlyInABusyMode)
{
    // The bridge is never started and its notification handler does nothing, so only the two busy
    // inputs, the SDK's report and the application's mode, are at work.
    OmbrelLive::MyZephBridge bridge(OmbrelLive::MyZephSettings{}, [](OmbrelLive::Notification) {});
    bridge.OnBusy(1);
    EXPECT_FALSE(bridge.IsBusy());
    // SetBusyStatus returns the mode in force before the call, here 0. The report made earlier was
    // remembered, so the bridge turns busy at once without a second OnBusy.
    EXPECT_EQ(bridge.SetBusyStatus(1), 0);
    EXPECT_TRUE(bridge.IsBusy());
    EXPECT_EQ(bridge.SetBusyStatus(7), 1) << "out of range: unchanged";
    EXPECT_TRUE(bridge.IsBusy());
    bridge.OnBusy(0);
    EXPECT_FALSE(bridge.IsBusy());
    bridge.OnBusy(1);
    // The SDK still reports busy at this point, so it is the mode of 0 alone that makes IsBusy
    // false. The 1 returned also shows that the refused 7 was not stored.
    EXPECT_EQ(bridge.SetBusyStatus(0), 1);
    EXPECT_FALSE(bridge.IsBusy());
}

// The accepted rows have http or https, a first host label of 32 hex digits and a path beyond the
// bare slash; the port may be left out, as in the second row. Empty and null input are refused
// without a crash.
TEST(BootstrapUrl, TheFormsTheSettingAccepts)
{
    struct Row
    {
        const char* url;
        bool accepted;
    };
    const Row rows[] = {
        {"https://0123456789abcdef0123456789abcde1.localhost:4443/portvane/1", true},
        {"https://0123456789abcdef0123456789abcde1.portvane.example/portvane/1", true},
        {"http://0123456789abcdef0123456789abcde1.localhost:8080/portvane/1", true},
        {"https://0123456789abcdef0123456789abcde1.localhost:4443/", false},
        {"https://nothex.localhost/portvane/1", false},
        {"gopher://0123456789abcdef0123456789abcde1.localhost/portvane/1", false},
        {"", false},
        {nullptr, false},
    };
    // The message swaps a null url for the word null, as streaming a null character pointer is
    // undefined.
    for (const Row& row : rows)
        EXPECT_EQ(Common_IsBootstrapUrl(row.url), row.accepted) << (row.url ? row.url : "null");
}
} // namespace BridgedClientTests

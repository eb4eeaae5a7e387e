#include "FakeOmbrelLive.h"
#include "LogCapture.h"
#include "OmbrelLive/Client/IOmbrelLive.h"
#include "OmbrelLive/Client/NullClient/NullClient.h"
#include "OmbrelLive/Core/OSSupport.h"
#include "OmbrelLive/Core/UniqueId.h"
#include "OmbrelLive/Core/Win32Thread.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace OmbrelLive;

namespace ClientTests
{
class RecordingSink final : public IDebugSink
{
public:
    explicit RecordingSink(int32_t level) : m_level(level) {}
    void Write(const char* text) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        texts.emplace_back(text);
    }
    int32_t GetLevel() const override { return m_level; }
    int32_t SetLevel(int32_t level) override { return std::exchange(m_level, level); }
    size_t Count(const std::string& part)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        size_t count = 0;
        for (const std::string& text : texts)
            count += text.find(part) != std::string::npos;
        return count;
    }
    std::vector<std::string> texts;

private:
    std::mutex m_lock;
    int32_t m_level;
};

class CountingHandler final : public INotificationHandler
{
public:
    void Notify(const Notification&) override { ++notified; }
    int32_t GetType() const override { return kNotifyState; }
    int notified = 0;
};

TEST(NullClientTest, ConstructionInstallsItsLogTargetSeedAndThreadDefaultsAndPutsTheSinkBack)
{
    OmbrelLiveTest::LogCapture previous;
    const uint64_t affinity = GetThreadAffinity();
    const int32_t priority = GetThreadPriority();
    {
        InternalAttrib attributes;
        attributes.AddUInt64("ThreadAffinity", 3);
        attributes.AddInt64("ThreadPriority", -1);
        NullClient client(attributes);
        EXPECT_EQ(GetIDSeed(), OSSupport::GetMachineID());
        EXPECT_EQ(GetThreadAffinity(), 3u);
        EXPECT_EQ(GetThreadPriority(), -1);
        // The client's own target is registered: the capture sees nothing now.
        Log(__FILE__, __LINE__, 0, "while the client lives");
        EXPECT_EQ(previous->Count("while the client lives"), 0u);
    }
    Log(__FILE__, __LINE__, 0, "after the client");
    EXPECT_EQ(previous->Count("after the client"), 1u);
    SetThreadAffinity(affinity);
    SetThreadPriority(priority);
}

TEST(NullClientTest, StartsItsWorkerAndStaysDisconnected)
{
    NullClient client(InternalAttrib{});
    EXPECT_EQ(client.GetApiVersion(), 238142);
    EXPECT_STREQ(client.GetApiVersionText(), "olClient Live Build:238142");
    ASSERT_TRUE(client.Start());
    ASSERT_NE(client.GetWorkerThread(), nullptr);
    EXPECT_TRUE(client.GetWorkerThread()->IsRunning());
    EXPECT_STREQ(client.GetWorkerThread()->GetName(), "OmbrelLive Thread");
    EXPECT_EQ(client.GetWorkerThread()->GetSleepTime(), 50);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(client.GetUserState(), 0);
}

TEST(NullClientTest, RefusesEveryRequestWithOneLineAndHasNoAccountBridge)
{
    NullClient client(InternalAttrib{});
    auto sink = std::make_shared<RecordingSink>(2);
    client.SetDebugInfo(sink);
    InternalAttrib bag;
    const char data[] = "x";
    struct Request
    {
        const char* name;
        std::function<uint32_t()> call;
    };
    const std::vector<Request> requests = {
        {"QueueDataOperation", [&] { return client.QueueDataOperation("Vlq6", "key", 1, 0, data, 1); }},
        {"QueueDataEnumerate", [&] { return client.QueueDataEnumerate("Vlq6", 0); }},
        {"MatchList", [&] { return client.MatchList(1); }},
        {"MatchListTemplate", [&] { return client.MatchListTemplate(); }},
        {"MatchCreate", [&] { return client.MatchCreate("Alpha", &bag); }},
        {"MatchJoin", [&] { return client.MatchJoin(7); }},
        {"MatchGetInfo", [&] { return client.MatchGetInfo(7); }},
        {"MatchStartMatch", [&] { return client.MatchStartMatch(7); }},
    };
    for (const Request& request : requests)
    {
        EXPECT_EQ(request.call(), 0u) << request.name;
        EXPECT_EQ(sink->Count(std::string(request.name) + " refused"), 1u) << request.name;
    }
    client.AnalyticsAdd("Game", "Start", &bag);
    EXPECT_FALSE(client.MyZephBusinessEvent("Start", &bag));
    EXPECT_FALSE(client.MyZephIsLoggedIn());
    EXPECT_FALSE(client.MyZephIsBusy());
    EXPECT_FALSE(client.MyZephIsConnected());
    EXPECT_FALSE(client.MyZephIsAccountLinked());
    EXPECT_FALSE(client.MyZephLogin(3));
    EXPECT_FALSE(client.MyZephLinkAccount());
    EXPECT_FALSE(client.MyZephUnLinkAccount());
    EXPECT_FALSE(client.MyZephUpgradeAccount());
    EXPECT_FALSE(client.PostNotificationResult(nullptr));
    EXPECT_EQ(client.MyZephSetBusyStatus(1), 0);
    EXPECT_EQ(client.MyZephSetBusyStatus(0), 1) << "the previous mode";

    // Handlers register but nothing is ever queued for them.
    auto handler = std::make_shared<CountingHandler>();
    EXPECT_NE(client.AddNotification(handler, 0), 0u);
    EXPECT_EQ(client.AddNotification(nullptr, 0), 0u);
    client.ProcessNotifications();
    EXPECT_EQ(handler->notified, 0);

    // The ticket stays in memory and is never written out.
    EXPECT_TRUE(client.SetServicePlatformTicket("0badc0ffee"));
    EXPECT_TRUE(client.HasTicket());
    EXPECT_EQ(sink->Count("0badc0ffee"), 0u);
}

TEST(NullClientTest, ItsLogTargetMapsTheHostsVerbosity)
{
    struct Case
    {
        int32_t verbosity;
        size_t level;
        bool output;
    };
    const Case cases[] = {{0, 0, false}, {1, 0, true}, {2, 1, true}, {3, 999999, true}, {4, 0, true}, {-1, 0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.verbosity);
        ClientLogTarget target;
        auto sink = std::make_shared<RecordingSink>(c.verbosity);
        target.SetHost(sink);
        EXPECT_EQ(target.GetLevel(), c.level);
        target.Output("line\n");
        EXPECT_EQ(sink->texts.size(), c.output ? 1u : 0u);
    }
    ClientLogTarget hostless;
    EXPECT_EQ(hostless.GetLevel(), 0u);
    hostless.Output("nowhere\n");
}

TEST(ClientFactoryTest, CreateMakesTheNullClientUnlessATestInstalledOne)
{
    EXPECT_NE(dynamic_cast<NullClient*>(IOmbrelLive::Create(InternalAttrib{}).get()), nullptr);
    FakeOmbrelLive::Install();
    InternalAttrib attributes;
    attributes.AddString("OmbrelLiveID", "id");
    const std::shared_ptr<IOmbrelLive> fake = IOmbrelLive::Create(attributes);
    ASSERT_NE(dynamic_cast<FakeOmbrelLive*>(fake.get()), nullptr);
    EXPECT_EQ(FakeOmbrelLive::Latest(), fake);
    EXPECT_EQ(FakeOmbrelLive::Latest()->startupAttributes.Count(), 1u);
    FakeOmbrelLive::Install(true);
    EXPECT_EQ(IOmbrelLive::Create(attributes), nullptr);
    FakeOmbrelLive::Uninstall();
    EXPECT_NE(dynamic_cast<NullClient*>(IOmbrelLive::Create(InternalAttrib{}).get()), nullptr);
}

TEST(InternalAttribTest, KeepsKindsInOrderAndRefusesNamelessAttributes)
{
    OmbrelLiveTest::LogCapture log;
    InternalAttrib bag;
    EXPECT_TRUE(bag.AddString("Name", "text"));
    EXPECT_TRUE(bag.AddInt64("Signed", -5));
    EXPECT_TRUE(bag.AddUInt64("Unsigned", 1ull << 63));
    EXPECT_TRUE(bag.AddFloat("Real", 0.5f));
    EXPECT_FALSE(bag.AddString("", "x"));
    EXPECT_FALSE(bag.AddInt64(nullptr, 1));
    EXPECT_EQ(log->Count("Add: Invalid attribute name"), 2u);
    ASSERT_EQ(bag.Count(), 4u);
    const int32_t kinds[] = {InternalAttrib::kText, 2, 3, 4};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(bag.All()[i].kind, kinds[i]);
    EXPECT_EQ(bag.Find("Unsigned")->uint64, 1ull << 63);
    EXPECT_EQ(bag.Find("Missing"), nullptr);
}

bool IsLowerHex(const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) || std::isupper(static_cast<unsigned char>(text[i])))
            return false;
    return text[length] == '\0';
}

TEST(UniqueIdFormatTest, FormatsZeroToFiveAndAnswersTheNeededSizeOfASmallBuffer)
{
    struct Case
    {
        int32_t format;
        size_t needed;
        size_t length;
        bool text;
    };
    const Case cases[] = {{0, 8, 8, false},  {1, 17, 16, true},  {2, 16, 16, false},
                          {3, 33, 32, true}, {4, 32, 32, false}, {5, 65, 64, true}};
    NullClient client(InternalAttrib{});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        char buffer[80];
        std::memset(buffer, '#', sizeof buffer);
        ASSERT_EQ(client.GetUniqueID(buffer, c.needed, c.format), c.length);
        if (c.text)
        {
            EXPECT_TRUE(IsLowerHex(buffer, c.length));
        }
        else
        {
            EXPECT_EQ(buffer[c.length], '#') << "nothing past the value";
        }
        char second[80] = {};
        client.GetUniqueID(second, c.needed, c.format);
        EXPECT_NE(std::memcmp(buffer, second, c.length), 0) << "each call a new id";

        // One byte short: nothing written, the needed size answered.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(client.GetUniqueID(buffer, c.needed - 1, c.format), c.needed);
        EXPECT_EQ(buffer[0], '#');
        EXPECT_EQ(client.GetUniqueID(nullptr, 0, c.format), c.needed);
    }
    EXPECT_EQ(client.GetUniqueID(nullptr, 0, 6), 0u) << "no such format";
}
} // namespace ClientTests

/*
 * Follows telemetry records from the queue to the calls that the fake client logs. The fixture
 * installs the telemetry event system's queue function, empties the queue, starts the client and
 * marks it connected. A test queues records, and Publish runs one client update and returns the
 * send calls it caused. The active configuration decides which channel gets a record, under which
 * name, and whether it is sent at all.
 */
#include "OnlineTestSupport.h"

#include "App/Online/Telemetry/Manager.h"
#include "Events/Systems/EventSystem_Telemetry.h"
#include "Platform/Telemetry/EventRecord.h"
#include "Platform/Telemetry/Telemetry.h"

#include <string>
#include <vector>

using namespace OnlineTest;

namespace TelemetrySendTests
{
namespace OT = App::OmbrelLive::Telemetry;

class SendTest : public ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        // Queue into the telemetry event system as start-up installs it.
        m_previousQueue = Telemetry::InstallQueue(&Telemetry::PushRecord);
        // Records left by an earlier test would otherwise turn up in the first publication.
        Telemetry::FlushEvents();
        OmbrelLiveClient::CreateAndStart(0);
        Fake()->connected = true;
        Fake()->calls.clear();
    }
    void TearDown() override
    {
        ClientTest::TearDown();
        // Drops what a test left queued before the previous queue function is put back.
        Telemetry::FlushEvents();
        Telemetry::InstallQueue(m_previousQueue);
    }
    Telemetry::PushFunction m_previousQueue = nullptr;
    void Use(const std::string& document)
    {
        ASSERT_TRUE(OT::Manager::Get()->Initialize(document.c_str(), document.size() + 1));
    }
    // defaultFlags chooses the channel for an event that the configuration does not list: 4 leads
    // to the analytics call and 8 to the business event.
    static Telemetry::EventRecord Record(const char* name, int32_t defaultFlags = 4)
    {
        Telemetry::EventRecord record;
        Telemetry::EventRecord::Init(record, defaultFlags);
        Telemetry::EventRecord::SetName(record, name);
        Telemetry::EventRecord::SetCategory(record, "App");
        return record;
    }
    // The sends of one publication.
    std::vector<std::string> Publish()
    {
        // Cleared first, so that the result covers this one update and nothing from before.
        Fake()->calls.clear();
        OmbrelLiveClient::Get()->Update();
        std::vector<std::string> sends;
        for (const std::string& call : Fake()->calls)
        {
            // rfind from position 0 tests for a prefix; other calls in the log are left out.
            if (call.rfind("AnalyticsAdd", 0) == 0 || call.rfind("MyZephBusinessEvent", 0) == 0)
                sends.push_back(call);
        }
        return sends;
    }
};

TEST_F(SendTest, ChannelsFollowTheConfiguredFlags)
{
    Use(R"(<R><Ruleset Name="Rules" Priority="1"><Events>
        <Event Name="Twelve" Enabled="1" SendFlags="12"/><Event Name="Six" Enabled="1" SendFlags="6"/>
        <Event Name="Zero" Enabled="1" SendFlags="0" TimeInterval="1000"/>
        <Event Name="Split" Enabled="1"><Redirects><Redirect Name="B" SendFlags="4" Enabled="1"/>
        <Redirect Name="A" SendFlags="8" Enabled="1"/></Redirects></Event>
        <Event Name="Tenth" Enabled="1" SendFlags="4" TurnInterval="10"/></Events></Ruleset></R>)");
    // Flag 8 selects the business event and wins over 4: Twelve has both bits and gives one
    // business event. Six has 4 and 2 and gives an analytics call, and Zero gives none.
    struct Case
    {
        const char* name;
        std::vector<std::string> sends;
    } const cases[] = {
        {"Twelve", {"MyZephBusinessEvent Twelve v=1"}},
        {"Six", {"AnalyticsAdd App Six v=1"}},
        {"Zero", {}},
        // Key order of the redirect names, the same bag for both.
        {"Split", OT::Config::KeyOf("A") < OT::Config::KeyOf("B")
                      ? std::vector<std::string>{"MyZephBusinessEvent A v=1", "AnalyticsAdd App B v=1"}
                      : std::vector<std::string>{"AnalyticsAdd App B v=1", "MyZephBusinessEvent A v=1"}},
        {"Unlisted", {"MyZephBusinessEvent Unlisted v=1"}},
        // No turn key: judged at turn 0, which an interval of 10 refuses.
        {"Tenth", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Unlisted is missing from the ruleset, so its own 8 decides. The others carry 4, so
        // Twelve reaching the business channel shows the configuration overriding the record.
        Telemetry::EventRecord record = Record(c.name, std::string(c.name) == "Unlisted" ? 8 : 4);
        Telemetry::EventRecord::AddInt64(record, "v", 1);
        ASSERT_TRUE(Telemetry::QueueEvent(record));
        EXPECT_EQ(Publish(), c.sends);
    }
    EXPECT_EQ(
        LogCount(
            "Sending Telemetry:  OrgEvent='Six'  RedirectedEvent='Six'  Type='App'  SendFlags=6  TotalAttributes=1"),
        1u);
    // Six is the one case that logs this line. B goes to the same analytics channel with flags 4
    // and logs nothing, so the line goes with flag 2 and not with the channel.
    EXPECT_EQ(LogCount("Sending Telemetry:"), 1u);
    // Sent nowhere, but recorded: its time interval now holds it back.
    OT::Manager* manager = OT::Manager::Get();
    EXPECT_FALSE(manager->ShouldSend("Zero", 0));

    // Turn 12 passes an interval of 10 where turn 0 did not, so the sending turns are not the
    // multiples of 10.
    Telemetry::EventRecord turn12 = Record("Tenth");
    Telemetry::EventRecord::AddKeyInt(turn12, "CurrentTurn", 12);
    ASSERT_TRUE(Telemetry::QueueEvent(turn12));
    EXPECT_EQ(Publish(), std::vector<std::string>{"AnalyticsAdd App Tenth"});
}

TEST_F(SendTest, ValuesBecomeAttributesAndKeysStayBehind)
{
    Telemetry::EventRecord record = Record("Timings");
    Telemetry::EventRecord::AddKeyInt(record, "CurrentTurn", 3);
    Telemetry::EventRecord::AddString(record, "long", std::string(300, 'x').c_str());
    Telemetry::EventRecord::AddUInt32(record, "u", 7u);
    Telemetry::EventRecord::AddFloat(record, "f", 0.5f);
    // The three values above and n0 to n36 make 40, and the record then takes no more: the next
    // add returns -1.
    for (int i = 0; i < 37; ++i)
        Telemetry::EventRecord::AddInt64(record, ("n" + std::to_string(i)).c_str(), i);
    EXPECT_EQ(Telemetry::EventRecord::AddInt64(record, "dropped", 1), -1);
    ASSERT_TRUE(Telemetry::QueueEvent(record));
    const std::vector<std::string> sends = Publish();
    ASSERT_EQ(sends.size(), 1u);
    // A find result of 0 means that the call starts with this text. The string of 300 characters
    // arrives cut to 254, and the values keep the order in which they were added.
    EXPECT_EQ(sends[0].find("AnalyticsAdd App Timings long=" + std::string(254, 'x') + " u=7 f=0.5"), 0u);
    EXPECT_EQ(sends[0].find("CurrentTurn"), std::string::npos);
    EXPECT_EQ(sends[0].find("dropped"), std::string::npos);
    // n36 is the fortieth value, so a full record gets through to its end.
    EXPECT_NE(sends[0].find(" n36=36"), std::string::npos);
}

TEST_F(SendTest, DisconnectedClientKeepsRecordsQueued)
{
    Fake()->connected = false;
    ASSERT_TRUE(Telemetry::QueueEvent(Record("Timings")));
    EXPECT_TRUE(Publish().empty());
    Fake()->connected = true;
    // The record is sent without being queued again: the update made while disconnected left it in
    // place.
    EXPECT_EQ(Publish(), std::vector<std::string>{"AnalyticsAdd App Timings"});
    // A record without a category is dropped.
    Telemetry::EventRecord nameless = Record("Timings");
    Telemetry::EventRecord::SetCategory(nameless, "");
    // Queueing succeeds even so; it is the publication that drops the record.
    ASSERT_TRUE(Telemetry::QueueEvent(nameless));
    EXPECT_TRUE(Publish().empty());
}
} // namespace TelemetrySendTests

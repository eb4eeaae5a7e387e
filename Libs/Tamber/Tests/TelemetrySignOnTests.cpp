// Telemetry across a real sign-on against the loopback rig: the device report the sign-on's
// broadcast files, and the configuration cache item of the player who signed on.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SessionRig.h"
#include "TamberTestSupport.h"
#include "Tamber/CInterface/TamberC.h"
#include "TelemetryRig.h"
#include "Tamber/API/Strings/Strings.h"
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Cache/CacheKey.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Startup/COMMON.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/Message.h"
#include "Tamber/SSO/SSO_API.h"

namespace TelemetrySignOnTests {
namespace {

using tamber::Container;
using tamber::HeapSingleton;
using TamberTest::hexId;

// The player id that logonAnswer() hands out. The cases compare it with getPlayerId() after the
// sign-on and then use it as the user under which the cache item is looked up.
const std::string kPlayer = hexId("c7");
const std::string kRefresh = hexId("c2");
// Two event definitions joined by a comma, without the brackets of a list; configAnswer() hands
// them to group(). Only "DeviceInfo" is searched for by the cases.
const std::string kReports = R"({"name": "Start", "eventDefId": ")" + hexId("d1") + R"(", "priority": 2},
    {"name": "DeviceInfo", "eventDefId": ")" +
                             hexId("d2") + R"(", "priority": 1})";

// Logon's callback does nothing: the cases read the outcome from Logon's return value and, once
// settle() has returned, from the SSO, telemetry and cache state.
void Deliver(int32_t, int32_t, void*)
{
}

// The API objects are singletons that outlive a case, so SetUp() puts each into a known state and
// points it at the rig, and TearDown() takes back the session, the telemetry state and the
// discovery state.
class TelemetrySignOn : public TamberTest::SessionRig {
protected:
    void SetUp() override
    {
        // Without a rig none of the pointers below are set. TearDown() tests the same condition
        // before it uses them.
        SessionRig::SetUp();
        if (rig == nullptr)
            return;
        tamber::APIManager& manager = tamber::APIManager::GetInstance();
        sso = HeapSingleton<tamber::SSO_API>::getInstance();
        telemetry = HeapSingleton<tamber::Telemetry>::getInstance();
        strings = HeapSingleton<tamber::Strings>::getInstance();
        // Whichever of them the start-up did not bring (an earlier case may have made the core
        // API, and with it the registrations, before this start), with the masks they need.
        const std::pair<tamber::APIPluggable*, uint32_t> needed[] = {{sso, 0x0}, {strings, 0x3}, {telemetry, 0x103}};
        // An API whose id is already registered is skipped, so init() and addApi() run here only
        // for those the manager does not know.
        for (const auto& [api, dependencies] : needed) {
            if (manager.lookup(api->getApiId()) != nullptr)
                continue;
            Container info;
            ASSERT_EQ(api->init(info), 0);
            tamber::APIManager::Registration record;
            record.apiId = api->getApiId();
            record.dependencies = dependencies;
            manager.addApi(api, record);
        }
        telemetry->resetForTests();
        telemetry->m_restUrl = rig->url("/telemetry").c_str();
        // The sign-on reads its texts first, in the application's locale: without them it
        // counts as offline.
        strings->m_restUrl = rig->url("/strings").c_str();
        // peekInstance() may give null, unlike the getInstance() calls above, hence the test
        // before the locale is written.
        if (tamber::COMMON* common = HeapSingleton<tamber::COMMON>::peekInstance())
            common->locale = "en-US";
        discovery = HeapSingleton<tamber::PortvaneClient>::peekInstance();
        ASSERT_NE(discovery, nullptr);
        savedState = discovery->state();
        // No discovery runs here: the state is set by hand to the one that follows it. The former
        // value is kept in savedState for TearDown().
        discovery->m_state = tamber::PortvaneClient::kStateServiceDefsRetrieved;
        // The application's tokens, as a retrieval leaves them.
        const int64_t later = tamber::Utility::getTime() + 600;
        tamber::Token::getInstance().setToken(tamber::Token::TOKEN_APP_ACCESS, hexId("a1").c_str(), later);
        tamber::Token::getInstance().setToken(tamber::Token::TOKEN_APP_REFRESH, hexId("a2").c_str(), later);
    }
    void TearDown() override
    {
        // settle() comes first: a command still queued or running could otherwise write the
        // session or file an event after the resets below.
        if (rig != nullptr) {
            settle();
            sso->m_sessionStatus.reset();
            sso->m_savedSessionStatus.reset();
            telemetry->resetForTests();
            discovery->m_state = savedState;
        }
        SessionRig::TearDown();
    }
    // A plain logon with a kept refresh token: it asks the player nothing. The rig's script
    // gets the sign-on texts beside the given members.
    void serve(const std::string& members)
    {
        // The members are pasted behind a trailing comma, so they must be at least one complete
        // JSON member. A case that needs "/telemetry" after the sign-on passes it here again.
        rig->script(R"("/strings": {"json": {"header": {"code": 0}, "result": {"LogOn_Body": "Sign on"}}}, )" +
                    members);
    }
    int32_t signOn()
    {
        // The refresh token must be in the store before Logon runs, since it is what lets the
        // logon go through without asking the player. It is the same value that logonAnswer()
        // returns as the new refresh token.
        tamber::Token::getInstance().setToken(tamber::Token::TOKEN_PLAYER_REFRESH, kRefresh.c_str(),
                                              tamber::Utility::getTime() + 900);
        Container results;
        const int32_t result = sso->Logon(1234, 0, &results, &Deliver);
        // Logon's own result is taken before the wait. The work it leaves on the command thread,
        // the device report among it, is finished when signOn() returns, so callers may inspect
        // the queues at once.
        settle();
        return result;
    }
    std::string logonAnswer() const
    {
        return R"({"json": {"header": {"code": 0}, "result": {"tokenType": "bearer", "accessToken": ")" + hexId("c1") +
               R"(", "expiresIn": 600, "refreshToken": ")" + kRefresh +
               R"(", "refreshExpiresIn": 900, "sessionId": ")" + hexId("c5") + R"(", "playerId": ")" + kPlayer +
               R"(", "accountType": 3, "platformType": 3, "onlineStoreType": 1, "onlineServicePlatform": 2}}})";
    }
    // The flush size doubles as a marker: the cache case serves 7 first and 9 later, and the
    // stored number then tells which answer an item came from.
    static std::string configAnswer(int flushAt)
    {
        return TelemetryTest::answer("app", "{\"flushAtQueueSize\": " + std::to_string(flushAt) + "}",
                                     TelemetryTest::group(TelemetryTest::kGroupA, kReports));
    }
    // The commands queued so far have run and their answers were pumped.
    static void settle()
    {
        // Both tests are needed: a command that was taken from the queue but still runs no longer
        // counts as queued. The pump sits inside the condition so that answers are delivered on
        // every try. A timeout is recorded as a failure, but the case goes on.
        tamber::ThreadCommand& commands = tamber::ThreadCommand::getInstance();
        EXPECT_TRUE(TamberTest::waitUntil(
            [&] {
                int32_t command = 0;
                int32_t count = 0;
                tamber::Global::GetInstance().pump(0, command, count);
                return commands.queuedCount() == 0 && !commands.hasBusyCommand();
            },
            5000));
    }
    // The "eventData" texts of the filed events of buffer 0 with that name.
    std::vector<std::string> filed(const char* name)
    {
        // The queue is nested by session, then by priority. The telemetry lock is held over the
        // whole walk, and the texts are copied out, so the result stays valid after the lock is
        // released.
        std::vector<std::string> found;
        tamber::ScopedLock hold(telemetry->lock());
        for (auto& [session, byPriority] : telemetry->buffer(0).m_queue)
            for (auto& [priority, wrappers] : byPriority)
                for (auto& wrapper : wrappers) {
                    // The tests run left to right, so data is used only once "eventData" was
                    // found. An event without that member or without a name is passed over and
                    // does not fail the case.
                    Container* data = nullptr;
                    tamber::string named;
                    if (wrapper.m_event->findContainer(tamber::staticstring::literal("eventData"), data) ==
                            Container::end() ||
                        data->findString(tamber::staticstring::literal("eventName"), named) == Container::end() ||
                        named != tamber::string(name))
                        continue;
                    tamber::string json;
                    data->toJson(json, false, false);
                    found.emplace_back(json.c_str());
                }
        return found;
    }
    // The stored configuration's first flush size as a lookup for the player id finds it.
    static std::string storedFlushSize(const std::string& player)
    {
        // The request is never sent: together with the player id it only serves to find the item.
        // An empty id finds what was stored before anyone signed on.
        tamber::CacheManager& cache = tamber::CacheManager::GetInstance();
        tamber::Message request("telemetry", "configs", 1, 0);
        request.setTokenSelector(2);
        // The item found belongs to the cache, so the lock is held until its text has been made.
        tamber::ScopedLock hold(cache.lock());
        tamber::CacheKeys keys;
        Container* item = cache.findItem("telemetry", player.c_str(), request, keys);
        Container* cached = nullptr;
        Container* result = nullptr;
        // A missing item or member gives "none", which cannot be mistaken for a flush size.
        if (item == nullptr ||
            item->findContainer(tamber::staticstring::literal("cachedResponse"), cached) == Container::end() ||
            cached->findContainer(tamber::staticstring::literal("result"), result) == Container::end())
            return "none";
        tamber::string text;
        result->toJson(text, false, true);
        return TamberTest::jqSorted(text.c_str(), ".properties[0].forceFlushAtQueueSize");
    }

    // Borrowed singletons, null until SetUp() has got past the rig check; the fixture frees none
    // of them.
    tamber::SSO_API* sso = nullptr;
    tamber::Telemetry* telemetry = nullptr;
    tamber::Strings* strings = nullptr;
    tamber::PortvaneClient* discovery = nullptr;
    int32_t savedState = 0;
};

TEST_F(TelemetrySignOn, TheSignOnFilesTheDeviceReport)
{
    // With no callback the report can hold only what the SDK fills in itself, which is what the
    // last check expects.
    discovery->deviceInfoCallback = nullptr;
    Container response;
    ASSERT_TRUE(response.parseJson(configAnswer(50).c_str()));
    // The configuration is fed in directly, without a request, so that the "DeviceInfo" definition
    // is known before the sign-on's broadcast files the event.
    ASSERT_EQ(telemetry->_processServerConfig(response), 0);
    serve("\"/sso\": " + logonAnswer());
    ASSERT_EQ(signOn(), 0);
    EXPECT_STREQ(sso->getPlayerId().c_str(), kPlayer.c_str());
    const std::vector<std::string> reports = filed("DeviceInfo");
    // Exactly one: a report filed twice fails as well as a missing one.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(TamberTest::jqSorted(reports[0], "[.systemId, .screenResX, .screenResY, .screenResTV]"),
              "[\"Linux\",0,0,\"N/A\"]");
}

// The application's device-info callback adds its facts (the render size) before the SDK fills
// the rest; without one the report keeps the defaults and says why.
TEST_F(TelemetrySignOn, TheDeviceReportTakesTheApplicationsFactsThroughTheDeviceInfoCallback)
{
    Container response;
    ASSERT_TRUE(response.parseJson(configAnswer(50).c_str()));
    ASSERT_EQ(telemetry->_processServerConfig(response), 0);
    serve("\"/sso\": " + logonAnswer());
    // The hook gets the report as an untyped handle and writes to it through the C interface, as
    // an application would.
    discovery->deviceInfoCallback = [](void* info) {
        Container_SetInt64(info, "screenResX", 1280);
        Container_SetInt64(info, "screenResY", 720);
        Container_SetString(info, "systemId", "Other");
    };
    ASSERT_EQ(signOn(), 0);
    // The hook sits on a singleton, so it is cleared before the checks, the first of which can
    // leave the case.
    discovery->deviceInfoCallback = nullptr;
    const std::vector<std::string> reports = filed("DeviceInfo");
    ASSERT_EQ(reports.size(), 1u);
    // "Other" in place of "Linux" shows that the SDK's own filling does not overwrite what the
    // callback set.
    EXPECT_EQ(TamberTest::jqSorted(reports[0], "[.systemId, .screenResX, .screenResY]"), "[\"Other\",1280,720]");
    EXPECT_FALSE(TamberTest::logHas("PortvaneClient::GetDeviceInfo() is being called without a callback initialized."));
}

TEST_F(TelemetrySignOn, ASignedOnPlayerKeepsAConfigurationItemOfItsOwn)
{
    // First half: nobody is signed on, so the answer with 7 is stored under the empty player id.
    rig->script("\"/telemetry\": {\"json\": " + configAnswer(7) + "}");
    ASSERT_EQ(telemetry->getServerConfig(0, 0, nullptr), 0);
    ASSERT_EQ(storedFlushSize(""), "7");

    serve("\"/sso\": " + logonAnswer() + ", \"/telemetry\": {\"json\": " + configAnswer(9) + "}");
    ASSERT_EQ(signOn(), 0);
    // Were the player id not set by now, the next configuration would not be tied to this player
    // and the two lookups below would prove nothing.
    ASSERT_STREQ(sso->getPlayerId().c_str(), kPlayer.c_str());
    ASSERT_EQ(telemetry->getServerConfig(0, 0, nullptr), 0);
    EXPECT_EQ(storedFlushSize(kPlayer), "9");
    EXPECT_EQ(storedFlushSize(""), "7") << "what the run kept before the sign-on stays";
}

} // namespace
} // namespace TelemetrySignOnTests

// Service discovery inside the started SDK, against the loopback rig: what every API hears
// of a retrieval, what "client.mzq" holds after one and keeps through broken ones, and the
// cache-only request of a stopped network; the network's state changes, the API manager's
// discovery with its attempts and the debug switches that force a blocked answer.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeServiceFolder.h"
#include "FakeServices.h"
#include "SessionRig.h" // jqSorted
#include "ResponseLimit.h"
#include "TamberTestSupport.h"
#include "Tamber/Auth/OAuth.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Startup/COMMON.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/StaticString.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/HttpTransport.h"
#include "Tamber/Rest/RestRequest.h"

namespace PortvaneSdkTests {

namespace fs = std::filesystem;
using tamber::Container;
using tamber::PortvaneClient;
using tamber::staticstring;
using TamberTest::FakeServices;

const std::string kAppToken = "00112233445566778899aabbccddeeff";
const std::string kAppRefresh = "ffeeddccbbaa99887766554433221100";

// An API of the manager that notes every discovery broadcast it hears.
class ProbeApi : public tamber::APIPluggable {
public:
    ProbeApi(int32_t id, const char* service) : m_id(id), m_service(service) { initialised = true; }
    int32_t init(Container&) override { return 0; }
    void deinit() override {}
    void onServiceDefsRetrieved(bool isConfigOnly) override
    {
        heard.push_back(isConfigOnly);
        APIPluggable::onServiceDefsRetrieved(isConfigOnly);
    }
    // Counted only: the probes have no endpoint of their own to complain about.
    void onPortvaneOnline() override { ++online; }
    void onPortvaneOffline() override { ++offline; }
    const tamber::string& getName() override { return m_name; }
    const tamber::string& getServiceName() override { return m_service; }
    int32_t getApiId() override { return m_id; }

    std::vector<bool> heard;
    int32_t online = 0;
    int32_t offline = 0;

private:
    int32_t m_id;
    tamber::string m_name{"Probe"};
    tamber::string m_service;
};

class DiscoveryInSdk : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig = fakeServices.open("discovery-sdk", true);
        if (rig == nullptr)
            GTEST_SKIP() << "openssl or python3 is missing";
        folder = fakeServices.path();
        // At least the core, the REST engine, discovery and the token endpoints (the core API's
        // own table adds the rest when the start-up makes it).
        tamber::APIManager::Registrar::getInstance().clearForTests();
        tamber::COMMON::registerApi();
        tamber::RestRequest::registerApi();
        PortvaneClient::registerApi();
        tamber::OAuth::registerApi();
        tamber::Global::Startup record;
        ASSERT_TRUE(tamber::Global::GetInstance().init(record));
        TamberTest::captureLog();
        TamberTest::captureAsserts();
        tamber::Token::getInstance().clear(tamber::Token::TOKEN_PLAYER_OR_APP);
        tamber::CacheManager::GetInstance().clearCache();
        common = tamber::HeapSingleton<tamber::COMMON>::peekInstance();
        discovery = tamber::HeapSingleton<PortvaneClient>::peekInstance();
        oauth = tamber::HeapSingleton<tamber::OAuth>::peekInstance();
        ASSERT_TRUE(common != nullptr && discovery != nullptr && oauth != nullptr);
        common->appPublicId = "0123456789abcdef0123456789abcdef";
        common->appSecret = "fedcba9876543210fedcba9876543210";
        for (ProbeApi* probe : {&newsProbe, &otherProbe}) {
            tamber::APIManager::Registration entry;
            entry.apiId = probe->getApiId();
            tamber::APIManager::GetInstance().addApi(probe, entry);
        }
        bootstrap = url("portvane/1");
        Container* config = Container::create();
        config->insertString(staticstring("portvane_url"), bootstrap.c_str());
        config->insertString(staticstring("Override_news"), "https://localhost:9/news");
        config->insertString(staticstring("Override_news_find"), "https://localhost:9/find");
        discovery->loadClientConfig(config);
        Container::destroy(config);
        discovery->networkState = 1;
        rig->reset();
    }
    void TearDown() override
    {
        if (rig == nullptr)
            return;
        tamber::Global::GetInstance().shutdown();
        tamber::Global::GetInstance().shuttingDown = 0;
        tamber::APIManager::Registrar::getInstance().clearForTests();
        fakeServices.close();
    }

    std::string url(const std::string& path) const
    {
        return rig->url("/" + path, std::string(FakeServices::kDiscoveryId) + ".localhost");
    }
    // The untrusted listener under the discovery host its certificate names as well.
    std::string untrustedUrl(const std::string& path) const
    {
        const std::string plain = rig->untrustedUrl("/" + path);
        return "https://" + std::string(FakeServices::kDiscoveryId) + ".localhost" +
               plain.substr(std::string("https://localhost").size());
    }
    std::string serviceError() const { return "{\"json\": {\"header\": {\"code\": 10000, \"detailedCode\": 10006}}}"; }
    std::string clientFile() const { return TamberTest::readFile((folder / "client.mzq").string()); }
    std::string answer(const std::string& resultMembers) const
    {
        return "{\"json\": {\"header\": {\"code\": 0}, \"result\": {" + resultMembers + "}}}";
    }
    std::string settings() const
    {
        return "\"clientConfigSettings\": {\"portvaneSleepDuration\": 2, \"portvaneConnectTimeout\": 12, "
               "\"logLevel\": 0}";
    }
    std::string authorization() const
    {
        return "\"authorization\": {\"accessToken\": \"" + kAppToken + "\", \"expiresIn\": 600, \"refreshToken\": \"" +
               kAppRefresh + "\", \"refreshExpiresIn\": 900}";
    }
    std::string soundAnswer() const
    {
        return answer(settings() + ", " + authorization() +
                      ", \"services\": [{\"serviceName\": \"news\", \"serviceInstances\": [{\"protocol\": \"https\", "
                      "\"host\": \"localhost:1\", \"baseUri\": \"/news/v1\"}]}]");
    }
    // In the SDK a retrieval runs on the command thread, after the commands queued before it
    // (the data APIs' configuration requests a retrieval queues): so here too.
    int32_t retrieve()
    {
        settle();
        state = -100;
        const int32_t result = discovery->retrieveServiceDefs(state);
        settle();
        return result;
    }
    static void settle()
    {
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
    // Whether a line captured from index from on holds the text.
    static bool loggedSince(size_t from, const std::string& part)
    {
        const std::vector<std::string> lines = TamberTest::capturedLines();
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(part) != std::string::npos)
                return true;
        return false;
    }

    FakeServices* rig = nullptr;
    TamberTest::FakeServiceFolder fakeServices;
    fs::path folder;
    tamber::COMMON* common = nullptr;
    PortvaneClient* discovery = nullptr;
    tamber::OAuth* oauth = nullptr;
    ProbeApi newsProbe{tamber::TAMBER_API_Strings, "news"};
    ProbeApi otherProbe{tamber::TAMBER_API_Languages, "nowhere"};
    std::string bootstrap;
    int32_t state = 0;
};

TEST_F(DiscoveryInSdk, ASoundRetrievalReachesEveryApiAndWritesTheClientFile)
{
    rig->script("\"/portvane/1\": " + soundAnswer());
    ASSERT_EQ(retrieve(), 0);
    EXPECT_EQ(state, PortvaneClient::kStateServiceDefsRetrieved);
    EXPECT_EQ(newsProbe.heard, std::vector<bool>{false});
    EXPECT_EQ(otherProbe.heard, std::vector<bool>{false});
    EXPECT_STREQ(newsProbe.m_restUrl.c_str(), "https://localhost:9/news") << "the override beats the definition";
    EXPECT_TRUE(otherProbe.m_restUrl.empty());

    // Read back by jq: the four time-outs (the answer's two, the defaults of the others) beside
    // the bootstrap URL and the override keys the client held.
    const std::string stored = TamberTest::jqSorted(clientFile(), ".PortvaneClient");
    EXPECT_EQ(stored, TamberTest::jqSorted("{\"Override_news\": \"https://localhost:9/news\", "
                                           "\"Override_news_find\": \"https://localhost:9/find\", "
                                           "\"portvaneConnectTimeout\": 12, \"portvaneOperationTimeout\": 60, "
                                           "\"portvaneRequestTimeout\": 15, \"portvaneSleepDuration\": 2, "
                                           "\"portvane_url\": \"" +
                                           bootstrap + "\"}"));
    EXPECT_EQ(TamberTest::jqSorted(clientFile(), ".version"), "{\"api\":\"1.13.0.1\"}");
    EXPECT_EQ(clientFile().find(kAppToken), std::string::npos) << "no token in the client file";
}

TEST_F(DiscoveryInSdk, AConfigurationWithoutAuthorizationIsConfigOnlyAtEveryApi)
{
    newsProbe.m_restUrl = "https://before.localhost/";
    otherProbe.m_restUrl = "https://before.localhost/";
    oauth->m_restUrl = "https://before.localhost/";
    tamber::RestRequest* rest = tamber::HeapSingleton<tamber::RestRequest>::peekInstance();
    rest->m_isPortvaneOnline = true;
    rig->script("\"/portvane/1\": " + answer(settings() + ", \"services\": []"));
    EXPECT_EQ(retrieve(), 1);
    EXPECT_EQ(state, PortvaneClient::kStateOffline);
    EXPECT_EQ(rig->requestCount("/portvane/1"), 1);
    EXPECT_EQ(newsProbe.heard, std::vector<bool>{true});
    EXPECT_EQ(otherProbe.heard, std::vector<bool>{true});
    // Config only: the services are offline, so every endpoint goes.
    EXPECT_TRUE(newsProbe.m_restUrl.empty());
    EXPECT_TRUE(otherProbe.m_restUrl.empty());
    EXPECT_TRUE(oauth->m_restUrl.empty());
    EXPECT_FALSE(rest->m_isPortvaneOnline.load()) << "the REST engine heard it too";
    EXPECT_EQ(discovery->m_connectTimeout, 12) << "the configuration itself was applied";
    tamber::string key;
    EXPECT_TRUE(tamber::Token::getInstance().getToken(tamber::Token::TOKEN_APP_ACCESS, key, true).empty());
}

TEST_F(DiscoveryInSdk, AStoppedNetworkAsksTheCacheAloneEvenForAStaleAnswer)
{
    // Nothing cached: no request, and the forced offline answer fails the retrieval.
    discovery->networkState = 0;
    EXPECT_EQ(retrieve(), -1);
    EXPECT_EQ(state, PortvaneClient::kStateOffline);
    EXPECT_EQ(rig->requests().size(), 0u);
    EXPECT_TRUE(newsProbe.heard.empty());

    // A sound answer cached with no lifetime is stale at once: of the requests a retrieval
    // makes, only one that may read stale answers and must not go out takes it.
    std::string cached = soundAnswer();
    cached.replace(cached.find("\"code\": 0"), 9,
                   "\"code\": 0, \"cache\": {\"onlyFields\": {\"params\": \"locale\"}, \"onlineTtl\": 0, "
                   "\"offlineTtl\": 0}");
    discovery->networkState = 1;
    rig->script("\"/portvane/1\": " + cached);
    ASSERT_EQ(retrieve(), 0);
    ASSERT_EQ(rig->requestCount("/portvane/1"), 1);
    discovery->networkState = 0;
    discovery->m_connectTimeout = 30;
    EXPECT_EQ(retrieve(), 1);
    EXPECT_EQ(rig->requestCount("/portvane/1"), 1) << "nothing sent";
    EXPECT_EQ(state, PortvaneClient::kStateOffline);
    EXPECT_EQ(discovery->m_connectTimeout, 12) << "the cached configuration applied";
    EXPECT_EQ(newsProbe.heard, (std::vector<bool>{false, true}));

    // With the network back the stale answer is passed over and the service asked.
    discovery->networkState = 1;
    EXPECT_EQ(retrieve(), 0);
    EXPECT_EQ(rig->requestCount("/portvane/1"), 2);
}

TEST_F(DiscoveryInSdk, BrokenAnswersEndOfflineAndTheClientFileKeepsWhatItHeld)
{
    rig->script("\"/portvane/1\": " + soundAnswer());
    ASSERT_EQ(retrieve(), 0);
    const std::string held = clientFile();
    ASSERT_NE(held.find("portvaneConnectTimeout"), std::string::npos);

    // Until a configuration arrives the retrieval logs only the lines that always pass: the
    // transport's failures name themselves, an answer that breaks later has its result.
    const struct {
        const char* name;
        std::string reply;
        bool untrusted;
        int32_t result;
        const char* line;
    } rows[] = {
        {"truncated", "{\"body\": \"{\\\"header\\\": {\\\"code\\\": 0}, \\\"result\\\": {\"}", false, -1, nullptr},
        {"wrong context",
         "{\"json\": {\"header\": {\"code\": 0, \"appContext\": 3}, \"result\": {" + authorization() + "}}}", false,
         -112, nullptr},
        {"body over the limit", TamberTest::kOverLimitReply, false, -1, "cURL error 23"},
        {"stalled", "{\"delay_ms\": 900, \"json\": {}}", false, -1, "cURL error 28"},
        {"untrusted certificate", soundAnswer(), true, -1, "cURL error 60"},
        {"no services", answer(authorization()), false, -102, nullptr},
        {"service error", "{\"json\": {\"header\": {\"code\": 10000, \"detailedCode\": 10006}}}", false, -101, nullptr},
    };
    TamberTest::lowerResponseLimit();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        rig->reset();
        rig->script("\"/portvane/1\": " + row.reply);
        const bool stalled = std::string(row.name) == "stalled";
        tamber::Rest::setTimeoutsForTests(1000, stalled ? TamberTest::kStalledRequestMs : 1000);
        if (row.untrusted)
            discovery->m_bootstrapUrl.setUrl(untrustedUrl("portvane/1").c_str());
        const size_t from = TamberTest::capturedLines().size();
        EXPECT_EQ(retrieve(), row.result);
        EXPECT_EQ(state, PortvaneClient::kStateOffline);
        if (row.line != nullptr) {
            EXPECT_TRUE(loggedSince(from, row.line)) << row.line;
        }
        EXPECT_EQ(clientFile(), held);
        EXPECT_EQ(newsProbe.heard.size(), 1u) << "no broadcast of a failed retrieval";
        if (row.untrusted) {
            EXPECT_EQ(rig->requestCount("/portvane/1"), 0) << "refused in the handshake";
            discovery->m_bootstrapUrl.setUrl(bootstrap.c_str());
        }
    }

    // The next retrieval against a sound service succeeds.
    tamber::Rest::setTimeoutsForTests(1000, 1000);
    rig->reset();
    rig->script("\"/portvane/1\": " + soundAnswer());
    EXPECT_EQ(retrieve(), 0);
    EXPECT_EQ(state, PortvaneClient::kStateServiceDefsRetrieved);
    EXPECT_EQ(clientFile(), held);
}

TEST_F(DiscoveryInSdk, NetworkStateChangesRunDiscoveryOrAnnounceTheServicesOffline)
{
    // A new client has never started the network nor had its switch turned on, so the first
    // start runs its discovery at once.
    const PortvaneClient fresh;
    EXPECT_EQ(fresh.networkState.load(), -1);
    EXPECT_EQ(fresh.networkSwitch.load(), -1);

    rig->script("\"/portvane/1\": " + soundAnswer());
    // The first start runs a loop of its own: leaving the never-started state does nothing.
    discovery->networkState = -1;
    discovery->networkState.setState(1);
    settle();
    EXPECT_EQ(rig->requestCount("/portvane/1"), 0);
    EXPECT_EQ(newsProbe.offline + newsProbe.online, 0);

    // Stopped: every API hears the services went offline; setting it again does nothing more.
    discovery->networkState.setState(0);
    discovery->networkState.setState(0);
    EXPECT_EQ(newsProbe.offline, 1);
    EXPECT_EQ(otherProbe.offline, 1);
    EXPECT_EQ(rig->requestCount("/portvane/1"), 0);

    // Started again: a discovery at once, and every API hears the services are back.
    discovery->networkState.setState(1);
    settle();
    EXPECT_EQ(rig->requestCount("/portvane/1"), 1);
    EXPECT_EQ(discovery->state(), PortvaneClient::kStateServiceDefsRetrieved);
    EXPECT_EQ(newsProbe.online, 1);
    EXPECT_EQ(otherProbe.online, 1);
}

TEST_F(DiscoveryInSdk, TheManagersDiscoveryRetriesUntilAnAnswerCountsAndBroadcastsOnlyRetrieval)
{
    const struct {
        const char* name;
        std::string reply;
        int32_t attempts;
        int32_t requests;
        int32_t state;
        int32_t online;
    } rows[] = {
        {"sound", soundAnswer(), 3, 1, PortvaneClient::kStateServiceDefsRetrieved, 1},
        {"service error", serviceError(), 3, 3, PortvaneClient::kStateOffline, 0},
        {"service error, one attempt", serviceError(), 1, 1, PortvaneClient::kStateOffline, 0},
        {"banned", "{\"json\": {\"header\": {\"code\": 18000, \"detailedCode\": 18002}}}", 3, 1,
         PortvaneClient::kStateBanned, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        rig->reset();
        rig->script("\"/portvane/1\": " + row.reply);
        newsProbe.online = 0;
        discovery->m_state = PortvaneClient::kStateOffline;
        // A sound answer's configuration sets the pause between attempts.
        discovery->m_sleepDuration = 0;
        settle();
        int32_t finalState = -100;
        tamber::APIManager::GetInstance().retrieveServiceDefsAndNotify(row.attempts, &finalState);
        settle();
        EXPECT_EQ(rig->requestCount("/portvane/1"), row.requests);
        EXPECT_EQ(finalState, row.state);
        EXPECT_EQ(newsProbe.online, row.online);
    }
}

TEST_F(DiscoveryInSdk, DebugSwitchesRunTheirDiscoveriesAtOnce)
{
    const struct {
        int32_t option;
        int32_t forced;
    } rows[] = {
        {8, PortvaneClient::kStateAtCapacity},
        {9, PortvaneClient::kStateFailedWhiteList},
        {10, PortvaneClient::kStateBanned},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.option);
        rig->reset();
        rig->script("\"/portvane/1\": " + soundAnswer());
        newsProbe.online = newsProbe.offline = 0;
        settle();
        // On: the services go offline and the discovery meets the forced answer.
        ASSERT_TRUE(common->setDebugOption(row.option, true));
        settle();
        EXPECT_EQ(rig->requestCount("/portvane/1"), 1);
        EXPECT_EQ(discovery->state(), row.forced);
        EXPECT_GE(newsProbe.offline, 1);
        EXPECT_EQ(newsProbe.online, 0);
        // On again: nothing more.
        common->setDebugOption(row.option, true);
        settle();
        EXPECT_EQ(rig->requestCount("/portvane/1"), 1);
        // Off: the real answer brings the services back.
        common->setDebugOption(row.option, false);
        settle();
        EXPECT_EQ(rig->requestCount("/portvane/1"), 2);
        EXPECT_EQ(discovery->state(), PortvaneClient::kStateServiceDefsRetrieved);
        EXPECT_EQ(newsProbe.online, 1);
    }
}

} // namespace PortvaneSdkTests

// One discovery against the loopback rig: the bootstrap request, the alternate rounds, the
// blocked answers, the offline network and the answers a hostile or broken service gives.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeServiceFolder.h"
#include "FakeServices.h"
#include "ResponseLimit.h"
#include "TamberTestSupport.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Startup/COMMON.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/HttpTransport.h"
#include "Tamber/Rest/Message.h"
#include "Tamber/Rest/RestRequest.h"
#include "Tamber/Session/Session.h"

namespace tamber {

// One request of a discovery, with the response it fills.
struct PortvaneRequestAccess {
    static int32_t request(PortvaneClient& client, const std::string& url, Container& response)
    {
        PortvaneClient::TriedList tried;
        return client.requestServiceList(string(url.c_str()), response, tried);
    }
};

} // namespace tamber

namespace PortvaneDiscoveryTests {

namespace fs = std::filesystem;
using tamber::Container;
using tamber::PortvaneClient;
using tamber::staticstring;
using tamber::Token;
using TamberTest::FakeServices;

const std::string kAppToken = "00112233445566778899aabbccddeeff";
const std::string kAppRefresh = "ffeeddccbbaa99887766554433221100";

std::string Text(const tamber::string& text)
{
    return std::string(text.c_str(), text.size());
}

class PortvaneRig : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig = fakeServices.open("portvane");
        if (rig == nullptr)
            GTEST_SKIP() << "openssl or python3 is missing";
        folder = fakeServices.path();
        TamberTest::FakeServiceFolder::startCase();
        rest = TamberTest::FakeServiceFolder::startRequestEngine();
        tamber::Session* session = tamber::HeapSingleton<tamber::Session>::getInstance();
        session->restLogToFile = 1;
        // The session hears the client configuration from the manager, as in the SDK.
        tamber::APIManager::Registration record;
        record.apiId = session->getApiId();
        tamber::APIManager::GetInstance().addApi(session, record);
        common = tamber::HeapSingleton<tamber::COMMON>::getInstance();
        common->appPublicId = "0123456789abcdef0123456789abcdef";
        common->appSecret = "fedcba9876543210fedcba9876543210";
        client.networkState = 1;
        client.addRequestedService("portvane");
        client.addRequestedService("news");
        bootstrap = url("portvane/1");
        Container* config = Container::create();
        config->insertString(staticstring("portvane_url"), bootstrap.c_str());
        client.loadClientConfig(config);
        Container::destroy(config);
    }
    void TearDown() override
    {
        if (rig == nullptr)
            return;
        common->appPublicId.clear();
        common->appSecret.clear();
        rest->deinit();
        tamber::Session* session = tamber::HeapSingleton<tamber::Session>::getInstance();
        session->restLogToFile = 0;
        // A retrieval leaves the logging locked down until a configuration comes.
        session->setLoggingLockdown(false);
        session->setLogLevel(0);
        session->sessionHeartbeatsOn = true;
        tamber::APIManager::GetInstance().clearEntriesForTests();
        tamber::CacheManager::GetInstance().deinit();
        Token::getInstance().clear(Token::TOKEN_PLAYER_OR_APP);
        fakeServices.close();
    }

    // The discovery URL of a path on the rig, under the certificate's discovery host.
    std::string url(const std::string& path) const
    {
        return rig->url("/" + path, std::string(FakeServices::kDiscoveryId) + ".localhost");
    }
    std::string host() const
    {
        return std::string(FakeServices::kDiscoveryId) + ".localhost:" + std::to_string(rig->port());
    }
    std::string portvaneService(const std::string& path) const
    {
        return "{\"serviceName\": \"portvane\", \"serviceInstances\": [{\"protocol\": \"https\", \"host\": \"" +
               host() + "\", \"baseUri\": \"" + path + "\"}]}";
    }
    // A sound answer with these extra services.
    std::string answer(const std::string& extraServices = "", const std::string& header = "\"code\": 0") const
    {
        return "{\"json\": {\"header\": {" + header +
               "}, \"result\": {\"clientConfigSettings\": {\"portvaneSleepDuration\": 2, \"Override_x\": \"u\", "
               "\"logLevel\": 0}, "
               "\"authorization\": {\"accessToken\": \"" +
               kAppToken +
               "\", \"tokenType\": \"bearer\", \"expiresIn\": "
               "600, \"refreshToken\": \"" +
               kAppRefresh +
               "\", \"refreshExpiresIn\": 900}, \"services\": ["
               "{\"serviceName\": \"news\", \"serviceInstances\": [{\"protocol\": \"https\", \"host\": "
               "\"localhost:1\", \"baseUri\": \"/news/v1\", \"actions\": [{\"name\": \"find\", \"uri\": \"/f\"}]}]}" +
               (extraServices.empty() ? "" : ", " + extraServices) + "]}}}";
    }
    int32_t retrieve()
    {
        state = -100;
        return client.retrieveServiceDefs(state);
    }

    FakeServices* rig = nullptr;
    TamberTest::FakeServiceFolder fakeServices;
    fs::path folder;
    tamber::RestRequest* rest = nullptr;
    tamber::COMMON* common = nullptr;
    PortvaneClient client;
    std::string bootstrap;
    int32_t state = 0;
};

TEST_F(PortvaneRig, ASoundAnswerRetrievesTheServicesAndTheApplicationTokens)
{
    rig->script("\"/portvane/1\": " + answer());
    EXPECT_EQ(retrieve(), 0);
    EXPECT_EQ(state, PortvaneClient::kStateServiceDefsRetrieved);
    const auto requests = rig->requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& body = requests[0].body;
    for (const char* part : {"\"action\":\"configs.generate\"", "\"serviceNames\":[\"portvane\",\"news\"]",
                             "\"appPublicId\":\"0123456789abcdef0123456789abcdef\""})
        EXPECT_NE(body.find(part), std::string::npos) << part << " in " << body;
    EXPECT_EQ(Text(client.getServiceEndpoint(tamber::string("news"), "find")), "https://localhost:1/news/v1/f");
    tamber::string key;
    EXPECT_EQ(Text(Token::getInstance().getToken(Token::TOKEN_APP_ACCESS, key, true)), kAppToken);
    EXPECT_EQ(client.m_sleepDuration, 2);
    // The stored configuration: the four time-outs beside what it held.
    tamber::string stored;
    client.clientConfig()->toJson(stored, false, false);
    for (const char* part : {"\"portvaneConnectTimeout\":10", "\"portvaneRequestTimeout\":15",
                             "\"portvaneSleepDuration\":2", "\"portvaneOperationTimeout\":60", "\"portvane_url\""})
        EXPECT_NE(Text(stored).find(part), std::string::npos) << part << " in " << Text(stored);
    // Application tokens never reach the log.
    for (const std::string& line : TamberTest::capturedLines()) {
        EXPECT_EQ(line.find(kAppToken), std::string::npos) << line;
        EXPECT_EQ(line.find("fedcba9876543210fedcba9876543210"), std::string::npos) << line;
    }
}

TEST_F(PortvaneRig, AlternateRoundsFollowUntriedInstancesAtMostThreeTimes)
{
    // Naming the URL just used: one round that sends nothing.
    rig->script("\"/portvane/1\": " + answer(portvaneService("portvane/1")));
    EXPECT_EQ(retrieve(), -2);
    EXPECT_EQ(state, PortvaneClient::kStateServiceDefsRetrieved);
    EXPECT_EQ(rig->requests().size(), 1u);

    // Each answer names the next instance: three alternate rounds, then the pending ones stand.
    rig->reset();
    client.m_bootstrapUrl.setUrl(bootstrap.c_str());
    std::string script;
    for (int index = 1; index <= 6; ++index)
        script += std::string(index > 1 ? ", " : "") + "\"/portvane/" + std::to_string(index) +
                  "\": " + answer(portvaneService("portvane/" + std::to_string(index + 1)));
    rig->script(script);
    retrieve();
    EXPECT_EQ(state, PortvaneClient::kStateServiceDefsRetrieved);
    EXPECT_EQ(rig->requestCount("/portvane/1"), 1);
    EXPECT_EQ(rig->requestCount("/portvane/2"), 1);
    EXPECT_EQ(rig->requestCount("/portvane/4"), 1);
    EXPECT_EQ(rig->requestCount("/portvane/5"), 0);
    EXPECT_EQ(Text(client.m_bootstrapUrl.getPath()), "portvane/5") << "the last instance set stays";
}

TEST_F(PortvaneRig, BlockedAnswersSetTheirStatesAndKeepThem)
{
    const struct {
        int32_t detail;
        int32_t state;
        bool heartbeats;
    } rows[] = {{18002, PortvaneClient::kStateBanned, false},
                {18003, PortvaneClient::kStateFailedWhiteList, false},
                {18004, PortvaneClient::kStateAtCapacity, true}};
    tamber::Session* session = tamber::HeapSingleton<tamber::Session>::getInstance();
    for (const auto& row : rows) {
        session->sessionHeartbeatsOn = !row.heartbeats;
        rig->reset();
        rig->script("\"/portvane/1\": {\"json\": {\"header\": {\"code\": 18000, \"detailedCode\": " +
                    std::to_string(row.detail) + "}, \"result\": {\"uiMessage\": \"Closed\", \"uiLabel\": \"L\"}}}");
        EXPECT_LT(retrieve(), 0);
        EXPECT_EQ(state, row.state) << row.detail;
        EXPECT_EQ(session->sessionHeartbeatsOn.load(), row.heartbeats) << row.detail;
        EXPECT_EQ(Text(client.m_uiMessage), "Closed");
        client.resetServiceDefs(true);
        EXPECT_EQ(client.state(), row.state) << "kept through the reset";
        EXPECT_TRUE(client.getServiceEndpoint(tamber::string("news"), nullptr).empty());
    }
    // A later sound answer lifts the block.
    rig->reset();
    rig->script("\"/portvane/1\": " + answer());
    EXPECT_EQ(retrieve(), 0);
    EXPECT_EQ(state, PortvaneClient::kStateServiceDefsRetrieved);
}

TEST_F(PortvaneRig, RetrievalLocksTheLoggingUntilAConfigurationArrives)
{
    tamber::Session* session = tamber::HeapSingleton<tamber::Session>::getInstance();
    rig->script("\"/portvane/1\": {\"json\": {\"header\": {\"code\": 10000, \"detailedCode\": 10006}}}");
    EXPECT_LT(retrieve(), 0);
    // Only lines of level "always" got through; the limits stay shut for the setters too.
    EXPECT_TRUE(TamberTest::logHas("attempting to connect with bootstrap urls"));
    EXPECT_FALSE(TamberTest::logHas("_requestServiceList failed."));
    EXPECT_EQ(session->logLevelMin, 4);
    EXPECT_EQ(session->logLevelMax, 4);
    EXPECT_EQ(session->debugMode.load(), 0);
    EXPECT_EQ(session->restLogToFile.load(), 0);
    session->setLogLevel(0);
    EXPECT_EQ(tamber::Logger::getThreshold(), 4);
    session->setDebugMode(1);
    EXPECT_EQ(session->debugMode.load(), 0);
    EXPECT_TRUE(session->sessionHeartbeatsOn.load()) << "an answer that does not block keeps them on";

    // A sound answer's configuration opens the log again.
    rig->reset();
    rig->script("\"/portvane/1\": " + answer());
    EXPECT_EQ(retrieve(), 0);
    EXPECT_EQ(session->debugMode.load(), 1);
    EXPECT_EQ(session->logLevelMax, 4);
    EXPECT_EQ(tamber::Logger::getThreshold(), 0);
    EXPECT_TRUE(TamberTest::logHas("_requestServiceList was successful."));
}

TEST_F(PortvaneRig, AConfigurationWithoutDebugOutputTurnsAHeldDebugModeOff)
{
    tamber::Session* session = tamber::HeapSingleton<tamber::Session>::getInstance();
    std::string quiet = answer();
    quiet.replace(quiet.find("\"logLevel\": 0"), 13, "\"logLevel\": 0, \"debugModeMax\": false, \"debugMode\": true");
    rig->script("\"/portvane/1\": " + quiet);
    // Nothing held: the configuration's own "debugMode" stands.
    EXPECT_EQ(retrieve(), 0);
    EXPECT_EQ(session->debugMode.load(), 1);

    common->forceDebugMode(true, true, true);
    rig->reset();
    rig->script("\"/portvane/1\": " + quiet);
    EXPECT_EQ(retrieve(), 0);
    EXPECT_EQ(session->debugMode.load(), 0);
    EXPECT_EQ(session->restLogToFile.load(), 0);
    common->restoreDebugMode();
    EXPECT_EQ(session->debugMode.load(), 0) << "the configuration's limit holds the restored mode";
}

TEST_F(PortvaneRig, RefusalsBeforeSending)
{
    // No bootstrap URL can be composed.
    client.m_bootstrapUrl.setPortvaneId("0123456789abcdef0123456789abcde");
    EXPECT_EQ(retrieve(), -4);
    // No configuration came: the lockdown keeps the error line out.
    EXPECT_FALSE(TamberTest::logHas("no suitable bootstrap servers found in bootstrap list."));
    client.m_bootstrapUrl.setUrl(bootstrap.c_str());

    // No client information.
    common->appSecret = "not an id";
    EXPECT_EQ(retrieve(), -104);
    EXPECT_FALSE(TamberTest::logHas("Please call setTamberClientInfo"));
    common->appSecret = "fedcba9876543210fedcba9876543210";

    // A public id that is not 32 lower-case hex digits is no client information either.
    rig->script("\"/portvane/1\": " + answer());
    for (const char* publicId : {"", "not an id", "0123456789ABCDEF0123456789abcdef", "0123456789abcdef0123456789abcde",
                                 "0123456789abcdef0123456789abcdef0", "0123456789abcdef0123456789abcdeg"}) {
        common->appPublicId = publicId;
        EXPECT_EQ(retrieve(), -104) << publicId;
        EXPECT_EQ(state, PortvaneClient::kStateOffline) << publicId;
    }
    EXPECT_EQ(rig->requests().size(), 0u);
    common->appPublicId = "0123456789abcdef0123456789abcdef";

    // The network stopped: the cache alone is asked, and the services are offline.
    rig->script("\"/portvane/1\": " + answer());
    client.networkState = 0;
    retrieve();
    EXPECT_EQ(state, PortvaneClient::kStateOffline);
    client.networkState = 1;
    EXPECT_EQ(rig->requests().size(), 0u);
}

TEST_F(PortvaneRig, HostileAndBrokenAnswersLeaveTheServicesOffline)
{
    const std::string header = "\"header\": {\"code\": 0}";
    const std::string auth = "\"authorization\": {\"accessToken\": \"" + kAppToken +
                             "\", \"expiresIn\": 600, \"refreshToken\": \"" + kAppRefresh +
                             "\", \"refreshExpiresIn\": 900}";
    std::string manyServices = "[";
    for (int index = 0; index < 100000; ++index)
        manyServices += index == 0 ? "1" : ",1";
    manyServices += "]";
    const std::string longHost(2 << 20, 'h');
    const struct {
        const char* name;
        std::string reply;
    } rows[] = {
        {"no result", "{\"json\": {" + header + "}}"},
        {"no authorization", "{\"json\": {" + header + ", \"result\": {\"services\": []}}}"},
        {"services missing", "{\"json\": {" + header + ", \"result\": {" + auth + "}}}"},
        {"services not an array", "{\"json\": {" + header + ", \"result\": {" + auth + ", \"services\": {}}}}"},
        {"expired token", "{\"json\": {" + header + ", \"result\": {\"authorization\": {\"accessToken\": \"" +
                              kAppToken + "\", \"expiresIn\": -5, \"refreshToken\": \"" + kAppRefresh +
                              "\", \"refreshExpiresIn\": 900}, \"services\": []}}}"},
        {"truncated", "{\"body\": \"{\\\"header\\\": {\\\"code\\\": 0}, \\\"result\\\": {\"}"},
        {"wrong context",
         "{\"json\": {\"header\": {\"code\": 0, \"appContext\": 3}, \"result\": {" + auth + ", \"services\": []}}}"},
        {"oversized", TamberTest::kOverLimitReply},
        {"stalled", "{\"delay_ms\": 900, \"json\": {}}"},
        {"service error", "{\"json\": {\"header\": {\"code\": 10000, \"detailedCode\": 10006}}}"},
        {"many services",
         "{\"json\": {" + header + ", \"result\": {" + auth + ", \"services\": " + manyServices + "}}}"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        rig->reset();
        rig->script("\"/portvane/1\": " + row.reply);
        TamberTest::lowerResponseLimit(row.reply == TamberTest::kOverLimitReply);
        const bool stalled = std::string(row.name) == "stalled";
        tamber::Rest::setTimeoutsForTests(1000, stalled ? TamberTest::kStalledRequestMs : 1000);
        const int32_t result = retrieve();
        EXPECT_NE(result, 0);
        EXPECT_EQ(state, PortvaneClient::kStateOffline);
        EXPECT_TRUE(client.getServiceEndpoint(tamber::string("news"), nullptr).empty());
    }
    TamberTest::lowerResponseLimit(false);
    tamber::Rest::setTimeoutsForTests(1000, 1000);
    // Answers whose definitions are hostile still retrieve, and the lookup passes over them.
    const struct {
        const char* name;
        std::string services;
    } odd[] = {
        {"instance not an object", "[{\"serviceName\": \"news\", \"serviceInstances\": [5]}]"},
        {"megabyte host", "[{\"serviceName\": \"news\", \"serviceInstances\": [{\"protocol\": \"https\", \"host\": \"" +
                              longHost + "\", \"baseUri\": \"\"}]}]"},
        {"plain http elsewhere", "[{\"serviceName\": \"news\", \"serviceInstances\": [{\"protocol\": \"http\", "
                                 "\"host\": \"news.example.test\", \"baseUri\": \"/n\"}]}]"},
    };
    for (const auto& row : odd) {
        SCOPED_TRACE(row.name);
        rig->reset();
        rig->script("\"/portvane/1\": {\"json\": {" + header + ", \"result\": {" + auth +
                    ", \"clientConfigSettings\": {\"logLevel\": 0}, \"services\": " + row.services + "}}}");
        retrieve();
        EXPECT_EQ(state, PortvaneClient::kStateServiceDefsRetrieved);
        EXPECT_TRUE(client.getServiceEndpoint(tamber::string("news"), nullptr).empty());
    }
    EXPECT_TRUE(TamberTest::logHas("service news passed over: not https"));

    // An untrusted certificate is a failed transfer.
    client.m_bootstrapUrl.setUrl(
        (rig->untrustedUrl("/portvane/1")).c_str()); // refused: "localhost" gives no discovery id
    EXPECT_EQ(Text(client.m_bootstrapUrl.getUrl()), bootstrap);

    // The next sound answer retrieves.
    rig->reset();
    rig->script("\"/portvane/1\": " + answer());
    EXPECT_EQ(retrieve(), 0);
    EXPECT_EQ(state, PortvaneClient::kStateServiceDefsRetrieved);
}

std::vector<int32_t> g_sinkAnswers;
int32_t g_handOvers = 0;
std::string g_lastEvent;
int32_t RecordingSink(Container* event)
{
    ++g_handOvers;
    tamber::string json;
    event->toJson(json, false, false);
    g_lastEvent = Text(json);
    Container::destroy(event);
    const int32_t answer = g_sinkAnswers.empty() ? 0 : g_sinkAnswers.front();
    if (!g_sinkAnswers.empty())
        g_sinkAnswers.erase(g_sinkAnswers.begin());
    return answer;
}

TEST_F(PortvaneRig, TheDiscoveryEventGoesOutOnTheFirstTickAfterRetrieval)
{
    PortvaneClient::setEventSink(&RecordingSink);
    g_handOvers = 0;
    g_sinkAnswers = {101};
    // The last send time is process-wide: a repeated run, or one after a case that ticked the
    // SDK on the real clock, starts past it.
    static int64_t base = 0;
    int64_t now = tamber::Utility::getTime() + (base += 1000000);
    client.tick(now, 0);
    EXPECT_EQ(g_handOvers, 0) << "nothing retrieved yet";

    std::string services = answer();
    services.insert(services.find("\"services\""), "\"selectedConfig\": \"blue\", ");
    rig->script("\"/portvane/1\": " + services);
    ASSERT_EQ(retrieve(), 0);
    ASSERT_NE(client.discoveryEvent(), nullptr);
    client.tick(now += 100, 0);
    EXPECT_EQ(g_handOvers, 1);
    EXPECT_EQ(client.discoveryEvent(), nullptr) << "101 counts as delivered";
    EXPECT_EQ(g_lastEvent, "{\"eventName\":\"Portvane RetrieveServiceDefs\",\"requestedServices\":\"portvane, news\","
                           "\"returnedServices\":\"news\",\"selectedConfig\":\"blue\"}");
    client.tick(now += 100, 0);
    EXPECT_EQ(g_handOvers, 1);
    PortvaneClient::setEventSink(nullptr);
}

// A stopped network forces the request offline, and its response says why: the core API's
// report of the failure names the reason, and a cached answer carries it beside the
// configuration it applied.
TEST_F(PortvaneRig, AStoppedNetworkForcesTheRequestOfflineAndItsResponseSaysWhy)
{
    using tamber::ErrorCodes;
    const auto reports = [] {
        std::vector<std::string> found;
        for (const std::string& line : TamberTest::capturedLines())
            if (line.find("tamber::PortvaneClient::_requestServiceList: Error Reported: ") != std::string::npos)
                found.push_back(line);
        return found;
    };
    tamber::HeapSingleton<tamber::Session>::getInstance()->setLogLevel(0);
    ASSERT_TRUE(tamber::Logger::isEnabled(0)) << "the report is a level-0 line";

    // Nothing cached: nothing sent, and the request fails with the reason in the report.
    client.networkState = 0;
    Container response;
    EXPECT_EQ(tamber::PortvaneRequestAccess::request(client, bootstrap, response), -1);
    EXPECT_EQ(client.state(), PortvaneClient::kStateOffline);
    EXPECT_EQ(rig->requests().size(), 0u);
    EXPECT_EQ(ErrorCodes::getCode(response), 18000);
    EXPECT_EQ(ErrorCodes::getDetailCode(response), 18001);
    EXPECT_EQ(Text(ErrorCodes::getDebugMessage(response)), "Force portvane offline");
    const std::vector<std::string> failed = reports();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].find("(18000) / "), std::string::npos) << failed[0];
    EXPECT_NE(failed[0].find("(18001) - Force portvane offline: Failed"), std::string::npos) << failed[0];

    // A sound answer cached with no lifetime, then the network stops: the stale answer
    // applies its configuration and the response still says the request was forced offline.
    client.networkState = 1;
    rig->script("\"/portvane/1\": " + answer("", "\"code\": 0, \"cache\": {\"onlyFields\": {\"params\": \"locale\"}, "
                                                 "\"onlineTtl\": 0, \"offlineTtl\": 0}"));
    ASSERT_EQ(retrieve(), 0);
    ASSERT_EQ(rig->requests().size(), 1u);
    client.networkState = 0;
    client.m_sleepDuration = 9;
    Container cached;
    EXPECT_EQ(tamber::PortvaneRequestAccess::request(client, bootstrap, cached), 1);
    EXPECT_EQ(rig->requests().size(), 1u) << "nothing sent";
    EXPECT_EQ(client.state(), PortvaneClient::kStateOffline);
    EXPECT_EQ(client.m_sleepDuration, 2) << "the cached configuration applied";
    EXPECT_TRUE(tamber::RestRequest::isCachedResponse(cached));
    EXPECT_EQ(ErrorCodes::getCode(cached), 18000);
    EXPECT_EQ(ErrorCodes::getDetailCode(cached), 18001);
    EXPECT_EQ(Text(ErrorCodes::getDebugMessage(cached)), "Force portvane offline");
    EXPECT_EQ(reports().size(), 1u) << "an answer from the cache is no failure to report";
}

// With detailed output allowed (a received configuration whose "debugModeMax" holds) and the
// session in debug mode, a request logs what it sent and what came back, credentials masked;
// in any other case it logs neither.
TEST_F(PortvaneRig, DebugModeLogsTheExchangeWithCredentialsMasked)
{
    const auto exchange = [] {
        std::vector<std::string> found;
        for (const std::string& line : TamberTest::capturedLines())
            for (const char* label : {"tamber::PortvaneClient::_requestServiceList:Message",
                                      "tamber::PortvaneClient::_requestServiceList:Response"})
                if (line.find(label) != std::string::npos)
                    found.push_back(line);
        return found;
    };
    tamber::HeapSingleton<tamber::Session>::getInstance()->setLogLevel(0);
    // The configuration each answer carries decides; the request applies it before it logs.
    const struct {
        const char* settings;
        size_t lines;
    } rows[] = {
        {"\"logLevel\": 0, \"debugMode\": true", 2},
        {"\"logLevel\": 0, \"debugMode\": false", 0},
        {"\"logLevel\": 0, \"debugModeMax\": false, \"debugMode\": true", 0},
    };
    for (const auto& row : rows) {
        std::string sound = answer();
        sound.replace(sound.find("\"logLevel\": 0"), 13, row.settings);
        rig->script("\"/portvane/1\": " + sound);
        const size_t before = exchange().size();
        Container response;
        tamber::PortvaneRequestAccess::request(client, bootstrap, response);
        std::vector<std::string> lines = exchange();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(before));
        ASSERT_EQ(lines.size(), row.lines) << row.settings;
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find("fedcba9876543210fedcba9876543210"), std::string::npos)
                << "the secret is masked: " << line;
            EXPECT_EQ(line.find(kAppToken), std::string::npos) << "the token is masked: " << line;
        }
    }
}

} // namespace PortvaneDiscoveryTests

namespace PortvaneDiscoveryTests {

// The request's "portvaneInfo": the manager's own object with the product editions beside it.
TEST_F(PortvaneRig, TheRequestCarriesThePortvaneInfoWithTheProductEditions)
{
    rig->script("\"/portvane/1\": " + answer());
    Container& info = tamber::APIManager::GetInstance().serviceDiscoveryInfo();
    tamber::RequestSettings& settings = tamber::RequestSettings::current();
    const struct {
        const char* editions;
        const char* kept; // the manager's "portvaneInfo" before the request, or none
        const char* sent; // what the request holds, or null for no "portvaneInfo"
    } rows[] = {
        {"", nullptr, nullptr},
        {"alpha,beta", nullptr, "\"portvaneInfo\":{\"productEdition1\":\"alpha\",\"productEdition2\":\"beta\"}"},
        {"", "{\"tier\":\"x\"}", "\"portvaneInfo\":{\"tier\":\"x\"}"},
        {"solo", "{\"tier\":\"x\"}", "\"portvaneInfo\":{\"productEdition1\":\"solo\",\"tier\":\"x\"}"},
    };
    for (const auto& row : rows) {
        info.erase(staticstring("portvaneInfo"));
        if (row.kept != nullptr) {
            Container* kept = Container::create();
            ASSERT_TRUE(kept->parseJson(row.kept, std::strlen(row.kept)));
            ASSERT_NE(info.insert(staticstring("portvaneInfo"), kept), Container::end());
        }
        settings.productEdition = row.editions;
        rig->reset();
        Container response;
        tamber::PortvaneRequestAccess::request(client, bootstrap, response);
        const auto requests = rig->requests();
        ASSERT_EQ(requests.size(), 1u) << row.editions;
        const std::string& body = requests[0].body;
        if (row.sent == nullptr)
            EXPECT_EQ(body.find("portvaneInfo"), std::string::npos) << body;
        else
            EXPECT_NE(body.find(row.sent), std::string::npos) << row.sent << " in " << body;
    }
    // Editions without an object of the manager's leave an empty one there, sent from then on.
    info.erase(staticstring("portvaneInfo"));
    settings.productEdition = "alpha";
    Container response;
    tamber::PortvaneRequestAccess::request(client, bootstrap, response);
    Container* kept = nullptr;
    ASSERT_NE(info.findContainer(staticstring("portvaneInfo"), kept), Container::end());
    EXPECT_TRUE(kept->empty());
    info.erase(staticstring("portvaneInfo"));
    settings.productEdition.clear();
}

// Building a pre-cache, the stored discovery answer's logging settings are overwritten: off for
// mode 2, full for mode 3; a key of another type stays as it came. The answer served from the
// cache afterwards carries them.
TEST_F(PortvaneRig, BuildingAPrecacheOverwritesTheStoredAnswersLogging)
{
    const std::string cached = "\"code\": 0, \"cache\": {\"onlyFields\": {\"params\": \"locale\"}, "
                               "\"onlineTtl\": 100000, \"offlineTtl\": 100000}";
    std::string sound = answer("", cached);
    sound.replace(sound.find("\"logLevel\": 0"), 13,
                  "\"logLevel\": 0, \"logLevelMin\": 0, \"logLevelMax\": 0, \"debugMode\": true, "
                  "\"debugModeMin\": true, \"restLogToFileMode\": \"on\"");
    const struct {
        int32_t mode;
        const char* stored[5];
    } rows[] = {
        {2,
         {"\"logLevel\":4", "\"logLevelMin\":4", "\"logLevelMax\":4", "\"debugMode\":false",
          "\"restLogToFileMode\":\"on\""}},
        {3,
         {"\"logLevel\":0", "\"logLevelMin\":0", "\"logLevelMax\":4", "\"debugMode\":true", "\"debugModeMin\":false"}},
    };
    for (const auto& row : rows) {
        tamber::CacheManager::GetInstance().deinit();
        ASSERT_TRUE(tamber::CacheManager::GetInstance().init());
        rig->script("\"/portvane/1\": " + sound);
        tamber::RequestSettings::current().precacheMode = row.mode;
        client.networkState = 1;
        Container response;
        tamber::PortvaneRequestAccess::request(client, bootstrap, response);
        EXPECT_TRUE(TamberTest::logHas("PortvaneClient: Building precache, forcing logging to be off.")) << row.mode;
        tamber::RequestSettings::current().precacheMode = 0;
        // The stored answer, found as the next request finds it (the policy keys it by locale).
        tamber::Message probe("configs", "generate", 1, 1);
        probe.params()->insertString(staticstring("locale"), tamber::RequestSettings::current().locale.c_str());
        tamber::CacheKeys keys;
        tamber::string stored;
        {
            tamber::CacheManager& cache = tamber::CacheManager::GetInstance();
            tamber::ScopedLock hold(cache.lock());
            Container* item = cache.findItem("portvane", "", probe, keys);
            Container* cachedResponse = nullptr;
            Container* result = nullptr;
            Container* settings = nullptr;
            ASSERT_TRUE(item != nullptr &&
                        item->findContainer(staticstring("cachedResponse"), cachedResponse) != Container::end() &&
                        cachedResponse->findContainer(staticstring("result"), result) != Container::end() &&
                        result->findContainer(staticstring("clientConfigSettings"), settings) != Container::end())
                << row.mode;
            settings->toJson(stored, false, false);
        }
        for (const char* part : row.stored)
            EXPECT_NE(Text(stored).find(part), std::string::npos) << row.mode << ": " << part << " in " << Text(stored);
    }
}

} // namespace PortvaneDiscoveryTests

// The bootstrap URL's parse, host split and compose, and the discovery client's endpoint
// lookup over overrides and service definitions, with its client configuration.
#include <string>

#include <gtest/gtest.h>

#include "Tamber/Framework/Container.h"
#include "Tamber/Portvane/BootstrapUrl.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Portvane/PortvaneDefaults.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Session/Session.h"
#include "TamberTestSupport.h"

namespace PortvaneEndpointTests {

const std::string kId = "0123456789abcdef0123456789abcdef";

std::string Text(const tamber::string& text)
{
    return std::string(text.c_str(), text.size());
}

TEST(TamberBootstrapUrl, ParsesSplitsAndComposes)
{
    const struct {
        std::string url;
        bool accepted;
        std::string scheme, id, domain, path;
        std::string composed; // when it differs from the input
    } rows[] = {
        {"https://" + kId + ".svc.example.test/portvane/1", true, "https", kId, "svc.example.test", "portvane/1", ""},
        {"http://local.portvane.svc.example.test/portvane/1", true, "http", "local.portvane", "svc.example.test",
         "portvane/1", ""},
        {"https://" + kId + ".example.test/p", true, "https", kId, "example.test", "p", ""},
        {"https://" + kId + ".test/p", true, "https", kId, "test", "p", ""},
        {"https://" + kId + "/p/q", true, "https", kId, "", "p/q", ""},
        {"https://" + kId + ".localhost:8443/portvane/1", true, "https", kId, "localhost:8443", "portvane/1", ""},
        {"https://" + kId.substr(1) + ".example.test/p", false, "", "", "", "", ""},
        {"https://" + kId + "0.example.test/p", false, "", "", "", "", ""},
        {"https://" + kId + ".example.test/", false, "", "", "", "", ""},
        {"https://" + kId + ".example.test", false, "", "", "", "", ""},
        {"://" + kId + ".example.test/p", false, "", "", "", "", ""},
        {"https:/", false, "", "", "", "", ""},
        {"no colon at all", false, "", "", "", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        tamber::BootstrapUrl url;
        const std::string before = Text(url.getUrl());
        ASSERT_EQ(url.setUrl(row.url.c_str()), row.accepted);
        if (!row.accepted) {
            EXPECT_EQ(Text(url.getUrl()), before);
            continue;
        }
        EXPECT_EQ(Text(url.getScheme()), row.scheme);
        EXPECT_EQ(Text(url.getPortvaneId()), row.id);
        EXPECT_EQ(Text(url.getDomain()), row.domain);
        EXPECT_EQ(Text(url.getPath()), row.path);
        EXPECT_EQ(Text(url.getUrl()), row.composed.empty() ? row.url : row.composed);
    }
}

TEST(TamberBootstrapUrl, HostSplitKeepsAtMostThreeDomainLabels)
{
    const struct {
        const char* host;
        const char* id;
        const char* domain;
    } rows[] = {
        {"a.b.c.d.e", "a.b", "c.d.e"}, {"local.portvane.x.y.z", "local.portvane", "x.y.z"},
        {"a.b.c.d/", "a", "b.c.d"},    {".b.c.d", ".b", "c.d"},
        {"a.b.c", "a", "b.c"},         {"a", "a", ""},
    };
    for (const auto& row : rows) {
        tamber::string id;
        tamber::string domain;
        tamber::BootstrapUrl::splitHost(row.host, std::string(row.host).size(), id, domain);
        EXPECT_EQ(Text(id), row.id) << row.host;
        EXPECT_EQ(Text(domain), row.domain) << row.host;
    }
}

TEST(TamberBootstrapUrl, BuiltInUrlNeverLeavesTheMachineAndBadIdsComposeNothing)
{
    tamber::BootstrapUrl url;
    EXPECT_EQ(Text(url.getUrl()),
              std::string("https://") + tamber::PortvaneDefaults::kDefaultId + ".portvane.invalid/portvane/1");
    url.setPortvaneId("0123456789abcdef0123456789abcde"); // 31 characters
    EXPECT_TRUE(url.getUrl().empty());
    url.setPortvaneId(tamber::PORTVANE_URL_VAL_LOCAL);
    EXPECT_EQ(Text(url.getUrl()), "https://local.portvane.portvane.invalid/portvane/1");
    url.setPath("");
    EXPECT_TRUE(url.getUrl().empty());

    // The built-in ids, switched without touching the rest of the URL.
    tamber::PortvaneClient client;
    client.m_bootstrapUrl.setUrl("https://0123456789abcdef0123456789abcdef.localhost:9/p");
    client.selectBuiltInId(true);
    EXPECT_EQ(Text(client.m_bootstrapUrl.getUrl()),
              std::string("https://") + tamber::PortvaneDefaults::kAlternateId + ".localhost:9/p");
    client.selectBuiltInId(false);
    EXPECT_EQ(Text(client.m_bootstrapUrl.getPortvaneId()), tamber::PortvaneDefaults::kDefaultId);
}

tamber::Container* Json(const std::string& text)
{
    tamber::Container* made = tamber::Container::fromJsonText(text.c_str());
    EXPECT_NE(made, nullptr) << text;
    return made;
}

struct TamberPortvaneEndpoints : ::testing::Test {
    tamber::PortvaneClient client;

    void configure(const std::string& json)
    {
        tamber::Container* config = Json(json);
        client.loadClientConfig(config);
        tamber::Container::destroy(config);
    }
    std::string lookup(const char* service, const char* action)
    {
        return Text(client.getServiceEndpoint(tamber::string(service), action));
    }
};

const char* const kServices = R"([
  {"serviceName": "news", "serviceInstances": [{"protocol": "https", "host": "n.localhost:1", "baseUri": "/news/v1",
     "actions": [{"name": "find", "uri": "/find"}, {"name": "empty", "uri": ""}]}]},
  {"serviceName": "stats", "serviceInstances": [{"protocol": "https", "host": "s.localhost:1"}]},
  {"serviceName": "stats", "serviceInstances": [{"protocol": "https", "host": "s2.localhost:1", "baseUri": "/st"}]},
  {"serviceName": "odd", "serviceInstances": [7]},
  {"serviceName": "odd2", "serviceInstances": "not an array"},
  42
])";

TEST_F(TamberPortvaneEndpoints, OverridesComeFirstByServiceAndAction)
{
    configure(R"({"Override_news": "U1", "Override_news_find": "U2", "Override_a_b_c": "U3", "Override_": "U4",
                  "Override_x": 5, "Other": "ignored"})");
    client.setServiceDefs(Json(kServices));
    const struct {
        const char* service;
        const char* action;
        const char* expected;
    } rows[] = {
        {"news", nullptr, "U1"},
        {"news", "find", "U2"},
        {"a", "b_c", "U3"},
        {"", nullptr, "U4"},
        {"news", "other", "https://n.localhost:1/news/v1"},
        {"a", nullptr, ""},
        {"x", nullptr, ""}, // a non-text override is no override
        {"Other", nullptr, ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(lookup(row.service, row.action), row.expected)
            << row.service << " " << (row.action ? row.action : "-");
}

TEST_F(TamberPortvaneEndpoints, DefinitionsGiveTheFirstCompleteInstance)
{
    client.setServiceDefs(Json(kServices));
    const struct {
        const char* service;
        const char* action;
        const char* expected;
    } rows[] = {
        {"news", nullptr, "https://n.localhost:1/news/v1"},
        {"news", "find", "https://n.localhost:1/news/v1/find"},
        {"news", "empty", "https://n.localhost:1/news/v1"},
        {"news", "missing", "https://n.localhost:1/news/v1"},
        {"stats", nullptr, "https://s2.localhost:1/st"}, // the first lacks "baseUri"
        {"odd", nullptr, ""},
        {"odd2", nullptr, ""},
        {"NEWS", nullptr, ""},
        {"unknown", "find", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(lookup(row.service, row.action), row.expected) << row.service;

    client.setServiceDefs(Json(R"({"serviceName": "news"})")); // not an array
    EXPECT_EQ(lookup("news", nullptr), "");
}

TEST_F(TamberPortvaneEndpoints, NothingKnownLogsAnEmptyAnswer)
{
    TamberTest::captureLog();
    tamber::HeapSingleton<tamber::Session>::getInstance()->debugMode = 1;
    client.m_verboseLoggingAllowed = true;
    EXPECT_EQ(lookup("news", nullptr), "");
    EXPECT_EQ(lookup("news", "find"), "");
    tamber::HeapSingleton<tamber::Session>::getInstance()->debugMode = 0;
    bool plain = false;
    bool withAction = false;
    for (const std::string& line : TamberTest::capturedLines()) {
        plain |= line.size() >= 2 && line.find("getServiceEndpoint: service news => ") != std::string::npos &&
                 line.substr(line.find("=> ")).find_first_not_of("=> \r\n") == std::string::npos;
        withAction |= line.find("getServiceEndpoint: service news (action find) => ") != std::string::npos;
    }
    EXPECT_TRUE(plain);
    EXPECT_TRUE(withAction);
}

TEST_F(TamberPortvaneEndpoints, TimeoutsAndBootstrapUrlFromTheConfiguration)
{
    configure(R"({"portvaneConnectTimeout": 0, "portvaneRequestTimeout": 20, "portvaneSleepDuration": 0,
                  "portvaneOperationTimeout": "90", "portvane_url": "https://)" +
              kId + R"(.localhost:9/portvane/1"})");
    EXPECT_EQ(client.m_connectTimeout, 10);
    EXPECT_EQ(client.m_requestTimeout, 20);
    EXPECT_EQ(client.m_sleepDuration, 0);
    EXPECT_EQ(client.m_operationTimeout, 60); // text is no number
    EXPECT_EQ(Text(client.m_bootstrapUrl.getUrl()), "https://" + kId + ".localhost:9/portvane/1");

    tamber::PortvaneClient fresh;
    const std::string builtIn = Text(fresh.m_bootstrapUrl.getUrl());
    for (const char* bad : {"https://abc.localhost:9/portvane/1", "https://local.portvane/", "garbage"}) {
        tamber::Container* config = tamber::Container::create();
        config->insertString(tamber::staticstring(std::string("portvane_url").c_str()), bad);
        fresh.loadClientConfig(config);
        tamber::Container::destroy(config);
        EXPECT_EQ(Text(fresh.m_bootstrapUrl.getUrl()), builtIn) << bad;
    }
    fresh.loadClientConfig(nullptr);
    EXPECT_EQ(fresh.m_connectTimeout, 10);
}

TEST_F(TamberPortvaneEndpoints, StoringWritesTimeoutsAndOverridesBack)
{
    configure(R"({"Override_news": "U1", "Override_news_find": "U2", "Override_": "U4", "keep": true})");
    tamber::Container* received = Json(R"({"portvaneOperationTimeout": 30})");
    client.onClientConfig(received);
    tamber::Container::destroy(received);
    EXPECT_EQ(client.m_operationTimeout, 30);

    tamber::string json;
    ASSERT_TRUE(client.clientConfig()->toJson(json, false, false));
    tamber::Container* stored = Json(Text(json));
    tamber::Container* expected = Json(R"({"Override_news": "U1", "Override_news_find": "U2", "Override_": "U4",
        "keep": true, "portvaneConnectTimeout": 10, "portvaneRequestTimeout": 15, "portvaneSleepDuration": 1,
        "portvaneOperationTimeout": 30})");
    tamber::string storedText;
    tamber::string expectedText;
    stored->toJson(storedText, false, false);
    expected->toJson(expectedText, false, false);
    EXPECT_EQ(Text(storedText), Text(expectedText)); // both in key order
    tamber::Container::destroy(stored);
    tamber::Container::destroy(expected);

    // None of the four: nothing is stored or changed.
    tamber::Container* unrelated = Json(R"({"other": 1})");
    client.onClientConfig(unrelated);
    tamber::Container::destroy(unrelated);
    EXPECT_EQ(client.m_operationTimeout, 30);
}

} // namespace PortvaneEndpointTests

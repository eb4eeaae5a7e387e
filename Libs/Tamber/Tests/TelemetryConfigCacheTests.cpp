// The configuration kept in the response cache: what the cached object holds, a restart that
// restores it from the cache file with the service unreachable, a cache object the loader
// refuses whole, and the refresh that rewrites the cached groups only.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CacheFileOracle.h"
#include "ContentRig.h"
#include "SessionRig.h"
#include "TamberTestSupport.h"
#include "TelemetryRig.h"
#include "Tamber/API/DataServiceTable.h"
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/KeyMaterial.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/Message.h"
#include "Tamber/Rest/RestRequest.h"
#include "Tamber/SSO/SSO_API.h"

namespace TelemetryConfigCacheTests {
namespace {

using tamber::Container;
using tamber::PortvaneClient;
using tamber::Telemetry;
using TelemetryTest::kGroupA;
using TelemetryTest::kGroupB;

const char* const kToken = "0123456789abcdef0123456789abcdef";
const std::string kDefinitions =
    R"({"name": "Start", "eventDefId": "0000000000000000000000000000def1", "priority": 2})";

tamber::staticstring key(const char* text)
{
    return tamber::staticstring::literal(text);
}

std::string configAnswer()
{
    return TelemetryTest::answer("app",
                                 R"({"shouldFlushAtQueueSize": true, "flushAtQueueSize": 7, "flushDelayOnErrors": 4})",
                                 TelemetryTest::group(kGroupA, kDefinitions, 3));
}

std::string run(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
    std::string out;
    char buffer[4096];
    size_t got = 0;
    while (pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        out.append(buffer, got);
    return out;
}

std::string fromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    while (!out.empty() && out.back() == '\0')
        out.pop_back();
    return out;
}

class ConfigCache : public ContentTest::ContentRig {
protected:
    void SetUp() override
    {
        ContentRig::SetUp();
        if (rig == nullptr)
            return;
        telemetry = tamber::HeapSingleton<Telemetry>::getInstance();
        telemetry->deinit();
        telemetry->resetForTests();
        add(*telemetry, 0x103, "/telemetry");
        discovery = tamber::HeapSingleton<PortvaneClient>::getInstance();
        savedState = discovery->state();
        discovery->m_state = PortvaneClient::kStateServiceDefsRetrieved;
        const int64_t later = tamber::Utility::getTime() + 3600;
        tamber::Token::getInstance().setToken(tamber::Token::TOKEN_PLAYER_ACCESS, kToken, later);
        tamber::Token::getInstance().setToken(tamber::Token::TOKEN_PLAYER_REFRESH, kToken, later);
    }
    void TearDown() override
    {
        if (rig != nullptr) {
            tamber::ThreadCommand& commands = tamber::ThreadCommand::getInstance();
            pumpUntil([&] { return commands.queuedCount() == 0 && !commands.hasBusyCommand(); });
            telemetry = tamber::HeapSingleton<Telemetry>::getInstance();
            telemetry->resetForTests();
            discovery->m_state = savedState;
        }
        ContentRig::TearDown();
    }
    int32_t apply(const std::string& json)
    {
        Container response;
        EXPECT_TRUE(response.parseJson(json.c_str())) << json;
        return telemetry->_processServerConfig(response);
    }
    // The decrypted cached answers of the cache file that hold "properties", read by the
    // independent reader.
    std::vector<std::string> configsInFile()
    {
        const std::string oracle = (folder / "oracle.py").string();
        std::ofstream(oracle) << TamberTest::kCacheFileOracle;
        const std::string out = run("python3 '" + oracle + "' '" + (folder / "cache.mzq").string() + "' " +
                                    tamber::getCacheSaltText() + " " + tamber::getCacheKeyText() + " " +
                                    tamber::getCachePayloadKeyText1() + " " + tamber::getCachePayloadKeyText2());
        std::vector<std::string> found;
        std::istringstream lines(out);
        std::string itemKey, field, plain;
        while (lines >> itemKey >> field >> plain) {
            const std::string text = fromHex(plain);
            if (field == "response" && text.find("\"properties\"") != std::string::npos)
                found.push_back(text);
        }
        return found;
    }
    // The cached object as the cache manager holds it for a player id (the empty one before
    // any sign-on).
    std::string cachedJson(const char* player = "")
    {
        tamber::CacheManager& cache = tamber::CacheManager::GetInstance();
        tamber::Message request("telemetry", "configs", 1, 0);
        request.setTokenSelector(2);
        tamber::ScopedLock hold(cache.lock());
        tamber::CacheKeys keys;
        Container* item = cache.findItem("telemetry", player, request, keys);
        Container* cached = nullptr;
        Container* result = nullptr;
        if (item == nullptr || item->findContainer(key("cachedResponse"), cached) == Container::end() ||
            cached->findContainer(key("result"), result) == Container::end())
            return "";
        tamber::string text;
        result->toJson(text, false, true);
        return text.c_str();
    }

    Telemetry* telemetry = nullptr;
    PortvaneClient* discovery = nullptr;
    int32_t savedState = 0;
};

TEST_F(ConfigCache, ARestartRestoresTheConfigurationWhileTheServiceIsDown)
{
    rig->script("\"/telemetry\": {\"json\": " + configAnswer() + "}");
    ASSERT_EQ(telemetry->getServerConfig(0, 0, nullptr), 0);
    ASSERT_EQ(telemetry->configState(), 2u);
    const std::string json = cachedJson();
    ASSERT_FALSE(json.empty()) << "saved when the answer was applied";
    EXPECT_EQ(TamberTest::jqSorted(json, ".properties | length"), "3");
    EXPECT_EQ(TamberTest::jqSorted(json, ".properties[0].forceFlushAtQueueSize"), "7");
    EXPECT_EQ(TamberTest::jqSorted(json, ".eventGroupCache[].status"), "1");
    EXPECT_EQ(TamberTest::jqSorted(json, ".eventGroupCache[].cacheUpdateCount"), "0");
    EXPECT_EQ(TamberTest::jqSorted(json, ".eventGroupCache[].bufferName"), "\"app\"");
    EXPECT_EQ(TamberTest::jqSorted(json, "has(\"sequenceNumber\")"), "false");
    // The file holds the same object, enciphered: read here without this library.
    const std::vector<std::string> inFile = configsInFile();
    ASSERT_EQ(inFile.size(), 1u);
    EXPECT_EQ(TamberTest::jqSorted(inFile[0], ".result"), TamberTest::jqSorted(json));
    EXPECT_EQ(inFile[0].find("0000000000000000000000000000def1") != std::string::npos, true);
    EXPECT_EQ(TamberTest::readFile((folder / "cache.mzq").string()).find("forceFlushAtQueueSize"), std::string::npos)
        << "not in the clear";

    // Run two: fresh objects, the cache read back from its file, the service unreachable.
    telemetry->deinit();
    tamber::APIManager::GetInstance().clearEntriesForTests();
    added.clear();
    tamber::HeapSingleton<Telemetry>::destroyInstance();
    tamber::CacheManager::GetInstance().deinit();
    tamber::CacheManager::GetInstance().init();
    rig->reset();
    discovery->m_state = 1;
    tamber::APIManager& manager = tamber::APIManager::GetInstance();
    tamber::APIManager::Registration record;
    record.apiId = tamber::TAMBER_API_COMMON;
    manager.addApi(&core, record);
    record.apiId = tamber::TAMBER_API_RestRequest;
    manager.addApi(tamber::HeapSingleton<tamber::RestRequest>::getInstance(), record);
    record.apiId = tamber::TAMBER_API_SSO_API;
    manager.addApi(&signOn, record);
    telemetry = tamber::HeapSingleton<Telemetry>::getInstance();
    add(*telemetry, 0x103, "/telemetry");
    EXPECT_EQ(telemetry->configState(), 1u) << "restored at init";
    {
        tamber::ScopedLock hold(telemetry->lock());
        EXPECT_EQ(telemetry->buffer(0).m_flushAtQueueSize, 7);
        EXPECT_EQ(telemetry->buffer(0).m_flushDelayOnErrors, 4);
        EXPECT_EQ(telemetry->buffer(0).m_flushRetryCount, 1) << "not stored";
    }
    EXPECT_EQ(telemetry->QueueEvent(TelemetryTest::event("Start"), 0, 0, nullptr), 0);
    EXPECT_EQ(rig->requestCount("/telemetry"), 0);

    discovery->m_state = PortvaneClient::kStateServiceDefsRetrieved;
    rig->script("\"/telemetry\": {\"batch\": {}}");
    EXPECT_EQ(telemetry->FlushQueue(0, 0, nullptr, 0, nullptr), 1);
    EXPECT_EQ(rig->requestCount("/telemetry"), 1) << "the event filed while down arrives";
}

TEST_F(ConfigCache, TheSequenceNumberIsStoredOnlyWithItsSwitch)
{
    Container config;
    config.insertBool(key("saveTelemetrySequenceNumber"), true);
    telemetry->onClientConfig(&config);
    ASSERT_EQ(apply(configAnswer()), 0);
    EXPECT_EQ(telemetry->QueueEvent(TelemetryTest::event("Start"), 0, 0, nullptr), 0);
    Container built;
    ASSERT_EQ(telemetry->_buildConfigsCache(built), 0);
    int64_t sequence = -1;
    built.findI64(key("sequenceNumber"), sequence);
    EXPECT_EQ(sequence, 1);
}

TEST_F(ConfigCache, WithoutAGroupStoreThreeEntriesAndNoGroupsAreWrittenAndRefused)
{
    Container built;
    ASSERT_EQ(telemetry->_buildConfigsCache(built), 0);
    tamber::string text;
    built.toJson(text, false, true);
    EXPECT_EQ(TamberTest::jqSorted(text.c_str(), ".properties | length"), "3");
    EXPECT_EQ(TamberTest::jqSorted(text.c_str(), "has(\"eventGroupCache\")"), "false");
    EXPECT_EQ(telemetry->_applyCachedConfigs(built), -103);
}

TEST_F(ConfigCache, AMalformedCacheObjectIsRefusedWhole)
{
    ASSERT_EQ(apply(configAnswer()), 0);
    Container good;
    ASSERT_EQ(telemetry->_buildConfigsCache(good), 0);
    tamber::string goodText;
    good.toJson(goodText, false, true);
    ASSERT_EQ(telemetry->_applyCachedConfigs(good), 0) << "a sound object is taken";
    const std::string group = std::string(".eventGroupCache[\"") + kGroupA + "\"]";
    const std::string edits[] = {
        ".properties = 5",
        ".properties[1].settingsFlagsTag = \"4\"",
        ".properties[0] = 7",
        "del(.properties[2].name)",
        group + ".bufferId = 3",
        group + ".bufferId = -1",
        group + ".bufferId = \"0\"",
        group + ".eventDefs[0].eventDefId = \"not-an-id\"",
        group + ".eventDefs[0].priority = \"high\"",
        group + ".eventDefs[0] = []",
        group + ".status = \"1\"",
        ".eventGroupCache = [1]",
        ".eventGroupCache[\"not-an-id\"] = .eventGroupCache[]",
        ".eventGroupCache = ([range(2000)] | map({key: (tostring | (\"0\" * (32 - length)) + .), value: {}}) "
        "| from_entries)",
        // Deep members anywhere, below what the JSON reader takes: refused, not walked.
        group + ".eventDefs[0].extra = (reduce range(200) as $i (1; [.]))",
        ".properties[0].extra = (reduce range(200) as $i (1; {a: .}))",
        group + ".extra = (reduce range(100) as $i (\"x\"; [.]))",
    };
    // One jq run makes every edited text, a line each in the order of the edits.
    std::string filter;
    for (const std::string& edit : edits)
        filter += (filter.empty() ? "(" : ", (") + edit + ")";
    const std::string editedTexts = TamberTest::jqSorted(goodText.c_str(), filter);
    ASSERT_NE(editedTexts, "jq failed") << filter;
    std::vector<std::string> editedLines;
    for (size_t from = 0; from <= editedTexts.size();) {
        const size_t end = std::min(editedTexts.find('\n', from), editedTexts.size());
        editedLines.push_back(editedTexts.substr(from, end - from));
        from = end + 1;
    }
    ASSERT_EQ(editedLines.size(), std::size(edits)) << "one text per edit";
    const std::string unedited = TamberTest::jqSorted(goodText.c_str());
    for (size_t index = 0; index < std::size(edits); ++index) {
        const std::string& edit = edits[index];
        const std::string& edited = editedLines[index];
        ASSERT_NE(edited, unedited) << edit << ": the edit changed nothing";
        Container hostile;
        ASSERT_TRUE(hostile.parseJson(edited.c_str())) << edit;
        const Container* activeBefore = telemetry->activeEvents();
        const Container* storeBefore = telemetry->groupStore();
        EXPECT_EQ(telemetry->_applyCachedConfigs(hostile), -103) << edit;
        EXPECT_EQ(telemetry->activeEvents(), activeBefore) << edit;
        EXPECT_EQ(telemetry->groupStore(), storeBefore) << edit;
    }
}

TEST_F(ConfigCache, RefreshRebuildsTheStoredGroupsAndLeavesTheActiveEvents)
{
    ASSERT_EQ(apply(configAnswer()), 0);
    const Container* active = telemetry->activeEvents();
    const std::string full = R"({"result": [{"configDefId": "c", "name": "app", "properties": {}, "serverTime": 9,
        "eventDefGroups": [)" +
                             TelemetryTest::group(kGroupB, kDefinitions, 8) + R"(]}, 4, "x"]})";
    rig->script("\"/telemetry\": {\"json\": " + full + "}");
    Container response;
    EXPECT_EQ(telemetry->refreshConfigCache(response), 0);
    EXPECT_EQ(telemetry->activeEvents(), active);
    const std::string json = cachedJson();
    EXPECT_EQ(TamberTest::jqSorted(json, ".eventGroupCache | keys"),
              TamberTest::jqSorted(std::string("[\"") + kGroupB + "\"]"));
}

TEST_F(ConfigCache, ASignedOnPlayerGetsAnItemOfItsOwn)
{
    rig->script("\"/telemetry\": {\"json\": " + configAnswer() + "}");
    ASSERT_EQ(telemetry->getServerConfig(0, 0, nullptr), 0);
    ASSERT_FALSE(cachedJson().empty());
    const char* const player = "0123456789abcdef0123456789abcd99";
    EXPECT_EQ(cachedJson(player), cachedJson()) << "a player without an item of its own reads the shared one";
    EXPECT_EQ(configsInFile().size(), 1u);

    // Signed on as that player, the next configuration applied is kept under its id too.
    tamber::SSO_API* sso = tamber::HeapSingleton<tamber::SSO_API>::getInstance();
    sso->m_sessionStatus.accountType = 3;
    sso->m_sessionStatus.playerId = player;
    tamber::APIManager::GetInstance().notifyLoggedOn(false);
    rig->script(
        "\"/telemetry\": {\"json\": " +
        TelemetryTest::answer("app", R"({"flushAtQueueSize": 9})", TelemetryTest::group(kGroupA, kDefinitions, 4)) +
        "}");
    const int32_t applied = telemetry->getServerConfig(0, 0, nullptr);
    const std::string mine = cachedJson(player);
    const std::string anonymous = cachedJson();
    sso->m_sessionStatus.reset();
    ASSERT_EQ(applied, 0);
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(TamberTest::jqSorted(mine, ".properties[0].forceFlushAtQueueSize"), "9");
    EXPECT_EQ(TamberTest::jqSorted(anonymous, ".properties[0].forceFlushAtQueueSize"), "7")
        << "the item of the empty id stays as the run before sign-on left it";
    // Both are in the file, read without this library.
    const std::vector<std::string> inFile = configsInFile();
    ASSERT_EQ(inFile.size(), 2u);
    std::set<std::string> flushSizes;
    for (const std::string& each : inFile)
        flushSizes.insert(TamberTest::jqSorted(each, ".result.properties[0].forceFlushAtQueueSize"));
    EXPECT_EQ(flushSizes, (std::set<std::string>{"7", "9"}));
}

} // namespace
} // namespace TelemetryConfigCacheTests

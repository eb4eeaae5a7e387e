#include "Tamber/Cache/CacheManager.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TamberTestSupport.h"
#include "Tamber/Cache/CacheKey.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/TimeUtility.h"

namespace CacheManagerTests {

using tamber::CacheKeys;
using tamber::CacheManager;
using tamber::Container;
using tamber::staticstring;

using Owned = std::unique_ptr<Container, void (*)(Container*)>;

Owned json(const std::string& text)
{
    Owned made(Container::fromJsonText(text.c_str()), &Container::destroy);
    EXPECT_NE(made, nullptr) << text;
    return made;
}

std::string keyOf(const std::string& request, const std::string& action)
{
    Owned message = json(request);
    Owned rules = json(action);
    CacheKeys keys;
    if (!message || !rules || !tamber::CacheKey::computeItemKey(*message, *rules, keys))
        return {};
    return keys.m_itemKey.c_str();
}

std::string md5sum(const std::string& text)
{
    const std::string command = "printf '%s' '" + text + "' | md5sum";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
    char digest[33] = {};
    if (!pipe || std::fread(digest, 1, 32, pipe.get()) != 32)
        return {};
    std::string upper(digest);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

TEST(CacheKey, ItemKeyIsTheDigestOfTheSelectedFields)
{
    const std::string only = R"({"onlyFields": {"params": "key1,key2"}})";
    const std::string expected = "34EE7D0C1C77C571D5BD82AC53581228";
    EXPECT_EQ(md5sum(R"({"header":{},"params":{"key1":23,"key2":42}})"), expected);
    EXPECT_EQ(keyOf(R"({"header": {"action": "a.b"}, "params": {"key1": 23, "key2": 42, "other": 1}})", only),
              expected);
    EXPECT_EQ(keyOf(R"({"params": {"key2": 42, "key1": 23}})", only), expected);
    // Empty pieces of the list are dropped.
    EXPECT_EQ(keyOf(R"({"params": {"key2": 42, "key1": 23}})", R"({"onlyFields": {"params": ",key1,,key2,"}})"),
              expected);
    // No rule: no key.
    EXPECT_EQ(keyOf(R"({"params": {"key1": 23}})", R"({"onlyFields": {}})"), "");
}

TEST(CacheKey, PerCallFieldsDoNotChangeTheKey)
{
    const std::string ignore = R"({"ignoreFields": {"params": "noise"}})";
    const std::string base = keyOf(R"({"header": {"action": "a.b", "actionVersion": 1}, "params": {"k": 1}})", ignore);
    ASSERT_EQ(base.size(), 32u);
    const char* const same[] = {
        R"({"header": {"action": "a.b", "actionVersion": 1, "accessToken": "t", "refreshToken": "r", "appContext": 5,
            "appVersion": "1", "productVersion": 2, "productEdition": "e"}, "params": {"k": 1}})",
        R"({"header": {"action": "a.b", "actionVersion": 1}, "params": {"k": 1, "preCache": true,
            "precacheProductEdition": "x", "noise": 9}})",
    };
    for (const char* request : same)
        EXPECT_EQ(keyOf(request, ignore), base) << request;
    EXPECT_NE(keyOf(R"({"header": {"action": "a.b", "actionVersion": 2}, "params": {"k": 1}})", ignore), base);
    EXPECT_NE(keyOf(R"({"header": {"action": "a.b", "actionVersion": 1}, "params": {"k": 2}})", ignore), base);
}

TEST(CacheKey, SplitDropsEmptyPieces)
{
    std::vector<tamber::string> pieces;
    EXPECT_TRUE(tamber::CacheKey::split("a,,b,", ",", pieces));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_STREQ(pieces[0].c_str(), "a");
    EXPECT_STREQ(pieces[1].c_str(), "b");
    EXPECT_TRUE(tamber::CacheKey::split("a==b", "==", pieces));
    EXPECT_EQ(pieces.size(), 2u);
    EXPECT_FALSE(tamber::CacheKey::split("a,b", "", pieces));
    EXPECT_TRUE(pieces.empty());
}

// A fresh, initialised cache per case.
class Cache : public ::testing::Test {
protected:
    void SetUp() override
    {
        TamberTest::captureAsserts();
        folder = std::filesystem::temp_directory_path() / ("tamber-cache-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        auto& paths = tamber::FilepathManager::GetInstance();
        paths.reset();
        paths.init();
        for (auto type : {tamber::FilepathManager::TYPE_PERM, tamber::FilepathManager::TYPE_CERTS})
            paths.SetPath(type, (folder.string() + "/").c_str());
        ASSERT_TRUE(cache.init());
        cache.clearCache();
    }
    void TearDown() override
    {
        cache.deinit();
        tamber::FilepathManager::GetInstance().reset();
        std::filesystem::remove_all(folder);
    }
    std::string path(const char* name) const { return (folder / name).string(); }

    static std::string request(int64_t key1)
    {
        return R"({"header": {"action": "svc.get", "actionVersion": 1}, "params": {"key1": )" + std::to_string(key1) +
               "}}";
    }
    static std::string response(const std::string& policy, int32_t value = 1)
    {
        return R"({"header": {"code": 0, "appContext": 5, "cache": {"onlyFields": {"params": "key1"}, )" + policy +
               R"(}}, "result": {"v": )" + std::to_string(value) + "}}";
    }
    Container* store(const std::string& requestText, const std::string& responseText, const char* player = "")
    {
        Owned message = json(requestText);
        Owned answer = json(responseText);
        CacheKeys keys;
        if (cache.findItem("svc", player, *message, keys) != nullptr)
            return nullptr;
        CacheKeys fresh;
        tamber::CacheKey::keysFromRequest("svc", player, *message, fresh);
        if (!cache.createItemFromServerData(*message, *answer, fresh))
            return nullptr;
        return cache.findItem("svc", player, *message, keys);
    }
    Container* find(const std::string& requestText, const char* player = "")
    {
        Owned message = json(requestText);
        CacheKeys keys;
        return cache.findItem("svc", player, *message, keys);
    }
    static int64_t number(Container& item, const char* key, int64_t fallback = -99)
    {
        int64_t value = fallback;
        item.findI64(staticstring(key), value);
        return value;
    }

    CacheManager& cache = CacheManager::GetInstance();
    std::filesystem::path folder;
};

TEST_F(Cache, ProtectTextChoosesTypeAndIndex)
{
    const struct {
        const char* protect;
        int64_t type;
        int64_t index;
        const char* key;
    } rows[] = {
        {nullptr, 0, -99, nullptr}, {"1=2", 1, 2, nullptr}, {"1=7", 1, 3, nullptr}, {"1=-1", 1, 3, nullptr},
        {"3", 1, 0, nullptr},       {"3=", 1, 0, nullptr},  {"9", 1, 0, nullptr},   {"3=secret", 3, -99, "secret"},
        {"2=1", 2, 1, nullptr},     {"0", 1, 0, nullptr},   {"1", 1, 0, nullptr},
    };
    int64_t key = 0;
    for (const auto& row : rows) {
        const std::string policy = std::string("\"cacheId\": \"a\"") +
                                   (row.protect ? std::string(", \"protect\": \"") + row.protect + "\"" : "");
        Container* item = store(request(++key), response(policy));
        ASSERT_NE(item, nullptr) << row.protect;
        EXPECT_EQ(number(*item, "ptype"), row.type) << row.protect;
        EXPECT_EQ(number(*item, "pidx"), row.index) << row.protect;
        auto pkey = item->find(staticstring("pkey"));
        if (row.key == nullptr) {
            EXPECT_EQ(pkey, Container::end()) << row.protect;
        } else {
            ASSERT_NE(pkey, Container::end());
            ASSERT_TRUE(pkey->isOfType(Container::T_Binary));
        }
    }
    const auto asserts = TamberTest::assertExpressions();
    EXPECT_NE(std::find(asserts.begin(), asserts.end(), "type != eCipherMode_PreSharedPlayerIdSaltedKey"),
              asserts.end());
}

TEST_F(Cache, StoredResponseLosesPerCallHeaderFields)
{
    Container* item = store(request(1), response("\"cacheId\": \"a\", \"onlineTtl\": 10, \"offlineTtl\": 20"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(number(*item, "onlineTtl"), 10);
    EXPECT_EQ(number(*item, "offlineTtl"), 20);
    Container* stored = nullptr;
    Container* header = nullptr;
    ASSERT_NE(item->findContainer(staticstring("cachedResponse"), stored), Container::end());
    ASSERT_NE(stored->findContainer(staticstring("header"), header), Container::end());
    EXPECT_FALSE(header->exists(staticstring("appContext")));
    EXPECT_TRUE(header->exists(staticstring("cache")));
    // No policy, or a disabled action: nothing stored, and the disabled action misses later.
    EXPECT_EQ(store(request(2), R"({"header": {"code": 0}, "result": {}})"), nullptr);
    EXPECT_EQ(store(request(3), response("\"cacheId\": \"a\", \"disable\": true")), nullptr);
    EXPECT_EQ(find(request(1)), nullptr);
}

TEST_F(Cache, ExpiryByMode)
{
    Container* item = store(request(1), response("\"cacheId\": \"a\""));
    ASSERT_NE(item, nullptr);
    const int64_t now = tamber::Utility::getTime();
    const struct {
        int64_t online;
        int64_t offline;
        int64_t delta;
        bool expired[3];
    } rows[] = {
        {-1, -1, 1000000, {false, false, false}}, {0, 100, 0, {true, false, false}},
        {10, 100, 50, {true, false, false}},      {10, 100, 100, {true, true, true}},
        {100, 10, 50, {false, true, false}},
    };
    for (const auto& row : rows) {
        item->insertI64(staticstring("onlineTtl"), row.online);
        item->insertI64(staticstring("offlineTtl"), row.offline);
        item->insertI64(staticstring("insertionEpoch"), now - row.delta);
        for (int32_t mode = 0; mode < 3; ++mode)
            EXPECT_EQ(cache.isExpired(*item, mode, false), row.expired[mode])
                << row.online << "/" << row.offline << " at " << row.delta << " mode " << mode;
        EXPECT_FALSE(cache.isExpired(*item, 9, false));
    }
    // Without an offline lifetime the online one counts offline too.
    item->erase(staticstring("offlineTtl"));
    item->insertI64(staticstring("onlineTtl"), 10);
    item->insertI64(staticstring("insertionEpoch"), now - 20);
    EXPECT_TRUE(cache.isExpired(*item, 1, false));
    item->erase(staticstring("insertionEpoch"));
    EXPECT_FALSE(cache.isExpired(*item, 0, false));
}

TEST_F(Cache, PlayerItemsAreSearchedBeforeSharedOnes)
{
    ASSERT_NE(store(request(1), response("\"cacheId\": \"shared\"", 1)), nullptr);
    // The player's own copy of the same request.
    Owned message = json(request(1));
    Owned answer = json(response("\"cacheId\": \"mine\", \"userControl\": true", 2));
    CacheKeys keys;
    tamber::CacheKey::keysFromRequest("svc", "p1", *message, keys);
    ASSERT_TRUE(cache.createItemFromServerData(*message, *answer, keys));

    const auto idOf = [](Container* item) {
        tamber::string id;
        if (item != nullptr)
            item->findString(staticstring("cacheId"), id);
        return std::string(id.c_str());
    };
    EXPECT_EQ(idOf(find(request(1), "p1")), "mine");
    EXPECT_EQ(idOf(find(request(1), "p2")), "shared");
    EXPECT_EQ(idOf(find(request(1), "")), "shared");
    // Only in the shared container: the player with a container of its own does not see it.
    ASSERT_NE(store(request(2), response("\"cacheId\": \"other\"")), nullptr);
    EXPECT_EQ(find(request(2), "p1"), nullptr);
    EXPECT_NE(find(request(2), "p2"), nullptr);
}

TEST_F(Cache, UpdateKeepsAnUnchangedResponseAndReplacesAChangedOne)
{
    Container* item = store(request(1), response("\"cacheId\": \"v1\", \"onlineTtl\": 5", 1));
    ASSERT_NE(item, nullptr);
    item->insertI64(staticstring("insertionEpoch"), 7);
    Owned message = json(request(1));
    CacheKeys keys;
    ASSERT_EQ(cache.findItem("svc", "", *message, keys), item);

    Owned same = json(response("\"cacheId\": \"v1\", \"onlineTtl\": 50", 2));
    ASSERT_TRUE(cache.updateItem(*item, *message, *same, keys));
    Container* kept = find(request(1));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(number(*kept, "onlineTtl"), 50);
    EXPECT_GT(number(*kept, "insertionEpoch"), 7);
    tamber::string text;
    kept->toJson(text, false, true);
    EXPECT_NE(std::string(text.c_str()).find("\"v\":1"), std::string::npos) << text.c_str();

    Owned changed = json(response("\"cacheId\": \"v2\"", 3));
    ASSERT_TRUE(cache.updateItem(*kept, *message, *changed, keys));
    Container* replaced = find(request(1));
    ASSERT_NE(replaced, nullptr);
    text.clear();
    replaced->toJson(text, false, true);
    EXPECT_NE(std::string(text.c_str()).find("\"v\":3"), std::string::npos) << text.c_str();
    EXPECT_NE(std::string(text.c_str()).find("\"cacheId\":\"v2\""), std::string::npos);
}

TEST_F(Cache, ExpireAndDeleteByRequest)
{
    Container* item = store(request(1), response("\"cacheId\": \"a\", \"onlineTtl\": 100, \"offlineTtl\": 1000"));
    ASSERT_NE(item, nullptr);
    Owned message = json(request(1));
    CacheKeys keys;
    for (int32_t mode : {0, 1, 2}) {
        item->insertI64(staticstring("insertionEpoch"), tamber::Utility::getTime());
        EXPECT_FALSE(cache.isExpired(*item, mode, false)) << mode;
        EXPECT_TRUE(cache.expireItemInCache("svc", "", *message, keys, mode)) << mode;
        EXPECT_TRUE(cache.isExpired(*item, mode, false)) << mode;
    }
    Owned other = json(request(2));
    EXPECT_FALSE(cache.expireItemInCache("svc", "", *other, keys, 0));
    EXPECT_FALSE(cache.deleteItem("svc", "", *other, keys));
    EXPECT_TRUE(cache.deleteItem("svc", "", *message, keys));
    EXPECT_EQ(find(request(1)), nullptr);
    EXPECT_FALSE(cache.deleteItem("svc", "", *message, keys));
}

TEST_F(Cache, ClientDataReplacesTheItemWithTheNextId)
{
    Owned message = json(request(1));
    const auto storeData = [&](int32_t value) {
        Owned data = json(R"({"result": {"v": )" + std::to_string(value) + "}}");
        CacheKeys keys;
        cache.findItem("svc", "", *message, keys);
        if (keys.m_itemKey.size() == 0)
            tamber::CacheKey::keysFromRequest("svc", "", *message, keys);
        return cache.createItemFromClientData(*message, *data, 60, 120, "key1", true, false, keys);
    };
    ASSERT_TRUE(storeData(1));
    tamber::string first;
    find(request(1))->findString(staticstring("cacheId"), first);
    ASSERT_TRUE(storeData(2));
    Container* item = find(request(1));
    ASSERT_NE(item, nullptr);
    tamber::string second;
    item->findString(staticstring("cacheId"), second);
    EXPECT_EQ(std::string(first.c_str()).size(), 32u);
    EXPECT_EQ(std::stoull(second.c_str(), nullptr, 16), std::stoull(first.c_str(), nullptr, 16) + 1);
    EXPECT_EQ(number(*item, "offlineTtl"), 120);
    EXPECT_EQ(number(*item, "ptype"), 1);
    tamber::string text;
    item->toJson(text, false, true);
    EXPECT_NE(std::string(text.c_str()).find("\"v\":2"), std::string::npos) << text.c_str();
}

} // namespace CacheManagerTests

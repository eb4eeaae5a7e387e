/*
 * Drives the cache manager through real files in a temporary folder: what a save writes, what a
 * load accepts, drops or refuses, how the pre-cache merges, and how settings objects survive a
 * restart. The fixture's helpers build requests that differ by one number, key1, so a test can
 * store an item under a number and find it again. A restart is played by deinit followed by init,
 * which loads cache.mzq. Some files are made or altered as text to reach states a normal save does
 * not give.
 */
#include "Tamber/Cache/CacheFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "CacheFileOracle.h"
#include "TamberTestSupport.h"
#include "Tamber/Cache/CacheKey.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Cache/ObjectCache.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/KeyMaterial.h"
#include "Tamber/Framework/TimeUtility.h"

namespace CacheFileTests {

namespace fs = std::filesystem;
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

// Gives the command's standard output, or an empty string when the pipe cannot be opened. The exit
// status is dropped, so callers judge a failure by the output.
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

using TamberTest::kCacheFileOracle;

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

class CacheFile : public ::testing::Test {
protected:
    // The process id in the folder name keeps runs at the same time apart, and remove_all clears
    // what an earlier process with that id may have left. Both path types point at the one folder,
    // so the cache and pre-cache files lie side by side.
    void SetUp() override
    {
        TamberTest::captureLog();
        TamberTest::captureAsserts();
        folder = fs::temp_directory_path() / ("tamber-cachefile-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        auto& paths = tamber::FilepathManager::GetInstance();
        paths.reset();
        paths.init();
        for (auto type : {tamber::FilepathManager::TYPE_PERM, tamber::FilepathManager::TYPE_CERTS})
            paths.SetPath(type, (folder.string() + "/").c_str());
    }
    // The manager is one object for the whole process, so it is closed here, while its paths and
    // folder still exist, before the next test calls init.
    void TearDown() override
    {
        cache.deinit();
        tamber::FilepathManager::GetInstance().reset();
        fs::remove_all(folder);
    }

    static std::string request(int64_t key1)
    {
        return R"({"header": {"action": "svc.get", "actionVersion": 1}, "params": {"key1": )" + std::to_string(key1) +
               "}}";
    }
    // The policy text goes behind the two lifetimes with its comma added here, so callers pass
    // bare fields such as "protect": "1". The onlyFields rule makes key1 the part of the request
    // that tells items apart.
    static std::string response(const std::string& policy, int32_t value)
    {
        return R"({"header": {"code": 0, "cache": {"onlyFields": {"params": "key1"}, "cacheId": "c", )"
               R"("onlineTtl": 1000, "offlineTtl": 1000)" +
               (policy.empty() ? std::string() : ", " + policy) + R"(}}, "result": {"v": )" + std::to_string(value) +
               "}}";
    }
    // Stores the answer; its item key back.
    std::string store(int64_t key1, const std::string& policy, int32_t value = 1, const char* player = "")
    {
        Owned message = json(request(key1));
        Owned answer = json(response(policy, value));
        CacheKeys keys;
        tamber::CacheKey::keysFromRequest("svc", player, *message, keys);
        EXPECT_TRUE(cache.createItemFromServerData(*message, *answer, keys));
        // Read after the create, as the rule for the item key comes with the answer.
        return keys.m_itemKey.c_str();
    }
    Container* find(int64_t key1, const char* player = "")
    {
        Owned message = json(request(key1));
        CacheKeys keys;
        return cache.findItem("svc", player, *message, keys);
    }
    // An item that was not found and one without a response both give an empty string, so one
    // comparison covers presence and content.
    static std::string compact(Container* item)
    {
        Container* stored = nullptr;
        if (item == nullptr || item->findContainer(staticstring("cachedResponse"), stored) == Container::end())
            return {};
        tamber::string text;
        stored->toJson(text, false, false);
        return text.c_str();
    }
    std::string path(const char* name) const { return (folder / name).string(); }
    void write(const char* name, const std::string& text) const { std::ofstream(path(name), std::ios::binary) << text; }
    // A file of one plain (type 0) item under svc/svc.get-1, with the given version.
    std::string plainFile(const std::string& version, const std::string& itemFields = "\"ptype\": 0") const
    {
        // Stored payloads carry a terminator: 18 characters and a zero make 19 bytes. They pass
        // through the shell as hex, which needs no escaping, and -w0 keeps the base64 on one line
        // so that it fits a JSON string.
        const std::string payload = std::string(R"({"result":{"v":7}})") + '\0';
        const std::string encoded = run("printf '%s' '" + hex(payload) + "' | xxd -r -p | base64 -w0");
        return R"({"version": ")" + version +
               R"(", "svc": {"svc.get-1": {"onlyFields": {"params": "key1"}, )"
               R"("cachedItems": {")" +
               itemKeyOf(7) + R"(": {"insertionEpoch": )" + std::to_string(tamber::Utility::getTime()) +
               R"(, "onlineTtl": -1, "offlineTtl": -1, "cacheId": "x", "_cachedResponse": ")" + encoded + "\", " +
               itemFields + "}}}}}";
    }
    // Works out the key without the cache, from the same rule that response() and plainFile()
    // carry. If the three drift apart, files made by hand no longer match what find() asks for.
    static std::string itemKeyOf(int64_t key1)
    {
        Owned message = json(request(key1));
        Owned rules = json(R"({"onlyFields": {"params": "key1"}})");
        CacheKeys keys;
        tamber::CacheKey::computeItemKey(*message, *rules, keys);
        return keys.m_itemKey.c_str();
    }

    CacheManager& cache = CacheManager::GetInstance();
    fs::path folder;
};

// Checks the saved file with a second reader, a Python script, and then with the library itself
// after a restart. Five protection policies give five items, with key1 from 1 to 5 and values from
// 11 to 55.
TEST_F(CacheFile, SavedPayloadsDecryptWithAnIndependentReader)
{
    ASSERT_TRUE(cache.init());
    const std::string itemKeyText = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    std::map<std::string, std::string> expected; // item key -> compact response
    std::map<std::string, std::string> pkeys;
    const std::string policies[] = {"", "\"protect\": \"1\"", "\"protect\": \"1=1\"", "\"protect\": \"1=5\"",
                                    "\"protect\": \"3=" + itemKeyText + "\""};
    int32_t value = 0;
    for (const std::string& policy : policies) {
        ++value;
        const std::string key = store(value, policy, value * 11);
        expected[key] = compact(find(value));
        if (policy.find("3=") != std::string::npos)
            pkeys[key] = itemKeyText;
    }
    ASSERT_TRUE(cache.saveCache(""));
    EXPECT_FALSE(cache.isDirty());
    struct stat info {};
    ASSERT_EQ(::stat(path("cache.mzq").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(path("cache.mzq.tmp")));

    write("oracle.py", kCacheFileOracle);
    const std::string out = run("python3 '" + path("oracle.py") + "' '" + path("cache.mzq") + "' " +
                                tamber::getCacheSaltText() + " " + tamber::getCacheKeyText() + " " +
                                tamber::getCachePayloadKeyText1() + " " + tamber::getCachePayloadKeyText2());
    std::istringstream lines(out);
    std::string itemKey, field, plain;
    size_t responses = 0;
    while (lines >> itemKey >> field >> plain) {
        if (field == "pkey") {
            EXPECT_EQ(plain, hex(pkeys[itemKey] + '\0'));
            continue;
        }
        ++responses;
        ASSERT_TRUE(expected.count(itemKey)) << itemKey;
        EXPECT_FALSE(expected[itemKey].empty());
        EXPECT_EQ(plain, hex(expected[itemKey] + '\0')) << itemKey;
    }
    // Without this count a script that printed nothing would pass, as the loop body would not run.
    EXPECT_EQ(responses, expected.size()) << out;

    // Read back by this library: every item, the same responses, the type 3 key in the clear.
    cache.deinit();
    ASSERT_TRUE(cache.init());
    for (int32_t i = 1; i <= value; ++i)
        EXPECT_EQ(compact(find(i)), expected[itemKeyOf(i)]) << i;
    // Item 5 is the one with the type 3 policy. Its key comes back as 64 characters, without the
    // terminator byte the file holds.
    Container* typed = find(5);
    ASSERT_NE(typed, nullptr);
    auto pkey = typed->find(staticstring("pkey"));
    ASSERT_NE(pkey, Container::end());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pkey->AsBinary().data()), pkey->AsBinary().size()),
              itemKeyText);
}

TEST_F(CacheFile, VersionAndDebugRows)
{
    const struct {
        const char* file;
        std::string text;
        bool precache;
        bool read;
    } rows[] = {
        {"cache.mzq", plainFile("1.12.0"), false, true},
        {"cache.mzq", plainFile("1.13.0.1"), false, true},
        {"cache.mzq", plainFile("1.11.9"), false, false},
        {"cache.mzq", plainFile("1.13.0.2"), false, false},
        {"cache.mzq", plainFile("1.13.0.1").replace(1, 0, "\"debugCache\": true, "), false, false},
        {"cache.mzq", plainFile("1.13.0.1").replace(1, 0, "\"debugCache\": false, "), false, true},
        {"precache.mzq", plainFile("1.13.0"), true, false},
        {"precache.mzq", plainFile("1.13.0.1"), true, true},
    };
    for (const auto& row : rows) {
        // init loads a cache file by itself, so old files go before it and the row's file is
        // written after it; the load under test is then the explicit call.
        fs::remove(path("cache.mzq"));
        fs::remove(path("precache.mzq"));
        ASSERT_TRUE(cache.init());
        cache.clearCache();
        write(row.file, row.text);
        const bool read = row.precache ? cache.loadPrecache("") : cache.loadCache("");
        EXPECT_EQ(read, row.read) << row.text.substr(0, 60);
        EXPECT_EQ(compact(find(7)), row.read ? R"({"result":{"v":7}})" : "") << row.text.substr(0, 60);
        if (!row.precache) {
            // A refused cache file is rewritten at once, empty.
            Owned rewritten = json(TamberTest::readFile(path("cache.mzq")));
            ASSERT_NE(rewritten, nullptr);
            EXPECT_EQ(rewritten->exists(staticstring("svc")), row.read);
        }
        cache.deinit();
    }
    EXPECT_TRUE(TamberTest::logHas("Cache is not in proper debug mode file: TRUE != debug: FALSE"));
}

// Types outside the known range are brought to its nearer end: 7 is read like 3, and -2 like 0,
// the plain form. The items must still open with their right payload.
TEST_F(CacheFile, TypeAndIndexAreBoundedWhenRead)
{
    ASSERT_TRUE(cache.init());
    store(1, "\"protect\": \"3=00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\"", 5);
    store(2, "\"protect\": \"1=5\"", 6);
    ASSERT_TRUE(cache.saveCache(""));
    cache.deinit();
    std::string text = TamberTest::readFile(path("cache.mzq"));
    // Type 3 written as 7 and type 1's index 3 read with the second payload key.
    const size_t three = text.find("\"ptype\":3");
    ASSERT_NE(three, std::string::npos) << text;
    text.replace(three, 9, "\"ptype\":7");
    write("cache.mzq", text);
    ASSERT_TRUE(cache.init());
    EXPECT_NE(compact(find(1)).find("\"result\":{\"v\":5}"), std::string::npos);
    EXPECT_NE(compact(find(2)).find("\"result\":{\"v\":6}"), std::string::npos);
    cache.deinit();

    write("cache.mzq", plainFile("1.13.0.1", "\"ptype\": -2"));
    ASSERT_TRUE(cache.init());
    EXPECT_EQ(compact(find(7)), R"({"result":{"v":7}})");
}

TEST_F(CacheFile, HostileFilesArePurgedOrRefused)
{
    const std::string good = plainFile("1.13.0.1");
    std::string cutBase64 = good;
    // The search text is 20 characters long, so the cut starts at the first base64 character. The
    // 19 byte payload encodes to 28 characters; taking 6 leaves 22, which is no multiple of 4.
    cutBase64.replace(cutBase64.find("\"_cachedResponse\": \"") + 20, 6, "");
    std::string badBase64 = good;
    badBase64.replace(badBase64.find("\"_cachedResponse\": \"") + 20, 4, "!!!!");
    std::string hugeArray = "{\"version\": \"1.13.0.1\", \"list\": [";
    for (int i = 0; i < 10001; ++i)
        hugeArray += i == 0 ? "0" : ",0";
    hugeArray += "]}";
    // fileRead tells two outcomes apart: false where the whole file is refused, true where it
    // loads and just the bad item is dropped. Item 7 must be absent in both. The PNG text is given
    // its length, 11, because it contains zeros. Renaming a field replaces 17 characters, the
    // length of "_cachedResponse" with its quotes.
    const struct {
        const char* name;
        std::string text;
        bool fileRead;
    } rows[] = {
        {"truncated", good.substr(0, good.size() / 2), false},
        {"foreign", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11), false},
        {"array", "[1, 2]", false},
        {"cut base64", cutBase64, true},
        {"bad base64", badBase64, true},
        {"encrypted as plain", plainFile("1.13.0.1", "\"ptype\": 1, \"pidx\": 0"), true},
        {"string response", plainFile("1.13.0.1").replace(good.find("\"_cachedResponse\""), 17, "\"cachedResponse\""),
         false},
        {"response of a number",
         plainFile("1.13.0.1", "\"ptype\": 0, \"cachedResponse\": 5")
             .replace(good.find("\"_cachedResponse\""), 17, "\"_ignored\""),
         true},
        {"10001 elements", hugeArray, false},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(cache.init()) << row.name;
        cache.clearCache();
        write("cache.mzq", row.text);
        EXPECT_EQ(cache.loadCache(""), row.fileRead) << row.name;
        EXPECT_EQ(find(7), nullptr) << row.name;
        cache.deinit();
    }
    // A file past the size limit is refused before it is read.
    {
        // The inner block closes the stream, so the text is written out before resize_file
        // stretches the file with zeros.
        std::ofstream big(path("cache.mzq"), std::ios::binary);
        big << good;
    }
    fs::resize_file(path("cache.mzq"), tamber::CacheFile::kMaxFileBytes + 1);
    // This init does the loading. The log line shows that the size caused the refusal, and the
    // small file afterwards that it was written anew.
    ASSERT_TRUE(cache.init());
    EXPECT_TRUE(TamberTest::logHas("is larger than 67108864 bytes, not read"));
    EXPECT_EQ(find(7), nullptr);
    EXPECT_LT(fs::file_size(path("cache.mzq")), 1000u);
}

// After a failed save the old file keeps its bytes and the cache stays dirty, so a later save
// still has its reason to write. The second save then carries both items, which the restart
// confirms.
TEST_F(CacheFile, FailedSaveKeepsTheOldFileAndTheDirtyFlag)
{
    ASSERT_TRUE(cache.init());
    store(1, "", 1);
    ASSERT_TRUE(cache.saveCache(""));
    const std::string before = TamberTest::readFile(path("cache.mzq"));
    store(2, "", 2);
    // The temporary file cannot be made: the save fails as a full disk would make it.
    fs::create_directory(path("cache.mzq.tmp"));
    EXPECT_FALSE(cache.saveCache(""));
    EXPECT_TRUE(cache.isDirty());
    EXPECT_EQ(TamberTest::readFile(path("cache.mzq")), before);
    fs::remove(path("cache.mzq.tmp"));
    EXPECT_TRUE(cache.saveCache(""));
    EXPECT_FALSE(cache.isDirty());
    cache.deinit();
    ASSERT_TRUE(cache.init());
    EXPECT_NE(find(1), nullptr);
    EXPECT_NE(find(2), nullptr);
}

// An item stripped of its response is left out of the file but stays in memory. An action with key
// rules and no items goes the other way: it is written with its rules, without the server's
// "disable" field, and is then gone from the tree.
TEST_F(CacheFile, WhatIsNotWrittenStaysInMemoryOrGoes)
{
    ASSERT_TRUE(cache.init());
    store(1, "", 1);
    Container* bare = find(1);
    ASSERT_NE(bare, nullptr);
    bare->erase(staticstring("cachedResponse"));
    // An action that only holds key rules.
    Owned rules = json(R"({"header": {"action": "rules.only", "actionVersion": 2}})");
    Owned answer = json(R"({"header": {"cache": {"onlyFields": {"params": "k"}, "disable": true}}})");
    CacheKeys keys;
    tamber::CacheKey::keysFromRequest("svc", "", *rules, keys);
    cache.createItemFromServerData(*rules, *answer, keys);
    ASSERT_TRUE(cache.saveCache(""));

    const std::string text = TamberTest::readFile(path("cache.mzq"));
    EXPECT_EQ(text.find(itemKeyOf(1)), std::string::npos) << text;
    EXPECT_NE(text.find("rules.only-2"), std::string::npos) << text;
    EXPECT_EQ(text.find("disable"), std::string::npos) << text;
    // rfind with position 0 tests just the beginning of the text, so this is a "starts with"
    // check.
    EXPECT_EQ(text.rfind("\n{\n", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 3), "\n}\n");
    EXPECT_NE(find(1), nullptr);
    Container* service = nullptr;
    ASSERT_NE(cache.tree().findContainer(staticstring("svc"), service), Container::end());
    EXPECT_FALSE(service->exists(staticstring("rules.only-2")));
}

// The newer insertion time wins and a tie stays with the cache. Item 1 has now + 10 against now
// and takes the pre-cache value 101; item 2 has now - 50 on both sides and keeps 2; item 3 exists
// in the pre-cache alone and arrives as 103.
TEST_F(CacheFile, PrecacheMergesByInsertionTime)
{
    // Read once, so that a clock tick during the test cannot disturb the tie.
    const int64_t now = tamber::Utility::getTime();
    // A pre-cache of three items: newer than the cache's, as old, and one the cache lacks.
    ASSERT_TRUE(cache.init());
    for (int64_t key : {1, 2, 3})
        store(key, "", static_cast<int32_t>(100 + key));
    find(1)->insertI64(staticstring("insertionEpoch"), now + 10);
    find(2)->insertI64(staticstring("insertionEpoch"), now - 50);
    // A null tree stands for the manager's own, which is emptied next and filled with the cache's
    // side.
    ASSERT_TRUE(cache.savePrecache("", nullptr));
    cache.clearCache();
    store(1, "", 1);
    store(2, "", 2);
    find(1)->insertI64(staticstring("insertionEpoch"), now);
    find(2)->insertI64(staticstring("insertionEpoch"), now - 50);
    ASSERT_TRUE(cache.loadPrecache(""));
    EXPECT_NE(compact(find(1)).find("\"v\":101"), std::string::npos);
    EXPECT_NE(compact(find(2)).find("\"v\":2"), std::string::npos);
    EXPECT_NE(compact(find(3)).find("\"v\":103"), std::string::npos);
    bool pre = false;
    find(3)->findBool(staticstring("preCache"), pre);
    EXPECT_TRUE(pre);
    // Pre-cache items never reach the cache file.
    ASSERT_TRUE(cache.saveCache(""));
    // Item 1 is absent as well: the pre-cache copy replaced the cache's, so it now counts as a
    // pre-cache item.
    const std::string text = TamberTest::readFile(path("cache.mzq"));
    EXPECT_EQ(text.find(itemKeyOf(3)), std::string::npos);
    EXPECT_EQ(text.find(itemKeyOf(1)), std::string::npos);
    EXPECT_NE(text.find(itemKeyOf(2)), std::string::npos);
}

// Loads a pre-cache file from the source tree and expects success with nothing in it: no load
// error in the log and no container at the top of the tree, so no service. Plain values there are
// let through.
TEST_F(CacheFile, TheBankPrecacheMergesAsEmpty)
{
    fs::copy_file(TAMBER_FIXTURES_DIR "/../../../CInterface/BankFiles/precache.mzq", path("precache.mzq"));
    ASSERT_TRUE(cache.init());
    EXPECT_TRUE(cache.loadPrecache(""));
    for (const std::string& line : TamberTest::capturedLines())
        EXPECT_EQ(line.find("Unable to load pre-cache"), std::string::npos) << line;
    Container& tree = cache.tree();
    for (auto entry = tree.begin(); entry != Container::end(); ++entry)
        EXPECT_FALSE(entry->isOfType(Container::T_Container)) << entry.key().c_str();
}

// A settings object as other APIs keep them: one text and a switch.
class Settings : public tamber::CachableObject {
public:
    bool fromContainer(Container& container) override
    {
        tamber::string text;
        if (container.findString(staticstring("token"), text) == Container::end())
            return false;
        token = text.c_str();
        return true;
    }
    bool toContainer(Container& container) override
    {
        container.insertString(staticstring("token"), token.c_str());
        return true;
    }
    std::string token;
};

// Takes two objects through a save and a restart, one bound to a player and one shared, then tries
// the refusals. Both start dirty because a save skips clean objects. The manager holds plain
// pointers to these locals, so each is unregistered before the function ends, and before another
// object takes its name.
TEST_F(CacheFile, ObjectCacheEntriesByNameAndPlayer)
{
    ASSERT_TRUE(cache.init());
    Settings mine;
    mine.token = "r-1";
    mine.setPlayerId("p7");
    mine.setDirty(true);
    Settings shared;
    shared.token = "r-2";
    shared.setDirty(true);
    ASSERT_TRUE(cache.registerCachableObject(&mine, "SSO::TokenSettings"));
    ASSERT_TRUE(cache.registerCachableObject(&shared, "PlayerStats::GroupList"));
    ASSERT_TRUE(cache.saveCache(""));
    EXPECT_FALSE(mine.m_isDirty);
    const std::string first = TamberTest::readFile(path("cache.mzq"));
    EXPECT_NE(first.find("\"SSO::TokenSettings+p7\""), std::string::npos) << first;
    EXPECT_NE(first.find("\"PlayerStats::GroupList\""), std::string::npos) << first;
    EXPECT_EQ(first.find("r-1"), std::string::npos);

    // Unchanged objects keep their entries byte for byte.
    cache.markDirty();
    ASSERT_TRUE(cache.saveCache(""));
    EXPECT_EQ(TamberTest::readFile(path("cache.mzq")), first);

    cache.unregisterCachableObject(&mine);
    cache.unregisterCachableObject(&shared);
    cache.deinit();
    ASSERT_TRUE(cache.init());
    Settings restored;
    restored.setPlayerId("p7");
    // Set so that the check below can see the refresh lower it.
    restored.setDirty(true);
    ASSERT_TRUE(cache.registerCachableObject(&restored, "SSO::TokenSettings"));
    EXPECT_TRUE(cache.refreshFromObjectCache(&restored, true));
    EXPECT_EQ(restored.token, "r-1");
    EXPECT_FALSE(restored.m_isDirty);
    EXPECT_FALSE(cache.isObjectCacheDirty());

    // Without a player id when one is required: refused, even though a bare entry might exist.
    Settings anonymous;
    ASSERT_TRUE(cache.registerCachableObject(&anonymous, "PlayerStats::GroupList"));
    EXPECT_FALSE(cache.refreshFromObjectCache(&anonymous, true));
    EXPECT_TRUE(TamberTest::logHas("Player ID required to use objectCache for [PlayerStats::GroupList]"));
    EXPECT_TRUE(cache.refreshFromObjectCache(&anonymous, false));
    EXPECT_EQ(anonymous.token, "r-2");

    // A string payload with type 1 is refused.
    Container* entry = nullptr;
    ASSERT_NE(cache.objectCache().findContainer(staticstring("PlayerStats::GroupList"), entry), Container::end());
    // The type stays 1 while the payload becomes a string, a pair that _readJsonPayload refuses
    // because it expects encrypted payloads to be binary.
    entry->insertString(staticstring("serialized"), "{\"token\":\"x\"}");
    EXPECT_FALSE(cache.refreshFromObjectCache(&anonymous, false));
    EXPECT_TRUE(TamberTest::logHas("Found string for [PlayerStats::GroupList] but it's encrypted [1]"));
    cache.unregisterCachableObject(&restored);
    cache.unregisterCachableObject(&anonymous);
}

} // namespace CacheFileTests

/*
 * Exercises the SDK's shared state: request ids, file paths, instances built on first use, and the
 * version and global records. The Context is one object for the whole process, so the id tests set
 * its next id before drawing and the threaded one restores it at the end. Threaded tests start
 * their workers on prepared data, let each write to its own slot or to an atomic, and compare
 * after the joins. The singleton tests count constructions in static members and finish with
 * destroyInstance, so that a repeated run starts without an instance.
 */
#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TamberTestSupport.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/Singleton.h"

namespace {

using tamber::FilepathManager;

TEST(RequestIds, StartAt1001AndWrapBackToIt)
{
    tamber::Context& context = tamber::Context::GetInstance();
    // The value set here is the next id handed out, not the last one used.
    context.setNextId(tamber::Context::kFirstId);
    EXPECT_EQ(context.nextRequestId(), 1001);
    EXPECT_EQ(context.nextRequestId(), 1002);
    EXPECT_EQ(context.nextRequestId(), 1003);

    // The largest id is still handed out. Adding one to it would overflow a signed integer, so the
    // sequence goes back to 1001.
    context.setNextId(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(context.nextRequestId(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(context.nextRequestId(), 1001); // never negative, never 0
    // A next id of zero or below is replaced by 1001, and counting goes on from there, as the 1002
    // shows.
    for (int32_t stale : {-1, 0, std::numeric_limits<int32_t>::min()}) {
        context.setNextId(stale);
        EXPECT_EQ(context.nextRequestId(), 1001) << stale;
        EXPECT_EQ(context.nextRequestId(), 1002) << stale;
    }
}

TEST(RequestIds, ThreadsNeverShareAnIdAcrossTheWrap)
{
    tamber::Context& context = tamber::Context::GetInstance();
    // Four threads draw 1500 ids each, 6000 in all. The first 2001 reach the maximum and the other
    // 3999 run from 1001 to 4999, so the two ranges stay far apart and a duplicate can only come
    // from a race.
    context.setNextId(std::numeric_limits<int32_t>::max() - 2000);
    // Each thread fills its own inner vector. The outer one has its final size before the threads
    // start, so the captured references stay valid.
    std::vector<std::vector<int32_t>> taken(4);
    std::vector<std::thread> threads;
    for (auto& ids : taken)
        threads.emplace_back([&context, &ids] {
            for (int i = 0; i < 1500; ++i)
                ids.push_back(context.nextRequestId());
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<int32_t> all;
    for (const auto& ids : taken)
        for (int32_t id : ids) {
            EXPECT_GE(id, 1001);
            all.insert(id);
        }
    EXPECT_EQ(all.size(), 6000u);
    context.setNextId(tamber::Context::kFirstId);
}

TEST(FilepathManager, PathsOverridesAndTheTemporaryRedirect)
{
    FilepathManager paths;
    for (auto type : {FilepathManager::TYPE_TEMP, FilepathManager::TYPE_LOG, FilepathManager::TYPE_PERM,
                      FilepathManager::TYPE_CERTS})
        EXPECT_TRUE(paths.GetPath(type).empty()) << type;

    // An override wins over SetPath: the later call is refused with false and the fixed path
    // stays.
    paths.setOverride(FilepathManager::TYPE_LOG, "/fixed/log/");
    EXPECT_FALSE(paths.SetPath(FilepathManager::TYPE_LOG, "/mine/log/"));
    EXPECT_STREQ(paths.GetPath(FilepathManager::TYPE_LOG).c_str(), "/fixed/log/");
    // All four are tried; the refused one makes the answer false.
    EXPECT_FALSE(paths.SetPath(FilepathManager::TYPE_ALL, "/all/"));
    EXPECT_STREQ(paths.GetPath(FilepathManager::TYPE_TEMP).c_str(), "/all/");
    EXPECT_STREQ(paths.GetPath(FilepathManager::TYPE_PERM).c_str(), "/all/");
    EXPECT_STREQ(paths.GetPath(FilepathManager::TYPE_CERTS).c_str(), "/all/");
    EXPECT_STREQ(paths.GetPath(FilepathManager::TYPE_LOG).c_str(), "/fixed/log/");

    EXPECT_TRUE(paths.SetPath(FilepathManager::TYPE_TEMP, "/tmp/sdk/"));
    EXPECT_TRUE(paths.SetPath(FilepathManager::TYPE_CERTS, "/certs/"));
    // The redirect acts when a path is read and leaves the stored one alone, so "/certs/" comes
    // back as soon as it is switched off.
    paths.setTypeToTemp(true);
    EXPECT_STREQ(paths.GetPath(FilepathManager::TYPE_CERTS).c_str(), "/tmp/sdk/");
    paths.setTypeToTemp(false);
    EXPECT_STREQ(paths.GetPath(FilepathManager::TYPE_CERTS).c_str(), "/certs/");

    // reset drops overrides too, or the log path would still be "/fixed/log/".
    paths.reset();
    EXPECT_TRUE(paths.GetPath(FilepathManager::TYPE_LOG).empty());
}

TEST(FilepathManager, ConfigurationFixesPaths)
{
    FilepathManager paths;
    tamber::Container config;
    // The path for all types is a fallback for the specific keys: the log path takes "/logs/",
    // while temp and perm stay at "/every/".
    config.insertString(tamber::keys::k_overridePathAll, "/every/");
    config.insertString(tamber::keys::k_overridePathLog, "/logs/");
    config.Get(tamber::keys::k_overrideTypeToTemp).setBool(false);
    config.insertInt(tamber::keys::k_overridePathPerm, 5); // not a text: ignored
    paths.applyConfig(config);
    // Refused although the perm key was ignored, because the path for all types has already fixed
    // this one.
    EXPECT_FALSE(paths.SetPath(FilepathManager::TYPE_PERM, "/perm/"));
    EXPECT_TRUE(paths.SetPath(FilepathManager::TYPE_CERTS, "/certs/")); // no override key
    EXPECT_STREQ(paths.GetPath(FilepathManager::TYPE_TEMP).c_str(), "/every/");
    EXPECT_STREQ(paths.GetPath(FilepathManager::TYPE_LOG).c_str(), "/logs/");
    EXPECT_STREQ(paths.GetPath(FilepathManager::TYPE_PERM).c_str(), "/every/");
    // With the redirect on, certs reads the temp path "/every/" in place of the "/certs/" set
    // above.
    config.Get(tamber::keys::k_overrideTypeToTemp).setBool(true);
    paths.applyConfig(config);
    EXPECT_STREQ(paths.GetPath(FilepathManager::TYPE_CERTS).c_str(), "/every/");
}

// The command thread, the timer and the application read paths at the same time; the
// thread sanitizer sees any lookup that changes the map unlocked.
TEST(FilepathManager, PathsAreReadFromSeveralThreadsAtOnce)
{
    FilepathManager paths;
    // All paths are set before the first reader starts, so the threads do nothing but look them
    // up.
    paths.setOverride(FilepathManager::TYPE_LOG, "/fixed/log/");
    ASSERT_TRUE(paths.SetPath(FilepathManager::TYPE_PERM, "/perm/"));
    ASSERT_TRUE(paths.SetPath(FilepathManager::TYPE_CERTS, "/certs/"));
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int reader = 0; reader < 4; ++reader)
        readers.emplace_back([&paths, &wrong, reader] {
            // Even readers ask for the perm path and odd ones for certs, so lookups of different
            // types overlap, and all of them share the overridden log path.
            const FilepathManager::Type type =
                reader % 2 == 0 ? FilepathManager::TYPE_PERM : FilepathManager::TYPE_CERTS;
            const char* expected = reader % 2 == 0 ? "/perm/" : "/certs/";
            for (int i = 0; i < 2000; ++i)
                if (std::strcmp(paths.GetPath(type).c_str(), expected) != 0 ||
                    std::strcmp(paths.GetPath(FilepathManager::TYPE_LOG).c_str(), "/fixed/log/") != 0)
                    ++wrong;
        });
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

struct CountedApi {
    CountedApi() { ++made; }
    ~CountedApi() { ++destroyed; }
    // Static, so that the counts can still be read after the instance is gone.
    static inline int made = 0;
    static inline int destroyed = 0;
    int64_t payload[4] = {};
};

TEST(HeapSingleton, AFailedAllocationStaysNullAndIsRetried)
{
    using Api = tamber::HeapSingleton<CountedApi>;
    // The counts of an earlier run of the case in the same process start again.
    CountedApi::made = 0;
    CountedApi::destroyed = 0;
    // One getInstance call uses up all three failures and gives null. The next call starts a new
    // ladder and succeeds, so a failure must not be remembered as final.
    TamberTest::MemoryProbe::install(3); // each try of allocateWithRetry fails
    EXPECT_EQ(Api::getInstance(), nullptr);
    // peekInstance reports the current instance without creating one; by now an allocation would
    // succeed, so null here proves it.
    EXPECT_EQ(Api::peekInstance(), nullptr);
    EXPECT_EQ(CountedApi::made, 0);
    CountedApi* made = Api::getInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(CountedApi::made, 1);
    EXPECT_EQ(Api::getInstance(), made);
    Api::destroyInstance();
    EXPECT_EQ(CountedApi::destroyed, 1);
    EXPECT_EQ(Api::peekInstance(), nullptr);
}

// A constructor slow enough that every racing thread reaches the creation before it ends.
struct SlowApi {
    SlowApi()
    {
        // Counted before the sleep, so a second construction begun while the first is still
        // running shows up as well.
        ++made;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    static inline std::atomic<int> made{0};
};

TEST(HeapSingleton, EightRacingFirstUsesBuildOneInstance)
{
    using Api = tamber::HeapSingleton<SlowApi>;
    SlowApi::made = 0;
    // A starting gate: each thread takes one off and spins until the count is 0, so the first uses
    // happen as close together as possible.
    std::atomic<int> waiting{8};
    // Sized in advance, so each thread writes its own element and no lock is needed.
    std::vector<SlowApi*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            --waiting;
            while (waiting.load() > 0)
                std::this_thread::yield();
            seen[i] = Api::getInstance();
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(SlowApi::made.load(), 1);
    // Without this check, eight null results would pass as equal.
    ASSERT_NE(seen[0], nullptr);
    for (SlowApi* instance : seen)
        EXPECT_EQ(instance, seen[0]);
    Api::destroyInstance();
}

TEST(SdkState, FreshRecords)
{
    const tamber::SdkVersion& version = tamber::SdkVersion::GetInstance();
    EXPECT_EQ(version.major, 1u);
    EXPECT_EQ(version.minor, 13u);
    EXPECT_EQ(version.patch, 0u);
    EXPECT_EQ(version.build, 1u);
    // These values hold while the SDK is not running, so a test that initialises it must also shut
    // it down before this one runs in the same process.
    const tamber::Global& global = tamber::Global::GetInstance();
    EXPECT_EQ(global.initialised, 0);
    EXPECT_EQ(global.shuttingDown.load(), 0);
    EXPECT_EQ(global.startup.logCallback, nullptr);
}

} // namespace

// The achievements object from game code threads: two threads unlocking or adding at once,
// while the main thread publishes the local-machine events. The file needs only the store,
// the event systems and the achievements object, so it also builds on its own under
// ThreadSanitizer.
#include "App/Scripting/Store/SteamStats.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "GameCore/GameCore_Hash.h"
#include "SteamStatsFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <thread>

namespace
{
using SteamStatsThreadTest = StoreWithEventsTest;

// Unlock announcements by name hash; called on the publishing (main) thread.
struct UnlockCounter
{
    void OnUnlocked(const void* payload)
    {
        ++byHash[static_cast<const LocalMachineEvent::UInt32Data*>(payload)->m_uValue];
    }
    std::map<uint32_t, int> byHash;
};

// Game code and the UI may add to one statistic at once: no addition is lost.
TEST_F(SteamStatsThreadTest, AdditionsFromTwoThreadsAreAllKept)
{
    App::SteamStats stats;
    constexpr int kAdds = 500;
    auto add = [&stats] {
        for (int n = 0; n < kAdds; ++n)
        {
            stats.AddToStatInt("STAT_HARVESTS", 1);
            stats.AddToStatFloat("STAT_DISTANCE", 1.0f);
        }
    };
    std::thread other(add);
    add();
    other.join();
    int32_t count = 0;
    float distance = 0.0f;
    ASSERT_TRUE(stats.GetStatInt("STAT_HARVESTS", count));
    ASSERT_TRUE(stats.GetStatFloat("STAT_DISTANCE", distance));
    EXPECT_EQ(count, 2 * kAdds);
    EXPECT_EQ(distance, float(2 * kAdds));
    EXPECT_EQ(Store::Test::GetStoreStatsCount(), 4 * kAdds);
}

// Two threads unlock while the main thread keeps publishing: every unlock is announced
// exactly once, none is lost between the queue's halves and none arrives twice.
TEST_F(SteamStatsThreadTest, UnlocksFromTwoThreadsAreEachAnnouncedOnce)
{
    UnlockCounter counter;
    Events::Subscribe<LocalMachineEvent::AchievementUnlocked, &UnlockCounter::OnUnlocked>(&counter);
    App::SteamStats stats;
    constexpr int kUnlocks = 300;
    std::atomic<int> running{2};
    std::atomic<int> refused{0};
    auto unlock = [&](const char* name) {
        for (int n = 0; n < kUnlocks; ++n)
            if (!stats.UnlockAchievement(name))
                ++refused;
        --running;
    };
    std::thread first(unlock, "ACH_FIRST_HARVEST");
    std::thread second(unlock, "ACH_RIVER_CROSSING");
    while (running.load() > 0)
    {
        EventSystem_LocalMachine::Publish();
        std::this_thread::yield();
    }
    first.join();
    second.join();
    EventSystem_LocalMachine::Publish();

    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(counter.byHash.size(), 2u);
    EXPECT_EQ(counter.byHash[GameCore::MakeHash("ACH_FIRST_HARVEST")], kUnlocks);
    EXPECT_EQ(counter.byHash[GameCore::MakeHash("ACH_RIVER_CROSSING")], kUnlocks);
    EXPECT_TRUE(stats.IsAchievementUnlocked("ACH_FIRST_HARVEST"));
    EXPECT_TRUE(stats.IsAchievementUnlocked("ACH_RIVER_CROSSING"));
    EXPECT_FALSE(stats.IsAchievementUnlocked("ACH_QUIET_YEAR"));
    EXPECT_EQ(Store::Test::GetStoreStatsCount(), 2 * kUnlocks);
    Events::Unsubscribe<LocalMachineEvent::AchievementUnlocked>(
        Events::ListenerDelegate::Bind<&UnlockCounter::OnUnlocked>(&counter));
}
} // namespace

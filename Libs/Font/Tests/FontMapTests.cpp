// Font::Map against std::map over sequences of inserts, deletes, revivals and lookups.
#include "FontTestSupport.h"

#include "Font/FontLock.h"

namespace
{
// One operation of a scripted run; value counts for inserts only.
struct MapStep
{
    char op; // 'i' insert, 'd' delete, 'l' lookup
    uint64_t key;
    uint32_t value;
};

// Applies each step to both maps and compares the touched key straight away, so a difference is
// reported at the step that caused it.
void RunAgainstStdMap(const std::vector<MapStep>& steps)
{
    Font::Map<uint32_t> map;
    map.Reserve(4); // small, so growth is exercised too
    std::map<uint64_t, uint32_t> model;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const MapStep& step = steps[i];
        SCOPED_TRACE(i);
        if (step.op == 'i')
        {
            // Insert is used only for keys that are absent; a present one is overwritten through
            // the pointer from Lookup.
            if (map.Lookup(step.key) == nullptr)
                map.Insert(step.key, step.value);
            else
                *map.Lookup(step.key) = step.value;
            model[step.key] = step.value;
        }
        else if (step.op == 'd')
        {
            map.Delete(step.key);
            model.erase(step.key);
        }
        // Runs after every kind of step, which is why 'l' needs no branch of its own.
        const uint32_t* found = map.Lookup(step.key);
        const auto expected = model.find(step.key);
        ASSERT_EQ(found != nullptr, expected != model.end());
        if (found)
        {
            ASSERT_EQ(*found, expected->second);
        }
        // The difference is the tail that is not sorted yet. Its bound shows that compaction keeps
        // up however long the run is.
        ASSERT_LE(map.GetCount() - map.GetSortedCount(), 33u);
    }
    // Finds entries that were lost while other keys were being worked on.
    for (const auto& [key, value] : model)
    {
        const uint32_t* found = map.Lookup(key);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*found, value);
    }
}

TEST(FontMapTest, MatchesStdMapThroughCompactionsAndRevivals)
{
    const std::vector<std::vector<MapStep>> tables = {
        // Insert, delete, revive one key.
        {{'i', 5, 1}, {'d', 5, 0}, {'l', 5, 0}, {'i', 5, 2}, {'l', 5, 0}},
        // Keys beyond 32 bits and the face/code point form.
        {{'i', (uint64_t(3) << 32) | 'A', 7}, {'i', 'A', 8}, {'l', (uint64_t(3) << 32) | 'A', 0}, {'d', 'A', 0}},
    };
    for (const auto& table : tables)
        RunAgainstStdMap(table);

    // Long mixed runs: descending keys (every compaction reorders), deletes of every third
    // key, revivals after compaction dropped the deleted ones.
    std::vector<MapStep> steps;
    // The fixed seed makes every run the same, with unsigned wrap-around as part of the generator.
    // The shifts skip its low bits, which repeat after short periods.
    uint32_t seed = 7;
    for (uint32_t i = 0; i < 2000; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        // Four upper halves times 300 lower ones allow 1200 keys, so 2000 steps have to come back
        // to some of them.
        const uint64_t key = (uint64_t((seed >> 8) % 4) << 32) | ((seed >> 12) % 300);
        const char op = (seed >> 20) % 3 == 0 ? 'd' : ((seed >> 20) % 3 == 1 ? 'i' : 'l');
        steps.push_back({op, key, i});
    }
    for (uint64_t k = 200; k > 0; --k)
        steps.push_back({'i', k, uint32_t(k * 3)});
    RunAgainstStdMap(steps);
}

TEST(FontMapTest, CompactionKeepsOnlyLiveEntriesSorted)
{
    Font::Map<uint32_t> map;
    map.Reserve(128);
    for (uint64_t k = 40; k > 0; --k)
        map.Insert(k, uint32_t(k));
    for (uint64_t k = 1; k <= 40; k += 2)
        map.Delete(k);
    // No lookup has happened yet, so all 40 inserts are still unsorted, the 20 deleted odd keys
    // among them.
    EXPECT_EQ(map.GetSortedCount(), 0u);
    ASSERT_NE(map.Lookup(2), nullptr); // tail of 40 > 32: compacts first
    EXPECT_EQ(map.GetCount(), 20u);
    EXPECT_EQ(map.GetSortedCount(), 20u);
    // Strictly rising keys rule out duplicates as well as disorder.
    for (uint32_t i = 1; i < map.GetCount(); ++i)
        EXPECT_LT(map.KeyAt(i - 1), map.KeyAt(i));
    EXPECT_EQ(map.Lookup(3), nullptr);
    EXPECT_EQ(map.GetCapacity(), 128u);
}

TEST(FontLockTest, NestedHoldsKeepTheOuterAndThreadsOutsideThePoolExclude)
{
    Font::SlotLock lock;
    lock.Lock(0);
    lock.Lock(0);
    lock.Unlock(0);
    EXPECT_TRUE(lock.HeldByCaller()); // the inner release keeps the outer hold
    std::atomic<bool> entered{false};
    std::thread other([&] {
        lock.Lock(0); // same slot number: still another thread
        entered = true;
        lock.Unlock(0);
    });
    // Gives the other thread time to get in if the lock fails to exclude it. A slow start cannot
    // make a working lock fail the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered.load());
    // Has to come before the join, because the other thread waits for this last hold to end.
    lock.Unlock(0);
    other.join();
    EXPECT_TRUE(entered.load());
    EXPECT_FALSE(lock.HeldByCaller());
    lock.Unlock(0); // not held: ignored
    EXPECT_FALSE(lock.HeldByCaller());
}

TEST(FontLockTest, TwoThreadsMeasureAtOnce)
{
    if (FontTest::QueryFamily(FontTest::kSansPath) != "DejaVu Sans")
        GTEST_SKIP() << "DejaVu Sans is not installed";
    Font::FontSystem fonts;
    ASSERT_TRUE(fonts.Initialize());
    fonts.Lock(0);
    const uint32_t face = fonts.FindOrLoadFace(FontTest::kSansPath, 16, 1.0f);
    const float expected = fonts.GetAdvance(face, 'm');
    fonts.Unlock(0);
    // The threads only count differences; the test thread checks the total after both have ended.
    std::atomic<int> mismatches{0};
    auto measure = [&] {
        for (int i = 0; i < 200; ++i)
        {
            fonts.Lock(0);
            if (fonts.GetAdvance(face, 'm') != expected)
                ++mismatches;
            // The range 0x400 to 0x4C7 brings a new code point in each round, so loading is mixed
            // with the cached advance of 'm', which must not change.
            fonts.GetAdvance(face, 0x400 + uint32_t(i)); // misses load through FreeType
            Font::GlyphMetrics glyph;
            fonts.GetGlyph(face, 'a' + uint32_t(i % 26), glyph);
            fonts.Unlock(0);
        }
    };
    std::thread a(measure);
    std::thread b(measure);
    a.join();
    b.join();
    EXPECT_EQ(mismatches.load(), 0);
    fonts.Shutdown();
}
} // namespace

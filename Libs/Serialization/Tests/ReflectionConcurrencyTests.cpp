/*
 * Checks that building a type's record on first use and using the registries hold up when several
 * threads do so at once. One test releases eight threads together onto a type whose description
 * counts its own runs, one lets a provider call back into the registry that is calling it, and one
 * keeps readers busy while a writer adds names. Worker threads leave their results in slots or
 * atomics, and the assertions on totals run after the joins.
 */
#include <atomic>
#include <cstdio>
#include <latch>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ReflectionFixtures.h"
#include "Serialization/CustomSerializerRegistry.h"
#include "Serialization/TypeRegistry.h"

namespace ConcurrencyTest
{
struct Counted
{
    int32_t a = 0;
    float b = 0;
    uint64_t c = 0;
};
struct LateField
{
    uint16_t value = 0;
};
} // namespace ConcurrencyTest

namespace
{
std::atomic<int> g_countedBuilds{0};
}

// Written out by hand (instead of AUREVANT_REFLECT) only to count the builds.
template <> struct Serialization::Reflect<ConcurrencyTest::Counted>
{
    using Self = ConcurrencyTest::Counted;
    using Base = void;
    static constexpr const char* Name = "ConcurrencyTest::Counted";
    // Runs while the record is being built; the names and offsets it adds become the record's
    // field table, three entries here.
    template <class W> static void Describe(W& w)
    {
        g_countedBuilds.fetch_add(1);
        // Widen the window in which the other threads arrive.
        for (int i = 0; i < 1000; ++i)
            std::this_thread::yield();
        w.template Add<int32_t>("a", offsetof(Self, a));
        w.template Add<float>("b", offsetof(Self, b));
        w.template Add<uint64_t>("c", offsetof(Self, c));
    }
};

AUREVANT_REFLECT(ConcurrencyTest::LateField, void, AUREVANT_FIELD(value))

namespace
{
TEST(ReflectionConcurrency, FirstCallsFromEightThreadsBuildOnce)
{
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    // Each thread writes just its own slot, and join() makes the slots visible to the main thread,
    // so plain arrays do.
    const Reflection::TypeInfo* seen[kThreads] = {};
    uint32_t counts[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            seen[t] = Serialization::GetTypeInfo<ConcurrencyTest::Counted>();
            // Read in the worker, right after the getter returns, so a pointer handed out before
            // its fields are filled in would show up as a count other than 3.
            counts[t] = seen[t]->fieldCount;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(g_countedBuilds.load(), 1);
    for (int t = 0; t < kThreads; ++t)
    {
        EXPECT_EQ(seen[t], seen[0]);
        EXPECT_EQ(counts[t], 3u);
    }
}

std::atomic<int> g_providerCalls{0};

// If FindTypeInfo held a non-recursive lock while calling its provider, the Register call here
// would block and the test would hang.
const Reflection::TypeInfo* ProvideWhileRegistering()
{
    g_providerCalls.fetch_add(1);
    Serialization::TypeRegistry& registry = Serialization::TypeRegistry::Instance();
    // Register and look up further names while the caller is inside FindTypeInfo.
    registry.Register("ConcurrencyTest::Alias", &Serialization::Descriptor<ConcurrencyTest::LateField>::Get);
    EXPECT_NE(registry.FindTypeInfo(String::Global("ConcurrencyTest::Alias")), nullptr);
    return Serialization::GetTypeInfo<ConcurrencyTest::LateField>();
}

TEST(ReflectionConcurrency, ProviderThatRegistersWhileLookedUpCompletes)
{
    Serialization::TypeRegistry& registry = Serialization::TypeRegistry::Instance();
    registry.Register("ConcurrencyTest::Registering", &ProvideWhileRegistering);
    std::vector<std::thread> threads;
    std::atomic<int> found{0};
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&] {
            if (registry.FindTypeInfo(String::Global("ConcurrencyTest::Registering")) ==
                Serialization::GetTypeInfo<ConcurrencyTest::LateField>())
                found.fetch_add(1);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(found.load(), 4);
    // One provider call per lookup: the registry asks again each time instead of keeping the first
    // answer.
    EXPECT_EQ(g_providerCalls.load(), 4);
}

const Reflection::TypeInfo* ProvideRootType()
{
    return Serialization::GetTypeInfo<ReflectionTest::Root>();
}

bool AnyHandler(void*, XML::Element&, Serialization::HandlerContext)
{
    return true;
}

TEST(ReflectionConcurrency, ReadersAndAWriterShareOneRegistry)
{
    Serialization::TypeRegistry& registry = Serialization::TypeRegistry::Instance();
    Serialization::CustomSerializerRegistry handlers;
    const String::Global known("ReflectionTest::Root");
    registry.Register(known, &ProvideRootType);
    handlers.Register(known, Serialization::Handler::Make(&AnyHandler));
    const Reflection::TypeInfo* root = Serialization::GetTypeInfo<ReflectionTest::Root>();
    const Reflection::TypeInfo* middle = Serialization::GetTypeInfo<ReflectionTest::Middle>();

    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
    {
        readers.emplace_back([&] {
            while (!done.load())
            {
                if (registry.FindTypeInfo(known) != root)
                    mismatches.fetch_add(1);
                // The handler is stored under Root, so finding one for Middle makes each pass
                // climb the base chain while the map grows.
                if (handlers.Find(middle).IsEmpty())
                    mismatches.fetch_add(1);
            }
        });
    }
    // Enough names to move both maps out of their inline storage.
    char name[64];
    for (int i = 0; i < 300; ++i)
    {
        // The buffer is overwritten each turn, so the registries must keep their own copy or
        // interned form of the text, not the pointer.
        std::snprintf(name, sizeof(name), "ConcurrencyTest::Writer%d", i);
        registry.Register(name, &ProvideRootType);
        handlers.Register(name, Serialization::Handler::Make(&AnyHandler));
    }
    done.store(true);
    for (std::thread& thread : readers)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(registry.FindTypeInfo(String::Global("ConcurrencyTest::Writer299")), root);
    // 300 writer names plus the one for Root.
    EXPECT_EQ(handlers.Count(), 301u);
}
} // namespace

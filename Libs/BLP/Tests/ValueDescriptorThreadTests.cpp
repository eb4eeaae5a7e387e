// Eight threads asking for every value descriptor at once get one record each. The race is
// real only when this case runs first in its process (run it alone under ThreadSanitizer:
// BLP_Tests --gtest_filter='ValueDescriptorThreads.*').
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "ValueTestSupport.h"

namespace ValueDescriptorThreadTests
{
using Records = std::array<const Reflection::TypeInfo*, 16>;

// The order is fixed so that two results can be compared slot by slot. A type added here needs a
// larger Records; a missing one would leave a null slot, which the test rejects.
Records AskForAll()
{
    using Serialization::GetTypeInfo;
    return Records{GetTypeInfo<BLP::CollectionValue>(),
                   GetTypeInfo<BLP::ValueSet>(),
                   GetTypeInfo<BLP::FloatValue>(),
                   GetTypeInfo<BLP::IntValue>(),
                   GetTypeInfo<BLP::BoolValue>(),
                   GetTypeInfo<BLP::RGBValue>(),
                   GetTypeInfo<BLP::StringValue>(),
                   GetTypeInfo<BLP::Coord2DValue>(),
                   GetTypeInfo<BLP::Coord3DValue>(),
                   GetTypeInfo<BLP::BLPEntryValue>(),
                   GetTypeInfo<BLP::ArtDefReferenceValue>(),
                   GetTypeInfo<BLP::Value>(),
                   GetTypeInfo<BLP::ValueType>(),
                   GetTypeInfo<BLP::RuntimePtrVoid>(),
                   GetTypeInfo<BLP::BLPPtr<BLP::Value>>(),
                   GetTypeInfo<String::BasicT<char>>()};
}

TEST(ValueDescriptorThreads, EightThreadsGetOneRecordEach)
{
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    // Sized before the threads start, so each one writes its own slot without a lock and the
    // vector never reallocates.
    std::vector<Records> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The index is captured by value because the loop goes on changing t while the thread
        // runs.
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (!go.load(std::memory_order_acquire))
                std::this_thread::yield();
            seen[t] = AskForAll();
        });
    }
    // Waits until all eight threads are spinning, so that none finishes its requests before the
    // others exist.
    while (ready.load() != kThreads)
        std::this_thread::yield();
    go.store(true, std::memory_order_release);
    // Joining also makes the writes to seen visible here before they are read.
    for (std::thread& thread : threads)
        thread.join();

    const Records now = AskForAll();
    for (const Records& records : seen)
        EXPECT_EQ(records, now);
    for (const Reflection::TypeInfo* type : now)
    {
        // Stops the test on null, since the checks below read through the pointer.
        ASSERT_NE(type, nullptr);
        // Complete: a name registered, and a value class's table captured.
        EXPECT_EQ(Serialization::TypeRegistry::Instance().FindTypeInfo(type->name), type) << type->name.m_sz;
        if (type->traits & Reflection::TRAIT_POLYMORPHIC)
        {
            EXPECT_NE(type->operations, nullptr) << type->name.m_sz;
        }
    }
}
} // namespace ValueDescriptorThreadTests

#include "Types/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{

void Fill(Types::ByteBuffer& buffer, uint32_t count)
{
    ASSERT_TRUE(buffer.Reserve(count, true));
    for (uint32_t i = 0; i < count; ++i)
        buffer.Data()[i] = static_cast<uint8_t>(i + 1);
    buffer.SetCount(count);
}

TEST(ByteBuffer, ReserveGrowthRule)
{
    struct Case
    {
        uint32_t capacity;
        uint32_t request;
        bool exact;
        uint32_t capacityAfter;
    };
    const Case cases[] = {
        {0, 10, false, 10},                     // twice 0 is below the request
        {8, 4, false, 8},                       // enough already: untouched
        {8, 8, true, 8},    {8, 10, false, 16}, // doubling wins
        {8, 10, true, 10},                      // exact
        {8, 40, false, 40},                     // the request wins
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.capacity << " -> " << c.request << (c.exact ? " exact" : ""));
        Types::ByteBuffer buffer;
        Fill(buffer, c.capacity);
        buffer.m_marker = 77;
        ASSERT_TRUE(buffer.Reserve2(c.request, c.exact));
        EXPECT_EQ(buffer.Capacity(), c.capacityAfter);
        EXPECT_EQ(buffer.Count(), c.capacity); // count does not change
        EXPECT_EQ(buffer.m_marker, c.capacityAfter == c.capacity ? 77u : 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.Data()) % 16, 0u);
        for (uint32_t i = 0; i < c.capacity; ++i)
            ASSERT_EQ(buffer.Data()[i], static_cast<uint8_t>(i + 1));
        std::memset(buffer.Data() + buffer.Count(), 0, buffer.Capacity() - buffer.Count());
    }
}

TEST(ByteBuffer, CopyHasTheSourceBytes)
{
    Types::ByteBuffer source;
    Fill(source, 5);
    ASSERT_TRUE(source.Reserve(64, true));
    Types::ByteBuffer copy = Types::ByteBuffer::Copy(source);
    EXPECT_EQ(copy.Count(), 5u);
    EXPECT_EQ(copy.Capacity(), 5u);
    EXPECT_NE(copy.Data(), source.Data());
    EXPECT_EQ(std::memcmp(copy.Data(), source.Data(), 5), 0);

    Types::ByteBuffer empty;
    Types::ByteBuffer emptyCopy = Types::ByteBuffer::Copy(empty);
    EXPECT_EQ(emptyCopy.Data(), nullptr);
    EXPECT_EQ(emptyCopy.Count(), 0u);

    Types::ByteBuffer moved(std::move(copy));
    EXPECT_EQ(moved.Count(), 5u);
    EXPECT_EQ(copy.Data(), nullptr);
}

} // namespace

// The kit's one memory block: its size follows the counts, and counts or blocks it cannot hold
// are refused before anything is built in them.
#include <cstdlib>

#include "ParticleKit/ParticleKit.h"

#include <gtest/gtest.h>

namespace KitMemoryTests
{
TEST(KitMemory, CountsItCannotHoldGiveNoSize)
{
    const ParticleKit::Limits small{1, 4, 16, 2, 1};
    const size_t size = ParticleKit::QueryMemorySize(small);
    EXPECT_NE(size, 0u);
    EXPECT_GT(ParticleKit::QueryMemorySize({1, 8, 16, 2, 1}), size) << "more emitters, more bytes";
    const uint32_t huge = 0xFFFFFFFFu;
    for (const ParticleKit::Limits limits : {ParticleKit::Limits{1, huge, 16, 2, 1}, ParticleKit::Limits{1, 4, huge, 2, 1},
                                             ParticleKit::Limits{1, 4, 16, huge, 1}, ParticleKit::Limits{1, 4, 16, 2, huge},
                                             ParticleKit::Limits{1, 1u << 24, 1u << 24, 1u << 24, 1}})
        EXPECT_EQ(ParticleKit::QueryMemorySize(limits), 0u);
}

TEST(KitMemory, ABlockTooSmallOrMisalignedIsRefused)
{
    const ParticleKit::Limits limits{1, 4, 16, 2, 1};
    const size_t size = ParticleKit::QueryMemorySize(limits);
    void* block = std::aligned_alloc(16, size + 16);
    ParticleKit::Context* context = nullptr;
    EXPECT_NE(ParticleKit::Initialize(block, size - 1, limits, &context), 0);
    EXPECT_NE(ParticleKit::Initialize(static_cast<char*>(block) + 4, size, limits, &context), 0);
    EXPECT_NE(ParticleKit::Initialize(nullptr, size, limits, &context), 0);
    EXPECT_EQ(context, nullptr);
    ASSERT_EQ(ParticleKit::Initialize(block, size, limits, &context), 0);
    EXPECT_EQ(ParticleKit::GetCurrentContext(), context);
    ParticleKit::System* system = nullptr;
    EXPECT_EQ(ParticleKit::CreateSystem("ParticleSystem", 16, context, &system), 0);
    ParticleKit::System* second = nullptr;
    EXPECT_NE(ParticleKit::CreateSystem("ParticleSystem", 16, context, &second), 0) << "one system in the block";
    ParticleKit::Shutdown(context);
    EXPECT_EQ(ParticleKit::GetCurrentContext(), nullptr);
    std::free(block);
}
} // namespace KitMemoryTests

// The kit's one memory block: its size follows the counts, and counts or blocks it cannot hold
// are refused before anything is built in them.
#include <cstdint>
#include <cstdlib>

#include "ParticleKit/ParticleKit.h"
#include "ParticleKit/Tests/BlobFixture.h"
#include "ParticleKit/Tests/KitTesting.h"

#include <gtest/gtest.h>

namespace KitMemoryTests
{
TEST(KitMemory, CountsItCannotHoldGiveNoSize)
{
    const ParticleKit::Limits small{1, 4, 16, 2, 1};
    const size_t size = ParticleKit::QueryMemorySize(small);
    // Size 0 is the answer for refused counts, so an accepted set must give something else.
    EXPECT_NE(size, 0u);
    EXPECT_GT(ParticleKit::QueryMemorySize({1, 8, 16, 2, 1}), size) << "more emitters, more bytes";
    const uint32_t huge = 0xFFFFFFFFu;
    // Each count in turn is set to the largest 32-bit value, to show that none is left out of the
    // check. The last set has three counts of 16,777,216, where the total has to be refused as
    // well.
    for (const ParticleKit::Limits limits :
         {ParticleKit::Limits{1, huge, 16, 2, 1}, ParticleKit::Limits{1, 4, huge, 2, 1},
          ParticleKit::Limits{1, 4, 16, huge, 1}, ParticleKit::Limits{1, 4, 16, 2, huge},
          ParticleKit::Limits{1, 1u << 24, 1u << 24, 1u << 24, 1}})
        EXPECT_EQ(ParticleKit::QueryMemorySize(limits), 0u);
}

TEST(KitMemory, ABlockTooSmallOrMisalignedIsRefused)
{
    const ParticleKit::Limits limits{1, 4, 16, 2, 1};
    const size_t size = ParticleKit::QueryMemorySize(limits);
    // The 16 spare bytes let the shifted block below still have its full size inside the
    // allocation, so that its alignment is the only reason to refuse it.
    void* block = std::aligned_alloc(16, size + 16);
    ParticleKit::Context* context = nullptr;
    // One byte less is refused and the exact size accepted further down: the queried size is the
    // true minimum.
    EXPECT_NE(ParticleKit::Initialize(block, size - 1, limits, &context), 0);
    EXPECT_NE(ParticleKit::Initialize(static_cast<char*>(block) + 4, size, limits, &context), 0);
    EXPECT_NE(ParticleKit::Initialize(nullptr, size, limits, &context), 0);
    // A refused call must leave the caller's pointer as it was.
    EXPECT_EQ(context, nullptr);
    ASSERT_EQ(ParticleKit::Initialize(block, size, limits, &context), 0);
    EXPECT_EQ(ParticleKit::GetCurrentContext(), context);
    ParticleKit::System* system = nullptr;
    EXPECT_EQ(ParticleKit::CreateSystem("ParticleSystem", 16, context, &system), 0);
    ParticleKit::System* second = nullptr;
    EXPECT_NE(ParticleKit::CreateSystem("ParticleSystem", 16, context, &second), 0) << "one system in the block";
    // Shutdown comes before the block is freed, as the context lives in it; afterwards there is no
    // current context.
    ParticleKit::Shutdown(context);
    EXPECT_EQ(ParticleKit::GetCurrentContext(), nullptr);
    std::free(block);
}

// The size given holds the pools wherever a block of the alignment lies: effects and emitters
// start on cache lines inside it.
TEST(KitMemory, ABlockAtAnyAlignedAddressHoldsEveryPool)
{
    const ParticleKit::Limits limits{1, 3, 16, 3, 1};
    const size_t size = ParticleKit::QueryMemorySize(limits);
    ASSERT_NE(size, 0u);
    BlobFixture::Blob blob = BlobFixture::Write(KitTesting::OneEmitter(R"({"burst": 2, "floats": {"108": 5}})"));
    const char* why = nullptr;
    // Fixed up once, outside the loop. The blob stays at its address, so each round can load it
    // again.
    ASSERT_TRUE(ParticleKit::FixDefinitionOffsets(blob.Data(), blob.Size(), &why));
    // Tries 0, 16, 32 and 48: all the places a 16-byte aligned block can have within a 64-byte
    // cache line.
    for (size_t offset = 0; offset < 64; offset += 16)
    {
        SCOPED_TRACE(offset);
        // The largest offset, 48, and the 64 guard bytes need 112 bytes beyond the size, within
        // the 128 added. The total is rounded up to a multiple of 64, as aligned_alloc expects.
        auto* base = static_cast<uint8_t*>(std::aligned_alloc(64, (size + 128 + 63) / 64 * 64));
        // Bytes past the size must stay untouched.
        for (size_t i = 0; i < 64; ++i)
            base[offset + size + i] = 0xA5;
        ParticleKit::Context* context = nullptr;
        ASSERT_EQ(ParticleKit::Initialize(base + offset, size, limits, &context), 0);
        ParticleKit::System* system = nullptr;
        ParticleKit::Definition* definition = nullptr;
        ASSERT_EQ(ParticleKit::CreateSystem("S", 16, context, &system), 0);
        ASSERT_EQ(ParticleKit::LoadDefinition(blob.Data(), blob.Size(), context, &definition), 0);
        for (int i = 0; i < 3; ++i)
        {
            ParticleKit::EffectStart start;
            start.system = system;
            start.start = true;
            ParticleKit::Effect* effect = nullptr;
            ASSERT_EQ(ParticleKit::CreateEffect("E", definition, context, 1, &effect, start), 0);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(effect) % 64, 0u);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(ParticleKit::FirstEmitter(effect)) % 64, 0u);
        }
        ParticleKit::PreProcess(system, 0.125f);
        // Three effects with a burst of 2 fill the pools with 6 particles, emitted by PreProcess
        // alone, before the guard bytes are checked.
        EXPECT_EQ(ParticleKit::LiveParticleCount(system), 6u);
        for (size_t i = 0; i < 64; ++i)
            EXPECT_EQ(base[offset + size + i], 0xA5) << "past the block at " << i;
        ParticleKit::Shutdown(context);
        std::free(base);
    }
}
} // namespace KitMemoryTests

/*
 * Checks how the scratch block grows, how its regions are laid out and when its poses are made
 * again. A counting pose kit replaces the real one and logs the bone count of each pose made or
 * freed in a global, since the kit's entries are plain functions without a context. The fixture
 * sets the kit before a test and compares both logs after releasing the buffer.
 */
#include "Graphics/Common/ThreadScratchBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using Graphics::ThreadScratchBuffer;

// A counting kit: each pose is a heap word holding its bone count.
struct PoseLog
{
    std::vector<uint32_t> made, freed;
};
PoseLog g_Poses;

// The pose types are only declared, so the pointer is never used as a pose; it must be cast back
// to uint32_t before it is read or deleted.
template <class Pose> Pose* NewPose(uint32_t bones)
{
    g_Poses.made.push_back(bones);
    return reinterpret_cast<Pose*>(new uint32_t(bones));
}
template <class Pose> void FreePose(Pose* pose)
{
    g_Poses.freed.push_back(*reinterpret_cast<uint32_t*>(pose));
    delete reinterpret_cast<uint32_t*>(pose);
}
const Graphics::ScratchPoseKit kKit = {
    &NewPose<ModelKit::LocalPose>,
    &NewPose<ModelKit::WorldPose>,
    &NewPose<ModelKit::PoseCache>,
    &FreePose<ModelKit::LocalPose>,
    &FreePose<ModelKit::WorldPose>,
    &FreePose<ModelKit::PoseCache>,
    [](const ModelKit::LocalPose* pose) { return *reinterpret_cast<const uint32_t*>(pose); },
};

class ThreadScratchBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Poses = {};
        Graphics::SetScratchPoseKit(&kKit);
        m_Buffer.Init();
    }
    void TearDown() override
    {
        // Must come before the kit is taken away: poses are freed through the kit, and without it
        // they would only be forgotten and the counts would differ.
        m_Buffer.Release();
        EXPECT_EQ(g_Poses.made.size(), g_Poses.freed.size());
        Graphics::SetScratchPoseKit(nullptr);
    }
    ThreadScratchBuffer m_Buffer;
};

TEST_F(ThreadScratchBufferTest, AllocateGrowsInStepsAndKeepsASmallEnoughBlock)
{
    // 16 x (5 x 10 + 4 x 2 + 3) = 976 bytes: one step.
    ASSERT_TRUE(m_Buffer.Allocate(Platform::c_eMPoolTypeDefault, 10, 2, 3, 10));
    EXPECT_EQ(m_Buffer.capacity, 4096u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m_Buffer.data) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(m_Buffer.matrices), m_Buffer.data);
    // 10 bones and 2 further matrices of 64 bytes come first, then 3 vectors of 16, then a vector
    // per bone: 768 + 48 + 160 = 976 bytes.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(m_Buffer.vectors), m_Buffer.data + 12 * 64);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(m_Buffer.boneVectors), m_Buffer.data + 12 * 64 + 3 * 16);
    std::memset(m_Buffer.data, 0x5A, 976);

    // Fewer bytes: the same block with its contents, only the regions move.
    uint8_t* block = m_Buffer.data;
    // Needs only 16 x (5 x 2 + 1) = 176 bytes, so byte 975 lies outside the new regions and must
    // still hold the pattern.
    ASSERT_TRUE(m_Buffer.Allocate(Platform::c_eMPoolTypeDefault, 2, 0, 1, 2));
    EXPECT_EQ(m_Buffer.data, block);
    EXPECT_EQ(m_Buffer.data[975], 0x5A);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(m_Buffer.vectors), block + 2 * 64);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(m_Buffer.boneVectors), block + 2 * 64 + 16);

    // 16 x (5 x 60) = 4800 bytes: two steps.
    ASSERT_TRUE(m_Buffer.Allocate(Platform::c_eMPoolTypeDefault, 60, 0, 0, 60));
    EXPECT_EQ(m_Buffer.capacity, 8192u);
}

TEST_F(ThreadScratchBufferTest, PosesAreMadeAgainOnlyForMoreBones)
{
    m_Buffer.EnsurePoses(64);
    EXPECT_EQ(g_Poses.made, (std::vector<uint32_t>{64, 64, 64}));
    ModelKit::LocalPose* local = m_Buffer.localPose;
    m_Buffer.EnsurePoses(10);
    // The pose bones are counted apart from the block's bones: 64 still fits the poses made above,
    // and 65 below replaces all three.
    ASSERT_TRUE(m_Buffer.Allocate(Platform::c_eMPoolTypeDefault, 1, 0, 0, 64));
    EXPECT_EQ(m_Buffer.localPose, local);
    EXPECT_EQ(g_Poses.made.size(), 3u);
    ASSERT_TRUE(m_Buffer.Allocate(Platform::c_eMPoolTypeDefault, 1, 0, 0, 65));
    EXPECT_EQ(g_Poses.freed, (std::vector<uint32_t>{64, 64, 64}));
    EXPECT_EQ(g_Poses.made.back(), 65u);
}

TEST_F(ThreadScratchBufferTest, ReserveTakesExactlyTheBytesAndNeverShrinks)
{
    ASSERT_TRUE(m_Buffer.Reserve(Platform::c_eMPoolTypeDefault, 5000, 8));
    // Reserve does not round up to a step; Allocate would have taken 8192 here.
    EXPECT_EQ(m_Buffer.capacity, 5000u);
    EXPECT_EQ(g_Poses.made.size(), 3u);
    ASSERT_TRUE(m_Buffer.Reserve(Platform::c_eMPoolTypeDefault, 100, 8));
    EXPECT_EQ(m_Buffer.capacity, 5000u);
    ASSERT_TRUE(m_Buffer.ReserveFor(Platform::c_eMPoolTypeDefault, 100, 0, 0, 8)); // 8000 bytes
    EXPECT_EQ(m_Buffer.capacity, 8000u);
    // A size past 32 bits is refused and the block kept.
    EXPECT_FALSE(m_Buffer.Allocate(Platform::c_eMPoolTypeDefault, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 1));
    EXPECT_EQ(m_Buffer.capacity, 8000u);
    EXPECT_EQ(m_Buffer.matrices, nullptr);
}
} // namespace

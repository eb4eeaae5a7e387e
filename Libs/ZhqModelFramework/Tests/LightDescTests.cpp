// Light descriptions make instances that take a transform's position before they reach the
// receiver.
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Allocator.h"
#include "ZhqModelFramework/LightDesc.h"

namespace
{
using LightLibrary::LightDesc;
using LightLibrary::LightInstance;

class CountingAllocator final : public Platform::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        // Noted before the refusal check, so even a refused request leaves its alignment behind.
        lastAlignment = alignment;
        if (refuse)
            return nullptr;
        ++live;
        // std::aligned_alloc expects a size that is a multiple of the alignment, so it is rounded
        // up: 20 bytes at alignment 8 become (20 + 7) / 8 * 8 = 24.
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void Free(void* pointer) override
    {
        --live;
        std::free(pointer);
    }
    bool refuse = false;
    int live = 0;
    size_t lastAlignment = 0;
};

// Records the position the instance had when it arrived.
class Receiver final : public LightLibrary::LightReceiver
{
public:
    void ReceiveLight(LightInstance& light) override
    {
        seen.push_back(&light);
        // Copied at arrival, so a later change to the instance cannot hide a position that was set
        // too late.
        positions.push_back({light.m_Position[0], light.m_Position[1], light.m_Position[2]});
    }
    // Kept only to compare identity; the receiver does not own the lights.
    std::vector<LightInstance*> seen;
    std::vector<std::vector<float>> positions;
};

TEST(LightDesc, InstancesStartAtTheOriginWithTheirDescription)
{
    LightDesc description;
    EXPECT_EQ(description.m_Color[0] + description.m_Color[1] + description.m_Color[2], 0.0f);
    EXPECT_EQ(description.m_fRadius, 0.0f);
    EXPECT_EQ(description.m_fAttenuation, 0.0f);
    description.m_fRadius = 4.0f;
    CountingAllocator allocator;
    LightInstance* instance = description.CreateInstance(allocator);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(allocator.lastAlignment, 8u);
    // The instance points at its description and holds no copy, so the description must outlive
    // it.
    EXPECT_EQ(instance->m_pDesc, &description);
    EXPECT_EQ(instance->m_Position[0], 0.0f);
    EXPECT_EQ(instance->m_Position[1], 0.0f);
    EXPECT_EQ(instance->m_Position[2], 0.0f);
    // The instance goes back to the allocator it came from, which brings the live count to zero.
    LightDesc::DestroyInstance(instance, allocator);
    EXPECT_EQ(allocator.live, 0);

    allocator.refuse = true;
    // A refused allocation yields null, with no attempt to construct an instance.
    EXPECT_EQ(description.CreateInstance(allocator), nullptr);
}

TEST(LightDesc, UpdateTakesTheFourthRowBeforeTheReceiver)
{
    LightDesc description;
    CountingAllocator allocator;
    LightInstance* instance = description.CreateInstance(allocator);
    ASSERT_NE(instance, nullptr);
    // The fourth column holds 9s, so reading the matrix the wrong way round would give 9, 9, 9
    // instead of 1, 2, 3.
    const float transform[4][4] = {{1, 0, 0, 9}, {0, 1, 0, 9}, {0, 0, 1, 9}, {1, 2, 3, 1}};
    Receiver receiver;
    instance->Update({&receiver, transform});
    ASSERT_EQ(receiver.seen.size(), 1u);
    EXPECT_EQ(receiver.seen[0], instance);
    // Had the receiver been called before the position was set, it would have recorded the origin.
    EXPECT_EQ(receiver.positions[0], (std::vector<float>{1, 2, 3}));
    LightDesc::DestroyInstance(instance, allocator);
}
} // namespace

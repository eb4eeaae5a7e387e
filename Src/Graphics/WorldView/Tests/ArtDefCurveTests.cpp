/*
 * Checks how ArtDefCurve_Read turns a collection into points sorted by time, and how degrees
 * become radians. A counting allocator shows when storage is requested, with what alignment, and
 * what a refusal leads to. The curve's points come from that allocator, and the tests hand them
 * back to it.
 */
#include "Graphics/ArtDefTree.h"
#include "Graphics/WorldView/ArtDefCurve.h"
#include "Platform/Allocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{
class CountingAllocator final : public Platform::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        // Counted before the refusal check, so refused requests count too.
        ++allocations;
        lastAlignment = alignment;
        return refuse ? nullptr
                      : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void Free(void* pointer) override { std::free(pointer); }
    bool refuse = false;
    int allocations = 0;
    size_t lastAlignment = 0;
};

std::vector<std::pair<float, float>> Pairs(const ArtDefCurve& curve)
{
    std::vector<std::pair<float, float>> out;
    for (uint32_t i = 0; i < curve.count; ++i)
        out.emplace_back(curve.points[i].time, curve.points[i].value);
    return out;
}

TEST(ArtDefCurve, ReadsSortsByTimeAndConvertsDegrees)
{
    ArtDefTree::Collection collection;
    const float times[] = {2.0f, 0.0f, 1.0f};
    for (int i = 0; i < 3; ++i)
    {
        ArtDefTree::Element& e = collection.AddElement("P");
        e.AddFloat("Time", times[i]);
        e.AddFloat("Angle", 90.0f * static_cast<float>(i + 1));
    }
    // No "Time": sorts at 0, after the element already there (stable).
    collection.AddElement("NoTime").AddFloat("Angle", 45.0f);
    CountingAllocator allocator;
    ArtDefCurve curve;
    ArtDefCurve_Read(curve, "Angle", &collection, allocator);
    EXPECT_EQ(allocator.lastAlignment, 16u);
    // Times 2, 0 and 1 were given 90, 180 and 270 degrees, so sorting puts 180 first. The untimed
    // 45 ties at 0 and stays behind it.
    EXPECT_EQ(Pairs(curve), (std::vector<std::pair<float, float>>{
                                {0.0f, 180.0f}, {0.0f, 45.0f}, {1.0f, 270.0f}, {2.0f, 90.0f}}));
    ArtDefCurve_DegreesToRadians(curve);
    EXPECT_FLOAT_EQ(curve.points[0].value, 3.1415927f);
    EXPECT_FLOAT_EQ(curve.points[1].value, 0.7853982f);
    // Freed here because the next read points the curve at new storage.
    allocator.Free(curve.points);

    // A missing value field reads 0.
    ArtDefCurve_Read(curve, "Missing", &collection, allocator);
    EXPECT_EQ(curve.points[0].value, 0.0f);
    allocator.Free(curve.points);
}

TEST(ArtDefCurve, EmptyNullAndRefusedStorageLeaveNoCurve)
{
    CountingAllocator allocator;
    ArtDefCurve curve;
    // A stale count shows that the read resets the curve even without a collection.
    curve.count = 9;
    ArtDefCurve_Read(curve, "Angle", nullptr, allocator);
    EXPECT_EQ(curve.count, 0u);
    EXPECT_EQ(curve.points, nullptr);
    ArtDefTree::Collection empty;
    ArtDefCurve_Read(curve, "Angle", &empty, allocator);
    EXPECT_EQ(curve.count, 0u);
    EXPECT_EQ(allocator.allocations, 0); // no storage for nothing

    ArtDefTree::Collection one;
    one.AddElement("P").AddFloat("Time", 1.0f);
    // With one element storage is needed, so this reaches the refusal that the empty cases never
    // do.
    allocator.refuse = true;
    ArtDefCurve_Read(curve, "Angle", &one, allocator);
    EXPECT_EQ(curve.count, 0u);
    EXPECT_EQ(curve.points, nullptr);
    ArtDefCurve_DegreesToRadians(curve); // nothing to touch
}
} // namespace

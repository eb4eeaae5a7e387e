/*
 * Checks how a curve is read from an art-definition collection into allocator storage: points
 * sorted by time, values turned from degrees to radians in place, and a count of 0 when there is
 * nothing to store or storage is refused. The tests load the Curves.artdef fixture, pick a
 * collection by name and pass it to ArtDefCurve_Read with an allocator that counts calls and can
 * refuse them. The points belong to the caller, who gives them back to the same allocator before
 * reading into the curve again.
 */
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/WorldView/Map/ArtDefCurve.h"
#include "Graphics/WorldView/Map/Tests/TranslateFixture.h"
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
        ++allocations;
        lastAlignment = alignment;
        // std::aligned_alloc wants a size that is a multiple of the alignment, so 20 bytes at 16
        // become 32.
        return refuse ? nullptr : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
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

const AssetObjects::ArtDefCollection* CurveCollection(const TranslateFixture::FixtureArt& art, const char* name)
{
    // EXPECT rather than ASSERT: the ASSERT macros return without a value, which a function
    // returning a pointer cannot do.
    EXPECT_TRUE(art.Read());
    return static_cast<const AssetObjects::ArtDefSet&>(art).FindCollection("Curves", name);
}

TEST(ArtDefCurve, ReadsSortsByTimeAndConvertsDegrees)
{
    // Times 2, 0, 1, and "NoTime" last: it sorts at 0, after the element already there (stable).
    const TranslateFixture::FixtureArt art({"Curves.artdef"});
    const AssetObjects::ArtDefCollection* collection = CurveCollection(art, "Angles");
    ASSERT_NE(collection, nullptr);
    CountingAllocator allocator;
    ArtDefCurve curve;
    ArtDefCurve_Read(curve, "Angle", collection, allocator);
    EXPECT_EQ(allocator.lastAlignment, 16u);
    EXPECT_EQ(Pairs(curve),
              (std::vector<std::pair<float, float>>{{0.0f, 180.0f}, {0.0f, 45.0f}, {1.0f, 270.0f}, {2.0f, 90.0f}}));
    ArtDefCurve_DegreesToRadians(curve);
    EXPECT_FLOAT_EQ(curve.points[0].value, 3.1415927f);
    EXPECT_FLOAT_EQ(curve.points[1].value, 0.7853982f);
    allocator.Free(curve.points);

    // A missing value field reads 0.
    ArtDefCurve_Read(curve, "Missing", collection, allocator);
    EXPECT_EQ(curve.points[0].value, 0.0f);
    allocator.Free(curve.points);
}

TEST(ArtDefCurve, EmptyNullAndRefusedStorageLeaveNoCurve)
{
    CountingAllocator allocator;
    ArtDefCurve curve;
    // A stale count shows that reading a null collection resets the curve instead of leaving it
    // untouched.
    curve.count = 9;
    ArtDefCurve_Read(curve, "Angle", nullptr, allocator);
    EXPECT_EQ(curve.count, 0u);
    EXPECT_EQ(curve.points, nullptr);
    const TranslateFixture::FixtureArt art({"Curves.artdef"});
    ASSERT_NE(CurveCollection(art, "Empty"), nullptr);
    ArtDefCurve_Read(curve, "Angle", CurveCollection(art, "Empty"), allocator);
    EXPECT_EQ(curve.count, 0u);
    EXPECT_EQ(allocator.allocations, 0); // no storage for nothing

    allocator.refuse = true;
    ArtDefCurve_Read(curve, "Angle", CurveCollection(art, "One"), allocator);
    EXPECT_EQ(curve.count, 0u);
    EXPECT_EQ(curve.points, nullptr);
    // The count is 0 and the pointer null here, so the conversion must not read a first point.
    ArtDefCurve_DegreesToRadians(curve); // nothing to touch
}
} // namespace

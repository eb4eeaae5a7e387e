/*
 * Checks a set of up to 32 convex volumes, each a slot of planes facing inwards, that answers box
 * and sphere queries with a mask in which slot s is bit 1u << s. The tests fill slots from
 * hand-written planes or a camera matrix and compare whole masks, so a wrong extra slot fails as
 * surely as a missing one. Touching and lying fully inside are separate queries, and a box across
 * a face tells them apart. The last test covers the step from such a set to a mask of render
 * views.
 */
#include "Graphics/Scene/CullingVolumeSet.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <vector>

namespace
{
// The box x, y, z in [-1, 1] as six planes facing inwards.
std::vector<ZhqPlane> UnitCube(float scale = 1.0f)
{
    // Scaled planes: stored normalised, so distances stay Euclidean.
    return {{scale, 0, 0, scale},  {-scale, 0, 0, scale}, {0, scale, 0, scale},
            {0, -scale, 0, scale}, {0, 0, scale, scale},  {0, 0, -scale, scale}};
}

TEST(CullingVolumeSet, FreshAndSparseSetsOnlyAnswerForSetSlots)
{
    CullingVolumeSet set;
    set.Reset();
    const ZhqVector3 origin(0, 0, 0), one(1, 1, 1);
    EXPECT_EQ(set.TestBox(origin, one), 0u);
    EXPECT_EQ(set.TestBoxInside(origin, one), 0u);
    EXPECT_EQ(set.TestSphere(origin, 1.0f), 0u);

    const std::vector<ZhqPlane> cube = UnitCube();
    set.SetPlanes(5, cube.data(), 6);
    // The count is one past the highest slot set, not the number of volumes: slot 5 alone gives 6.
    EXPECT_EQ(set.count, 6u);
    // Slots 0 to 4 lie below the count but were never set, so their bits must stay clear.
    EXPECT_EQ(set.TestSphere(origin, 0.5f), 1u << 5);
    EXPECT_EQ(set.TestBox(ZhqVector3(-0.5f, -0.5f, -0.5f), ZhqVector3(0.5f, 0.5f, 0.5f)), 1u << 5);
    EXPECT_EQ(set.TestBoxInside(ZhqVector3(-0.5f, -0.5f, -0.5f), ZhqVector3(0.5f, 0.5f, 0.5f)), 1u << 5);
    EXPECT_FALSE(set.TestSphereInVolume(0, origin, 1.0f));
    // Slot 32 does not exist: nothing changes.
    set.SetPlanes(32, cube.data(), 6);
    EXPECT_EQ(set.count, 6u);
}

TEST(CullingVolumeSet, PlanesAreNormalisedAndCappedAtThirtyTwo)
{
    CullingVolumeSet set;
    set.Reset();
    const std::vector<ZhqPlane> cube = UnitCube(4.0f);
    set.SetPlanes(0, cube.data(), 6);
    // The plane (4, 0, 0, 4) is stored as (1, 0, 0, 1). Unscaled, the sphere at x = 1.5 would
    // measure 4 - 6 = -2 from the face instead of -0.5, and a radius of 0.6 would wrongly miss.
    EXPECT_FLOAT_EQ(set.volumes[0].planes[0].a, 1.0f);
    EXPECT_FLOAT_EQ(set.volumes[0].planes[0].d, 1.0f);
    // A sphere 0.5 past the face with radius 0.6 touches it; radius 0.4 does not.
    EXPECT_EQ(set.TestSphere(ZhqVector3(1.5f, 0, 0), 0.6f), 1u);
    EXPECT_EQ(set.TestSphere(ZhqVector3(1.5f, 0, 0), 0.4f), 0u);

    std::vector<ZhqPlane> many(40, ZhqPlane{0, 0, 1, 10});
    set.SetPlanes(1, many.data(), 40);
    EXPECT_EQ(set.volumes[1].planeCount, 32u);
    // A slot with no planes takes everything.
    set.SetPlanes(2, nullptr, 0);
    // Masked to bit 2 because slot 1 also holds this point: its planes ask only for z >= -10. A
    // slot set with no planes accepts everything, unlike one never set.
    EXPECT_EQ(set.TestSphere(ZhqVector3(1e6f, 0, 0), 0.0f) & 0x4u, 0x4u);
    EXPECT_EQ(set.TestBoxInside(ZhqVector3(1e6f, 0, 0), ZhqVector3(2e6f, 1, 1)) & 0x4u, 0x4u);
}

TEST(CullingVolumeSet, StraddlingBoxTouchesButIsNotInside)
{
    CullingVolumeSet set;
    set.Reset();
    const std::vector<ZhqPlane> cube = UnitCube();
    set.SetPlanes(0, cube.data(), 6);
    // The box crosses the face at x = 1, half of it on either side.
    const ZhqVector3 low(0.5f, -0.5f, -0.5f), high(1.5f, 0.5f, 0.5f);
    EXPECT_EQ(set.TestBox(low, high), 1u);
    EXPECT_EQ(set.TestBoxInside(low, high), 0u);
    EXPECT_EQ(set.TestBox(ZhqVector3(1.1f, 0, 0), ZhqVector3(2, 1, 1)), 0u);
}

TEST(CullingVolumeSet, AllThirtyTwoSlotsGiveAFullMask)
{
    CullingVolumeSet set;
    set.Reset();
    const std::vector<ZhqPlane> cube = UnitCube();
    for (uint32_t slot = 0; slot < 32; ++slot)
        set.SetPlanes(slot, cube.data(), 6);
    // Slot 31 takes the top bit and the count reaches 32, where a mask made by shifting 1u by the
    // count would be undefined.
    EXPECT_EQ(set.TestSphere(ZhqVector3(0, 0, 0), 0.1f), 0xFFFFFFFFu);
    EXPECT_EQ(set.TestBoxInside(ZhqVector3(0, 0, 0), ZhqVector3(0.1f, 0.1f, 0.1f)), 0xFFFFFFFFu);
    // Resetting a full set must silence its old planes as well as clear the count.
    set.Reset();
    EXPECT_EQ(set.count, 0u);
    EXPECT_EQ(set.TestSphere(ZhqVector3(0, 0, 0), 0.1f), 0u);
}

// The six planes of an orthographic camera's matrix bound its box.
TEST(CullingVolumeSet, FromMatrixBoundsTheCamerasBox)
{
    ZhqMatrixRow box;
    // Near is 10 and far is -10, so the box spans z from -10 to 10, with x from 0 to 100 and y
    // from 0 to 50.
    ZhqMatrixRow::OrthoOffCenter(box, 0.0f, 100.0f, 0.0f, 50.0f, 10.0f, -10.0f);
    CullingVolumeSet set;
    set.Reset();
    set.SetFromMatrix(3, box);
    EXPECT_EQ(set.count, 4u);
    EXPECT_EQ(set.volumes[3].planeCount, 6u);
    // Here "inside" means reached by the sphere: a centre at x = -1 is 1 past the left face, so
    // radius 0.5 misses and 1.5 touches.
    const struct
    {
        float x, y, z, radius;
        bool inside;
    } cases[] = {{50, 25, 0, 0, true},     {-1, 25, 0, 0.5f, false},  {-1, 25, 0, 1.5f, true},
                 {50, 51, 0, 0.5f, false}, {50, 25, 11, 0.5f, false}, {99.9f, 49.9f, 9.9f, 0, true}};
    for (const auto& c : cases)
        EXPECT_EQ(set.TestSphereInVolume(3, ZhqVector3(c.x, c.y, c.z), c.radius), c.inside)
            << c.x << " " << c.y << " " << c.z << " " << c.radius;
}
// The render views that can see a box: the volumes it reaches; every view without volumes or
// for a box that cannot be culled (empty, as bounds that nothing grew, or not finite).
TEST(RenderViews, BoxVisibilityMaskNamesTheViewsTheBoxReaches)
{
    CullingVolumeSet set;
    set.Reset();
    const std::vector<ZhqPlane> cube = UnitCube();
    set.SetPlanes(0, cube.data(), 6);
    // Slot 1 is left unset between the two, so the expected mask is 0b101 and shows that bits
    // follow slot numbers.
    set.SetPlanes(2, cube.data(), 6);
    const float big = std::numeric_limits<float>::max();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The row without views uses the same box that the set rejects with 0, so its full mask can
    // come only from the missing set. When culling cannot decide, the answer is all views: drawing
    // too much rather than losing an object.
    const struct
    {
        const char* name;
        const CullingVolumeSet* views;
        ZhqVector3 min, max;
        uint32_t expected;
    } cases[] = {
        {"inside both views", &set, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0b101u},
        {"across a face", &set, {0.5f, 0.0f, 0.0f}, {3.0f, 0.5f, 0.5f}, 0b101u},
        {"outside every view", &set, {5.0f, 5.0f, 5.0f}, {6.0f, 6.0f, 6.0f}, 0u},
        {"no views set", nullptr, {5.0f, 5.0f, 5.0f}, {6.0f, 6.0f, 6.0f}, ~0u},
        {"empty bounds", &set, {big, big, big}, {-big, -big, -big}, ~0u},
        {"not finite", &set, {nan, 5.0f, 5.0f}, {6.0f, 6.0f, 6.0f}, ~0u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RenderViews::BoxVisibilityMask(c.views, c.min, c.max), c.expected) << c.name;
}
} // namespace

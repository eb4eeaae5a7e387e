// Wonder-movie library entries described for the sequence: bounds per model, the entry's
// animations and camera model, one description per entry until an art reload retires it.
#include "Graphics/Libraries/WonderMovieLibrary.h"
#include "Graphics/WorldView/WonderMovieSystem/Tests/WonderMovieTestSupport.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieEntryAssets.h"
#include "Types/Math/Bounds.h"

#include <gtest/gtest.h>

namespace WonderMovieEntryAssetsTests
{
using namespace WonderMovies;

TEST(WonderMovieEntryAssets, EntriesGiveTheirBoundsAnimationsAndCamera)
{
    WonderMovieTest::FixtureWonder wonder;
    const ZhqBoundBox boxes[2] = {{{-10, -5, 0}, {30, 20, 12}}, {{1, 2, 3}, {4, 5, 6}}};
    WonderMovieEntry entry;
    entry.m_pBoundingBoxes = boxes;
    entry.m_nModelCount = 2;
    entry.m_pRevealAnimation = wonder.asset.revealAnimation;
    entry.m_pCameraModel = wonder.asset.cameraModel;
    entry.m_pCameraAnimation = wonder.asset.cameraAnimation;

    WonderMovieEntryAssets assets;
    EXPECT_EQ(assets.Describe(nullptr), nullptr);
    const WonderMovieAsset* asset = assets.Describe(&entry.m_Header);
    ASSERT_NE(asset, nullptr);
    ASSERT_EQ(asset->models.size(), 2u);
    EXPECT_EQ(asset->models[0].boundsMin[1], -5.0f);
    EXPECT_EQ(asset->models[0].boundsMax[2], 12.0f);
    EXPECT_EQ(asset->models[1].boundsMin[0], 1.0f);
    EXPECT_TRUE(asset->models[0].meshes.empty()) << "no bone bindings: nothing to switch";
    EXPECT_EQ(asset->models[0].drawModel, nullptr);
    EXPECT_EQ(asset->revealAnimation, wonder.asset.revealAnimation);
    EXPECT_EQ(asset->cameraModel, wonder.asset.cameraModel);
    EXPECT_EQ(asset->cameraAnimation, wonder.asset.cameraAnimation);
    EXPECT_EQ(assets.Describe(&entry.m_Header), asset) << "one description an entry";

    // An entry without bounding boxes has no models, whatever its count says.
    WonderMovieEntry empty;
    empty.m_nModelCount = 3;
    EXPECT_TRUE(assets.Describe(&empty.m_Header)->models.empty());

    // A reload: the old description lives until dropped, the next is built afresh.
    assets.Retire();
    EXPECT_EQ(asset->models.size(), 2u);
    entry.m_nModelCount = 1;
    const WonderMovieAsset* again = assets.Describe(&entry.m_Header);
    EXPECT_NE(again, asset);
    EXPECT_EQ(again->models.size(), 1u);
    assets.DropRetired();
    EXPECT_EQ(assets.Count(), 1u);
}

TEST(WonderMovieEntryAssets, ADescribedEntryPlaysItsRevealWithTheCameraPath)
{
    WonderMovieTest::FixtureWonder wonder;
    WonderMovieTest::Systems systems;
    const ZhqBoundBox box{{0, 0, 0}, {10, 10, 10}};
    WonderMovieEntry entry;
    entry.m_pBoundingBoxes = &box;
    entry.m_nModelCount = 1;
    entry.m_pRevealAnimation = wonder.asset.revealAnimation;
    entry.m_pCameraModel = wonder.asset.cameraModel;
    entry.m_pCameraAnimation = wonder.asset.cameraAnimation;
    WonderMovieEntryAssets assets;
    WonderMovie movie;
    movie.Init(0, assets.Describe(&entry.m_Header), 7, WonderMovieTest::Placement(), systems.All(), {});
    ASSERT_NE(movie.GetModelVis(), 0u);
    EXPECT_FLOAT_EQ(movie.GetDuration(), 10.0f) << "the reveal animation's length";
    EXPECT_TRUE(movie.GetCamera().IsValid());
    ASSERT_TRUE(movie.StartReveal(0));
    movie.Update(0, 1.0f, 1.0f, false);
    EXPECT_EQ(movie.GetVisibleMeshCount(), 0u) << "no submeshes to count";
    movie.Reset(0);
}
} // namespace WonderMovieEntryAssetsTests

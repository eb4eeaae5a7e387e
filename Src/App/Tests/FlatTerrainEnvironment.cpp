// The application's tests build the world view's terrain as flat land: the sample game's map
// of 80 x 50 plots is some fifty million synthesis cells, which every map pass walks, and under
// the sanitizers that made each game set-up take half a minute; its cell meshes (256 x 256
// synthesis cells each at the default detail) took longer still, so these games have the
// heights alone, at the low synthesis detail. The map passes and the meshes are tested in the
// synthesis and world-view binaries. Such a build of the sample map takes some 51 MB of its
// persistent arena, not the 200 MB a build with meshes is given: under the sanitizers each
// megabyte of the arena costs its shadow at the allocation and again at the free.
#include "Graphics/WorldView/Terrain/TerrainBuildSteps.h"

#include <gtest/gtest.h>

namespace
{
class FlatTerrain : public ::testing::Environment
{
public:
    void SetUp() override
    {
        TerrainBuildTest::SetMapPasses(&SetupFlatLandPasses);
        TerrainBuildTest::SetCellMeshes(false);
        TerrainBuildTest::SetLowDetail(true);
        TerrainBuildTest::SetPersistentArenaBytes(96u << 20);
    }
    void TearDown() override
    {
        TerrainBuildTest::SetMapPasses(nullptr);
        TerrainBuildTest::SetCellMeshes(true);
        TerrainBuildTest::SetLowDetail(false);
        TerrainBuildTest::SetPersistentArenaBytes(0);
    }
};

const ::testing::Environment* const g_flatTerrain = ::testing::AddGlobalTestEnvironment(new FlatTerrain);
} // namespace

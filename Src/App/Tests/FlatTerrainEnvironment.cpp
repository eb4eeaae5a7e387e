// The application's tests build the world view's terrain as flat land: the sample game's map
// of 80 x 50 plots is some fifty million synthesis cells, which every map pass walks, and under
// the sanitizers that made each game set-up take half a minute; its cell meshes (256 x 256
// synthesis cells each at the default detail) took longer still, so these games have the
// heights alone, at the low synthesis detail. The map passes and the meshes are tested in the
// synthesis and world-view binaries.
#include "Graphics/WorldView/TerrainBuildSteps.h"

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
    }
    void TearDown() override
    {
        TerrainBuildTest::SetMapPasses(nullptr);
        TerrainBuildTest::SetCellMeshes(true);
        TerrainBuildTest::SetLowDetail(false);
    }
};

const ::testing::Environment* const g_flatTerrain = ::testing::AddGlobalTestEnvironment(new FlatTerrain);
} // namespace

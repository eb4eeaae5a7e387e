/*
 * Provides build steps for terrain: structures, databases, map passes and the quarter boxes of
 * cells. Two file-wide hooks, set through TerrainBuildTest, supply the database contents and the
 * map passes. Without them the databases are left alone and the land is flat, so hooks must be set
 * before the steps that use them.
 */
#include "Graphics/WorldView/TerrainBuildSteps.h"

#include "Graphics/WorldView/TerrainContext.h"

#include "Synthesis/JobContext.h"
#include "Synthesis/MapPass.h"
#include "Synthesis/Pipeline.h"
#include "Synthesis/StructureStore.h"

namespace
{
// The land of a map without passes of its own: every cell at one land height, of the first
// material.
class FlatLandPass final : public Synthesis::MapPass
{
public:
    FlatLandPass() { name = "FlatLand"; }
    void SetupGlobal(const Synthesis::Input&, Synthesis::JobContext&, const Synthesis::AllocatorRef&,
                     const Synthesis::AllocatorRef&) override
    {
    }
    void Release(const Synthesis::AllocatorRef&, Synthesis::LogLines*) override {}
    void ProcessTile(Synthesis::JobContext&, const Synthesis::Tile&, Synthesis::JobData& data) override
    {
        // The grid stores quantized heights, so the land height is converted before the fill.
        data.height.grid.Fill(static_cast<uint32_t>(data.height.Quantize(kFlatLandHeight)));
        data.ids.Fill(1);
    }
};

// A hook stays in force across builds until it is replaced, or cleared by setting null.
TerrainBuildTest::MapPassSetup s_PassSetup = nullptr;
TerrainBuildTest::DatabaseFill s_DatabaseFill = nullptr;
} // namespace

namespace TerrainBuildTest
{
void SetMapPasses(MapPassSetup setup)
{
    s_PassSetup = setup;
}
void SetDatabaseFill(DatabaseFill fill)
{
    s_DatabaseFill = fill;
}
} // namespace TerrainBuildTest

void GenerateStructures(TerrainBuildStepArgs& args)
{
    args.input.structureCount = 0;
}

void ReleaseStructures(TerrainBuildStepArgs& args)
{
    // A temporary store borrows the input's array and counts so that its Release can do the work
    // with the persistent allocator.
    Synthesis::StructureStore store;
    store.capacity = args.input.structureCapacity;
    store.count = args.input.structureCount;
    store.slots = args.input.structures;
    store.Release(args.persistent);
    args.input.structureCount = 0;
}

void BuildTerrainDatabases(TerrainBuildStepArgs& args, TerrainContext& context)
{
    (void)args;
    if (s_DatabaseFill != nullptr)
        s_DatabaseFill(context);
}

void SetupMapPasses(TerrainBuildStepArgs& args)
{
    if (s_PassSetup != nullptr)
    {
        s_PassSetup(args);
        return;
    }
    // The hook above replaces this default entirely. When the list is already full, no pass is
    // created.
    if (args.passes.count < args.passCapacity)
        args.passes.passes[args.passes.count++] = new FlatLandPass;
}

void SplitCellQuarters(TerrainCellGrid& grid)
{
    TerrainCell* cells = grid.GetCells();
    for (uint32_t i = 0; i < grid.GetCellCount(); ++i)
    {
        TerrainCell& cell = cells[i];
        const float midX = 0.5f * (cell.box.minX + cell.box.maxX);
        const float midY = 0.5f * (cell.box.minY + cell.box.maxY);
        for (int quarter = 0; quarter < 4; ++quarter)
        {
            // Bit 0 of the index picks the upper x half and bit 1 the upper y half. For a cell
            // from 0 to 8 on both axes, quarter 1 is x 4 to 8, y 0 to 4.
            TerrainCellBox box = cell.box;
            (quarter & 1 ? box.minX : box.maxX) = midX;
            (quarter & 2 ? box.minY : box.maxY) = midY;
            cell.quadrants[quarter].box = box;
        }
    }
}

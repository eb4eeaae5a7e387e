/*
 * Holds the replaceable hooks for the build's steps and two helpers that the build calls around
 * the synthesis. The hooks are plain process-wide pointers, null until set, and their getters
 * return whatever was set last. One helper gives the generated structures back to the persistent
 * arena; the other divides laid-out cells into quarters.
 */
#include "Graphics/WorldView/Terrain/TerrainBuildSteps.h"

#include "Graphics/WorldView/Terrain/TerrainContext.h"

#include "Synthesis/JobContext.h"
#include "Synthesis/MapPass.h"
#include "Synthesis/Pipeline.h"
#include "Synthesis/StructureStore.h"

namespace
{
TerrainBuildTest::MapPassSetup s_PassSetup = nullptr;
TerrainBuildTest::DatabaseFill s_DatabaseFill = nullptr;
TerrainBuildTest::CellMeshSink s_CellMeshSink = nullptr;
} // namespace

namespace TerrainBuildTest
{
void SetMapPasses(MapPassSetup setup)
{
    s_PassSetup = setup;
}
MapPassSetup ActiveMapPasses()
{
    return s_PassSetup;
}
void SetDatabaseFill(DatabaseFill fill)
{
    s_DatabaseFill = fill;
}
DatabaseFill ActiveDatabaseFill()
{
    return s_DatabaseFill;
}
void SetCellMeshSink(CellMeshSink sink)
{
    s_CellMeshSink = sink;
}
CellMeshSink ActiveCellMeshSink()
{
    return s_CellMeshSink;
}
} // namespace TerrainBuildTest

void ReleaseStructures(TerrainBuildStepArgs& args)
{
    // The store is a temporary view over the input's slots, built just to release them. Setting
    // the count to 0 afterwards keeps the input from naming released structures.
    Synthesis::StructureStore store;
    store.capacity = args.input.structureCapacity;
    store.count = args.input.structureCount;
    store.slots = args.input.structures;
    store.Release(args.persistent);
    args.input.structureCount = 0;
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
            // Bit 0 of the quarter picks the upper half in x, bit 1 the upper half in y. For a
            // cell of 0 to 8 by 0 to 4, quarter 1 is 4 to 8 by 0 to 2.
            TerrainCellBox box = cell.box;
            (quarter & 1 ? box.minX : box.maxX) = midX;
            (quarter & 2 ? box.minY : box.maxY) = midY;
            cell.quadrants[quarter].box = box;
        }
    }
}

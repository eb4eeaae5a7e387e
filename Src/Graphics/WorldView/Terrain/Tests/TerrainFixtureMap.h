#pragma once
// A map of w x h plots one world unit apart, rows 0.75 apart, at u units per hex, with small
// scratch arenas: what the terrain tests build.
#include "Graphics/WorldView/Terrain/TerrainContext.h"

#include "Synthesis/HexMap.h"

#include <algorithm>
#include <vector>

struct TerrainFixtureMap
{
    std::vector<Synthesis::HexMapCell> cells;
    Synthesis::HexMap map;
    TerrainBuildParameters parameters;

    TerrainFixtureMap(int32_t width, int32_t height, uint32_t u = 16, bool wrap = true)
    {
        cells.assign(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)), {});
        map.width = width;
        map.height = height;
        map.wrapX = wrap;
        map.cells = cells.empty() ? nullptr : cells.data();
        parameters.hexMap = &map;
        parameters.mapSize[0] = width;
        parameters.mapSize[1] = height;
        parameters.unitsPerHex = u;
        parameters.detailLimits[1] = parameters.detailLimits[3] = 2;
        parameters.persistentArenaBytes = 8u << 20;
        parameters.temporaryArenaBytes = 1u << 20;
        // A grid cell's cube coordinates (q, r) lie at (q, r + q / 2) / u.
        ZhqMatrixRow& grid = parameters.matrices[7];
        ZhqMatrixRow::SetIdentity(grid);
        grid.mRow0 = {1.0f / static_cast<float>(u), 0.5f / static_cast<float>(u), 0.0f, 0.0f};
        grid.mRow1 = {0.0f, 1.0f / static_cast<float>(u), 0.0f, 0.0f};
        ZhqMatrixRow::Inverse(parameters.matrices[6], grid);
        ZhqMatrixRow& plot = parameters.matrices[2];
        ZhqMatrixRow::SetIdentity(plot);
        plot.mRow0 = {1.0f, 0.0f, 0.0f, 0.0f};
        plot.mRow1 = {0.5f, 0.75f, 0.0f, 0.0f};
        plot.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};
        parameters.worldRect[2] = static_cast<float>(width);
        parameters.worldRect[3] = 0.75f * static_cast<float>(height);
    }
};

#pragma once
// Reference behaviour of the terrain cache bake's material resolve (kTerrainCacheMaterialResolve,
// named by its pixel shader), so a cell's materials reach its baked page on the software device.
//
// It covers the whole viewport and, at each pixel (x, y), loads texel (x, y) of table entries 0
// (the material base colour) and 3 (the blend weight, its red): render target 0, the page's base
// colour, takes (base rgb, the weight held to 0..1), blended as the pipeline says over what the
// decal pass left there. A texel outside a texture, or a null view, loads as 0. As with the decal
// pass, the fog and specular targets are left alone.
#include "RasterCore.h"

namespace D3D12Internal
{
bool IsTerrainCacheBehaviour(uint8_t behaviour);
// Draws one draw of the resolve; false when it draws nothing because it cannot run it.
bool DrawTerrainCacheResolve(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry,
                             const Raster::Targets& targets);
} // namespace D3D12Internal

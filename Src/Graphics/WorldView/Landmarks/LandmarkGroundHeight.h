#pragma once
// The height a model stands at on the terrain: sampled over its 2D bounds (and footprint) under
// its transform, by its terrain follow mode.
#include "Graphics/WorldView/Landmarks/LandmarkArtEnums.h"
#include "Types/Math/ZhqMatrixRow.h"

class LandmarkEntry;

namespace Engine
{
class TerrainHeightSampler;
}

namespace LandmarkVisuals
{
// Samples per axis at most: a hostile model box must not cost millions of height reads.
inline constexpr uint32_t kMaxGroundSamplesPerAxis = 64;

// 0 without a sampler (or an uninitialised one) and for mode None; the height at the transform's
// position for PivotHeight or without a model; else the mean (MaximumHeight: the largest, at
// least 0) of the heights over a grid of density samples per unit on the model's 2D bounds,
// kept to its footprint polygons when it has them (their points sampled too). With wrap, x is
// brought into the sampler's range. NaN when nothing could be sampled: such a point cannot
// stand.
float GroundHeightForModel(const ZhqMatrixRow& transform, const LandmarkEntry* model,
                           const Engine::TerrainHeightSampler* sampler, TerrainFollowMode mode, float density,
                           bool wrap);
} // namespace LandmarkVisuals

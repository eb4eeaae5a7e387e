#pragma once
// The model visual type walls and towers share: a record of position, scale and facing, the
// spline parameters of a wall run's curve, the bounding box and one start offset per piece.
// Towers place their one model by the record's transform; wall pieces stand at the identity and
// the vertex shader bends them along the run's curve.
#include "Graphics/Scene/ModelVisSystem/ModelVisDefinition.h"

#include <cstdint>

struct CullingVolumeSet;

namespace Graphics
{
class ModelVisSystem;
struct VisHandle;
} // namespace Graphics

namespace WorldView
{
struct DynGeoVisRecord
{
    float position[3];
    float scale;
    float sine;
    float cosine;
    float inverseLength;
    float segmentCount;
    float splineOffset;
    uint32_t pieceCount;
    float boundsMin[3];
    float boundsMax[3];
    // Followed by pieceCount floats: each piece's start offset.

    const float* PieceOffsets() const { return reinterpret_cast<const float*>(this + 1); }
    // (c, s, 0), (-s, c, 0), (0, 0, 1) scaled, then the position: row-vector order.
    void WorldMatrix(float out[16]) const;
};

const Graphics::ModelVisDefinition& DynGeoVisDefinition();
// The views a wall or tower is seen in: its world box against each of this frame's view volumes
// (bit n for volume n); every view while no volumes are set or for a vis without a record.
uint32_t DynGeoViewMask(const Graphics::ModelVis& vis, const RenderView& view);
// This frame's view volumes (null: none); the world view sets them before the vises draw.
void SetDynGeoCullingVolumes(const CullingVolumeSet* volumes);
// A vis whose record is the payload and the piece offsets after it; null when refused.
Graphics::VisHandle* CreateDynGeoVis(Graphics::ModelVisSystem& models, uint32_t threadSlot,
                                     const DynGeoVisRecord& payload, const float* pieceOffsets);
} // namespace WorldView

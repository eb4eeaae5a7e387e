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
    // A wall run's record has its chain's segments; a tower leaves them unset (0).
    bool IsWallRun() const { return segmentCount >= 1.0f && inverseLength > 0.0f; }
    // (c, s, 0), (-s, c, 0), (0, 0, 1) scaled, then the position: row-vector order.
    void WorldMatrix(float out[16]) const;
};

// The render-sort nodes a wall or tower draw writes (bytes, little-endian):
// - a tower's, 96: the world matrix (its last float holding the instance id's bits), at 64 the
//   draw reference (instance id, constant word, the instance's 8 bytes of user data), at 80 the
//   instance's data pointer (its vectors);
// - a wall piece's, 112: the same, with the piece's spline parameters (its start offset, 1 / run
//   length, segment count, first float of the chain) at 80 and the data pointer at 96;
// - a draw with constants of its own: a 48-byte header (instance id at 0, the draw reference
//   at 16, the data pointer at 32), then the draw's constants, the node cut at 2,928 bytes.
// The software device's model paths read the matrix (and the spline parameters).
namespace DynGeoNode
{
constexpr uint32_t kTowerBytes = 96;
constexpr uint32_t kPieceBytes = 112;
constexpr uint32_t kHeaderBytes = 48;
constexpr uint32_t kMaxBytes = 2928;
constexpr uint32_t kDrawReferenceAt = 64;
constexpr uint32_t kSplineAt = 80;
void WriteTower(const Graphics::ModelVisDrawContext& context);
void WritePiece(const Graphics::ModelVisDrawContext& context);
void WriteWithConstants(const Graphics::ModelVisDrawContext& context);
// The writer of the draw: constants of its own, a wall run's piece, else a tower.
void Write(const Graphics::ModelVisDrawContext& context);
} // namespace DynGeoNode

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

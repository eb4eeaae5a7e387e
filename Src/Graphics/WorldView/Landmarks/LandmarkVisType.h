#pragma once
// The landmark kind of model vis: its record (LandmarkTransformVisRecord) holds the set
// transform, and behind it one entry per part (x, y, the height offset, and the part's own
// axes and height, as an attachment point need not be a bone of the main model). Every part is
// a root instance placed from its entry; instance ids are the parts' words (the part index in
// the low 28 bits), so a draw record names its part.
#include "Graphics/Scene/ModelVisSystem/ModelVis.h"

#include <cstdint>

struct CullingVolumeSet;

namespace LandmarkVisuals
{
// Bit 31 marks the main model; attachments carry (follow mode << 28 | part index).
inline constexpr uint32_t kMainPartWord = 0x90000000u;

struct PartEntry
{
    float x, y, heightOffset;
    float z;          // before the height offset
    float axes[3][3]; // rows: x, y and z axis
};
inline constexpr uint32_t kPartIndexMask = 0x0FFFFFFFu;

// The part's axes at (x, y, z + height offset); the set transform for an id naming no entry.
void PlaceLandmarkInstance(uint32_t worker, Graphics::ModelVis& vis, uint32_t id, uint32_t secondValue,
                           float world[16]);
const Graphics::ModelVisDefinition& LandmarkVisDefinition();

// The views that see the bounds (min x, y, z, max x, y, z) kept at the front of a landmark or
// block vis's parameter block, against this frame's view volumes (every view before any set).
uint32_t LandmarkBoundsViewMask(const uint32_t params[6]);
void SetLandmarkCullingVolumes(const CullingVolumeSet* volumes);
} // namespace LandmarkVisuals

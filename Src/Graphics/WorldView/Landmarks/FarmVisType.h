#pragma once
// The farm kind of model vis: its record holds the vis centre and one world transform per
// model instance, in instance order. An instance id carries its transform's number in the high
// 16 bits; a farm is culled as one sphere of 38 units round its plot centre.
#include "Graphics/Scene/ModelVisSystem/ModelVis.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"

#include <cstdint>

struct CullingVolumeSet;

namespace WorldView
{
inline constexpr float kFarmVisRadius = 38.0f;

struct FarmVisRecord
{
    float centre[3];
    uint32_t transformCount;
    // transformCount transforms of 16 floats follow.

    float* Transforms() { return reinterpret_cast<float*>(this + 1); }
    const float* Transforms() const { return reinterpret_cast<const float*>(this + 1); }
    static uint32_t SizeFor(uint32_t transforms);

    // The vis init callback: an empty record for that many transforms (the extra word).
    static void Init(void* object, uint32_t worker, void* record, const void* initData, uint32_t transforms);
    // Messages: the transforms, in instance order, and the centre (x, y, height).
    static void SetTransforms(uint32_t worker, void* record, void* payload, uint32_t size,
                              const Graphics::VisSourceLocation* source);
    static void SetCentre(uint32_t worker, void* record, void* payload);
};
static_assert(sizeof(FarmVisRecord) == 16, "the transforms start 16-byte aligned");

// The transform of instance id >> 16; the identity for one the record does not hold.
void PlaceFarmInstance(uint32_t worker, Graphics::ModelVis& vis, uint32_t id, uint32_t secondValue, float world[16]);
// Bit v set for each view whose volume the farm's sphere reaches; every view without volumes.
uint32_t FarmViewMask(const Graphics::ModelVis& vis, const RenderView& view);
// The volumes the farm sphere is tested against (null: every view sees every farm).
void SetFarmCullingVolumes(const CullingVolumeSet* volumes);
const CullingVolumeSet* GetFarmCullingVolumes();
const Graphics::ModelVisDefinition& FarmVisDefinition();
} // namespace WorldView

#pragma once
// The model vis of one generic object: its instance transform, the drawn sub-instances and
// their bounding box, behind the model vis system's base record. The drawn sub-instance
// follows the root motion of its animation while the instance stays where the script put it.
#include "Graphics/Scene/ModelVisSystem/ModelVisDefinition.h"
#include "Graphics/WorldView/Landmarks/GenericObjectSystem.h"

#include <cstdint>

namespace Graphics
{
class ModelVisSystem;
struct VisHandle;
struct VisSourceLocation;
} // namespace Graphics

struct GenericObjectVisRecord
{
    static constexpr uint32_t kMaxSubInstances = 1;
    float instance[5] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f}; // x, y, z, orientation, scale
    uint32_t subInstanceCount = 0;
    GenericObjectTransform subInstances[kMaxSubInstances];
    float boundsMin[3] = {};
    float boundsMax[3] = {};

    void RecomputeBounds();
    // The payload of a transform message: the count (sub-instances + 1), the instance's
    // transform, then each sub-instance's (eight floats each). A count of 1 or less changes
    // nothing, as does a message cut before its first sub-instance; sub-instances past
    // the record's room are dropped.
    void ApplyTransforms(const float* payload, uint32_t bytes);
    // The world matrix of drawn sub-instance i, moved first by the root motion (rotation axis
    // times angle, then translation; null or below 0.005 squared: none). False past the count.
    bool BuildInstanceTransform(uint32_t index, const float* rootMotion, float world[16]);
};

const Graphics::ModelVisDefinition& GenericObjectVisDefinition();
Graphics::VisHandle* CreateGenericObjectVis(Graphics::ModelVisSystem& models, uint32_t worker,
                                            const GenericObject& object);
// Floats of the message for an object with one sub-instance: 1 + 8 + 8.
inline constexpr uint32_t kGenericObjectTransformFloats = 1 + 8 + 8 * GenericObjectVisRecord::kMaxSubInstances;
void WriteGenericObjectTransforms(const GenericObject& object, float* payload);
void ApplyGenericObjectTransforms(uint32_t worker, void* record, void* payload, uint32_t bytes,
                                  const Graphics::VisSourceLocation* source);

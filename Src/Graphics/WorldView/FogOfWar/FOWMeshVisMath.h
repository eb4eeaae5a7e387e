#pragma once
// The box and matrix arithmetic of fog-of-war mesh vises: boxes are (min x, y, z, max x, y, z),
// matrices three rows of four (row k: column k of the caller's row-major matrix).
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"

namespace Graphics
{
void FOWMeshEmptyBox(float box[6]);
void FOWMeshUniteBox(float into[6], const float box[6]);
// The axis-aligned box around box moved by rows; an empty box stays empty.
void FOWMeshTransformBox(const float rows[3][4], const float box[6], float out[6]);
// The world box of the instance's batches; false when it has none, or when its matrix or the
// box is not finite (such an instance is neither boxed nor drawn).
bool FOWMeshInstanceBox(const FOWMeshVisInstance& instance, float out[6]);
bool FOWMeshIsFinite(const float rows[3][4]);
// a then b: the rows of b x a.
void FOWMeshCompose(const float b[3][4], const float a[3][4], float out[3][4]);
float FOWMeshDeterminant(const float rows[3][4]);
// The runtime batches of the instance that lie in its mesh: [first, end).
struct FOWMeshBatchRange
{
    uint32_t first;
    uint32_t end;
};
FOWMeshBatchRange FOWMeshBatches(const FOWMeshVisInstance& instance);
} // namespace Graphics

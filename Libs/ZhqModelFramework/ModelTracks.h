#pragma once
// Track lookups of the leader screen and the wonder movies: a kit track by name, or by a name
// built from a list entry and a suffix, evaluated at a time.
#include <cstdint>

#include "ModelKit/ModelKit.h"

namespace ZhqModelFramework
{
const ModelKit::TransformTrack* FindModelTrack(const ModelKit::TrackGroup* group, const char* name);
// The track named names[index] + "_" + suffix; null when the index is outside the list, the
// entry or the suffix is missing, or the name does not fit 256 bytes.
const ModelKit::TransformTrack* FindModelTrack(const ModelKit::TrackGroup* group, const char* const* names,
                                               uint32_t nameCount, uint32_t index, const char* suffix);
// The track's position and orientation at `time` into `out` (unit scale).
void EvaluateModelTrack(const ModelKit::TransformTrack& track, float time, ModelKit::Transform* out);
} // namespace ZhqModelFramework

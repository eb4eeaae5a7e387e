#pragma once
// What the leader scene's resource and frame files share.
#include <cstdint>

#include "Graphics/Scene/LeaderScreen/LeaderScene.h"

namespace Graphics
{
class CommandStream;
}

namespace LeaderSceneDetail
{
inline constexpr uint32_t kBackBufferFormat = 24;

LeaderSharedResources& Shared();
// Hands a closed set or single command on at once.
void SubmitSingle(Graphics::CommandStream* stream, uint32_t set);
// The largest sample count of the back-buffer format.
uint32_t MaxSamples();
// -1: the largest; 0 counts as 1.
uint32_t SampleCount(int32_t given);
// The actor's entry camera from its entry's camera information.
void BuildEntryCamera(LeaderActor& actor);
} // namespace LeaderSceneDetail

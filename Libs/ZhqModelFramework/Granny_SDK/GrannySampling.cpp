// Sampling records and temp world poses: no lock, any thread.
#include <cmath>
#include <cstring>

#include "Platform/Memory.h"
#include "Platform/NumberConversion.h"
#include "Platform/TempHeap.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"

namespace Granny
{
void InitSampleContext(granny_sample_context* context, float duration, float timeStep, float clock,
                       uint8_t overflowLoop)
{
    if (context == nullptr)
        return;
    // The wrap and the frame index divide by both: a bad one must not reach an integer.
    const bool timed = std::isfinite(duration) && duration > 0.0f && std::isfinite(timeStep) && timeStep > 0.0f;
    if (!timed || !std::isfinite(clock))
        clock = 0.0f;
    // With a duration of 1.0, a clock of 2.5 keeps its fraction and becomes 0.5, and 2.0 becomes
    // 0. A clock equal to the duration is not wrapped, so the last frame can be reached, and a
    // negative clock passes through as it is.
    if (clock > duration)
    {
        const float q = clock / duration;
        clock = (q - std::trunc(q)) * duration;
    }
    context->LocalClock = clock;
    context->LocalDuration = duration;
    context->UnderflowLoop = 0;
    context->OverflowLoop = overflowLoop;
    int32_t frame = 0;
    if (timed && clock >= 0.0f)
    {
        // At the very end the quotient is rounded to the nearest frame: 1.0 over a float step of
        // 0.1 comes to just under 10, which plain truncation would turn into frame 9. Anywhere
        // else the frame already begun counts, so clock 0.25 gives 2.
        const double frames =
            clock == duration ? std::trunc(double(duration) / timeStep + 0.5) : std::trunc(double(clock) / timeStep);
        // A long clock over a tiny step can exceed 32 bits, hence the clamp before the integer is
        // stored.
        frame = Platform::ClampToInt32(frames);
    }
    context->FrameIndex = frame;
}

granny_controlled_animation* InitControlledAnimation(granny_animation_binding* binding,
                                                     granny_controlled_animation* record)
{
    if (binding == nullptr || record == nullptr || binding->Animation == nullptr)
        return nullptr;
    const granny_animation& animation = *binding->Animation;
    const int32_t index = binding->SourceTrackGroupIndex;
    if (animation.TrackGroups == nullptr || index < 0 || index >= animation.TrackGroupCount ||
        animation.TrackGroups[index] == nullptr)
        return nullptr;
    // All checks are done before this first write; fields not set below stay zero.
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
    record->Binding = binding;
    record->AccumulationMode = ModelKit::AccumulationModeOf(*animation.TrackGroups[index]);
    return record;
}

granny_world_pose* NewTempWorldPose(int32_t boneCount)
{
    const int32_t size = ModelKit::GetWorldPoseSize(boneCount, false);
    if (size <= 0)
        return nullptr;
    void* memory = Platform::GetTempHeap().Allocate(uint32_t(size));
    if (memory == nullptr)
        memory = Platform::AllocateAligned(size_t(size), 16);
    if (memory == nullptr)
        return nullptr;
    granny_world_pose* pose = ModelKit::NewWorldPoseInPlace(boneCount, false, memory);
    if (pose == nullptr)
        FreeTempWorldPose(memory);
    return pose;
}

// The address tells which heap the memory came from, so callers need not remember whether
// NewTempWorldPose had to fall back.
void FreeTempWorldPose(void* memory)
{
    if (memory == nullptr)
        return;
    Platform::TempHeap& heap = Platform::GetTempHeap();
    if (heap.Contains(memory))
        heap.Free(memory);
    else
        Platform::Free(memory);
}
} // namespace Granny

#pragma once
// The program's glue to the model kit (Sdk/ModelKit): start-up with our allocator, file layer
// and a silent log; whole kit files read from memory and written back into buffers; the kit
// lock around the animation-binding cache; sampling records; temp world poses.
#include <cstdint>

#include "ModelKit/ModelKit.h"
#include "Platform/File.h"
#include "Platform/MemoryBuffer.h"

// The kit's records under the names packages store them by.
using granny_transform = ModelKit::Transform;
using granny_bone = ModelKit::Bone;
using granny_skeleton = ModelKit::Skeleton;
using granny_model = ModelKit::Model;
using granny_file = ModelKit::File;
using granny_file_info = ModelKit::FileInfo;
using granny_file_reader = ModelKit::FileReader;
using granny_animation = ModelKit::Animation;
using granny_animation_binding = ModelKit::AnimationBinding;
using granny_animation_binding_identifier = ModelKit::AnimationBindingIdentifier;
using granny_controlled_animation = ModelKit::ControlledAnimation;
using granny_sample_context = ModelKit::SampleContext;
using granny_world_pose = ModelKit::WorldPose;

namespace Platform
{
class CriticalSection;
}

namespace Granny
{
// ---- start-up ----

// Checks the kit version (2.9.29.0), then installs the silent log, OpenFileReader as the
// default file opener and the allocator callbacks. False, with nothing installed, when the
// kit is another version.
bool Initialize();
// Initialize with the version the caller was built against (tests pass others).
bool InitializeForVersion(int32_t major, int32_t minor, int32_t build, int32_t customization);

void* AllocateCallback(const char* file, int32_t line, size_t alignment, size_t size);
void FreeCallback(const char* file, int32_t line, void* memory);

// ---- readers ----

// A kit reader over one open file; it owns the file and deletes itself on close.
struct EngineFileReader
{
    ModelKit::FileReader header;
    Platform::File file;
};

granny_file_reader* OpenFileReader(const char* fileName);
int32_t FileReadAtMost(granny_file_reader* reader, int32_t offset, int32_t count, void* destination);
bool GetFileReaderSize(granny_file_reader* reader, int32_t* size);
void CloseFileReader(granny_file_reader* reader);

// A kit reader over caller memory, for one ReadFileFromMemory call.
struct MemoryReader
{
    ModelKit::FileReader header;
    Platform::MemoryBuffer buffer;
};

int32_t MemoryReadAtMost(granny_file_reader* reader, int32_t offset, int32_t count, void* destination);
bool GetMemoryReaderSize(granny_file_reader* reader, int32_t* size);
// The kit file in the block, or null; the kit keeps its own copy of what it needs.
granny_file* ReadFileFromMemory(const void* data, uint64_t size);
// Writes the tree as a complete MOD kit file into `destination`; on any failure the
// destination is left as it was.
void WriteFileInfoToBuffer(Platform::MemoryBuffer& destination, const granny_file_info* info);

// ---- the binding cache, behind the kit lock ----

// One process-wide recursive lock, held for one kit call at a time.
Platform::CriticalSection& KitLock();

granny_animation_binding* AcquireAnimationBinding(const granny_animation_binding_identifier& id);
granny_animation_binding* AddBindingReference(granny_animation_binding* binding);
void ReleaseAnimationBinding(granny_animation_binding* binding);
void ReleaseControlledAnimation(granny_controlled_animation* record);
granny_controlled_animation* BindAnimationToModel(const granny_animation* animation, const granny_model* model,
                                                  granny_controlled_animation* record);
void SetBindingLODErrorScale(granny_animation_binding* binding, float scale);
void FreeFile(granny_file* file);

// ---- sampling records and temp poses (no lock) ----

// Wraps a clock beyond the duration back into it and fills the context with the kit's frame
// index. Durations or steps that are zero, negative or not finite give clock 0 and frame 0.
void InitSampleContext(granny_sample_context* context, float duration, float timeStep, float clock,
                       uint8_t overflowLoop);
// Null, leaving the record untouched, unless the binding names an existing track group.
granny_controlled_animation* InitControlledAnimation(granny_animation_binding* binding,
                                                     granny_controlled_animation* record);
// From the temp heap, or the aligned heap when it is full; null for an impossible bone count.
granny_world_pose* NewTempWorldPose(int32_t boneCount);
void FreeTempWorldPose(void* memory);
} // namespace Granny

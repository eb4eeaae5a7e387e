// Kit start-up: the version check, then the silent log, our file layer and our allocator.
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"

#include "Platform/Memory.h"

namespace Granny
{
namespace
{
// The kit's messages are for its developers; failures reach callers as null results.
void IgnoreMessage(const char*, void*)
{
}

ModelKit::FileReader* OpenForKit(const char* fileName)
{
    return OpenFileReader(fileName);
}
} // namespace

bool Initialize()
{
    return InitializeForVersion(ModelKit::kVersionMajor, ModelKit::kVersionMinor, ModelKit::kVersionBuild,
                                ModelKit::kVersionCustomization);
}

bool InitializeForVersion(int32_t major, int32_t minor, int32_t build, int32_t customization)
{
    if (!ModelKit::VersionsMatch(major, minor, build, customization))
        return false;
    ModelKit::SetLogCallback(ModelKit::LogCallback{&IgnoreMessage, nullptr});
    ModelKit::SetDefaultFileReaderOpener(&OpenForKit);
    ModelKit::SetAllocator(&AllocateCallback, &FreeCallback);
    return true;
}

void* AllocateCallback(const char* file, int32_t line, size_t alignment, size_t size)
{
    return Platform::AllocateAligned(size, alignment, file, line);
}

void FreeCallback(const char*, int32_t, void* memory)
{
    Platform::Free(memory);
}
} // namespace Granny

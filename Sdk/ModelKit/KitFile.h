#pragma once
// Inside the kit: the file format's constants, the kit's memory and log, and the chunk arena
// the reader builds records in.
#include <cstddef>
#include <cstdint>

#include "ModelKit/ModelKit.h"

namespace ModelKit::Format
{
constexpr uint8_t kMagic[4] = {'M', 'K', 'I', 'T'};
constexpr uint32_t kVersion = 1;
constexpr uint32_t kHeaderBytes = 32;
constexpr uint32_t kSectionEntryBytes = 20;
constexpr uint32_t kMaxSections = 64;
constexpr uint32_t kNoString = 0xFFFFFFFFu;
constexpr uint32_t kBoneBytes = 144;    // name, parent, transform, inverse world, LOD error
constexpr uint32_t kKeyframeBytes = 32; // time, position, orientation
constexpr uint32_t kTransformBytes = 68;

enum SectionKind : uint32_t
{
    kStrings = 1,
    kInfo = 2,
    kSkeletons = 3,
    kModels = 4,
    kAnimations = 5,
    kVertexBytes = 6, // bulk sections: opaque bytes, may be dropped
    kIndexBytes = 7,
    kExtras = 8, // structured and optional: bone records and curve tracks
};
constexpr uint32_t kStructuredKinds = 5; // strings to animations; the extras come on top
constexpr uint32_t kCurveKeyBytes = 8;
} // namespace ModelKit::Format

namespace ModelKit::Internal
{
void* Allocate(size_t size, size_t alignment, int32_t line);
void Free(void* memory, int32_t line);
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Records of one file, in chunks freed together.
struct Arena
{
    ArenaChunk* first = nullptr;
    bool failed = false;

    // Zeroed memory, 8-byte aligned; null (and failed set) when memory runs out.
    void* Take(size_t bytes);
    template <class T> T* New(size_t count = 1) { return static_cast<T*>(Take(sizeof(T) * count)); }
    static void FreeChunks(ArenaChunk* chunks);
    static bool Contains(const ArenaChunk* chunks, const void* pointer);
};

// Drops cached bindings that point into the file (KitBindingCache.cpp).
void FlushBindingsOfFile(const File* file);
} // namespace ModelKit::Internal

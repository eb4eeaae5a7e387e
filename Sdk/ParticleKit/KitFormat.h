#pragma once
// The byte layout of an effect-definition blob (offsets from the start of the structure named)
// and the one walk that checks it: before the fix-up over stored offsets, after it over the
// pointers the fix-up wrote. Every read is bounds-checked and copied out with memcpy.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ParticleKit::Format
{
inline constexpr uint64_t kFirstChunkField = 12;
// Bytes 0-7 of the header are the kit's: the prepared mark (the fix-up's pointers are in place).
inline constexpr uint64_t kPreparedMark = 0x4445524150454B50ull; // "PKEPARED" little-endian
inline constexpr uint64_t kChunkName = 0;
inline constexpr uint64_t kChunkNameBytes = 256;
inline constexpr uint64_t kChunkSize = 256;
inline constexpr uint64_t kChunkDataOffset = 260;
inline constexpr uint64_t kChunkType = 264;
inline constexpr uint64_t kChunkHeaderBytes = 268;
inline constexpr uint32_t kLastChunk = 0x100;
inline constexpr uint32_t kTypeEmitter = 0;
inline constexpr uint32_t kTypeEffectData = 1;
inline constexpr uint32_t kTypeNamedRecords = 3;
inline constexpr uint32_t kTypeTaggedRecords = 4;

// Emitter definition.
inline constexpr uint64_t kVersion = 12;
inline constexpr uint64_t kFlags1 = 104;
inline constexpr uint64_t kParameter25 = 196;
inline constexpr uint64_t kParameter26 = 200;
inline constexpr uint64_t kVariantGroup = 271;
inline constexpr uint64_t kPropertySize = 288;
inline constexpr uint64_t kPropertyArea = 296;
inline constexpr uint64_t kTextureCount = 304;
inline constexpr uint64_t kTextureCopy = 312;
inline constexpr uint64_t kTextures = 320;
inline constexpr uint64_t kChildFlag = 344;
inline constexpr uint64_t kChildList = 352;
inline constexpr uint64_t kShaderCount = 432;
inline constexpr uint64_t kShaders = 440;
inline constexpr uint64_t kSpawnCount = 460;
inline constexpr uint64_t kSpawns = 464;
inline constexpr uint64_t kMatrix = 484;
inline constexpr uint64_t kFlags2 = 564;
inline constexpr uint64_t kFlags3 = 576;
inline constexpr uint64_t kSortValue = 616;
// Everything up to the last named field (624 + 4).
inline constexpr uint64_t kDefinitionBytes = 628;
// A child entry: 8 bytes, then a definition; 712 is one more pointer with list flag 0x1000000.
inline constexpr uint64_t kChildEntryHeader = 8;
inline constexpr uint32_t kListExtraPointer = 0x1000000;
inline constexpr uint64_t kChildExtraField = 712;

// Reference (texture, shader, spawn).
inline constexpr uint64_t kReferenceBytes = 296;
inline constexpr uint64_t kReferenceKind = 0;
inline constexpr uint64_t kReferenceName = 4;
inline constexpr uint64_t kReferenceNameBytes = 260;
inline constexpr uint64_t kReferenceSlot = 280;

// Property block.
inline constexpr uint64_t kPropertyKind = 32;
inline constexpr uint64_t kPropertyDataSize = 36;
inline constexpr uint64_t kPropertyData = 44;

// List record.
inline constexpr uint64_t kListFlags = 32;
inline constexpr uint64_t kListCountA = 40;
inline constexpr uint64_t kListArrayA = 48;
inline constexpr uint64_t kListPointer = 64;
inline constexpr uint64_t kListCountB = 72;
inline constexpr uint64_t kListArrayB = 80;
inline constexpr uint64_t kListBytes = 88;

// Named records (type 3): a 264-byte name, n at 264, then n words.
inline constexpr uint64_t kNamedRecordName = 264;
inline constexpr uint64_t kNamedRecordBytes = 268;

// Deepest nesting of child lists the kit follows.
inline constexpr int kMaxChildDepth = 4;
inline constexpr uint32_t kMaxEmitters = 128;
inline constexpr uint32_t kSpawnTarget = 0x10000;

inline uint32_t ReadU32(const uint8_t* bytes, uint64_t at)
{
    uint32_t v;
    std::memcpy(&v, bytes + at, sizeof(v));
    return v;
}
inline uint64_t ReadU64(const uint8_t* bytes, uint64_t at)
{
    uint64_t v;
    std::memcpy(&v, bytes + at, sizeof(v));
    return v;
}
inline float ReadF32(const uint8_t* bytes, uint64_t at)
{
    float v;
    std::memcpy(&v, bytes + at, sizeof(v));
    return v;
}
inline void WriteU64(uint8_t* bytes, uint64_t at, uint64_t v)
{
    std::memcpy(bytes + at, &v, sizeof(v));
}
inline void WriteU32(uint8_t* bytes, uint64_t at, uint32_t v)
{
    std::memcpy(bytes + at, &v, sizeof(v));
}
inline void WriteF32(uint8_t* bytes, uint64_t at, float v)
{
    std::memcpy(bytes + at, &v, sizeof(v));
}

// True when a NUL ends the text within bytes [at, at + capacity) of the blob.
inline bool Terminated(const uint8_t* bytes, uint64_t size, uint64_t at, uint64_t capacity)
{
    return at <= size && std::memchr(bytes + at, 0, size - at < capacity ? size_t(size - at) : size_t(capacity));
}

enum class Stored
{
    Offsets,  // as written by the authoring tool
    Pointers, // after the fix-up
};

// What the walk found: the emitter definitions in chunk order and the writes the fix-up makes.
struct Layout
{
    struct Chunk
    {
        uint64_t at = 0;
        uint64_t data = 0;
        uint64_t dataSize = 0;
        uint32_t type = 0;
    };
    std::vector<Chunk> chunks;
    std::vector<uint64_t> emitters; // data offsets of the type 0 chunks
    // Fix-up writes: the field at `field` receives the blob's address plus `target`.
    struct Pointer
    {
        uint64_t field;
        uint64_t target;
    };
    std::vector<Pointer> pointers;
    // Child definitions (data offset) and the definition whose matrix they copy.
    struct MatrixCopy
    {
        uint64_t child;
        uint64_t parent;
    };
    std::vector<MatrixCopy> matrixCopies;
    // Spawn references: the reference's offset and the target definition's data offset (or
    // none), resolved by base name against the type 0 chunk names.
    struct Spawn
    {
        uint64_t reference;
        uint64_t target; // kNoTarget when no chunk matches
    };
    std::vector<Spawn> spawns;
    // Child definitions, depth first below each emitter (data offsets), with their parent.
    struct Child
    {
        uint64_t definition;
        uint64_t parent;
    };
    std::vector<Child> children;
    uint32_t version = 0;
    const char* error = nullptr;
};
inline constexpr uint64_t kNoTarget = ~0ull;

// Only the chunk chain: the version of the first emitter definition, 0 when it has none or the
// chain is broken.
uint32_t ReadVersion(const uint8_t* bytes, uint64_t size);
// The whole walk; false with layout.error set when anything lies outside the blob, is
// misaligned, is reached twice, nests too deep or the version is not the kit's.
bool Walk(const uint8_t* bytes, uint64_t size, Stored stored, Layout& layout);
} // namespace ParticleKit::Format

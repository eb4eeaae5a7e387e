#pragma once
// Stand-in for the asset package records (replaced by the asset package library): the least
// of the package header and of the asset entry base that UI texture packages build on. Records
// are read from the stored bytes by these offsets, never through a compiler's class layout.
// Pointers in a package image are ptr64 words holding the byte offset from the start of the
// package until the loader resolves them; 0 means none.
#include <cstddef>
#include <cstdint>

namespace BLP
{
// A stored vector: element block (ptr64, then a uint32 capacity) and the uint32 element count.
struct VectorLayout
{
    static constexpr size_t kBlock = 0;
    static constexpr size_t kCapacity = 8;
    static constexpr size_t kCount = 16;
    static constexpr size_t kSize = 24;
};

// The package header: 232 bytes, aligned to 16; the virtual table word at 0.
struct PackageLayout
{
    static constexpr size_t kContentVersionNumber = 8; // uint32
    static constexpr size_t kEntries = 16;             // vector of ptr64 to asset entries
    static constexpr size_t kVBs = 40;
    static constexpr size_t kIBs = 64;
    static constexpr size_t kTextures = 88; // vector of texture entries
    static constexpr size_t kAnimations = 112;
    static constexpr size_t kBlobs = 136;
    static constexpr size_t kTBuffers = 160;
    static constexpr size_t kStructuredBuffers = 184;
    static constexpr size_t kStringTable = 208;
    static constexpr size_t kSize = 232;
    static constexpr size_t kAlignment = 16;
};

// A texture entry of the package: 104 bytes, the 16-bit handle of the loaded texture at 56.
struct TextureEntryLayout
{
    static constexpr size_t kName = 16; // ptr64 to a NUL-terminated name
    static constexpr size_t kHandle = 56;
    static constexpr size_t kSize = 104;
};

// The header as a plain record, for the type registry: the stored vectors are opaque here.
struct Package
{
    uint64_t m_VirtualTable;
    uint32_t m_nContentVersionNumber;
    uint32_t m_Reserved;
    uint8_t m_Entries[24];
    uint8_t m_VBs[24];
    uint8_t m_IBs[24];
    uint8_t m_Textures[24];
    uint8_t m_Animations[24];
    uint8_t m_Blobs[24];
    uint8_t m_TBuffers[24];
    uint8_t m_StructuredBuffers[24];
    uint8_t m_StringTable[24];
};
static_assert(sizeof(Package) == PackageLayout::kSize, "package header is 232 bytes");
static_assert(offsetof(Package, m_Textures) == PackageLayout::kTextures, "texture vector offset");

// The base record of every asset entry: 48 bytes, virtual table word at 0.
struct PackageAssetEntry
{
    uint64_t m_VirtualTable;
    uint64_t m_BigData;
    uint64_t m_Name; // ptr64 to a NUL-terminated name
    uint32_t m_nNameHash;
    uint32_t m_Reserved[5];
};
static_assert(sizeof(PackageAssetEntry) == 48, "asset entry base is 48 bytes");
} // namespace BLP

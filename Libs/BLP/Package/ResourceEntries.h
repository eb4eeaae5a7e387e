#pragma once
// Resource entries: one record per big-data block of a package (vertex and index buffers,
// textures, animations, blobs, texture and structured buffers), kept in the package header's
// seven typed vectors. An entry says where its bytes are and, at run time, holds the loaded
// bytes and what a consumer made of them. Stored as they lie in memory; run-time slots are
// null in every package and after every load.
#include <cstddef>
#include <cstdint>

#include "BLP/Package/AssetEntry.h"
#include "BLP/Records/RuntimePtrVoid.h"
#include "Types/Math/ZhqVector.h"

namespace Platform
{
class Allocator;
class MemoryBuffer;
} // namespace Platform
namespace Texture
{
struct ImageDesc;
}

namespace BLP
{
// Bit of m_mFlags: the block lives in a shared-data file named after the entry.
inline constexpr uint32_t kBigDataSharedFlag = 2;

class BigDataEntry
{
public:
    BigDataEntry() = default;
    BigDataEntry(const BigDataEntry&) = delete;
    BigDataEntry& operator=(const BigDataEntry&) = delete;
    // Takes over the block, its allocator and the name; copies the rest.
    BigDataEntry(BigDataEntry&& other) noexcept;

    // In this slot order (the package format's): descriptor, type name, destructor, kind,
    // header writing, CopyFrom, header applying.
    virtual const Reflection::TypeInfo* GetTypeInfo() const;
    virtual String::Global& GetTypeName(String::Global& out) const;
    // Releases the block; GPU objects belong to the consumers.
    virtual ~BigDataEntry();
    virtual BigDataType GetBigDataType() const;
    // Appends the class's shared-data file header; true when there is none to write.
    virtual bool WriteBigDataHeader(Platform::MemoryBuffer& buffer, uint32_t dataSize) const;
    // Takes over what loading a shared-data file gave another entry of the same class.
    virtual void CopyFrom(const BigDataEntry& other);
    // Sets the description from a shared-data file header of `size` bytes. False unless the
    // bytes hold the header this class expects (magic and size word); true for classes that
    // have none.
    virtual bool ApplyBigDataHeader(const void* header, size_t size);

    void* GetStorage() const { return m_pStorage.m_p.Get(); }
    Platform::Allocator* GetStorageAllocator() const
    {
        return reinterpret_cast<Platform::Allocator*>(m_pAllocator.m_p.Get());
    }

    PackageString m_Name;
    RuntimePtrVoid m_pStorage;
    RuntimePtrVoid m_pAllocator;
    uint64_t m_nOffset = 0;
    uint32_t m_nSize = 0;
    uint32_t m_mFlags = 0;
    uint32_t m_nNameHash = 0;
    uint32_t m_Padding52 = 0;
};
static_assert(sizeof(BigDataEntry) == 56, "a resource entry starts with 56 bytes");
BLP_ASSERT_OFFSET(BigDataEntry, m_Name, 8)
BLP_ASSERT_OFFSET(BigDataEntry, m_pStorage, 16)
BLP_ASSERT_OFFSET(BigDataEntry, m_pAllocator, 24)
BLP_ASSERT_OFFSET(BigDataEntry, m_nOffset, 32)
BLP_ASSERT_OFFSET(BigDataEntry, m_nSize, 40)
BLP_ASSERT_OFFSET(BigDataEntry, m_mFlags, 44)
BLP_ASSERT_OFFSET(BigDataEntry, m_nNameHash, 48)
BLP_ASSERT_OFFSET(BigDataEntry, m_Padding52, 52)

class GPUResourceEntry : public BigDataEntry
{
public:
    GPUResourceEntry() = default;
    GPUResourceEntry(GPUResourceEntry&&) noexcept = default;
    const Reflection::TypeInfo* GetTypeInfo() const override;
    String::Global& GetTypeName(String::Global& out) const override;

    uint32_t m_hGraphicsHandle = 0; // 0: none
    uint32_t m_Padding60 = 0;
};
static_assert(sizeof(GPUResourceEntry) == 64, "a GPU resource entry starts with 64 bytes");
BLP_ASSERT_OFFSET(GPUResourceEntry, m_hGraphicsHandle, 56)

#define BLP_RESOURCE_ENTRY_OPERATIONS                                                                                  \
    const Reflection::TypeInfo* GetTypeInfo() const override;                                                          \
    String::Global& GetTypeName(String::Global& out) const override;                                                   \
    BigDataType GetBigDataType() const override;

class VertexBufferEntry : public GPUResourceEntry
{
public:
    BLP_RESOURCE_ENTRY_OPERATIONS
    uint32_t m_nFormat = 0;
    uint32_t m_nVertexCount = 0;
};

class IndexBufferEntry : public GPUResourceEntry
{
public:
    BLP_RESOURCE_ENTRY_OPERATIONS
    bool Uses32BitIndices() const { return m_nBytesPerIndex != 2; }
    uint32_t m_nBytesPerIndex = 0;
    uint32_t m_nIndexCount = 0;
};

class TextureEntry : public GPUResourceEntry
{
public:
    TextureEntry() = default;
    TextureEntry(TextureEntry&& other) noexcept;
    ~TextureEntry() override;
    BLP_RESOURCE_ENTRY_OPERATIONS
    bool WriteBigDataHeader(Platform::MemoryBuffer& buffer, uint32_t dataSize) const override;
    void CopyFrom(const BigDataEntry& other) override;
    bool ApplyBigDataHeader(const void* header, size_t size) override;

    // Describes slice `slice` of the loaded block. False, with a cleared description, unless
    // the type, format and sizes describe an image and the slice lies wholly inside the block.
    bool GetImageDesc(uint32_t slice, Texture::ImageDesc& out) const;

    PackageString m_TextureClass;
    ZhqVector4 m_vChannelScales{1.0f, 1.0f, 1.0f, 1.0f};
    uint16_t m_eFormat = 0;
    uint16_t m_nWidth = 0;
    uint16_t m_nHeight = 0;
    uint16_t m_nDepth = 0;
    uint16_t m_nArraySize = 0;
    uint8_t m_nMips = 0;
    uint8_t m_eType = 0;
    uint32_t m_Reserved100 = 0;
};

class AnimationEntry : public BigDataEntry
{
public:
    BLP_RESOURCE_ENTRY_OPERATIONS
    bool WriteBigDataHeader(Platform::MemoryBuffer& buffer, uint32_t dataSize) const override;
    void CopyFrom(const BigDataEntry& other) override;
    bool ApplyBigDataHeader(const void* header, size_t size) override;
    void* m_pAnimationFile = nullptr; // run time: the consumer's animation object
};

class BlobEntry : public BigDataEntry
{
public:
    BLP_RESOURCE_ENTRY_OPERATIONS
    uint32_t m_nBlobType = 0;
    uint32_t m_Padding60 = 0;
};

class TBufferEntry : public GPUResourceEntry
{
public:
    BLP_RESOURCE_ENTRY_OPERATIONS
    uint32_t m_nElementCount = 0;
    uint32_t m_eFormat = 1000;
};

class StructuredBufferEntry : public GPUResourceEntry
{
public:
    BLP_RESOURCE_ENTRY_OPERATIONS
    uint32_t m_nElementSize = 0;
    uint32_t m_nElementCount = 0;
};

static_assert(sizeof(VertexBufferEntry) == 72 && sizeof(IndexBufferEntry) == 72 && sizeof(TextureEntry) == 104 &&
                  sizeof(AnimationEntry) == 64 && sizeof(BlobEntry) == 64 && sizeof(TBufferEntry) == 72 &&
                  sizeof(StructuredBufferEntry) == 72,
              "resource entry sizes are stored");
BLP_ASSERT_OFFSET(VertexBufferEntry, m_nFormat, 64)
BLP_ASSERT_OFFSET(VertexBufferEntry, m_nVertexCount, 68)
BLP_ASSERT_OFFSET(IndexBufferEntry, m_nBytesPerIndex, 64)
BLP_ASSERT_OFFSET(IndexBufferEntry, m_nIndexCount, 68)
BLP_ASSERT_OFFSET(TextureEntry, m_TextureClass, 64)
BLP_ASSERT_OFFSET(TextureEntry, m_vChannelScales, 72)
BLP_ASSERT_OFFSET(TextureEntry, m_eFormat, 88)
BLP_ASSERT_OFFSET(TextureEntry, m_nWidth, 90)
BLP_ASSERT_OFFSET(TextureEntry, m_nHeight, 92)
BLP_ASSERT_OFFSET(TextureEntry, m_nDepth, 94)
BLP_ASSERT_OFFSET(TextureEntry, m_nArraySize, 96)
BLP_ASSERT_OFFSET(TextureEntry, m_nMips, 98)
BLP_ASSERT_OFFSET(TextureEntry, m_eType, 99)
BLP_ASSERT_OFFSET(TextureEntry, m_Reserved100, 100)
BLP_ASSERT_OFFSET(AnimationEntry, m_pAnimationFile, 56)
BLP_ASSERT_OFFSET(BlobEntry, m_nBlobType, 56)
BLP_ASSERT_OFFSET(TBufferEntry, m_nElementCount, 64)
BLP_ASSERT_OFFSET(TBufferEntry, m_eFormat, 68)
BLP_ASSERT_OFFSET(StructuredBufferEntry, m_nElementSize, 64)
BLP_ASSERT_OFFSET(StructuredBufferEntry, m_nElementCount, 68)
} // namespace BLP

// The virtual operations of the resource entries: kinds, big-data file headers, the
// shared-data hand-over and the texture's image description.
#include "BLP/Package/ResourceEntries.h"

#include <cstring>
#include <new>

#include "BLP/Package/BigDataHeader.h"
#include "BLP/Package/BigDataStorage.h"
#include "BLP/Package/PackageReflection.h"
#include "Platform/MemoryBuffer.h"
#include "Texture/Texture.h"

namespace BLP
{
namespace
{
// Grows the buffer as needed, then appends.
bool AppendHeader(Platform::MemoryBuffer& buffer, const void* header, uint64_t size)
{
    // The room is reserved for the current content plus the header, so earlier bytes stay in front
    // of it. When Reserve fails, Append is not tried.
    return buffer.Reserve(buffer.Size() + size) && buffer.Append(header, size);
}
} // namespace

bool IsBigDataHeader(const void* bytes, size_t size, uint32_t headerSize)
{
    // The last test guarantees that at least 16 bytes are readable, which the copy below relies
    // on. Both header forms begin with the same 16 bytes, so the short struct is enough to check
    // either.
    if (bytes == nullptr || size < headerSize || headerSize < sizeof(BigDataHeader))
        return false;
    BigDataHeader header;
    // Copied out because the bytes may lie at an address that is not aligned for the struct.
    std::memcpy(&header, bytes, sizeof(header));
    // Only the low half of the word is compared. A texture's 0x20030 gives 0x30 = 48, so it
    // matches a request for 48 bytes and fails one for 16; an animation's 0x30010 gives 16.
    return std::memcmp(header.magic, kBigDataMagic, sizeof(kBigDataMagic)) == 0 &&
           (header.headerWord & 0xFFFFu) == headerSize;
}

// Defines the two descriptor methods of a class. Each class needs its own pair, so that a call
// through a base pointer reports the class of the object itself.
#define BLP_DESCRIBED_CLASS(CLASS)                                                                                     \
    const Reflection::TypeInfo* CLASS::GetTypeInfo() const                                                             \
    {                                                                                                                  \
        return Serialization::GetTypeInfo<CLASS>();                                                                    \
    }                                                                                                                  \
    String::Global& CLASS::GetTypeName(String::Global& out) const                                                      \
    {                                                                                                                  \
        out = Serialization::GetTypeInfo<CLASS>()->name;                                                               \
        return out;                                                                                                    \
    }
// The two base classes get only the descriptor methods; the classes listed in the .def file also
// get the GetBigDataType that returns their kind.
BLP_DESCRIBED_CLASS(BigDataEntry)
BLP_DESCRIBED_CLASS(GPUResourceEntry)
#define X(CLASS, KIND, VECTOR)                                                                                         \
    BLP_DESCRIBED_CLASS(CLASS)                                                                                         \
    BigDataType CLASS::GetBigDataType() const                                                                          \
    {                                                                                                                  \
        return BigDataType::KIND;                                                                                      \
    }
#include "BLP/Package/ResourceKinds.def"
#undef X
#undef BLP_DESCRIBED_CLASS

BigDataEntry::BigDataEntry(BigDataEntry&& other) noexcept
    : m_Name(static_cast<PackageString&&>(other.m_Name)), m_pStorage(other.m_pStorage),
      m_pAllocator(other.m_pAllocator), m_nOffset(other.m_nOffset), m_nSize(other.m_nSize), m_mFlags(other.m_mFlags),
      m_nNameHash(other.m_nNameHash)
{
    // The block now belongs to the new entry. Without this, the source's destructor would free it
    // through the same allocator.
    other.m_pStorage.m_p = nullptr;
    other.m_pAllocator.m_p = nullptr;
}

BigDataEntry::~BigDataEntry()
{
    BigDataStorage::Release(*this);
    ReleasePackageString(m_Name);
}

// The bases are never stored as themselves; their kind is that of the first vector.
BigDataType BigDataEntry::GetBigDataType() const
{
    return BigDataType::VB;
}

bool BigDataEntry::WriteBigDataHeader(Platform::MemoryBuffer&, uint32_t) const
{
    // A kind that does not override this has no header: nothing is appended, and true means only
    // that nothing failed.
    return true;
}

void BigDataEntry::CopyFrom(const BigDataEntry&)
{
}

bool BigDataEntry::ApplyBigDataHeader(const void*, size_t)
{
    return true;
}

// ---- animations: the 16-byte header

bool AnimationEntry::WriteBigDataHeader(Platform::MemoryBuffer& buffer, uint32_t dataSize) const
{
    BigDataHeader header{};
    std::memcpy(header.magic, kBigDataMagic, sizeof(kBigDataMagic));
    header.dataSize = dataSize;
    // The data size counts the bytes after the header, not the header itself.
    header.headerWord = kBigDataHeaderWord;
    return AppendHeader(buffer, &header, sizeof(header));
}

void AnimationEntry::CopyFrom(const BigDataEntry& other)
{
    // The cast is unchecked, so the caller must pass an animation entry. The name, hash, offset
    // and storage of this entry stay as they are; the animation pointer is shared, not duplicated.
    const auto& animation = static_cast<const AnimationEntry&>(other);
    m_pAnimationFile = animation.m_pAnimationFile;
    m_nSize = animation.m_nSize;
}

bool AnimationEntry::ApplyBigDataHeader(const void* bytes, size_t size)
{
    // A rejected header leaves the entry unchanged.
    if (!IsBigDataHeader(bytes, size, sizeof(BigDataHeader)))
        return false;
    BigDataHeader header;
    std::memcpy(&header, bytes, sizeof(header));
    m_nSize = header.dataSize;
    return true;
}

// ---- textures: the 48-byte header and the image description

TextureEntry::TextureEntry(TextureEntry&& other) noexcept
    : GPUResourceEntry(static_cast<GPUResourceEntry&&>(other)),
      m_TextureClass(static_cast<PackageString&&>(other.m_TextureClass)), m_vChannelScales(other.m_vChannelScales),
      m_eFormat(other.m_eFormat), m_nWidth(other.m_nWidth), m_nHeight(other.m_nHeight), m_nDepth(other.m_nDepth),
      m_nArraySize(other.m_nArraySize), m_nMips(other.m_nMips), m_eType(other.m_eType),
      m_Reserved100(other.m_Reserved100)
{
}

TextureEntry::~TextureEntry()
{
    // Only the class string is released here; the base destructor then releases the storage block
    // and the name.
    ReleasePackageString(m_TextureClass);
}

bool TextureEntry::WriteBigDataHeader(Platform::MemoryBuffer& buffer, uint32_t dataSize) const
{
    // The braces zero the whole struct, so the fields not set below, zero and reserved, are
    // written as 0.
    TextureBigDataHeader header{};
    std::memcpy(header.magic, kBigDataMagic, sizeof(kBigDataMagic));
    header.dataSize = dataSize;
    header.headerWord = kTextureBigDataHeaderWord;
    std::memcpy(header.channelScales, &m_vChannelScales, sizeof(header.channelScales));
    header.arraySize = m_nArraySize;
    header.mips = m_nMips;
    header.type = m_eType;
    header.format = m_eFormat;
    header.width = m_nWidth;
    header.height = m_nHeight;
    header.depth = m_nDepth;
    return AppendHeader(buffer, &header, sizeof(header));
}

void TextureEntry::CopyFrom(const BigDataEntry& other)
{
    // The other entry must be a texture, as the cast does not check it. The image description,
    // size and graphics handle are taken over, while the name, class string, flags and storage
    // block remain this entry's own.
    const auto& texture = static_cast<const TextureEntry&>(other);
    m_nArraySize = texture.m_nArraySize;
    m_nMips = texture.m_nMips;
    m_nWidth = texture.m_nWidth;
    m_nHeight = texture.m_nHeight;
    m_nDepth = texture.m_nDepth;
    m_eFormat = texture.m_eFormat;
    m_eType = texture.m_eType;
    m_vChannelScales = texture.m_vChannelScales;
    m_nSize = texture.m_nSize;
    m_hGraphicsHandle = texture.m_hGraphicsHandle;
}

bool TextureEntry::ApplyBigDataHeader(const void* bytes, size_t size)
{
    // Asks for the 48-byte form, so an animation header is refused before any field changes.
    if (!IsBigDataHeader(bytes, size, sizeof(TextureBigDataHeader)))
        return false;
    TextureBigDataHeader header;
    std::memcpy(&header, bytes, sizeof(header));
    m_nSize = header.dataSize;
    std::memcpy(&m_vChannelScales, header.channelScales, sizeof(m_vChannelScales));
    m_nArraySize = header.arraySize;
    m_nMips = header.mips;
    m_eType = header.type;
    m_eFormat = header.format;
    m_nWidth = header.width;
    m_nHeight = header.height;
    m_nDepth = header.depth;
    return true;
}

bool TextureEntry::GetImageDesc(uint32_t slice, Texture::ImageDesc& out) const
{
    // Cleared first, so a caller that gets false finds a zeroed description.
    std::memset(&out, 0, sizeof(out));
    // Every size below comes from the package file: check it all against the block first.
    const uint8_t* storage = static_cast<const uint8_t*>(GetStorage());
    // The zero dimensions are ruled out before GetMipCount is called with them. The mip count must
    // fit both the fixed limit and the chain that these dimensions allow.
    if (m_eType > 2 || Texture::GetBitsPerPixel(m_eFormat) == 0 || m_nWidth == 0 || m_nHeight == 0 || m_nDepth == 0 ||
        m_nMips == 0 || m_nMips > Texture::kMaxMips || m_nMips > Texture::GetMipCount(m_nWidth, m_nHeight, m_nDepth) ||
        storage == nullptr)
        return false;
    // Type 2 stores six faces per slice, the other types one.
    const uint64_t faces = m_eType == 2 ? 6 : 1;
    const uint64_t surface = Texture::GetSurfaceSize(m_eFormat, m_nWidth, m_nHeight, m_nDepth, m_nMips);
    const uint64_t sliceBytes = faces * surface;
    // The slice is widened before 1 is added, because the highest 32-bit index would otherwise
    // wrap to 0 and pass. With six faces of 1,000 bytes a slice takes 6,000, so slice 1 needs
    // m_nSize to be at least 12,000 and starts at byte 6,000.
    if (surface == 0 || (uint64_t(slice) + 1) * sliceBytes > m_nSize)
        return false;
    // The description points into the entry's block and copies no pixels, so it is usable only
    // while that block stays in place.
    out.Init(const_cast<uint8_t*>(storage) + uint64_t(slice) * sliceBytes, m_eType, m_eFormat, m_nWidth, m_nHeight,
             m_nDepth, m_nMips);
    return true;
}
} // namespace BLP

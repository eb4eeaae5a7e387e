#pragma once
// UI texture packages: atlas pages and the images on them, as stored in asset packages.
// Records are read from the package bytes by their stored offsets (little-endian) and checked
// against the package's size before anything is kept.
#include "BLP/Package/AssetEntry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace BLP
{
class UITextureAtlasPackage;
}
namespace Reflection
{
struct TypeInfo;
}

namespace KilnUI
{
struct TexturePage
{
    uint32_t m_nEntryIndex;          // texture entry of the page
    uint32_t m_nIndexTextureEntryId; // texture entry of the index texture (compressed pages)
    uint32_t m_nBlockSize;
    uint32_t m_nPageWidth;
    uint32_t m_nPageHeight;
    uint32_t m_nRefCount; // run time only: stored as 0
    bool m_bBlockCompressed;
};
static_assert(sizeof(TexturePage) == 28, "a stored page is 28 bytes");

struct TexturePackageEntry : BLP::PackageAssetEntry
{
    const Reflection::TypeInfo* GetTypeInfo() const override;
    String::Global& GetTypeName(String::Global& out) const override;

    uint32_t m_nPageIndex = 0;
    uint16_t m_nTextureWidth = 0;
    uint16_t m_nTextureHeight = 0;
    uint16_t m_nXOffset = 0;
    uint16_t m_nYOffset = 0;
    uint32_t m_nNameLookupHash = 0;
};
static_assert(sizeof(TexturePackageEntry) == 64, "a stored entry is 64 bytes");
BLP_ASSERT_OFFSET(TexturePackageEntry, m_nPageIndex, 48)
BLP_ASSERT_OFFSET(TexturePackageEntry, m_nTextureWidth, 52)
BLP_ASSERT_OFFSET(TexturePackageEntry, m_nTextureHeight, 54)
BLP_ASSERT_OFFSET(TexturePackageEntry, m_nXOffset, 56)
BLP_ASSERT_OFFSET(TexturePackageEntry, m_nYOffset, 58)
BLP_ASSERT_OFFSET(TexturePackageEntry, m_nNameLookupHash, 60)

// Offsets of the stored package record: the package header, then the pages. Vectors are
// {block, capacity, count}; pointer words hold byte offsets into the image.
struct TexturePackageLayout
{
    static constexpr size_t kVectorBlock = 0;
    static constexpr size_t kVectorCapacity = 8;
    static constexpr size_t kVectorCount = 16;
    static constexpr size_t kContentVersionNumber = 8;
    static constexpr size_t kEntries = 16; // here a vector of pointer words to entries
    static constexpr size_t kTextures = 88;
    static constexpr size_t kTextureSize = 104;
    static constexpr size_t kTextureName = 16;
    static constexpr size_t kTextureHandle = 56;
    static constexpr size_t kEntryName = 16; // these images keep the entry name at 16
    static constexpr size_t kPages = 232; // vector of TexturePage
    static constexpr size_t kSize = 256;
    static constexpr size_t kPageStride = 28;
    static constexpr size_t kEntrySize = 64;
};

struct TexturePackageTexture
{
    std::string name;
    uint16_t handle = 0;
};

struct TexturePackageContents
{
    uint32_t contentVersion = 0;
    std::vector<TexturePage> pages;
    std::vector<TexturePackageEntry> entries;
    std::vector<std::string> entryNames;
    std::vector<TexturePackageTexture> textures;
};

// Reads and checks a package image. False, with the reason, when a vector, an entry or a
// name lies outside the image, a count exceeds its block's capacity, an entry names a page
// past the page count or a page a texture past the texture count.
bool ReadTexturePackage(const uint8_t* data, size_t size, TexturePackageContents& out, std::string* error);

// Adds the package's pages, page textures and images to the atlas data. A bad package adds
// nothing and writes one line to "UserInterface.log".
bool RegisterTexturePackage(const uint8_t* data, size_t size, BLP::UITextureAtlasPackage& into);

// The type-registry records (registered by name on first use).
const Reflection::TypeInfo* GetTexturePageTypeInfo();
const Reflection::TypeInfo* GetTexturePackageEntryTypeInfo();
const Reflection::TypeInfo* GetTexturePackageTypeInfo();
// Registers the package and entry types and the page vector's names (once; thread-safe).
void RegisterTexturePackageTypes();
} // namespace KilnUI

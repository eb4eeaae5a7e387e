#pragma once
// UI texture packages: atlas pages and the images on them, as stored in asset packages. A
// package's root is a TexturePackage (the package header, then the pages at 232) and its
// entry map names one TexturePackageEntry per image. Loaded headers are checked before
// anything is kept.
#include "BLP/Package/Package.h"
#include "Serialization/Package/Vector.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace BLP
{
class PackageRecord;
class UITextureAtlasPackage;
} // namespace BLP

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

using TexturePageVector = Types::Vector<
    TexturePage,
    LinearAlloc::DefaultStatic<Serialization::StaticPackageAllocator<Platform::StaticHeapAllocator<52, 0>>>>;

// The package record: the header, then the pages at 232 (the header's 8-byte alignment lets
// the vector start there; the record as a whole is aligned to 16).
struct alignas(16) TexturePackage : BLP::Package
{
    const Reflection::TypeInfo* GetTypeInfo() const override;
    String::Global& GetTypeName(String::Global& out) const override;
    ~TexturePackage() override;

    TexturePageVector m_Pages;
};
static_assert(sizeof(TexturePackage) == 256, "package record is 256 bytes");
BLP_ASSERT_OFFSET(TexturePackage, m_Pages, 232)

struct TexturePackageTexture
{
    std::string name;
    uint16_t handle = 0;
};

struct TexturePackageEntryInfo
{
    uint32_t m_nPageIndex = 0;
    uint16_t m_nTextureWidth = 0;
    uint16_t m_nTextureHeight = 0;
    uint16_t m_nXOffset = 0;
    uint16_t m_nYOffset = 0;
    uint32_t m_nNameLookupHash = 0;
};

struct TexturePackageContents
{
    uint32_t contentVersion = 0;
    std::vector<TexturePage> pages;
    std::vector<TexturePackageEntryInfo> entries;
    std::vector<std::string> entryNames;
    std::vector<TexturePackageTexture> textures;
};

// Reads and checks a loaded package header. False, with the reason, when a count exceeds its
// block's capacity, an entry is missing or not a texture package entry, an entry names a page
// past the page count or a page a texture past the texture count.
bool ReadTexturePackage(const TexturePackage& package, TexturePackageContents& out, std::string* error);

// Adds the pages, page textures and images of a loaded package to the atlas data; the page
// textures are the package's own texture entries, read from `record` (the package's loader
// record; null: they load as handle 0). A bad package adds nothing and writes one line to
// "UserInterface.log".
bool RegisterTexturePackage(TexturePackage& package, BLP::PackageRecord* record, BLP::UITextureAtlasPackage& into);
// The same for the package installed in a loader's record; false when it has none or it is not
// a texture package.
bool RegisterTexturePackage(BLP::PackageRecord& record, BLP::UITextureAtlasPackage& into);

// The type-registry records (registered by name on first use).
const Reflection::TypeInfo* GetTexturePageTypeInfo();
const Reflection::TypeInfo* GetTexturePackageEntryTypeInfo();
const Reflection::TypeInfo* GetTexturePackageTypeInfo();
// Registers the package and entry types and the page vector's names (once; thread-safe).
void RegisterTexturePackageTypes();
} // namespace KilnUI

#include "KilnUI/Textures/TexturePackage.h"

#include "BLP/Package/PackageReflection.h"
#include "BLP/UITextureAtlasPackage.h"
#include "KilnUI/Core/UILog.h"
#include "Platform/Allocator.h"
#include "Serialization/Package/Vector.h"
#include "Serialization/Reflect.h"
#include "Serialization/TypeRegistry.h"

#include <cstring>

namespace KilnUI
{
// A use count means nothing outside the running program: packages store 0.
static void WriteZeroCount(void* value, Serialization::PackageFieldContext)
{
    *static_cast<uint32_t*>(value) = 0;
}

// The package record as the registry knows it: the header, then the pages at 232 (the header's
// 8-byte alignment lets the vector start there; the record as a whole is aligned to 16).
using TexturePageVector = Types::Vector<
    TexturePage, LinearAlloc::DefaultStatic<Serialization::StaticPackageAllocator<Platform::StaticHeapAllocator<52, 0>>>>;
struct alignas(16) TexturePackage : BLP::Package
{
    const Reflection::TypeInfo* GetTypeInfo() const override;
    String::Global& GetTypeName(String::Global& out) const override;

    TexturePageVector m_Pages;
};
static_assert(sizeof(TexturePackage) == TexturePackageLayout::kSize, "package record is 256 bytes");
BLP_ASSERT_OFFSET(TexturePackage, m_Pages, TexturePackageLayout::kPages)
} // namespace KilnUI

AUREVANT_REFLECT_NAMED(KilnUI::TexturePackage, "KilnUI::TexturePackage", BLP::Package,
                       AUREVANT_FIELD(m_Pages))
AUREVANT_REFLECT_NAMED(KilnUI::TexturePage, "KilnUI::TexturePage", void,
                       AUREVANT_FIELD(m_nEntryIndex)
                       AUREVANT_FIELD(m_nIndexTextureEntryId)
                       AUREVANT_FIELD(m_nBlockSize)
                       AUREVANT_FIELD(m_nPageWidth)
                       AUREVANT_FIELD(m_nPageHeight)
                       AUREVANT_FIELD(m_nRefCount, Reflection::Attr::PackageWriter(&KilnUI::WriteZeroCount))
                       AUREVANT_FIELD(m_bBlockCompressed))
// Listed in the stored order of the registry, not in memory order.
AUREVANT_REFLECT_NAMED(KilnUI::TexturePackageEntry, "KilnUI::TexturePackageEntry", BLP::PackageAssetEntry,
                       AUREVANT_FIELD(m_nYOffset)
                       AUREVANT_FIELD(m_nXOffset)
                       AUREVANT_FIELD(m_nTextureHeight)
                       AUREVANT_FIELD(m_nTextureWidth)
                       AUREVANT_FIELD(m_nNameLookupHash)
                       AUREVANT_FIELD(m_nPageIndex))
AUREVANT_PACKAGE_VTABLE(KilnUI::TexturePackage)
AUREVANT_PACKAGE_VTABLE(KilnUI::TexturePackageEntry)

namespace KilnUI
{
namespace
{
template <class T> T ReadAt(const uint8_t* data, size_t offset)
{
    T value;
    std::memcpy(&value, data + offset, sizeof(T));
    return value;
}

struct PackageVector
{
    uint64_t block = 0;
    uint32_t count = 0;
};

// The vector at `offset` of the image, its elements `stride` apart inside the image.
bool ReadVector(const uint8_t* data, size_t size, size_t offset, size_t stride, PackageVector& out,
                const char* what, std::string* error)
{
    const uint64_t block = ReadAt<uint64_t>(data, offset + TexturePackageLayout::kVectorBlock);
    const uint32_t capacity = ReadAt<uint32_t>(data, offset + TexturePackageLayout::kVectorCapacity);
    const uint32_t count = ReadAt<uint32_t>(data, offset + TexturePackageLayout::kVectorCount);
    const char* fault = nullptr;
    if (count > capacity)
        fault = "count above capacity";
    else if (count != 0 && (block == 0 || block > size || (size - block) / stride < count))
        fault = "elements outside the package";
    if (fault)
    {
        if (error)
            *error = std::string(what) + ": " + fault;
        return false;
    }
    out.block = block;
    out.count = count;
    return true;
}

// A ptr64 name: 0 is empty; otherwise it must end inside the image.
bool ReadName(const uint8_t* data, size_t size, uint64_t offset, std::string& out)
{
    out.clear();
    if (offset == 0)
        return true;
    if (offset >= size)
        return false;
    const void* end = std::memchr(data + offset, 0, size - offset);
    if (!end)
        return false;
    out.assign(reinterpret_cast<const char*>(data + offset), static_cast<const uint8_t*>(end) - (data + offset));
    return true;
}

bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}
} // namespace

bool ReadTexturePackage(const uint8_t* data, size_t size, TexturePackageContents& out, std::string* error)
{
    out = TexturePackageContents{};
    if (!data || size < TexturePackageLayout::kSize)
        return Fail(error, "shorter than a package record");
    out.contentVersion = ReadAt<uint32_t>(data, TexturePackageLayout::kContentVersionNumber);

    PackageVector textures;
    PackageVector pages;
    PackageVector entries;
    if (!ReadVector(data, size, TexturePackageLayout::kTextures, TexturePackageLayout::kTextureSize, textures,
                    "textures", error) ||
        !ReadVector(data, size, TexturePackageLayout::kPages, TexturePackageLayout::kPageStride, pages, "pages",
                    error) ||
        !ReadVector(data, size, TexturePackageLayout::kEntries, sizeof(uint64_t), entries, "entries", error))
        return false;

    out.textures.resize(textures.count);
    for (uint32_t i = 0; i < textures.count; ++i)
    {
        const size_t at = size_t(textures.block) + size_t(i) * TexturePackageLayout::kTextureSize;
        if (!ReadName(data, size, ReadAt<uint64_t>(data, at + TexturePackageLayout::kTextureName), out.textures[i].name))
            return Fail(error, "texture " + std::to_string(i) + ": name outside the package");
        out.textures[i].handle = ReadAt<uint16_t>(data, at + TexturePackageLayout::kTextureHandle);
    }

    out.pages.resize(pages.count);
    for (uint32_t i = 0; i < pages.count; ++i)
    {
        const size_t at = size_t(pages.block) + size_t(i) * TexturePackageLayout::kPageStride;
        TexturePage& page = out.pages[i];
        page.m_nEntryIndex = ReadAt<uint32_t>(data, at + 0);
        page.m_nIndexTextureEntryId = ReadAt<uint32_t>(data, at + 4);
        page.m_nBlockSize = ReadAt<uint32_t>(data, at + 8);
        page.m_nPageWidth = ReadAt<uint32_t>(data, at + 12);
        page.m_nPageHeight = ReadAt<uint32_t>(data, at + 16);
        page.m_nRefCount = 0; // a run-time count: whatever is stored means nothing here
        page.m_bBlockCompressed = data[at + 24] != 0;
        if (page.m_nEntryIndex >= textures.count ||
            (page.m_bBlockCompressed && page.m_nIndexTextureEntryId >= textures.count))
            return Fail(error, "page " + std::to_string(i) + ": texture past the texture count");
    }

    out.entries.resize(entries.count);
    out.entryNames.resize(entries.count);
    for (uint32_t i = 0; i < entries.count; ++i)
    {
        const uint64_t at = ReadAt<uint64_t>(data, size_t(entries.block) + size_t(i) * sizeof(uint64_t));
        if (at == 0 || at > size || size - at < TexturePackageLayout::kEntrySize)
            return Fail(error, "entry " + std::to_string(i) + ": outside the package");
        TexturePackageEntry& entry = out.entries[i];
        entry.m_nNameHash = ReadAt<uint32_t>(data, at + 40);
        entry.m_nPageIndex = ReadAt<uint32_t>(data, at + 48);
        entry.m_nTextureWidth = ReadAt<uint16_t>(data, at + 52);
        entry.m_nTextureHeight = ReadAt<uint16_t>(data, at + 54);
        entry.m_nXOffset = ReadAt<uint16_t>(data, at + 56);
        entry.m_nYOffset = ReadAt<uint16_t>(data, at + 58);
        entry.m_nNameLookupHash = ReadAt<uint32_t>(data, at + 60);
        if (!ReadName(data, size, ReadAt<uint64_t>(data, at + TexturePackageLayout::kEntryName), out.entryNames[i]))
            return Fail(error, "entry " + std::to_string(i) + ": name outside the package");
        if (entry.m_nPageIndex >= pages.count)
            return Fail(error, "entry " + std::to_string(i) + ": page past the page count");
    }
    return true;
}

bool RegisterTexturePackage(const uint8_t* data, size_t size, BLP::UITextureAtlasPackage& into)
{
    TexturePackageContents contents;
    std::string error;
    if (!ReadTexturePackage(data, size, contents, &error))
    {
        LogUI("Texture package refused: %s", error.c_str());
        return false;
    }
    const uint32_t firstTexture = uint32_t(into.textures.size());
    const uint32_t firstPage = uint32_t(into.pages.size());
    for (const TexturePackageTexture& texture : contents.textures)
    {
        BLP::AtlasTextureRecord record;
        record.name = texture.name;
        into.textures.push_back(std::move(record));
    }
    for (const TexturePage& page : contents.pages)
    {
        BLP::AtlasPageRecord record;
        record.dataTexture = firstTexture + page.m_nEntryIndex;
        record.compressed = page.m_bBlockCompressed;
        record.indexTexture = page.m_bBlockCompressed ? firstTexture + page.m_nIndexTextureEntryId : 0;
        record.format = page.m_nBlockSize;
        record.width = page.m_nPageWidth;
        record.height = page.m_nPageHeight;
        into.pages.push_back(record);
    }
    for (size_t i = 0; i < contents.entries.size(); ++i)
    {
        const TexturePackageEntry& entry = contents.entries[i];
        BLP::RegisteredAtlasTexture texture;
        texture.name = contents.entryNames[i];
        texture.hash = entry.m_nNameLookupHash;
        texture.page = firstPage + entry.m_nPageIndex;
        texture.x = entry.m_nXOffset;
        texture.y = entry.m_nYOffset;
        texture.width = entry.m_nTextureWidth;
        texture.height = entry.m_nTextureHeight;
        into.atlasTextures.push_back(std::move(texture));
    }
    return true;
}

const Reflection::TypeInfo* GetTexturePageTypeInfo()
{
    return Serialization::GetTypeInfo<TexturePage>();
}

const Reflection::TypeInfo* GetTexturePackageTypeInfo()
{
    return Serialization::GetTypeInfo<TexturePackage>();
}

void RegisterTexturePackageTypes()
{
    static const bool s_registered = []
    {
        GetTexturePackageTypeInfo();
        GetTexturePackageEntryTypeInfo();
        Serialization::GetTypeInfo<TexturePage*>();
        // The page vector as packages name it.
        Serialization::TypeRegistry::Instance().Register("BLP::BLPVector<KilnUI::TexturePage>",
                                                         &Serialization::Descriptor<TexturePageVector>::Get);
        return true;
    }();
    (void)s_registered;
}

const Reflection::TypeInfo* GetTexturePackageEntryTypeInfo()
{
    return Serialization::GetTypeInfo<TexturePackageEntry>();
}

const Reflection::TypeInfo* TexturePackage::GetTypeInfo() const
{
    return Serialization::GetTypeInfo<TexturePackage>();
}

String::Global& TexturePackage::GetTypeName(String::Global& out) const
{
    out = GetTypeInfo()->name;
    return out;
}

const Reflection::TypeInfo* TexturePackageEntry::GetTypeInfo() const
{
    return Serialization::GetTypeInfo<TexturePackageEntry>();
}

String::Global& TexturePackageEntry::GetTypeName(String::Global& out) const
{
    out = GetTypeInfo()->name;
    return out;
}
} // namespace KilnUI

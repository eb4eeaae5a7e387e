#include "KilnUI/Textures/TexturePackage.h"

#include "BLP/Package/PackageReflection.h"
#include "BLP/UITextureAtlasPackage.h"
#include "KilnUI/Core/UILog.h"
#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "Serialization/Package/PackageManager.h"
#include "Serialization/Streams/PackageMemoryStream.h"
#include "Serialization/Package/Vector.h"
#include "Serialization/Reflect.h"
#include "Serialization/TypeRegistry.h"

#include <cstring>
#include <new>

namespace KilnUI
{
// A use count means nothing outside the running program: packages store 0.
static void WriteZeroCount(void* value, Serialization::PackageFieldContext)
{
    *static_cast<uint32_t*>(value) = 0;
}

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
bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

template <class V> bool Fits(const V& vector)
{
    return vector.Size() <= vector.Capacity() && (vector.Size() == 0 || vector.Data() != nullptr);
}
} // namespace

bool ReadTexturePackage(const TexturePackage& package, TexturePackageContents& out, std::string* error)
{
    out = TexturePackageContents{};
    out.contentVersion = uint32_t(package.m_nContentVersionNumber);
    if (!Fits(package.m_Textures))
        return Fail(error, "textures: count above capacity");
    if (!Fits(package.m_Pages))
        return Fail(error, "pages: count above capacity");
    if (!Fits(package.m_Entries))
        return Fail(error, "entries: count above capacity");

    const uint32_t textureCount = package.m_Textures.Size();
    out.textures.resize(textureCount);
    for (uint32_t i = 0; i < textureCount; ++i)
    {
        out.textures[i].name = package.m_Textures[i].m_Name.c_str();
        out.textures[i].handle = uint16_t(package.m_Textures[i].m_hGraphicsHandle);
    }

    const uint32_t pageCount = package.m_Pages.Size();
    out.pages.resize(pageCount);
    for (uint32_t i = 0; i < pageCount; ++i)
    {
        TexturePage& page = out.pages[i];
        page = package.m_Pages[i];
        page.m_nRefCount = 0; // a run-time count: whatever is stored means nothing here
        if (page.m_nEntryIndex >= textureCount || (page.m_bBlockCompressed && page.m_nIndexTextureEntryId >= textureCount))
            return Fail(error, "page " + std::to_string(i) + ": texture past the texture count");
    }

    const uint32_t entryCount = package.m_Entries.Size();
    out.entries.resize(entryCount);
    out.entryNames.resize(entryCount);
    for (uint32_t i = 0; i < entryCount; ++i)
    {
        const BLP::PackageAssetEntry* stored = package.m_Entries[i].pEntry.Get();
        if (stored == nullptr)
            return Fail(error, "entry " + std::to_string(i) + ": no entry");
        if (stored->GetTypeInfo() != GetTexturePackageEntryTypeInfo())
            return Fail(error, "entry " + std::to_string(i) + ": not a texture package entry");
        const auto& entry = static_cast<const TexturePackageEntry&>(*stored);
        if (entry.m_nPageIndex >= pageCount)
            return Fail(error, "entry " + std::to_string(i) + ": page past the page count");
        out.entries[i] = {entry.m_nPageIndex, entry.m_nTextureWidth, entry.m_nTextureHeight,
                          entry.m_nXOffset,   entry.m_nYOffset,      entry.m_nNameLookupHash};
        out.entryNames[i] = entry.m_Name.c_str();
    }
    return true;
}

namespace
{
bool IsPackageHeader(const Reflection::TypeInfo* type)
{
    for (; type != nullptr; type = type->base)
    {
        if (type == Serialization::GetTypeInfo<BLP::Package>())
            return true;
    }
    return false;
}

// A package body loaded as a texture package; its memory goes with it.
class LoadedTexturePackage
{
public:
    LoadedTexturePackage(const uint8_t* data, size_t size, std::string& error)
    {
        BLP::RegisterPackageDescriptors();
        RegisterTexturePackageTypes();
        Platform::Allocator* allocator = Platform::GetDefaultAllocator();
        Serialization::CreatePackageMemoryBuffer(&m_block, allocator);
        Serialization::PackageMemoryStream stream(data, size);
        Serialization::LoadResult result;
        Serialization::LoadPackageOwned(result, allocator, &stream, &m_block, nullptr);
        if (result.object == nullptr)
        {
            error = std::string("not a readable package (") + Serialization::GetLastLoadError() + ")";
            return;
        }
        if (result.type == GetTexturePackageTypeInfo())
            m_pPackage = static_cast<TexturePackage*>(result.object);
        else if (IsPackageHeader(result.type))
        {
            error = "not a texture package";
            static_cast<BLP::Package*>(result.object)->~Package();
            allocator->Free(result.object);
        }
        else
        {
            error = "not a texture package";
            allocator->Free(result.object);
        }
    }
    ~LoadedTexturePackage()
    {
        if (m_pPackage != nullptr)
        {
            m_pPackage->~TexturePackage();
            Platform::GetDefaultAllocator()->Free(m_pPackage);
        }
        Serialization::DestroyPackageMemoryBuffer(&m_block);
        ::new (&m_block) Platform::MemoryBuffer(); // the member's own destructor runs next
    }
    LoadedTexturePackage(const LoadedTexturePackage&) = delete;
    LoadedTexturePackage& operator=(const LoadedTexturePackage&) = delete;

    const TexturePackage* Get() const { return m_pPackage; }

private:
    TexturePackage* m_pPackage = nullptr;
    Platform::MemoryBuffer m_block;
};
} // namespace

bool RegisterTexturePackage(const uint8_t* data, size_t size, BLP::UITextureAtlasPackage& into)
{
    TexturePackageContents contents;
    std::string error;
    const LoadedTexturePackage loaded(data, size, error);
    if (loaded.Get() == nullptr || !ReadTexturePackage(*loaded.Get(), contents, &error))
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
        const TexturePackageEntryInfo& entry = contents.entries[i];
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

TexturePackage::~TexturePackage()
{
    m_Pages.Release(); // an array in package memory is not freed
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

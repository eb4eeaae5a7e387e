#include "KilnUI/Textures/TexturePackage.h"

#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/PackageReflection.h"
#include "BLP/UITextureAtlasPackage.h"
#include "KilnUI/Core/UILog.h"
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

} // namespace KilnUI

AUREVANT_REFLECT_NAMED(KilnUI::TexturePackage, "KilnUI::TexturePackage", BLP::Package, AUREVANT_FIELD(m_Pages))
AUREVANT_REFLECT_NAMED(KilnUI::TexturePage, "KilnUI::TexturePage", void,
                       AUREVANT_FIELD(m_nEntryIndex) AUREVANT_FIELD(m_nIndexTextureEntryId) AUREVANT_FIELD(m_nBlockSize)
                           AUREVANT_FIELD(m_nPageWidth) AUREVANT_FIELD(m_nPageHeight)
                               AUREVANT_FIELD(m_nRefCount, Reflection::Attr::PackageWriter(&KilnUI::WriteZeroCount))
                                   AUREVANT_FIELD(m_bBlockCompressed))
// Listed in the stored order of the registry, not in memory order.
AUREVANT_REFLECT_NAMED(KilnUI::TexturePackageEntry, "KilnUI::TexturePackageEntry", BLP::PackageAssetEntry,
                       AUREVANT_FIELD(m_nYOffset) AUREVANT_FIELD(m_nXOffset) AUREVANT_FIELD(m_nTextureHeight)
                           AUREVANT_FIELD(m_nTextureWidth) AUREVANT_FIELD(m_nNameLookupHash)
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
        if (page.m_nEntryIndex >= textureCount ||
            (page.m_bBlockCompressed && page.m_nIndexTextureEntryId >= textureCount))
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

bool RegisterTexturePackage(TexturePackage& package, BLP::PackageRecord* record, BLP::UITextureAtlasPackage& into)
{
    TexturePackageContents contents;
    std::string error;
    if (!ReadTexturePackage(package, contents, &error))
    {
        LogUI("Texture package refused: %s", error.c_str());
        return false;
    }
    const uint32_t firstTexture = uint32_t(into.textures.size());
    const uint32_t firstPage = uint32_t(into.pages.size());
    for (uint32_t i = 0; i < contents.textures.size(); ++i)
    {
        BLP::AtlasTextureRecord texture;
        texture.name = contents.textures[i].name;
        texture.entry = &package.m_Textures[i];
        texture.record = record;
        into.textures.push_back(std::move(texture));
    }
    for (const TexturePage& page : contents.pages)
    {
        BLP::AtlasPageRecord pageRecord;
        pageRecord.dataTexture = firstTexture + page.m_nEntryIndex;
        pageRecord.compressed = page.m_bBlockCompressed;
        pageRecord.indexTexture = page.m_bBlockCompressed ? firstTexture + page.m_nIndexTextureEntryId : 0;
        pageRecord.format = page.m_nBlockSize;
        pageRecord.width = page.m_nPageWidth;
        pageRecord.height = page.m_nPageHeight;
        into.pages.push_back(pageRecord);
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

bool RegisterTexturePackage(BLP::PackageRecord& record, BLP::UITextureAtlasPackage& into)
{
    BLP::Package* header = record.m_pHeaderObject;
    if (header == nullptr || header->GetTypeInfo() != GetTexturePackageTypeInfo())
    {
        LogUI("Texture package refused: %s", header == nullptr ? "not loaded" : "not a texture package");
        return false;
    }
    return RegisterTexturePackage(static_cast<TexturePackage&>(*header), &record, into);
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
    static const bool s_registered = [] {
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

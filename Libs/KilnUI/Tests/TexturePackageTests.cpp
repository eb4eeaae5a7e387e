// UI texture packages: the lookup hash, reading and registering package images, hostile images.
#include "BLP/UITextureAtlasPackage.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Textures/TexturePackage.h"
#include "KilnUI/Textures/UITextureAtlas.h"
#include "Serialization/Package/PackageHandler.h"
#include "Serialization/Reflection/FieldAttributes.h"
#include "Serialization/Reflection/TypeInfo.h"
#include "Serialization/TypeRegistry.h"
#include "Types/String/Global.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace TexturePackageTests
{
// Written by Fixtures/make_texture_package.py.
std::vector<uint8_t> ReadPackageFixture()
{
    std::ifstream file(std::filesystem::path(__FILE__).parent_path() / "Fixtures" / "TexturePackage.bin",
                       std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, sizeof(value));
}

uint64_t Get64(const std::vector<uint8_t>& bytes, size_t at)
{
    uint64_t value;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

TEST(TexturePackageTest, LookupHashIsFnv1aOfTheBaseNameUnits)
{
    // Expected values from make_texture_package.py --hashes (Python over encode('utf-16-le')).
    const struct
    {
        const char16_t* path;
        uint32_t hash;
    } cases[] = {
        {u"Star", 0xC96E0BD1u},          {u"ui/icons/Star.dds", 0xC96E0BD1u}, {u"Star.tga", 0xC96E0BD1u},
        {u"a.b.dds", 0x520110D8u},       {u"x\\y\\Sun.png", 0x2AC649CDu},    {u"noext", 0x330F8F4Du},
        {u"\u00fcn\u00ef.dds", 0xB9D6B408u}, {u"", 0x811C9DC5u},             {u"folder/", 0x811C9DC5u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KilnUI::KilnUI_UIManager::GetFilenameHash(c.path), c.hash);
}

TEST(TexturePackageTest, FixtureReadsAndRegistersIntoTheAtlas)
{
    const std::vector<uint8_t> image = ReadPackageFixture();
    ASSERT_FALSE(image.empty());
    KilnUI::TexturePackageContents contents;
    std::string error;
    ASSERT_TRUE(KilnUI::ReadTexturePackage(image.data(), image.size(), contents, &error)) << error;
    EXPECT_EQ(contents.contentVersion, 1u);
    ASSERT_EQ(contents.pages.size(), 1u);
    EXPECT_EQ(contents.pages[0].m_nRefCount, 0u) << "the stored count is not kept";
    EXPECT_EQ(contents.pages[0].m_nPageWidth, 1024u);
    ASSERT_EQ(contents.textures.size(), 2u);
    EXPECT_EQ(contents.textures[1].name, "page0 index");
    ASSERT_EQ(contents.entries.size(), 3u);
    EXPECT_EQ(contents.entryNames[1], "a.b.dds");
    EXPECT_EQ(contents.entries[1].m_nNameLookupHash, 0x520110D8u);

    BLP::UITextureAtlasPackage package;
    ASSERT_TRUE(KilnUI::RegisterTexturePackage(image.data(), image.size(), package));
    ASSERT_EQ(package.pages.size(), 1u);
    EXPECT_FALSE(package.pages[0].compressed) << "a flat page has no index texture";
    EXPECT_EQ(package.pages[0].indexTexture, 0u);
    EXPECT_EQ(package.pages[0].format, 4u);
    KilnUI::UITextureAtlas atlas(&package);
    atlas.Rebuild();
    EXPECT_EQ(atlas.GetEntryCount(), 3u);
    KilnUI::UITextureInfo* star = atlas.Find(u"ui/icons/Star.dds");
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(atlas.Find(u"Star.tga"), star);
    EXPECT_NE(atlas.Find(u"other/a.b.png"), nullptr);
    EXPECT_EQ(atlas.Find(u"a.b"), nullptr) << "the base name of a.b is a";
    EXPECT_FLOAT_EQ(star->uvOffset[0], 0.125f);
    EXPECT_FLOAT_EQ(star->uvOffset[1], 0.0f);
    EXPECT_FLOAT_EQ(star->uvSize[0], 0.0625f);
    EXPECT_FLOAT_EQ(star->uvSize[1], 0.0625f);
    EXPECT_EQ(star->width, 64u);
    EXPECT_EQ(star->height, 32u);
    atlas.Clear();
}

TEST(TexturePackageTest, RegistryRecordsListTheStoredFields)
{
    const auto names = [](const Reflection::TypeInfo* info)
    {
        std::vector<std::pair<std::string, uint32_t>> out;
        for (uint32_t i = 0; i < info->fieldCount; ++i)
            out.emplace_back(info->fields[i].name.m_sz, info->fields[i].offset);
        return out;
    };
    const Reflection::TypeInfo* entry = KilnUI::GetTexturePackageEntryTypeInfo();
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->name.m_sz, "KilnUI::TexturePackageEntry");
    EXPECT_EQ(entry->size, 64u);
    ASSERT_NE(entry->base, nullptr);
    EXPECT_STREQ(entry->base->name.m_sz, "BLP::PackageAssetEntry");
    using Fields = std::vector<std::pair<std::string, uint32_t>>;
    EXPECT_EQ(names(entry), (Fields{{"m_nYOffset", 58},
                                    {"m_nXOffset", 56},
                                    {"m_nTextureHeight", 54},
                                    {"m_nTextureWidth", 52},
                                    {"m_nNameLookupHash", 60},
                                    {"m_nPageIndex", 48}}));
    const Reflection::TypeInfo* page = KilnUI::GetTexturePageTypeInfo();
    EXPECT_STREQ(page->name.m_sz, "KilnUI::TexturePage");
    EXPECT_EQ(page->size, 28u);
    EXPECT_EQ(names(page), (Fields{{"m_nEntryIndex", 0},
                                   {"m_nIndexTextureEntryId", 4},
                                   {"m_nBlockSize", 8},
                                   {"m_nPageWidth", 12},
                                   {"m_nPageHeight", 16},
                                   {"m_nRefCount", 20},
                                   {"m_bBlockCompressed", 24}}));
    // The use count is written as 0 (the writer hands the handler its copy of the field).
    const Reflection::HandlerAttribute* zero = Reflection::FindSerializationAttribute(&page->fields[5]);
    ASSERT_NE(zero, nullptr);
    uint32_t count = 7;
    Serialization::CallPackageHandler(zero->handler, &count, Serialization::PackageFieldContext{});
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Reflection::FindSerializationAttribute(&page->fields[4]), nullptr);
    const Reflection::TypeInfo* package = KilnUI::GetTexturePackageTypeInfo();
    EXPECT_STREQ(package->name.m_sz, "KilnUI::TexturePackage");
    EXPECT_EQ(package->size, 256u);
    ASSERT_NE(package->base, nullptr);
    EXPECT_STREQ(package->base->name.m_sz, "BLP::Package");
    EXPECT_EQ(package->base->size, 232u);
    ASSERT_EQ(package->fieldCount, 1u);
    EXPECT_STREQ(package->fields[0].name.m_sz, "m_Pages");
    EXPECT_EQ(package->fields[0].offset, 232u);
    EXPECT_EQ(package->fields[0].type->size, 24u);
    EXPECT_STREQ(package->fields[0].type->name.m_sz,
                 "Types::Vector<KilnUI::TexturePage, LinearAlloc::DefaultStatic<Serialization::StaticPackageAllocator<"
                 "Platform::StaticHeapAllocator<52, 0>>>>");
    // The loader builds an empty package in place: no pages.
    ASSERT_NE(package->construct, nullptr);
    alignas(16) uint8_t storage[256];
    std::memset(storage, 0xAB, sizeof(storage));
    package->construct(storage);
    uint32_t pageCount = 1;
    std::memcpy(&pageCount, storage + 232 + 16, sizeof(pageCount));
    EXPECT_EQ(pageCount, 0u);
    // The classes and the page vector's parts are found by name once an atlas exists.
    { KilnUI::UITextureAtlas atlas(nullptr); }
    for (const char* name : {"KilnUI::TexturePackage", "KilnUI::TexturePackageEntry", "KilnUI::TexturePage",
                             "KilnUI::TexturePage*", "ptr64<KilnUI::TexturePage>",
                             "LinearAlloc::LinearBlock<KilnUI::TexturePage>", "BLP::BLPVector<KilnUI::TexturePage>"})
        EXPECT_NE(Serialization::TypeRegistry::Instance().FindTypeInfo(String::Global(name)), nullptr) << name;
}

TEST(TexturePackageTest, HostileImagesAreRefusedWhole)
{
    const std::vector<uint8_t> image = ReadPackageFixture();
    ASSERT_FALSE(image.empty());
    KilnUI::TexturePackageContents contents;
    // Cut short: everything the records point at must lie inside the image.
    for (size_t size = 0; size < image.size(); size += 8)
    {
        std::vector<uint8_t> cut(image.begin(), image.begin() + std::ptrdiff_t(size));
        BLP::UITextureAtlasPackage package;
        EXPECT_FALSE(KilnUI::RegisterTexturePackage(cut.data(), cut.size(), package)) << size;
        EXPECT_TRUE(package.pages.empty() && package.atlasTextures.empty() && package.textures.empty());
    }
    const size_t pageAt = size_t(Get64(image, 232));
    const size_t firstEntry = size_t(Get64(image, size_t(Get64(image, 16))));
    const struct
    {
        size_t at;
        uint32_t value;
        const char* what;
    } lies[] = {
        {232 + 16, 2, "page count above capacity"},
        {232, 0xFFFFFF00u, "page block past the end"},
        {88 + 16, 3, "texture count above capacity"},
        {16 + 8, 0, "entry capacity 0 under 3 entries"},
        {firstEntry + 48, 1, "page index past the page count"},
        {pageAt, 2, "page texture past the texture count"},
        {16, 0xFFFFFFF0u, "entry block far past the end"},
    };
    for (const auto& lie : lies)
    {
        std::vector<uint8_t> bytes = image;
        Put32(bytes, lie.at, lie.value);
        BLP::UITextureAtlasPackage package;
        EXPECT_FALSE(KilnUI::RegisterTexturePackage(bytes.data(), bytes.size(), package)) << lie.what;
        EXPECT_TRUE(package.atlasTextures.empty()) << lie.what;
    }
    // A compressed page must name an index texture that exists.
    std::vector<uint8_t> bytes = image;
    bytes[pageAt + 24] = 1;
    Put32(bytes, pageAt + 4, 9);
    EXPECT_FALSE(KilnUI::ReadTexturePackage(bytes.data(), bytes.size(), contents, nullptr));
    Put32(bytes, pageAt + 4, 1);
    EXPECT_TRUE(KilnUI::ReadTexturePackage(bytes.data(), bytes.size(), contents, nullptr));
}
} // namespace TexturePackageTests

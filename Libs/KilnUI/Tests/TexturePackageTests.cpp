// UI texture packages: the lookup hash, reading and registering package images, hostile images.
#include "BLP/UITextureAtlasPackage.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Textures/TexturePackage.h"
#include "KilnUI/Textures/UITextureAtlas.h"
#include "PackageTool/PackageAssembler.h"
#include "TexturePackageTestSupport.h"
#include "Serialization/Package/PackageHandler.h"
#include "Serialization/Reflection/FieldAttributes.h"
#include "Serialization/Reflection/TypeInfo.h"
#include "Serialization/TypeRegistry.h"
#include "Types/String/Global.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace TexturePackageTests
{
// The fixture package: one 1024 x 512 page (stored use count 3), two page textures, three
// images. Built on the heap, written by our package writer.
struct FixtureImage
{
    const char* name;
    uint16_t width, height, x, y;
};
// Three cases for the lookup: a name with a folder, a name with a second dot, and a plain name.
constexpr FixtureImage kImages[] = {
    {"ui/icons/Star.dds", 64, 32, 128, 0}, {"a.b.dds", 16, 16, 0, 0}, {"Moon.dds", 32, 32, 512, 256}};

// Widens the name char by char, which is right for the ASCII names used here, and hashes it with
// the manager's own function so that the fixture agrees with the lookups.
uint32_t LookupHash(const char* path)
{
    std::u16string wide;
    for (const char* c = path; *c; ++c)
        wide += char16_t(*c);
    return KilnUI::KilnUI_UIManager::GetFilenameHash(wide.c_str());
}

// Fills a package the caller owns. The entries are made with new and handed to the package's map
// elements.
void BuildFixture(KilnUI::TexturePackage& package)
{
    KilnUI::RegisterTexturePackageTypes();
    package.m_nContentVersionNumber = 1;
    // The order gives the indices: texture 0 is the page's pixels and texture 1 its index texture,
    // as the first two values of the page below say. The page itself is not compressed, so the
    // second index is stored but not needed.
    for (const char* name : {"page0", "page0 index"})
        package.m_Textures.PushBack()->m_Name.Assign(name);
    *package.m_Pages.PushBack() = KilnUI::TexturePage{0, 1, 4, 1024, 512, 3, false};
    for (const FixtureImage& image : kImages)
    {
        // The page index is not set, so it keeps its default, which has to name page 0 because the
        // fixture has one page.
        auto* entry = new KilnUI::TexturePackageEntry();
        entry->m_Name.Assign(image.name);
        entry->m_nNameHash = LookupHash(image.name);
        entry->m_nTextureWidth = image.width;
        entry->m_nTextureHeight = image.height;
        entry->m_nXOffset = image.x;
        entry->m_nYOffset = image.y;
        entry->m_nNameLookupHash = LookupHash(image.name);
        BLP::Package::EntryMap& element = *package.m_Entries.PushBack();
        // The map element repeats the entry's own name hash as its key.
        element.nNameHash = entry->m_nNameHash;
        element.pEntry = entry;
    }
}

std::vector<uint8_t> Write(const KilnUI::TexturePackage& package)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // A function that returns a value cannot use ASSERT_TRUE, so a failed write is recorded here
    // and the callers that share the fixture check for an empty image themselves.
    EXPECT_TRUE(PackageTool::AssemblePackage(bytes, &package, KilnUI::GetTexturePackageTypeInfo(), {}, &error))
        << error;
    return bytes;
}

// Loads the bytes (kept alive by `loaded`) and registers the package.
bool Register(const uint8_t* bytes, size_t size, TexturePackageTest::LoadedBody& loaded,
              BLP::UITextureAtlasPackage& into)
{
    // The order matters: after a failed load Get() is null, and the && keeps it from being
    // dereferenced.
    return loaded.Load(bytes, size) && KilnUI::RegisterTexturePackage(*loaded.Get(), nullptr, into);
}

const std::vector<uint8_t>& Fixture()
{
    // Assembled once, on the first call, and shared by the tests as const bytes. A test that needs
    // a changed package builds its own source instead.
    static const std::vector<uint8_t> s_bytes = [] {
        KilnUI::TexturePackage package;
        BuildFixture(package);
        return Write(package);
    }();
    return s_bytes;
}

TEST(TexturePackageTest, LookupHashIsFnv1aOfTheBaseNameUnits)
{
    // Expected values from make_texture_package.py --hashes (Python over encode('utf-16-le')).
    const struct
    {
        const char16_t* path;
        // The first three rows give one hash because folder and extension are dropped. For a.b.dds
        // just the last extension goes, leaving a.b. An empty name and a bare folder mix in no
        // units, so they give the FNV-1a starting value 0x811C9DC5. The row with accented letters
        // shows that 16-bit units are hashed rather than UTF-8 bytes.
        uint32_t hash;
    } cases[] = {
        {u"Star", 0xC96E0BD1u},
        {u"ui/icons/Star.dds", 0xC96E0BD1u},
        {u"Star.tga", 0xC96E0BD1u},
        {u"a.b.dds", 0x520110D8u},
        {u"x\\y\\Sun.png", 0x2AC649CDu},
        {u"noext", 0x330F8F4Du},
        {u"\u00fcn\u00ef.dds", 0xB9D6B408u},
        {u"", 0x811C9DC5u},
        {u"folder/", 0x811C9DC5u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KilnUI::KilnUI_UIManager::GetFilenameHash(c.path), c.hash);
}

TEST(TexturePackageTest, FixtureReadsAndRegistersIntoTheAtlas)
{
    KilnUI::TexturePackage source;
    BuildFixture(source);
    KilnUI::TexturePackageContents contents;
    std::string error;
    // Reads the package object directly, without writing and loading it, so a failure here points
    // at the reader rather than at the package format.
    ASSERT_TRUE(KilnUI::ReadTexturePackage(source, contents, &error)) << error;
    EXPECT_EQ(contents.contentVersion, 1u);
    ASSERT_EQ(contents.pages.size(), 1u);
    EXPECT_EQ(contents.pages[0].m_nRefCount, 0u) << "the stored count is not kept";
    EXPECT_EQ(contents.pages[0].m_nPageWidth, 1024u);
    ASSERT_EQ(contents.textures.size(), 2u);
    EXPECT_EQ(contents.textures[1].name, "page0 index");
    ASSERT_EQ(contents.entries.size(), 3u);
    EXPECT_EQ(contents.entryNames[1], "a.b.dds");
    EXPECT_EQ(contents.entries[1].m_nNameLookupHash, 0x520110D8u);

    const std::vector<uint8_t>& image = Fixture();
    ASSERT_FALSE(image.empty());
    // Locals are destroyed in reverse, so the atlas goes first, then the package it points to, and
    // the loaded body last.
    TexturePackageTest::LoadedBody loaded;
    BLP::UITextureAtlasPackage package;
    ASSERT_TRUE(Register(image.data(), image.size(), loaded, package));
    ASSERT_EQ(package.pages.size(), 1u);
    EXPECT_FALSE(package.pages[0].compressed) << "a flat page has no index texture";
    EXPECT_EQ(package.pages[0].indexTexture, 0u);
    EXPECT_EQ(package.pages[0].format, 4u);
    KilnUI::UITextureAtlas atlas(&package);
    // The lookups below work on what Rebuild collects from the package.
    atlas.Rebuild();
    EXPECT_EQ(atlas.GetEntryCount(), 3u);
    KilnUI::UITextureInfo* star = atlas.Find(u"ui/icons/Star.dds");
    ASSERT_NE(star, nullptr);
    // Same pointer, not just an equal entry: folder and extension play no part in the lookup.
    EXPECT_EQ(atlas.Find(u"Star.tga"), star);
    EXPECT_NE(atlas.Find(u"other/a.b.png"), nullptr);
    EXPECT_EQ(atlas.Find(u"a.b"), nullptr) << "the base name of a.b is a";
    // Star sits at x 128 on a page 1024 wide, so its offset is 128/1024 = 0.125. Its size is
    // 64/1024 across and 32/512 down, which are both 0.0625.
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
    // Lists field names with their offsets in the order they were registered, so the comparisons
    // below check the order as well as the layout.
    const auto names = [](const Reflection::TypeInfo* info) {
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
    // The list is in registration order, not by offset. Laid out by offset the entry's fields run
    // from 48 to the hash at 60, which ends at the class size of 64.
    EXPECT_EQ(names(entry), (Fields{{"m_nYOffset", 58},
                                    {"m_nXOffset", 56},
                                    {"m_nTextureHeight", 54},
                                    {"m_nTextureWidth", 52},
                                    {"m_nNameLookupHash", 60},
                                    {"m_nPageIndex", 48}}));
    const Reflection::TypeInfo* page = KilnUI::GetTexturePageTypeInfo();
    EXPECT_STREQ(page->name.m_sz, "KilnUI::TexturePage");
    // The flag at 24 takes one byte, and padding to a multiple of 4 brings the size to 28.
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
    // Starts at a value other than 0, so a handler that does nothing is caught.
    uint32_t count = 7;
    Serialization::CallPackageHandler(zero->handler, &count, Serialization::PackageFieldContext{});
    EXPECT_EQ(count, 0u);
    // The page height next to it has no handler, which shows that the zeroing belongs to the use
    // count and not to the whole page.
    EXPECT_EQ(Reflection::FindSerializationAttribute(&page->fields[4]), nullptr);
    const Reflection::TypeInfo* package = KilnUI::GetTexturePackageTypeInfo();
    EXPECT_STREQ(package->name.m_sz, "KilnUI::TexturePackage");
    EXPECT_EQ(package->size, 256u);
    ASSERT_NE(package->base, nullptr);
    EXPECT_STREQ(package->base->name.m_sz, "BLP::Package");
    EXPECT_EQ(package->base->size, 232u);
    ASSERT_EQ(package->fieldCount, 1u);
    EXPECT_STREQ(package->fields[0].name.m_sz, "m_Pages");
    // The page list starts where the base class ends, and 232 + 24 gives the full size of 256.
    EXPECT_EQ(package->fields[0].offset, 232u);
    EXPECT_EQ(package->fields[0].type->size, 24u);
    EXPECT_STREQ(package->fields[0].type->name.m_sz,
                 "Types::Vector<KilnUI::TexturePage, LinearAlloc::DefaultStatic<Serialization::StaticPackageAllocator<"
                 "Platform::StaticHeapAllocator<52, 0>>>>");
    // The loader builds an empty package in place: no pages.
    ASSERT_NE(package->construct, nullptr);
    alignas(16) uint8_t storage[256];
    // Filled with a pattern so that a count of 0 can come from nothing but the constructor
    // running.
    std::memset(storage, 0xAB, sizeof(storage));
    package->construct(storage);
    uint32_t pageCount = 1;
    // The count lies 16 bytes into the page vector, which itself starts at 232. It is copied out
    // because the storage is plain bytes.
    std::memcpy(&pageCount, storage + 232 + 16, sizeof(pageCount));
    EXPECT_EQ(pageCount, 0u);
    // The classes and the page vector's parts are found by name once an atlas exists.
    {
        KilnUI::UITextureAtlas atlas(nullptr);
    }
    for (const char* name : {"KilnUI::TexturePackage", "KilnUI::TexturePackageEntry", "KilnUI::TexturePage",
                             "KilnUI::TexturePage*", "ptr64<KilnUI::TexturePage>",
                             "LinearAlloc::LinearBlock<KilnUI::TexturePage>", "BLP::BLPVector<KilnUI::TexturePage>"})
        EXPECT_NE(Serialization::TypeRegistry::Instance().FindTypeInfo(String::Global(name)), nullptr) << name;
}

TEST(TexturePackageTest, HostileImagesAreRefusedWhole)
{
    const std::vector<uint8_t>& image = Fixture();
    ASSERT_FALSE(image.empty());
    // Cut short: the package does not load.
    for (size_t size = 0; size < image.size(); size += 8)
    {
        // New objects for every length, so nothing left over from one attempt can hide or cause a
        // failure in the next.
        TexturePackageTest::LoadedBody loaded;
        BLP::UITextureAtlasPackage package;
        EXPECT_FALSE(Register(image.data(), size, loaded, package)) << size;
        // A refused package must leave nothing behind, not even the parts that were read before
        // the error.
        EXPECT_TRUE(package.pages.empty() && package.atlasTextures.empty() && package.textures.empty());
    }
    // Packages that load but lie.
    const struct
    {
        // The entries are lambdas without captures, which convert to this plain function pointer.
        void (*lie)(KilnUI::TexturePackage&);
        const char* what;
    } lies[] = {
        {[](KilnUI::TexturePackage& p) {
             // With one page the valid index is 0, so 1 is the first value out of range. The page
             // texture of 2 in the next row is the same edge for two textures.
             static_cast<KilnUI::TexturePackageEntry*>(p.m_Entries[1].pEntry.Get())->m_nPageIndex = 1;
         },
         "page index past the page count"},
        {[](KilnUI::TexturePackage& p) { p.m_Pages[0].m_nEntryIndex = 2; }, "page texture past the texture count"},
        {[](KilnUI::TexturePackage& p) {
             p.m_Pages[0].m_bBlockCompressed = true;
             // The fixture has two textures, so index 9 names none. The flag is set as well,
             // because a flat page has no use for an index texture.
             p.m_Pages[0].m_nIndexTextureEntryId = 9;
         },
         "compressed page without its index texture"},
        {[](KilnUI::TexturePackage& p) { p.m_Entries.PushBack()->pEntry = new BLP::PackageAssetEntry(); },
         "an entry of another class"},
        {[](KilnUI::TexturePackage& p) { p.m_Entries.PushBack()->nNameHash = 5; }, "a missing entry"},
    };
    for (const auto& lie : lies)
    {
        std::vector<uint8_t> bytes;
        {
            // Each lie starts from a new fixture so that the lies do not add up. The scope also
            // ends the source before its bytes are loaded, so the loaded package cannot lean on
            // memory of the original.
            KilnUI::TexturePackage source;
            BuildFixture(source);
            lie.lie(source);
            // The real writer produces the bytes, so they are well formed and the refusal has to
            // come from checking the contents.
            bytes = Write(source);
        }
        TexturePackageTest::LoadedBody loaded;
        BLP::UITextureAtlasPackage package;
        EXPECT_FALSE(Register(bytes.data(), bytes.size(), loaded, package)) << lie.what;
        EXPECT_TRUE(package.atlasTextures.empty() && package.pages.empty()) << lie.what;
    }
    // A compressed page naming an index texture that exists is fine.
    KilnUI::TexturePackage source;
    BuildFixture(source);
    // The fixture page already names texture 1, which exists, so setting the flag alone makes a
    // valid compressed page.
    source.m_Pages[0].m_bBlockCompressed = true;
    const std::vector<uint8_t> compressed = Write(source);
    TexturePackageTest::LoadedBody loaded;
    BLP::UITextureAtlasPackage package;
    EXPECT_TRUE(Register(compressed.data(), compressed.size(), loaded, package));
    // Counts above capacity are refused by the reader too.
    KilnUI::TexturePackageContents contents;
    // The count is forced past the real storage without adding elements. The reader has to compare
    // it with the capacity before it walks the pages.
    source.m_Pages.m_nCurrSize = source.m_Pages.Capacity() + 1;
    EXPECT_FALSE(KilnUI::ReadTexturePackage(source, contents, nullptr));
    // Put back before the package is destroyed, since clean-up by the false count would run past
    // the storage.
    source.m_Pages.m_nCurrSize = 1;
}
} // namespace TexturePackageTests

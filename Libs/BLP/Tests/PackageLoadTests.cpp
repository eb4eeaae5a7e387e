// Headers written by our package writer and loaded back: every field as written, entries
// used in place, what destroying a loaded header frees, and damaged or lying packages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "BLP/Package/BigDataStorage.h"
#include "BLP/Package/Hash.h"
#include "PackageBytesView.h"
#include "PackageTestSupport.h"
#include "Platform/Allocator.h"
#include "Serialization/Package/PackageFormat.h"
#include "Serialization/Package/PackageManager.h"
#include "Texture/Texture.h"

namespace PackageLoadTests
{
using BLP::BigDataType;
using PackageTest::LoadedPackage;
using PackageTest::SamplePackage;

// Every field of the sample graph as written, whichever writer wrote it.
void ExpectSample(const BLP::Package& package)
{
    EXPECT_EQ(package.GetTypeInfo(), Serialization::GetTypeInfo<BLP::Package>());
    EXPECT_EQ(package.m_nContentVersionNumber, 42u);

    // A failed ASSERT leaves this helper but not the test that called it, so callers make this
    // their last step. The size must hold before row 2 is indexed below.
    ASSERT_EQ(package.m_Entries.Size(), 3u);
    BLP::PackageAssetEntry* scout = package.FindEntry(BLP::HashName("Scout"));
    ASSERT_NE(scout, nullptr);
    EXPECT_EQ(package.FindEntry(BLP::HashName("Scout2")), scout) << "one object under two hashes";
    // "Ghost" has a row in the map but no object, so the lookup gives null while the next check
    // still finds the row's hash.
    EXPECT_EQ(package.FindEntry(BLP::HashName("Ghost")), nullptr);
    EXPECT_EQ(package.m_Entries[2].nNameHash, BLP::HashName("Ghost"));
    EXPECT_TRUE(Serialization::IsPackageMemory(scout)) << "entries are used in place";
    EXPECT_EQ(scout->GetTypeInfo(), Serialization::GetTypeInfo<BLP::PackageAssetEntry>());
    EXPECT_STREQ(scout->m_Name.c_str(), "Scout");
    EXPECT_EQ(scout->m_nNameHash, BLP::HashName("Scout"));
    ASSERT_EQ(scout->m_BigData.Size(), 2u);
    EXPECT_EQ(scout->m_BigData[0], (BLP::BigDataDependency{BigDataType::TEXTURE, 0}));
    EXPECT_EQ(scout->m_BigData[1], (BLP::BigDataDependency{BigDataType::VB, 0}));

    const char* names[] = {"vb", "ib", "tex", "anim", "blob", "tbuf", "sbuf"};
    // Both arrays are indexed by the numeric value of BigDataType, so their order must follow the
    // enum: index 0 is the vertex buffer, index 2 the texture.
    const uint32_t sizes[] = {96, 12, 88, 32, 8, 40, 48};
    for (uint32_t kind = 0; kind < BLP::kBigDataTypeCount; ++kind)
    {
        ASSERT_EQ(package.GetBigDataCount(BigDataType(kind)), 1u) << kind;
        const BLP::BigDataEntry* entry = package.GetBigDataEntry(BigDataType(kind), 0);
        EXPECT_EQ(entry->GetBigDataType(), BigDataType(kind));
        EXPECT_STREQ(entry->m_Name.c_str(), names[kind]);
        EXPECT_EQ(entry->m_nNameHash, BLP::HashName(names[kind]));
        EXPECT_EQ(entry->m_nSize, sizes[kind]);
        // The sample places each block at sixteen times its size, which gives every kind its own
        // offset: the texture's 88 bytes sit at 1408.
        EXPECT_EQ(entry->m_nOffset, uint64_t(sizes[kind]) * 16);
        // Loading attaches no storage. A block gets its memory later, through BigDataStorage.
        EXPECT_EQ(entry->GetStorage(), nullptr);
        EXPECT_EQ(entry->GetStorageAllocator(), nullptr);
    }
    EXPECT_EQ(package.m_VBs[0].m_nFormat, 5u);
    EXPECT_EQ(package.m_VBs[0].m_nVertexCount, 4u);
    EXPECT_EQ(package.m_VBs[0].m_hGraphicsHandle, 11u);
    // Two bytes an index agrees with the sizes above: 6 indices in 12 bytes.
    EXPECT_FALSE(package.m_IBs[0].Uses32BitIndices());
    EXPECT_EQ(package.m_IBs[0].m_nIndexCount, 6u);
    const BLP::TextureEntry& texture = package.m_Textures[0];
    EXPECT_STREQ(texture.m_TextureClass.c_str(), "Terrain");
    EXPECT_EQ(texture.m_mFlags, BLP::kBigDataSharedFlag);
    EXPECT_FLOAT_EQ(texture.m_vChannelScales.z, 2.0f);
    EXPECT_EQ(texture.m_eFormat, 28u);
    EXPECT_EQ(texture.m_nWidth, 4u);
    EXPECT_EQ(texture.m_nMips, 3u);
    EXPECT_EQ(package.m_Animations[0].m_pAnimationFile, nullptr);
    EXPECT_EQ(package.m_Blobs[0].m_nBlobType, 3u);
    EXPECT_EQ(package.m_TBuffers[0].m_eFormat, 41u);
    EXPECT_EQ(package.m_TBuffers[0].m_nElementCount, 10u);
    EXPECT_EQ(package.m_StructuredBuffers[0].m_nElementSize, 12u);
    ASSERT_EQ(package.m_StringTable.Size(), 2u);
    EXPECT_STREQ(package.m_StringTable[0]->c_str(), "alpha");
    EXPECT_STREQ(package.m_StringTable[1]->c_str(), "beta");
    PackageTest::ExerciseLookups(package);
}

TEST(PackageLoad, TheSampleLoadsAsWritten)
{
    LoadedPackage load;
    ASSERT_TRUE(load.Load(SamplePackage()));
    ExpectSample(*load.Get());
}

// The sample graph as the independent writer lays it out from the stored layouts alone (built
// once; empty when the writer fails).
const std::vector<uint8_t>& PythonPackage()
{
    static const std::vector<uint8_t> s_bytes = [] {
        std::vector<uint8_t> bytes;
        char path[] = "/tmp/blp_python_package_XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0)
            return bytes;
        // mkstemp is used to reserve a unique name. The Python process opens the file by that name
        // itself, so the descriptor is not needed.
        close(fd);
        // The source folder is quoted so that a space in it does not split the argument. The
        // script gets the tool folder first and the output path second.
        const std::string command = std::string("python3 '") + AUREVANT_SOURCE_DIR +
                                    "/Libs/BLP/Tests/Fixtures/write_asset_package.py' '" + AUREVANT_SOURCE_DIR +
                                    "/Tools/PackageTool' " + path;
        // Output is read only after exit status 0. After a failure the vector stays empty, which
        // the tests assert against before using it.
        if (std::system(command.c_str()) == 0)
        {
            if (FILE* file = std::fopen(path, "rb"))
            {
                uint8_t buffer[4096];
                size_t got;
                while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
                    bytes.insert(bytes.end(), buffer, buffer + got);
                std::fclose(file);
            }
        }
        // Reached whether or not the writer succeeded, so the temporary file goes away in both
        // cases.
        unlink(path);
        return bytes;
    }();
    return s_bytes;
}

TEST(PackageLoad, TheIndependentWritersPackageLoadsAsWritten)
{
    ASSERT_FALSE(PythonPackage().empty()) << "the Python writer failed";
    LoadedPackage load;
    ASSERT_TRUE(load.Load(PythonPackage())) << Serialization::GetLastLoadError();
    EXPECT_TRUE(Serialization::IsPackageMemory(load.Get()->FindEntry(BLP::HashName("Scout"))));
    ExpectSample(*load.Get());
}

TEST(PackageLoadDamage, EveryCutOfTheIndependentWritersPackageIsRefused)
{
    const std::vector<uint8_t>& bytes = PythonPackage();
    ASSERT_FALSE(bytes.empty()) << "the Python writer failed";
    LoadedPackage load;
    // The loop starts with an empty input and stops one byte short of the whole package, which is
    // the one size that has to load.
    for (size_t size = 0; size < bytes.size(); ++size)
        ASSERT_FALSE(load.Load(bytes.data(), size)) << "a cut at " << size << " loaded";
}

// Counts the frees of the blocks it handed out.
struct CountingAllocator final : Platform::Allocator
{
    void* Allocate(size_t size, size_t alignment) override
    {
        // Only the counting is added here. The memory comes from the default allocator, so a
        // sanitizer still sees real allocations and frees.
        ++allocations;
        return Platform::GetDefaultAllocator()->Allocate(size, alignment);
    }
    void Free(void* pointer) override
    {
        ++frees;
        Platform::GetDefaultAllocator()->Free(pointer);
    }
    int allocations = 0;
    int frees = 0;
};

TEST(PackageLoad, ALoadedHeaderFreesNoPackageMemoryButReleasesItsBlocks)
{
    // Declared outside the inner scope because the blocks are freed through it while the loaded
    // package is being destroyed. It has to outlive `load`.
    CountingAllocator allocator;
    {
        LoadedPackage load;
        ASSERT_TRUE(load.Load(SamplePackage()));
        BLP::Package& package = *load.Get();
        // These three pointers lie inside the loaded package, so the destructors of their
        // containers must leave that memory alone.
        EXPECT_TRUE(Serialization::IsPackageMemory(package.m_Entries.Data()));
        EXPECT_TRUE(Serialization::IsPackageMemory(package.m_Textures.Data()));
        EXPECT_TRUE(Serialization::IsPackageMemory(package.m_StringTable[0].Get()));
        // One block for each of the seven big-data kinds, which is where the two sevens after the
        // scope come from.
        for (uint32_t kind = 0; kind < BLP::kBigDataTypeCount; ++kind)
            ASSERT_NE(BLP::BigDataStorage::Allocate(*package.GetBigDataEntry(BigDataType(kind), 0), &allocator, 16),
                      nullptr);
        // A dependency added after loading moves the list out of package memory.
        package.FindEntry(BLP::HashName("Scout"))->AddBigDataDependency({BigDataType::BLOB, 0});
        // The grown list now owns memory of its own, so one object mixes storage that must be
        // freed with storage that must not. The list does not draw on `allocator`, so the counts
        // stay at seven.
        EXPECT_FALSE(Serialization::IsPackageMemory(package.FindEntry(BLP::HashName("Scout"))->m_BigData.Data()));
    }
    // Every block once; a wrong free of package memory or a leak shows under the sanitizers.
    EXPECT_EQ(allocator.allocations, 7);
    // Checked after the scope closes, since the frees happen when `load` is destroyed.
    EXPECT_EQ(allocator.frees, 7);
}

TEST(PackageLoad, TheIndependentReaderFindsEveryFieldAtItsOffset)
{
    const auto hash = [](const char* name) {
        // Eight hex digits and the terminating zero.
        char text[9];
        std::snprintf(text, sizeof(text), "%08x", BLP::HashName(name));
        return std::string(text);
    };
    // The sample as the independent reader sees it at the stored offsets.
    std::string read = PackageTest::RunPackageReader(AUREVANT_SOURCE_DIR,
                                                     "Libs/BLP/Tests/Fixtures/read_asset_package.py", SamplePackage());
    // Both elements of the one entry name the same allocation.
    const size_t first = read.find(" ref=");
    ASSERT_NE(first, std::string::npos) << read;
    // Takes the token from its leading space up to the next space, so " ref=17 " yields " ref=17".
    // Searching from `first + 1` skips the leading space itself.
    const std::string reference = read.substr(first, read.find(' ', first + 1) - first);
    const size_t second = read.find(reference, first + 1);
    EXPECT_NE(second, std::string::npos) << read;
    // The allocation number depends on how the writer laid out the package, so it is removed
    // before the comparison with fixed text. If the second row named another allocation, its token
    // would remain and the final comparison would fail too.
    for (size_t at = read.find(reference); at != std::string::npos; at = read.find(reference))
        read.erase(at, reference.size());
    // Dependencies are printed as type:index, so "2:0,0:0" is texture 0 followed by vertex buffer
    // 0, in the order they were added.
    const std::string entry = " BLP::PackageAssetEntry name=Scout hash=" + hash("Scout") + " deps=2:0,0:0\n";
    const std::string expected =
        "version 42\n"
        "entry " +
        hash("Scout") + entry + "entry " + hash("Scout2") + entry + "entry " + hash("Ghost") +
        " none\n"
        "vb name=vb storage=0 allocator=0 offset=1536 size=96 flags=0 hash=" +
        hash("vb") +
        " handle=11 format=5 vertices=4\n"
        "ib name=ib storage=0 allocator=0 offset=192 size=12 flags=0 hash=" +
        hash("ib") +
        " handle=0 bytesPerIndex=2 indices=6\n"
        "texture name=tex storage=0 allocator=0 offset=1408 size=88 flags=2 hash=" +
        hash("tex") +
        " class=Terrain handle=0 scales=0.5,1,2,4 format=28 width=4 height=4 depth=1 arraySize=1 mips=3 type=0\n"
        "animation name=anim storage=0 allocator=0 offset=512 size=32 flags=0 hash=" +
        hash("anim") +
        " file=0\n"
        "blob name=blob storage=0 allocator=0 offset=128 size=8 flags=0 hash=" +
        hash("blob") +
        " blobType=3\n"
        "tbuffer name=tbuf storage=0 allocator=0 offset=640 size=40 flags=0 hash=" +
        hash("tbuf") +
        " handle=0 elements=10 format=41\n"
        "sbuffer name=sbuf storage=0 allocator=0 offset=768 size=48 flags=0 hash=" +
        hash("sbuf") +
        " handle=0 elementSize=12 elements=4\n"
        "string alpha\n"
        "string beta\n";
    EXPECT_EQ(read, expected);
}

TEST(PackageLoad, EveryCutIsRefused)
{
    const std::vector<uint8_t>& bytes = SamplePackage();
    ASSERT_FALSE(bytes.empty());
    LoadedPackage load;
    // Losing just the last byte has to be refused as well. The same LoadedPackage takes all the
    // attempts, so a refused load must leave it fit for the next one.
    for (size_t size = 0; size < bytes.size(); ++size)
        ASSERT_FALSE(load.Load(bytes.data(), size)) << "a cut at " << size << " loaded";
}

// Flips each bit of chunk `part` of `parts` of the root, allocation table and package block
// (the type-info stripe after them is the serializer's own concern); whatever loads must
// answer its lookups and go away cleanly (the sanitizers watch).
void FlipEachBit(const std::vector<uint8_t>& package, uint32_t part, uint32_t parts)
{
    // Works on a copy, because PythonPackage hands out one vector that several tests share.
    std::vector<uint8_t> bytes = package;
    ASSERT_FALSE(bytes.empty());
    Serialization::PackageHeader header;
    std::memcpy(&header, bytes.data() + sizeof(Serialization::PackagePreamble), sizeof(header));
    const auto& temp = header.stripes[Serialization::PackageHeader::kTempDataStripe];
    const auto& block = header.stripes[Serialization::PackageHeader::kPackageBlockStripe];
    // The order of the two stripes is not assumed. The range runs from the lower start to the
    // higher end and includes a gap between them if there is one.
    const size_t first = std::min(temp.uiStart, block.uiStart);
    const size_t last = std::max(temp.uiStart + temp.uiSize, block.uiStart + block.uiSize);
    ASSERT_LE(last, bytes.size());
    // Multiplying before dividing makes the end of one part the start of the next, so no byte is
    // skipped or swept twice. For 100 bytes in 6 parts, part 0 covers 0 to 15, part 1 covers 16 to
    // 32 and part 5 covers 83 to 99.
    const size_t begin = first + (last - first) * part / parts;
    const size_t end = first + (last - first) * (part + 1) / parts;
    LoadedPackage load;
    uint32_t loaded = 0;
    for (size_t at = begin; at < end; ++at)
    {
        for (int bit = 0; bit < 8; ++bit)
        {
            bytes[at] ^= uint8_t(1u << bit);
            // Both outcomes are accepted for a single flip. A package that loads must still answer
            // lookups without reading outside its memory.
            if (load.Load(bytes))
            {
                ++loaded;
                PackageTest::ExerciseLookups(*load.Get());
            }
            // The same XOR restores the byte, so each attempt has exactly one wrong bit.
            bytes[at] ^= uint8_t(1u << bit);
        }
    }
    // Without this the sweep would also pass if every load were refused, for instance because the
    // package was unusable before the first flip.
    EXPECT_GT(loaded, 0u) << "bits that only hold data still load";
}

// Splits the sweep into separate tests. The part argument counts from 0, so Part1 passes 0.
// Raising this number needs further tests in both groups, or the tail of the range goes unswept.
constexpr uint32_t kFlipParts = 6;
TEST(PackageLoadDamage, BitFlipsPart1)
{
    FlipEachBit(SamplePackage(), 0, kFlipParts);
}
TEST(PackageLoadDamage, BitFlipsPart2)
{
    FlipEachBit(SamplePackage(), 1, kFlipParts);
}
TEST(PackageLoadDamage, BitFlipsPart3)
{
    FlipEachBit(SamplePackage(), 2, kFlipParts);
}
TEST(PackageLoadDamage, BitFlipsPart4)
{
    FlipEachBit(SamplePackage(), 3, kFlipParts);
}
TEST(PackageLoadDamage, BitFlipsPart5)
{
    FlipEachBit(SamplePackage(), 4, kFlipParts);
}
TEST(PackageLoadDamage, BitFlipsPart6)
{
    FlipEachBit(SamplePackage(), 5, kFlipParts);
}
// The same over the independent writer's package.
TEST(PackageLoadDamage, IndependentBitFlipsPart1)
{
    // If the Python writer failed, the package is empty and the check inside FlipEachBit fails the
    // test instead of letting it pass over nothing.
    FlipEachBit(PythonPackage(), 0, kFlipParts);
}
TEST(PackageLoadDamage, IndependentBitFlipsPart2)
{
    FlipEachBit(PythonPackage(), 1, kFlipParts);
}
TEST(PackageLoadDamage, IndependentBitFlipsPart3)
{
    FlipEachBit(PythonPackage(), 2, kFlipParts);
}
TEST(PackageLoadDamage, IndependentBitFlipsPart4)
{
    FlipEachBit(PythonPackage(), 3, kFlipParts);
}
TEST(PackageLoadDamage, IndependentBitFlipsPart5)
{
    FlipEachBit(PythonPackage(), 4, kFlipParts);
}
TEST(PackageLoadDamage, IndependentBitFlipsPart6)
{
    FlipEachBit(PythonPackage(), 5, kFlipParts);
}
} // namespace PackageLoadTests

namespace PackageLoadTests
{
using Serialization::PackageAllocation;
using Serialization::PackageHeader;

using Records = PackageTest::PackageBytesView;

TEST(PackageLoadDamage, AnEntryNamingAResourceClassLoadsAsNoEntry)
{
    std::vector<uint8_t> bytes = SamplePackage();
    Records records(bytes);
    const uint32_t scout = records.FirstOfClass("BLP::PackageAssetEntry");
    // The sample holds a texture, so the package already contains this class name and its
    // reference can be reused. No new text has to be added.
    const uint64_t textureName = records.TypeNameReference("BLP::TextureEntry");
    ASSERT_NE(scout, 0u);
    ASSERT_NE(textureName, 0u);
    // The user data names the class of the allocation. After the change it still refers to an
    // existing name, but to a class that is not an asset entry, so the refusal must come from the
    // class check and not from a bad reference.
    records.SetUserData(scout, textureName);
    LoadedPackage load;
    ASSERT_TRUE(load.Load(bytes)) << "a refused class loads as null; the rest of the package loads";
    EXPECT_EQ(load.Get()->FindEntry(BLP::HashName("Scout")), nullptr) << "not an asset entry";
    // Both names share the one object, so both lose it.
    EXPECT_EQ(load.Get()->FindEntry(BLP::HashName("Scout2")), nullptr);
    EXPECT_EQ(load.Get()->GetBigDataCount(BigDataType::TEXTURE), 1u);
    PackageTest::ExerciseLookups(*load.Get());
}

TEST(PackageLoadDamage, IndicesAndSizesFromTheFileAreChecked)
{
    BLP::Package package;
    PackageTest::BuildSample(package);
    package.FindEntry(BLP::HashName("Scout"))->AddBigDataDependency({BigDataType::TEXTURE, 1000000});
    BLP::TextureEntry& texture = package.m_Textures[0];
    texture.m_nWidth = texture.m_nHeight = 65535;
    // Sixteen mips is the full chain from 65535 down to 1, so width, height and mips agree with
    // one another. The 64-byte size is what contradicts them.
    texture.m_nMips = 16;
    texture.m_nSize = 64;
    LoadedPackage load;
    ASSERT_TRUE(load.Load(PackageTest::WritePackage(package)));
    const BLP::Package& loaded = *load.Get();
    const BLP::PackageAssetEntry* scout = loaded.FindEntry(BLP::HashName("Scout"));
    ASSERT_NE(scout, nullptr);
    ASSERT_EQ(scout->m_BigData.Size(), 3u);
    // The sample's own two dependencies come first, so the added one is at position 2. Its index
    // of 1000000 is loaded as written and is checked when the entry is looked up.
    EXPECT_EQ(loaded.GetBigDataEntry(scout->m_BigData[2].eType, scout->m_BigData[2].nIndex), nullptr);
    uint8_t block[64] = {};
    // The block is a stack array passed with a null allocator. It is declared after `load` and so
    // ends first, which means the package must not free or read it while being destroyed.
    BLP::BigDataStorage::Set(load.Get()->m_Textures[0], block, nullptr);
    Texture::ImageDesc image;
    EXPECT_FALSE(loaded.m_Textures[0].GetImageDesc(0, image)) << "65535 x 65535 over 64 bytes";
    PackageTest::ExerciseLookups(loaded);
}
} // namespace PackageLoadTests

namespace PackageLoadTests
{
// More texture entries than 16 bits count, then the entry map, whose entries the writer
// stores as polymorphic objects after them.
TEST(PackageLoad, SeventyThousandTexturesWriteThroughTheToolAndLoadBack)
{
    constexpr uint32_t kTextures = 70000;
    BLP::Package package;
    package.m_Textures.Reserve(kTextures);
    for (uint32_t i = 0; i < kTextures; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "texture%05u", i);
        BLP::TextureEntry& texture = *package.m_Textures.PushBack();
        texture.m_Name.Assign(name);
        texture.m_nNameHash = BLP::HashName(name);
        texture.m_nOffset = uint64_t(i) * 64;
        texture.m_nSize = 64;
        texture.m_eFormat = 28;
        texture.m_nWidth = texture.m_nHeight = 4;
        texture.m_nDepth = texture.m_nArraySize = texture.m_nMips = 1;
    }
    const char* const names[] = {"first", "second", "third"};
    for (const char* name : names)
    {
        BLP::Package::EntryMap& element = *package.m_Entries.PushBack();
        element.nNameHash = BLP::HashName(name);
        element.pEntry = PackageTest::MakeEntry(name);
        // The last index, 69999, does not fit in 16 bits either, so the dependency is stored with
        // a wide value as well.
        element.pEntry->AddBigDataDependency({BLP::BigDataType::TEXTURE, kTextures - 1});
    }
    const std::vector<uint8_t> bytes = PackageTest::WritePackage(package);
    ASSERT_FALSE(bytes.empty());
    LoadedPackage load;
    ASSERT_TRUE(load.Load(bytes)) << Serialization::GetLastLoadError();
    const BLP::Package& loaded = *load.Get();
    ASSERT_EQ(loaded.m_Textures.Size(), kTextures);
    // Samples both sides of the 16-bit limit. A count cut to 16 bits would be 70000 - 65536 =
    // 4464, and a wrapped index 65536 would read back as "texture00000".
    for (uint32_t i : {0u, 65535u, 65536u, kTextures - 1})
    {
        char name[32];
        std::snprintf(name, sizeof(name), "texture%05u", i);
        EXPECT_STREQ(loaded.m_Textures[i].m_Name.c_str(), name);
        EXPECT_EQ(loaded.m_Textures[i].m_nOffset, uint64_t(i) * 64);
    }
    for (const char* name : names)
    {
        // The entries are stored behind all the textures, so finding them by name shows that the
        // long array did not shift what follows it.
        const BLP::PackageAssetEntry* entry = loaded.FindEntry(BLP::HashName(name));
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_STREQ(entry->m_Name.c_str(), name);
    }
}
} // namespace PackageLoadTests

// Damaged packages of map entries: every texture pointer and every vector of a written fixture
// set to 0xFFFFFFFF, past the end and to a resource of another type, and every cut of the
// package. Each loads as nothing, or with the damaged field null or empty, and without a
// sanitizer report when walked.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MapEntryTestSupport.h"
#include "BLP/Tests/PackageTestSupport.h"
#include "Serialization/Package/PackageFormat.h"
#include "Serialization/Package/PackageManager.h"

namespace MapEntryHostileTests
{
using MapEntryTest::Marker;

const std::vector<uint8_t>& MarkedBytes()
{
    static const std::vector<uint8_t> s_bytes = [] {
        BLP::Package package;
        MapEntryTest::BuildMarked(package);
        return MapEntryTest::Write(package);
    }();
    return s_bytes;
}

enum class Kind
{
    kTexture, // a BLP::BLPPtr<BLP::TextureEntry>
    kVector,  // a vector: storage at the offset, count 16 bytes in
};

struct Field
{
    const char* entry;
    const Marker* marker;
    uint32_t offset;
    Kind kind;
};

// Every texture pointer and vector of the five marked entries.
const Field kFields[] = {
    {"Surf", &MapEntryTest::kSurfMarker, 64, Kind::kTexture},
    {"Surf", &MapEntryTest::kSurfMarker, 72, Kind::kTexture},
    {"Surf", &MapEntryTest::kSurfMarker, 80, Kind::kVector},
    {"Blend", &MapEntryTest::kBlendMarker, 48, Kind::kVector},
    {"Mud", &MapEntryTest::kMudMarker, 48, Kind::kTexture},
    {"Mud", &MapEntryTest::kMudMarker, 56, Kind::kTexture},
    {"Mud", &MapEntryTest::kMudMarker, 64, Kind::kTexture},
    {"Mud", &MapEntryTest::kMudMarker, 72, Kind::kTexture},
    {"Mud", &MapEntryTest::kMudMarker, 80, Kind::kTexture},
    {"Sea", &MapEntryTest::kSeaMarker, 48, Kind::kTexture},
    {"Sea", &MapEntryTest::kSeaMarker, 56, Kind::kTexture},
    {"Sea", &MapEntryTest::kSeaMarker, 80, Kind::kTexture},
    {"Sea", &MapEntryTest::kSeaMarker, 88, Kind::kTexture},
    {"Sea", &MapEntryTest::kSeaMarker, 128, Kind::kTexture},
    {"Sea", &MapEntryTest::kSeaMarker, 136, Kind::kTexture},
    {"Sea", &MapEntryTest::kSeaMarker, 160, Kind::kTexture},
    // The four elements of a fixed array go through the array's handlers.
    {"Corner", &MapEntryTest::kCornerMarker, 48, Kind::kTexture},
    {"Corner", &MapEntryTest::kCornerMarker, 56, Kind::kTexture},
    {"Corner", &MapEntryTest::kCornerMarker, 64, Kind::kTexture},
    {"Corner", &MapEntryTest::kCornerMarker, 72, Kind::kTexture},
};

// What a loaded entry holds at a damaged field: null, a texture of the package, or a vector
// whose count its own storage holds.
::testing::AssertionResult Sound(const BLP::Package& package, const Field& field)
{
    const auto* entry = reinterpret_cast<const uint8_t*>(package.FindEntry(BLP::HashName(field.entry)));
    if (entry == nullptr)
        return ::testing::AssertionSuccess(); // the entry map lost it: nothing to read
    if (field.kind == Kind::kTexture)
    {
        const auto* texture = reinterpret_cast<const BLP::BLPPtr<BLP::TextureEntry>*>(entry + field.offset);
        if (BLP::IsPackageTexture(package, texture->Get()))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "a texture pointer outside the package's textures";
    }
    const auto* vector = reinterpret_cast<const BLP::BLPVector<float>*>(entry + field.offset);
    if (vector->Data() == nullptr
            ? vector->Size() == 0
            : vector->Size() <= vector->Capacity() && Serialization::IsPackageMemory(vector->Data()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "a vector of " << vector->Size() << " over storage of "
                                         << vector->Capacity();
}

TEST(MapEntryHostile, DamagedPointersAndVectorsLoadAsNothingOrEmpty)
{
    BLP::RegisterEntryDescriptors();
    const std::vector<uint8_t>& bytes = MarkedBytes();
    ASSERT_FALSE(bytes.empty());
    PackageTest::LoadedPackage loaded;
    ASSERT_TRUE(loaded.Load(bytes));
    MapEntryTest::Exercise(*loaded.Get());
    for (const char* name : {"Surf", "Blend", "Mud", "Sea"})
        EXPECT_NE(loaded.Get()->FindEntry(BLP::HashName(name)), nullptr) << name;
    const auto* corner = static_cast<const StrategicView_TerrainBlendCornersPackageEntry*>(
        loaded.Get()->FindEntry(BLP::HashName("Corner")));
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->m_pTextures[3].Get(), &loaded.Get()->m_Textures[3]);

    const size_t surf = MapEntryTest::FindEntry(bytes, MapEntryTest::kSurfMarker);
    const size_t blend = MapEntryTest::FindEntry(bytes, MapEntryTest::kBlendMarker);
    ASSERT_NE(surf, SIZE_MAX);
    ASSERT_NE(blend, SIZE_MAX);
    // Allocations of other types than the field expects: the float delays, the blend's
    // texture pointers, a texture.
    const uint32_t floats = MapEntryTest::ReadWord(bytes, surf + 80);
    const uint32_t pointers = MapEntryTest::ReadWord(bytes, blend + 48);
    const uint32_t texture = MapEntryTest::ReadWord(bytes, surf + 64);
    ASSERT_TRUE(floats != 0 && pointers != 0 && texture != 0);

    uint32_t cases = 0;
    uint32_t loads = 0;
    for (const Field& field : kFields)
    {
        const size_t at = MapEntryTest::FindEntry(bytes, *field.marker);
        ASSERT_NE(at, SIZE_MAX) << field.entry;
        struct Damage
        {
            uint32_t at; // from the field
            uint32_t value;
            const char* what;
        };
        std::vector<Damage> damages = {{0, 0xFFFFFFFFu, "index 0xFFFFFFFF"},
                                       {0, 100000u, "index past the end"},
                                       {0, field.kind == Kind::kTexture ? floats : texture, "index of another type"}};
        if (field.kind == Kind::kVector)
        {
            damages.push_back({0, field.offset == 80 ? pointers : floats, "storage of another element type"});
            damages.push_back({16, 0xFFFFFFFFu, "count 0xFFFFFFFF"});
            damages.push_back({16, MapEntryTest::ReadWord(bytes, at + field.offset + 16) + 1, "count one past"});
            damages.push_back({16, 0x80000000u, "count 2^31"});
        }
        for (const Damage& damage : damages)
        {
            SCOPED_TRACE(std::string(field.entry) + " at " + std::to_string(field.offset) + ": " + damage.what);
            std::vector<uint8_t> damaged = bytes;
            MapEntryTest::WriteWord(damaged, at + field.offset + damage.at, damage.value);
            ++cases;
            if (!loaded.Load(damaged))
                continue;
            ++loads;
            EXPECT_TRUE(Sound(*loaded.Get(), field));
            MapEntryTest::Exercise(*loaded.Get());
        }
    }
    EXPECT_EQ(cases, 20u * 3u + 2u * 4u);
    // Out-of-range indices load as null pointers; only the wrong types and counts refuse.
    EXPECT_GT(loads, 0u);
}

TEST(MapEntryHostile, EveryCutOfTheFixtureIsRefused)
{
    BLP::RegisterEntryDescriptors();
    const std::vector<uint8_t>& bytes = MarkedBytes();
    ASSERT_FALSE(bytes.empty());
    // The stored layouts are most of the file and the serializer's own sweeps cover them: there
    // every 29th cut; everywhere else every cut.
    Serialization::PackageHeader header;
    std::memcpy(&header, bytes.data() + sizeof(Serialization::PackagePreamble), sizeof(header));
    const auto& layouts = header.stripes[Serialization::PackageHeader::kTypeInfoStripe];
    PackageTest::LoadedPackage loaded;
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        const bool inLayouts = size >= layouts.uiStart && size < size_t(layouts.uiStart) + layouts.uiSize;
        if (inLayouts && (size - layouts.uiStart) % 29 != 0)
            continue;
        EXPECT_FALSE(loaded.Load(bytes.data(), size)) << "a cut at " << size << " of " << bytes.size() << " loaded";
    }
}

TEST(MapEntryHostile, FlippedBytesOfTheEntriesNeverReachPastTheirData)
{
    BLP::RegisterEntryDescriptors();
    const std::vector<uint8_t>& bytes = MarkedBytes();
    PackageTest::LoadedPackage loaded;
    // Every byte of the five entries, whatever it means: pointers, counts, constants, padding.
    const struct
    {
        const Marker* marker;
        uint32_t size;
    } entries[] = {{&MapEntryTest::kSurfMarker, 104},
                   {&MapEntryTest::kBlendMarker, 80},
                   {&MapEntryTest::kMudMarker, 104},
                   {&MapEntryTest::kSeaMarker, 168},
                   {&MapEntryTest::kCornerMarker, 80}};
    uint32_t loads = 0;
    for (const auto& e : entries)
    {
        const size_t at = MapEntryTest::FindEntry(bytes, *e.marker);
        ASSERT_NE(at, SIZE_MAX);
        std::vector<uint8_t> damaged = bytes;
        for (size_t i = at; i < at + e.size; ++i)
        {
            damaged[i] = uint8_t(bytes[i] ^ 0xFF);
            if (loaded.Load(damaged))
            {
                ++loads;
                MapEntryTest::Exercise(*loaded.Get());
            }
            damaged[i] = bytes[i];
        }
    }
    EXPECT_GT(loads, 0u);
}
} // namespace MapEntryHostileTests

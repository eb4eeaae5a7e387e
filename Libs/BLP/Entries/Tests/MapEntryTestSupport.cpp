/*
 * Builds packages with known contents for the map entry tests, finds and edits words in their
 * written bytes, and reads loaded entries back the way a consumer would. Textures are added first,
 * because the entries point into the package's texture array and depend on its addresses staying
 * put. One builder gives every entry distinctive field values to compare; the other plants a pair
 * of known words in each entry so that it can be found again in the bytes. The reading side checks
 * an entry before following its pointers and counts, and folds what it reads into a volatile sum
 * so that the reads really happen.
 */
#include "MapEntryTestSupport.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "BLP/Package/Hash.h"
#include "EntryTestSupport.h"

namespace MapEntryTest
{
// Every fifth delay, at index 4, 9, 14 and so on, is the no-delay value; the others are a quarter
// of the index, so index 8 gives 2.0. Quarters are exact in a float for these small indices, so
// tests can compare with equality.
float SurfDelay(uint32_t index)
{
    return index % 5 == 4 ? CoastlineWaves::kNoDelay : 0.25f * float(index);
}

// Must run before any entry is added. Textures follow the order of kTextureNames, and the indices
// used by the builders and the tests refer to that order.
void AddTextures(BLP::Package& package)
{
    // Reserved first: the entries keep the textures' addresses.
    package.m_Textures.Reserve(std::size(kTextureNames), true);
    for (const char* name : kTextureNames)
    {
        BLP::TextureEntry& texture = *package.m_Textures.PushBack();
        texture.m_Name.Assign(name);
        texture.m_nNameHash = BLP::HashName(name);
    }
}

namespace
{
// Copies the bits unchanged through memcpy, which avoids reading a float through an integer
// pointer. Here it lets float values join the integer sum.
uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The reverse copy, used to put a marker word into a float field so that exactly those bits appear
// in the written bytes.
float BitsFloat(uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Either texture may be null. The info vector is counted up from one number, so 0.5 becomes 0.5,
// 1.5 and 2.5 and swapped components can be told apart.
void FillLean(LeanMapData& lean, BLP::TextureEntry* first, BLP::TextureEntry* second, float info)
{
    lean.m_pLean0 = first;
    lean.m_pLean1 = second;
    lean.m_vLeanInfo = ZhqVector3{info, info + 1.0f, info + 2.0f};
}

// Needs the textures in place. The grid size comes from the caller because BuildMarked uses those
// two fields as its marker; the pages in use and the delays are the same in either case.
CoastlineWaves::PackageEntry& AddSurf(BLP::Package& package, const char* name, uint32_t pagesU, uint32_t pagesV)
{
    auto& surf = *EntryTest::MakeEntry<CoastlineWaves::PackageEntry>(package, name);
    surf.nCrestPagesU = pagesU;
    surf.nCrestPagesV = pagesV;
    surf.nCrestPagesInUse = kSurfPages;
    surf.nDelaysPerPage = kSurfDelaysPerPage;
    surf.pAtlasTexture = &package.m_Textures[2];
    surf.pAuxTexture = &package.m_Textures[1];
    // Reserves more than the 128 delays added below, so the capacity differs from the count and a
    // test can see that only the count is stored.
    surf.aWaveCrestDelays.Reserve(200, true);
    for (uint32_t i = 0; i < kSurfPages * kSurfDelaysPerPage; ++i)
        surf.aWaveCrestDelays.PushBack(SurfDelay(i));
    return surf;
}

// The type and the padding are parameters because together they hold the marker in BuildMarked.
// The textures are out of order and end in a null, so order and null elements are both covered.
void AddBlend(BLP::Package& package, StrategicView_TerrainBlendPackageEntry::BlendType type, uint32_t padding)
{
    auto& blend = *EntryTest::MakeEntry<StrategicView_TerrainBlendPackageEntry>(package, "Blend");
    blend.m_Textures.PushBack(BLP::BLPPtr<BLP::TextureEntry>(&package.m_Textures[1]));
    blend.m_Textures.PushBack(BLP::BLPPtr<BLP::TextureEntry>(&package.m_Textures[0]));
    blend.m_Textures.PushBack(BLP::BLPPtr<BLP::TextureEntry>());
    blend.m_BlendType = type;
    blend.m_Padding76 = padding;
}

// The id and the padding carry the marker in BuildMarked. The fog-of-war colour pointer is left
// unset, and the tests expect it to be null.
void AddMud(BLP::Package& package, int32_t id, uint32_t padding)
{
    auto& mud = *EntryTest::MakeEntry<TerrainMaterialPackageEntry>(package, "Mud");
    mud.m_pBaseColorTexture = &package.m_Textures[0];
    mud.m_pHeightTexture = &package.m_Textures[0]; // one resource behind two pointers
    mud.m_pSpecTexture = &package.m_Textures[1];
    mud.m_pFuzzTexture = &package.m_Textures[3];
    mud.m_iBlendLevel = 2;
    mud.m_iPriority = -3;
    mud.m_nID = id;
    mud.m_Padding100 = padding;
}

// The depth range and bump scale are parameters for the same reason: BuildMarked passes marker
// bits through them. All other values are fixed.
void AddSea(BLP::Package& package, float depthRange, float bumpScale)
{
    auto& sea = *EntryTest::MakeEntry<WaterPackageEntry>(package, "Sea");
    // The textures lie in one array, so t + 3 is the address of texture 3.
    BLP::TextureEntry* t = &package.m_Textures[0];
    FillLean(sea.m_kMaterialData.m_LeanMap, t + 3, t + 1, 0.5f);
    sea.m_kMaterialData.m_pDarkMap = t + 1;
    sea.m_kMaterialData.m_pScatterMap = t + 2;
    sea.m_kMaterialConst.m_fDepthRange = depthRange;
    sea.m_kMaterialConst.m_fBumpScale = bumpScale;
    sea.m_kMaterialConst.m_fTileRate = 1.25f;
    sea.m_kMaterialConst.m_vScroll0 = ZhqVector2{0.1f, -0.2f};
    sea.m_kMaterialConst.m_vScroll1 = ZhqVector2{-0.3f, 0.4f};
    sea.m_kMaterialConst.m_bWhiteCaps = true;
    FillLean(sea.m_SecondaryLeanMap, t + 1, nullptr, 4.0f);
    sea.m_pSecondaryHeightMap = t + 2;
}
} // namespace

// Expects an empty package and adds thirteen entries. The round-trip test repeats these values as
// its expectations, and the Python reader test prints them in this order.
void BuildSample(BLP::Package& package)
{
    AddTextures(package);
    BLP::TextureEntry* t = &package.m_Textures[0];
    EntryTest::MakeEntry<OverlaySystem::OverlayPackageEntry>(package, "Fog")->m_pTexture = t;
    auto& road = *EntryTest::MakeEntry<RouteDecalMaterialPackageEntry>(package, "Road");
    road.nBaseColorTexIndex = 1;
    road.nHeightmapTexIndex = 2;
    road.nSpecTexIndex = 3;
    road.nFOWColorTexIndex = UINT32_MAX;
    road.bBaseColorIsBigData = true;
    road.bSpecIsBigData = true;
    // A recognisable value in a field the type's description leaves out, so a test can tell that
    // the raw bytes are stored too.
    road.m_Padding68 = 0x0BADF00Du;

    auto& arrow = *EntryTest::MakeEntry<StrategicView_DirectedAssetPackageEntry>(package, "Arrow");
    arrow.m_pVisibleTextureArrayEntry = t + 1;
    arrow.m_pRevealedTextureArrayEntry = t + 2;
    // Sets only the visible texture; the revealed one stays unset and is expected to be null after
    // loading.
    EntryTest::MakeEntry<StrategicView_RoutePackageEntry>(package, "Rail")->m_pVisibleTextureArrayEntry = t + 2;
    EntryTest::MakeEntry<StrategicView_SpritePackageEntry>(package, "Tree")->m_pTexture = t + 3;
    EntryTest::MakeEntry<StrategicView_TerrainTypePackageEntry>(package, "Plains")->m_pTexture = t;
    auto& corner = *EntryTest::MakeEntry<StrategicView_TerrainBlendCornersPackageEntry>(package, "Corner");
    // Corner 1 is skipped on purpose of the null check: the tests expect a null between textures 0
    // and 2.
    corner.m_pTextures[0] = t;
    corner.m_pTextures[2] = t + 2;
    corner.m_pTextures[3] = t + 3;
    AddBlend(package, StrategicView_TerrainBlendPackageEntry::RGStraight, 0);
    AddMud(package, 7, 0);

    auto& hill = *EntryTest::MakeEntry<TerrainElementPackageEntry>(package, "Hill");
    for (uint32_t i = 0; i < 3; ++i)
    {
        // The tens digit names the array and the units digit the element, so a mix-up of either is
        // visible in the value.
        hill.m_ahHeightData[i] = 10 + i;
        hill.m_ahBlendData[i] = 20 + i;
        hill.m_ahIDData[i] = 30 + i;
        hill.m_ahNoise2DData[i] = 40 + i;
    }
    hill.m_fNoiseScale = 0.75f;
    hill.m_fBaseHeight = 127.5f;
    hill.m_fHeightScale = 3.0f;
    hill.m_i2Dims = TZhqInt2{65, -33};
    hill.m_Padding116 = 0xFACEu;

    AddSea(package, 12.0f, 0.5f);
    auto& river = *EntryTest::MakeEntry<RiverWaterPackageEntry>(package, "River");
    FillLean(river.m_kMaterialData.m_LeanMap, t + 3, t + 3, -1.0f);
    river.m_kMaterialData.m_pScatterMap = t + 1;
    // The values are given in member order: depth range, bump scale, scroll speed.
    river.m_kMaterialConst = RiverWaterMaterialConst{6.0f, 0.25f, 1.5f};
    river.m_Padding108 = 0x51BEu;
    river.m_pWaterColor = t + 1;
    AddSurf(package, "Surf", 4, 2);
}

// Adds five entries, each with its marker words in two neighbouring fields that the entry really
// has. FindEntry can then locate each one in the written bytes without parsing the package.
void BuildMarked(BLP::Package& package)
{
    AddTextures(package);
    AddSurf(package, "Surf", kSurfMarker.first, kSurfMarker.second);
    // The cast carries a raw marker word in the enum field, so the type need not be a named blend
    // type here.
    AddBlend(package, StrategicView_TerrainBlendPackageEntry::BlendType(kBlendMarker.first), kBlendMarker.second);
    AddMud(package, int32_t(kMudMarker.first), kMudMarker.second);
    AddSea(package, BitsFloat(kSeaMarker.first), BitsFloat(kSeaMarker.second));
    auto& corner = *EntryTest::MakeEntry<StrategicView_TerrainBlendCornersPackageEntry>(package, "Corner");
    for (uint32_t i = 0; i < 4; ++i)
        corner.m_pTextures[i] = &package.m_Textures[i];
    // Set after MakeEntry, so that the marker word is what stays in the hash field. The padding
    // right behind it holds the second word.
    corner.m_nNameHash = kCornerMarker.first;
    corner.m_Padding44 = kCornerMarker.second;
}

std::vector<uint8_t> Write(const BLP::Package& package)
{
    return EntryTest::Write(package);
}

// Copies four bytes in the machine's own byte order; at need not be aligned. The caller must keep
// at + 4 within the buffer.
uint32_t ReadWord(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof(word));
    return word;
}

// Overwrites four bytes in place and keeps the size, under the same bounds rule as ReadWord.
void WriteWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, sizeof(value));
}

// Searches for the marker's two words side by side and returns where the entry starts, not where
// the marker lies: with a marker offset of 72, a match at 1072 returns 1000.
size_t FindEntry(const std::vector<uint8_t>& bytes, const Marker& marker)
{
    size_t found = SIZE_MAX;
    // Starting at the marker's offset keeps the later subtraction from going below zero. Steps of
    // four bytes find entries that start at a multiple of four.
    for (size_t at = marker.offset; at + 8 <= bytes.size(); at += 4)
    {
        if (ReadWord(bytes, at) != marker.first || ReadWord(bytes, at + 4) != marker.second)
            continue;
        // A second match makes the position ambiguous, so it is reported like no match at all
        // instead of letting a test edit the wrong bytes.
        if (found != SIZE_MAX)
            return SIZE_MAX;
        found = at - marker.offset;
    }
    return found;
}

namespace
{
// Volatile, so the compiler has to keep the additions and with them the reads that feed them. The
// sum itself has no meaning.
volatile uint64_t g_sink = 0;

// Null is allowed and skipped. For a real texture both the hash and the name length are read, so a
// bad address would show under a sanitizer.
void Touch(const BLP::TextureEntry* texture)
{
    if (texture != nullptr)
        g_sink = g_sink + texture->m_nNameHash + texture->m_Name.Length();
}

void Touch(const LeanMapData& lean)
{
    Touch(lean.m_pLean0.Get());
    Touch(lean.m_pLean1.Get());
    g_sink = g_sink + FloatBits(lean.m_vLeanInfo.z);
}

void Touch(const WaterMaterialData& material)
{
    Touch(material.m_LeanMap);
    Touch(material.m_pDarkMap.Get());
    Touch(material.m_pScatterMap.Get());
}

// Returns the entry as E only if its type information is exactly that of E, and null otherwise; a
// class derived from E does not match. The entry itself must not be null.
template <class E> const E* As(const BLP::PackageAssetEntry* entry)
{
    return entry->GetTypeInfo() == Serialization::GetTypeInfo<E>() ? static_cast<const E*>(entry) : nullptr;
}

// At most one branch applies to an entry, since each asks for a different exact class. Where an
// entry has texture pointers, CheckIndices must accept it before they are followed, so altered
// packages can be passed in as well.
void ExerciseEntry(const BLP::Package& package, const BLP::PackageAssetEntry* entry)
{
    if (const auto* e = As<OverlaySystem::OverlayPackageEntry>(entry); e && e->CheckIndices(package))
        Touch(e->m_pTexture.Get());
    if (const auto* e = As<StrategicView_DirectedAssetPackageEntry>(entry); e && e->CheckIndices(package))
        Touch(e->m_pRevealedTextureArrayEntry.Get());
    if (const auto* e = As<StrategicView_RoutePackageEntry>(entry); e && e->CheckIndices(package))
        Touch(e->m_pVisibleTextureArrayEntry.Get());
    if (const auto* e = As<StrategicView_SpritePackageEntry>(entry); e && e->CheckIndices(package))
        Touch(e->m_pTexture.Get());
    if (const auto* e = As<StrategicView_TerrainTypePackageEntry>(entry); e && e->CheckIndices(package))
        Touch(e->m_pTexture.Get());
    if (const auto* e = As<StrategicView_TerrainBlendCornersPackageEntry>(entry); e && e->CheckIndices(package))
    {
        for (const auto& texture : e->m_pTextures)
            Touch(texture.Get());
    }
    if (const auto* e = As<StrategicView_TerrainBlendPackageEntry>(entry))
    {
        // The blend type is a plain value and is read even when the check refuses the entry; only
        // the textures wait for the check.
        g_sink = g_sink + uint32_t(e->m_BlendType);
        if (e->CheckIndices(package))
        {
            for (const auto& texture : e->m_Textures)
                Touch(texture.Get());
        }
    }
    if (const auto* e = As<TerrainMaterialPackageEntry>(entry); e && e->CheckIndices(package))
        Touch(e->m_pFuzzTexture.Get());
    // These fields are plain numbers with nothing to follow, so no check comes first.
    if (const auto* e = As<TerrainElementPackageEntry>(entry))
        g_sink = g_sink + e->m_ahNoise2DData[2] + uint32_t(e->m_i2Dims.j);
    if (const auto* e = As<WaterPackageEntry>(entry); e && e->CheckIndices(package))
    {
        Touch(e->m_kMaterialData);
        Touch(e->m_SecondaryLeanMap);
        Touch(e->m_pSecondaryHeightMap.Get());
    }
    if (const auto* e = As<RiverWaterPackageEntry>(entry); e && e->CheckIndices(package))
    {
        Touch(e->m_kMaterialData);
        Touch(e->m_pWaterColor.Get());
    }
    if (const auto* e = As<CoastlineWaves::PackageEntry>(entry); e && e->CheckIndices(package))
    {
        Touch(e->pAtlasTexture.Get());
        Touch(e->pAuxTexture.Get());
        // As the wave renderer reads them: every sample of every page in use.
        for (uint32_t page = 0; page < e->nCrestPagesInUse; ++page)
        {
            // The delays lie page after page: with 16 per page, page 7 covers indices 112 to 127.
            // The check above has ensured that pages times delays per page fits the vector, so the
            // index stays inside it.
            for (uint32_t j = 0; j < e->nDelaysPerPage; ++j)
                g_sink = g_sink + FloatBits(e->aWaveCrestDelays[page * e->nDelaysPerPage + j]);
        }
    }
}
} // namespace

// Visits every entry of a heap or loaded package and changes nothing in it. Empty map slots are
// skipped.
void Exercise(const BLP::Package& package)
{
    for (const BLP::Package::EntryMap& element : package.m_Entries)
    {
        const BLP::PackageAssetEntry* entry = element.pEntry.Get();
        if (entry == nullptr)
            continue;
        String::Global name;
        entry->GetTypeName(name);
        // Reads the first character of the type name as well, unless the name is empty, so the
        // string's storage is touched and not just its length.
        g_sink = g_sink + entry->m_Name.Length() + (name.IsEmpty() ? 0 : name.c_str()[0]);
        ExerciseEntry(package, entry);
    }
}

} // namespace MapEntryTest

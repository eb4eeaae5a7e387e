/*
 * Checks what TerrainMaterialSet makes of art definitions: materials, elements, footprints,
 * curves, block requests and the defaults for whatever the art leaves out. The tests build
 * documents as text, often the default art with one passage replaced, and load them through
 * ReadArt into a fixture that owns the package. Configure then reads the fixture's art into the
 * set, and the getters are compared with expected values. Loading must come before Configure, and
 * the fixture has to stay alive while the set is used. A second read into the same set shows which
 * values are replaced and which are held.
 */
#include "ArtFixtures.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialSet.h"
#include "Graphics/WorldView/Terrain/TerrainWonderFeatureArt.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TerrainMaterialSetTests
{
using namespace ArtFixtures;

// A fixture and the set read from it (the set points into the fixture's package).
struct ReadArt
{
    // Held by pointer so that Reread can put another fixture here while the old one keeps its
    // address, which the set may still point to.
    std::unique_ptr<Fixture> fixture = std::make_unique<Fixture>();
    std::unique_ptr<TerrainMaterialSet> set = std::make_unique<TerrainMaterialSet>();

    // Loads without configuring the set, so a test can still change package entries or the set's
    // options before it calls Configure. "Listed4" is added for the case with a second material
    // list; entries must exist before the documents that name them are loaded.
    bool Load(const std::vector<std::string>& documents)
    {
        AddDefaultTerrainEntries(fixture->Blocks());
        fixture->Blocks().AddMaterial("Listed4");
        return fixture->Load(documents);
    }
    // A second art read into the same set (a hot reload), over the same package.
    void Reread(const std::vector<std::string>& documents)
    {
        auto next = std::make_unique<Fixture>();
        AddDefaultTerrainEntries(next->Blocks());
        // A failed load returns from this function only, leaving the set and its fixture as they
        // were; the calling test goes on.
        ASSERT_TRUE(next->Load(documents));
        set->Configure(next->Set());
        // The set may still hold references from the earlier read where the new art gave none, so
        // the replaced fixture is stored rather than destroyed.
        older.push_back(std::move(fixture));
        fixture = std::move(next);
    }
    std::vector<std::unique_ptr<Fixture>> older;
};

// The default art with one text replaced (the first occurrence).
std::vector<std::string> Edited(const std::string& from, const std::string& to)
{
    std::vector<std::string> art = DefaultTerrainArt();
    const size_t at = art[0].find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        art[0].replace(at, from.size(), to);
    return art;
}

// Gives an empty string for a null reference or one that does not resolve, so a string comparison
// fails with a readable message instead of reading through null. The returned text belongs to the
// package entry and lasts as long as the fixture.
const char* MaterialName(const BLP::PackageEntryRef* reference)
{
    const BLP::PackageAssetEntry* entry = reference ? reference->Resolve() : nullptr;
    return entry ? entry->m_Name.c_str() : "";
}

TEST(TerrainMaterialSetTest, ReadsTheDefaultFixture)
{
    ReadArt art;
    ASSERT_TRUE(art.Load(DefaultTerrainArt()));
    art.set->Configure(art.fixture->Set());
    const TerrainMaterialSet& set = *art.set;
    const TerrainShapeValues& v = set.Values();
    EXPECT_FLOAT_EQ(v.highGrassHeight, 2.0f);
    EXPECT_FLOAT_EQ(v.mountainWidth, 50.0f);
    EXPECT_FLOAT_EQ(v.duneAngle, 0.25f);
    EXPECT_FLOAT_EQ(v.riverHillMountainSmoothing, 0.75f); // 1 - 0.25
    EXPECT_FLOAT_EQ(v.riverCurveSmoothing, 0.25f);
    EXPECT_FLOAT_EQ(v.oceanHeight, -18.0f);
    EXPECT_FLOAT_EQ(v.iceShelfBlendWidth, 25.0f);
    // Two slots that are easy to confuse: DesertHills holds the material "HillsDesert", while
    // DesertHillsLayer holds the one called "DesertHills".
    EXPECT_STREQ(MaterialName(set.GetMaterial(TerrainMaterialSlot::DesertHills)), "HillsDesert");
    EXPECT_STREQ(MaterialName(set.GetMaterial(TerrainMaterialSlot::DesertHillsLayer)), "DesertHills");
    EXPECT_STREQ(MaterialName(set.GetMaterial(TerrainMaterialSlot::CliffDover)), "CliffDover");
    // The set counts 25 materials before any listed ones, as the test without art shows; the
    // default art's list adds 3.
    EXPECT_EQ(set.GetMaterialCount(), 28u);
    // Masking first means that other flags may be set as well without failing this.
    EXPECT_EQ(set.GetFlags() & TerrainMaterialSet::kFlagRead, TerrainMaterialSet::kFlagRead);

    // Elements: base height in 1/255 units, dims and the blocks of every level.
    const TerrainElementRecord& hill = set.GetElement(TerrainElementSlot::Hill);
    EXPECT_FLOAT_EQ(hill.baseHeight, 0.2f);
    EXPECT_FLOAT_EQ(hill.heightScale, 10.0f);
    EXPECT_EQ(hill.dims[0], 32);
    for (BLP::BigDataEntry* block : hill.heightData)
        EXPECT_NE(block, nullptr);
    EXPECT_FLOAT_EQ(set.GetElement(TerrainElementSlot::BankNoise).baseHeight, 0.0f); // height only
    // An element that the art does not provide has null blocks, which is how users of the record
    // can tell that it is absent.
    EXPECT_EQ(set.GetElement(TerrainElementSlot::TundraBlend).heightData[0], nullptr);

    // Pieces and footprints.
    ASSERT_EQ(set.GetMountainFootprints().size(), 1u);
    // Slots carry their terrain demand and their blocking separately: slot 6 wants anything but a
    // mountain and does not block, slot 7 wants land and does. A mountain's footprint has no name
    // hash; only the wonders' footprints below carry one.
    const TerrainFootprint& peak = set.GetMountainFootprints()[0];
    EXPECT_EQ(peak.flags, 1u);
    EXPECT_EQ(peak.nameHash, 0u);
    EXPECT_EQ(peak.slots[0].kindMask, TerrainRegion::kMountain);
    EXPECT_EQ(peak.slots[6].kindMask, TerrainRegion::kNotMountain);
    EXPECT_EQ(peak.slots[6].blocking, 0);
    EXPECT_EQ(peak.slots[7].kindMask, TerrainRegion::kLand);
    EXPECT_EQ(peak.slots[7].blocking, 1);
    ASSERT_EQ(set.GetRiverSourceFootprints().size(), 1u);
    const TerrainFootprint& spring = set.GetRiverSourceFootprints()[0];
    EXPECT_EQ(spring.slots[0].kindMask, TerrainRegion::kHill);
    EXPECT_EQ(spring.slots[0].bytes[0], 12);
    EXPECT_EQ(spring.slots[2].bytes[0], 16);
    EXPECT_EQ(spring.slots[1].second, -1);
    ASSERT_EQ(set.GetRiverClutter().size(), 1u);
    EXPECT_EQ(set.GetRiverClutter()[0].sourcePadding, 3);
    // Foliage sets are kept as the hash of their name, not as a reference into the art.
    EXPECT_EQ(set.GetRiverClutter()[0].foliageSet, Platform::HashString("Reeds"));
    ASSERT_EQ(set.GetWonderFootprints().size(), 2u);
    const TerrainFootprint& crater = set.GetWonderFootprints()[0];
    EXPECT_EQ(crater.nameHash, Platform::HashString("WONDER_CRATER"));
    EXPECT_EQ(crater.flags2, 3u);
    // A slot that belongs to the wonder carries the wonder's name hash, and one that does not,
    // such as slot 7, carries 0.
    EXPECT_EQ(crater.slots[0].owner, crater.nameHash);
    EXPECT_EQ(crater.slots[6].owner, crater.nameHash);
    EXPECT_EQ(crater.slots[7].owner, 0u);
    EXPECT_TRUE(set.HasNaturalWonderAsset(crater.nameHash));
    // This wonder has a footprint but no asset, so the number of footprints says nothing about how
    // many wonders have assets.
    EXPECT_FALSE(set.HasNaturalWonderAsset(Platform::HashString("WONDER_PEAKS")));
    // One binding per piece name: the crater and the spring share a water type, not a name.
    ASSERT_EQ(set.GetWaterTypeBindings().size(), 2u);
    // The field is signed so that -1 can mean no feature; the hash is cast to compare the same 32
    // bits.
    EXPECT_EQ(set.GetCoastStyle(1).feature, int32_t(Platform::HashString("FEATURE_CLIFFS")));
    EXPECT_EQ(set.GetCoastStyle(0).feature, -1);
    EXPECT_FLOAT_EQ(set.GetCoastStyle(0).height, 3.0f);
    EXPECT_FLOAT_EQ(set.GetCoastStyle(2).height, 5.0f);

    // Derived values.
    EXPECT_FLOAT_EQ(set.GetLowerBounds()[3], -2.0f);
    // Entry 4 runs from -12 to -2, so its top meets the lower bound of entry 3.
    EXPECT_FLOAT_EQ(set.GetLowerBounds()[4], -12.0f);
    EXPECT_FLOAT_EQ(set.GetUpperBounds()[4], -2.0f);
    EXPECT_FLOAT_EQ(set.GetLowerBounds()[0], FLT_MAX);
    // Equal to the ocean height read above.
    EXPECT_FLOAT_EQ(set.GetCopiedHeights()[0], -18.0f);
    EXPECT_FLOAT_EQ(set.GetConstantA(), 3.5f);
    EXPECT_FLOAT_EQ(set.GetHeightRange()[1], 110.0f);

    // Curves: the river's first tail and the mountain's end rule.
    const Synthesis::CurveTable& river = set.GetCurve(1);
    // The last two samples are derived from the one before them: sample 13 is a quarter of sample
    // 12 and sample 14 is 0. If sample 12 were 2, the curve would end 2, 0.5, 0.
    ASSERT_EQ(river.count, 15u);
    EXPECT_FLOAT_EQ(river.samples[14], 0.0f);
    EXPECT_FLOAT_EQ(river.samples[13], river.samples[12] * 0.25f);
    EXPECT_EQ(set.GetCurve(0).count, 32u);
    EXPECT_EQ(set.GetCurve(9).samples[31], set.GetCurve(8).samples[31]); // CliffDover uses Cliff's

    // Requests: sorted by block, each block once (flat elements share one element's blocks).
    for (const std::vector<BLP::BigDataRequest>* list :
         {&set.GetTextureRequests(), &set.GetElementRequests(0), &set.GetElementRequests(1)})
        for (size_t i = 1; i < list->size(); ++i)
            EXPECT_LT((*list)[i - 1].entry, (*list)[i].entry);
}

// One art to read and what must then hold. The check runs while the ReadArt is still alive,
// because the set's references resolve into its package.
struct EdgeCase
{
    const char* name;
    std::function<void(ReadArt&)> read;
    std::function<void(const TerrainMaterialSet&)> check;
};

TEST(TerrainMaterialSetTest, EdgeCasesOfTheArt)
{
    // Both helpers return a function that runs later, so the documents are captured by value. An
    // ASSERT that fails inside ends only that function, and the case's check still runs.
    const auto once = [](std::vector<std::string> documents) {
        return [documents](ReadArt& art) {
            ASSERT_TRUE(art.Load(documents));
            art.set->Configure(art.fixture->Set());
        };
    };
    // Reads the default art first and the given one over it, so a check can see which values of
    // the first read survive the second.
    const auto twice = [](std::vector<std::string> second) {
        return [second](ReadArt& art) {
            ASSERT_TRUE(art.Load(DefaultTerrainArt()));
            art.set->Configure(art.fixture->Set());
            art.Reread(second);
        };
    };
    // Each entry tests a different rule: C2 names a foliage set without plants, C3 has a minimum
    // above its maximum, and C6 is one usable entry more than a coast style keeps. The minimum
    // offsets equal the entry numbers, which lets the check tell who was kept.
    const std::string sixClutter = Collection(
        "ClutterSet", Element("C1", Ref("ClutterSet", "FoliageSets", "Reeds") + Float("OffsetMin", 1.0f)) +
                          Element("C2", Ref("ClutterSet", "FoliageSets", "Bare")) +
                          Element("C3", Ref("ClutterSet", "FoliageSets", "Reeds") + Float("OffsetMin", 3.0f) +
                                            Float("OffsetMax", 2.0f)) +
                          Element("C4", Ref("ClutterSet", "FoliageSets", "Reeds") + Float("OffsetMin", 4.0f)) +
                          Element("C5", Ref("ClutterSet", "FoliageSets", "Reeds") + Float("OffsetMin", 5.0f)) +
                          Element("C6", Ref("ClutterSet", "FoliageSets", "Reeds") + Float("OffsetMin", 6.0f)));
    // A second document of the same name is added beside the default one, so its material list
    // must be appended to the first and not replace it.
    std::vector<std::string> withTwoLists = DefaultTerrainArt();
    withTwoLists.push_back(
        Document("TerrainMaterialSet", Collection("MaterialSet", Element("R1", Entry("Material", "Listed1")) +
                                                                     Element("R2", Entry("Material", "Listed2")) +
                                                                     Element("R3", Entry("Material", "Listed3")) +
                                                                     Element("R4", Entry("Material", "Listed4")))));

    const EdgeCase cases[] = {
        {"no hills layer keeps the materials, heights 1.5",
         twice(Edited("<m_ParamName text=\"HillsLayer\"/>", "<m_ParamName text=\"NoHills\"/>")),
         [](const TerrainMaterialSet& set) {
             // The reference comes from the first read and resolves into the first fixture's
             // package, while the heights below do not survive: without the layer they go to their
             // default.
             EXPECT_STREQ(MaterialName(set.GetMaterial(TerrainMaterialSlot::GrasslandHill)), "GrasslandHill");
             EXPECT_FLOAT_EQ(set.Values().highGrassHeight, 1.5f);
             EXPECT_FLOAT_EQ(set.Values().highPlainsHeight, 1.5f);
         }},
        {"zero heights and widths take their replacements",
         once(Edited(Float("OceanHeight", -18.0f), Float("OceanHeight", 0.0f))),
         [](const TerrainMaterialSet& set) { EXPECT_FLOAT_EQ(set.Values().oceanHeight, -20.0f); }},
        {"coastline width 0", once(Edited(Float("CoastlineWidth", 20.0f), Float("CoastlineWidth", 0.0f))),
         [](const TerrainMaterialSet& set) { EXPECT_FLOAT_EQ(set.Values().coastlineWidth, 25.0f); }},
        {"ice shelf height 0", once(Edited(Float("IceShelfHeight", 4.0f), Float("IceShelfHeight", 0.0f))),
         [](const TerrainMaterialSet& set) { EXPECT_FLOAT_EQ(set.Values().iceShelfHeight, 5.0f); }},
        {"a river layer without the width variation keeps the value held",
         twice(Edited(Float("RiverBasinWidthVariation", 8.0f), "")),
         [](const TerrainMaterialSet& set) {
             // A field missing from a layer that is present leaves the earlier 8 in place. A
             // missing river layer is different: it gives 10, as the test of absent layers shows.
             EXPECT_FLOAT_EQ(set.Values().riverBasinWidthVariation, 8.0f);
             EXPECT_FLOAT_EQ(set.Values().riverBasinHeightVariation, 1.25f);
             EXPECT_EQ(set.GetRiverSources().size(), 1u); // read again, not appended
             EXPECT_EQ(set.GetMountainPieces().size(), 1u);
         }},
        {"six coast clutter entries, the second without plants, keep 1, 3, 4, 5",
         [&](ReadArt& art) {
             // Two changes are needed and Edited makes one, so the clutter goes in through Edited
             // and the empty foliage set is inserted by hand.
             std::vector<std::string> documents =
                 Edited(Element("Beach", Entry("CliffMtl", "BeachCliff") + Float("Height", 3.0f)),
                        Element("Beach", Entry("CliffMtl", "BeachCliff") + Float("Height", 3.0f), sixClutter));
             const size_t at = documents[0].find("<m_CollectionName text=\"FoliageSets\"/>");
             ASSERT_NE(at, std::string::npos);
             // Inserting just behind the collection's name makes "Bare" its first element; it has
             // no contents and so no plants.
             documents[0].insert(at + std::string("<m_CollectionName text=\"FoliageSets\"/>").size(),
                                 Element("Bare", ""));
             once(documents)(art);
         },
         [](const TerrainMaterialSet& set) {
             const TerrainCoastStyle& beach = set.GetCoastStyle(0);
             ASSERT_EQ(beach.clutterCount, 4u);
             // C2 is dropped without using up a place, so C5 still fits as the fourth and C6 is
             // left out.
             const float kept[] = {1.0f, 3.0f, 4.0f, 5.0f};
             for (uint32_t i = 0; i < 4; ++i)
                 EXPECT_FLOAT_EQ(beach.clutter[i].minOffset, kept[i]) << i;
             EXPECT_FLOAT_EQ(beach.clutter[1].maxOffset, 3.0f); // the larger of min and max
             EXPECT_FLOAT_EQ(beach.clutter[0].density, 0.5f);   // 32 plants / 64
         }},
        {"two material lists of 3 and 4 give 32 materials, ids 26 to 32", once(withTwoLists),
         [](const TerrainMaterialSet& set) {
             // 25 materials that are there without a list, plus 3 and 4 listed ones.
             EXPECT_EQ(set.GetMaterialCount(), 32u);
             ASSERT_EQ(set.GetMaterialList().size(), 7u);
             // Indices 0 to 2 are the first list's, so the second list starts at 3 and ends at 6.
             EXPECT_STREQ(MaterialName(set.GetMaterialList()[3]), "Listed1");
             EXPECT_STREQ(MaterialName(set.GetMaterialList()[6]), "Listed4");
             // Ids are one above their index: the last of 32 materials, at index 31, has id 32.
             EXPECT_EQ(set.GetMaterialIds()[31], 32u);
         }},
        {"forced terrain types", once(DefaultTerrainArt()),
         [](const TerrainMaterialSet& set) {
             // A lake is stored as the type "Shallows" together with the lake bit, so a caller
             // needs both to tell it from ordinary shallow water.
             const TerrainForcedType lake = set.GetForcedTerrainType(Platform::HashString("WONDER_CRATER"));
             EXPECT_EQ(lake.terrainType, Platform::HashString("Shallows"));
             EXPECT_TRUE(lake.lake);
             const TerrainForcedType none = set.GetForcedTerrainType(Platform::HashString("WONDER_PEAKS"));
             EXPECT_EQ(none.terrainType, 0u);
             EXPECT_FALSE(none.lake);
             // A name the set does not know answers like a wonder that forces nothing, with type
             // 0.
             EXPECT_EQ(set.GetForcedTerrainType(12345u).terrainType, 0u);
         }},
        {"terrain kinds compare without case", once(Edited("<m_Value text=\"Land\"/>", "<m_Value text=\"land\"/>")),
         [](const TerrainMaterialSet& set) {
             EXPECT_EQ(set.GetMountainFootprints()[0].slots[7].kindMask, TerrainRegion::kLand);
         }},
    };
    for (const EdgeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new set for each case, as values held from an earlier read would otherwise leak into
        // the next one.
        ReadArt art;
        c.read(art);
        c.check(*art.set);
    }
}

// The world view describes a wonder's plots with the terrain type its piece forces: a lake is
// shallow water with the lake bit, a class name its class, anything else no class.
TEST(TerrainMaterialSetTest, WondersForceTheirPlotsTerrainClass)
{
    // "Volcano" is a name without a class, so it must end at -1 just as "None" does, although the
    // set itself keeps the hash of whatever name the art gives.
    const struct
    {
        const char* peaks; // the second wonder's "ForceTerrainType"
        int32_t peaksClass;
    } cases[] = {{"None", -1}, {"Mountain", 2}, {"Flat", 0}, {"Volcano", -1}};
    for (const auto& c : cases)
    {
        ReadArt art;
        ASSERT_TRUE(art.Load(Edited(Text("ForceTerrainType", "None"), Text("ForceTerrainType", c.peaks))));
        art.set->Configure(art.fixture->Set());
        const TerrainWonderFeatureArt wonders(*art.set);
        // Deliberately shared by the calls below: the crater sets it to true, so the next call
        // passes only if it writes false itself.
        bool lake = false;
        EXPECT_EQ(wonders.GetFeatureClass(Platform::HashString("WONDER_CRATER"), lake), 3) << c.peaks;
        EXPECT_TRUE(lake);
        EXPECT_EQ(wonders.GetFeatureClass(Platform::HashString("WONDER_PEAKS"), lake), c.peaksClass) << c.peaks;
        EXPECT_FALSE(lake);
        EXPECT_EQ(wonders.GetFeatureClass(Platform::HashString("FEATURE_FOREST"), lake), -1);
        EXPECT_TRUE(wonders.IsNaturalWonder(Platform::HashString("WONDER_PEAKS"))) << "a wonder without an asset";
        EXPECT_FALSE(wonders.IsNaturalWonder(Platform::HashString("FEATURE_FOREST")));
    }
}

TEST(TerrainMaterialSetTest, TwoMaterialsNamingOneTextureBlockMakeOneRequest)
{
    ReadArt art;
    ASSERT_TRUE(art.Load(DefaultTerrainArt()));
    // "Listed2" takes "Listed1"'s base colour texture: one block behind two materials.
    auto* listed1 =
        dynamic_cast<const TerrainMaterialPackageEntry*>(art.fixture->Blocks().Reference("Listed1")->Resolve());
    auto* listed2 = dynamic_cast<TerrainMaterialPackageEntry*>(art.fixture->Blocks().Reference("Listed2")->Resolve());
    ASSERT_TRUE(listed1 && listed2);
    // Must happen between Load and Configure, since Configure is what gathers the texture
    // requests.
    listed2->m_pBaseColorTexture = listed1->m_pBaseColorTexture.Get();
    art.set->Configure(art.fixture->Set());
    // Counts requests by the block's address, which is the identity that matters here; the two
    // materials keep their different names.
    size_t named = 0;
    for (const BLP::BigDataRequest& request : art.set->GetTextureRequests())
        named += request.entry == listed1->m_pBaseColorTexture.Get() ? 1 : 0;
    EXPECT_EQ(named, 1u);
    // Five textures for each of 32 materials make 160 requests, less the one now shared. The 32 is
    // not GetMaterialCount, which is 28 for this art.
    EXPECT_EQ(art.set->GetTextureRequests().size(), 32u * 5u - 1u);
}

// The footprints' one pass over their values tells a value of another type as the getters do
// (the art-definition load names it); the default art tells nothing.
TEST(TerrainMaterialSetTest, FootprintValuesOfAnotherTypeAreTold)
{
    std::vector<std::string> told;
    // The lambda captures nothing, so the list to fill travels through the user pointer given
    // beside it.
    const AssetObjects::MistypedReadVisitor visitor{
        [](void* user, const AssetObjects::ValueSet&, const AssetObjects::Value& stored,
           AssetObjects::ValueType wanted) {
            // Each line reads as name, stored type, wanted type. For the edited art that is
            // "BlockingHex7 4 for 2": a text was stored where the footprint wants a bool.
            static_cast<std::vector<std::string>*>(user)->push_back(std::string(stored.GetName()) + " " +
                                                                    std::to_string(int(stored.m_eType)) + " for " +
                                                                    std::to_string(int(wanted)));
        },
        &told};
    const AssetObjects::ScopedMistypedReads scope(visitor);
    for (const bool edited : {false, true})
    {
        SCOPED_TRACE(edited);
        ReadArt art;
        ASSERT_TRUE(
            art.Load(edited ? Edited(Bool("BlockingHex7", true), Text("BlockingHex7", "yes")) : DefaultTerrainArt()));
        // Loading may already have told of the value, so the list is emptied to leave only what
        // Configure tells.
        told.clear();
        art.set->Configure(art.fixture->Set());
        EXPECT_EQ(told, edited ? std::vector<std::string>{"BlockingHex7 4 for 2"} : std::vector<std::string>{});
    }
}

TEST(TerrainMaterialSetTest, MissingArtGivesTheDefaults)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> art;
    };
    // These collections stand at the document's root, outside any layer set, and must be read even
    // when there is no layer set.
    const std::string rootLists =
        Collection("NaturalWonders", Element("WONDER_ROOT", Text("ForceTerrainType", "Volcano"))) +
        Collection("MaterialSet", Element("M", Entry("Material", "Listed1")));
    // Each field exists under the right name with another type: a number for an element, an
    // integer for a float, a text for a material.
    const std::string wrongTypes =
        Collection("Layers", Element("Hills", Float("HillElement", 3.0f) + Int("HighGrassHeight", 7) +
                                                  Text("GrasslandHillMtl", "Grassland"))) +
        Collection("LayerSet_Default", Element("Default", Ref("HillsLayer", "Layers", "Hills")));
    // Here the types are right, but the names are not in the package, so the references have
    // nothing to resolve to.
    const std::string nullEntries =
        Collection("Layers", Element("Hills", Entry("HillElement", "Nowhere") + Entry("GrasslandHillMtl", "Nothing"))) +
        Collection("LayerSet_Default", Element("Default", Ref("HillsLayer", "Layers", "Hills")));
    const Case cases[] = {
        {"no art at all", {}},
        {"another art definition only", {Document("Forest", Collection("FoliageSets", Element("Reeds", "")))}},
        {"no layer set, root lists read", {Document("TerrainMaterialSet", rootLists)}},
        {"fields of the wrong type", {Document("TerrainMaterialSet", wrongTypes)}},
        {"null package entries", {Document("TerrainMaterialSet", nullEntries)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReadArt art;
        ASSERT_TRUE(art.Load(c.art));
        // Starts after the load, so only lines logged by Configure or later are captured.
        AnyLogCapture log;
        art.set->Configure(art.fixture->Set());
        EXPECT_EQ(log.Lines(), std::vector<std::string>()); // missing art is not reported
        const TerrainMaterialSet& set = *art.set;
        // The expectations are picked by the case's name, here and for hillsRead below, so
        // renaming a case changes what is expected of it.
        const bool rootOnly = std::string(c.name).rfind("no layer set", 0) == 0;
        EXPECT_EQ(set.GetMaterialCount(), rootOnly ? 26u : 25u);
        EXPECT_EQ(set.GetWonderFootprints().size(), rootOnly ? 1u : 0u);
        if (rootOnly)
        {
            // The set stores the name's hash even though "Volcano" is no terrain class; turning
            // names into classes is left to TerrainWonderFeatureArt.
            EXPECT_EQ(set.GetForcedTerrainType(Platform::HashString("WONDER_ROOT")).terrainType,
                      Platform::HashString("Volcano"));
        }
        EXPECT_EQ(set.GetMaterial(TerrainMaterialSlot::GrasslandHill), nullptr);
        const TerrainElementRecord& hill = set.GetElement(TerrainElementSlot::Hill);
        EXPECT_EQ(hill.heightData[0], nullptr);
        EXPECT_FLOAT_EQ(hill.heightScale, 1.0f);
        EXPECT_EQ(hill.dims[0], 0);
        // True for the two cases that do have a hills layer. In the others there is no layer set
        // to read, and the height keeps its initial 0 instead of taking the default.
        const bool hillsRead = std::string(c.name).find("entries") != std::string::npos ||
                               std::string(c.name).find("wrong type") != std::string::npos;
        // A hills layer whose height is missing (or not a float) reads 0, which means 1.5.
        EXPECT_FLOAT_EQ(set.Values().highGrassHeight, hillsRead ? 1.5f : 0.0f);
        // The one listed material accounts for five texture requests; materials without an entry
        // add none.
        EXPECT_EQ(set.GetTextureRequests().size(), rootOnly ? 5u : 0u);
        for (uint32_t level = 0; level < kTerrainDetailLevels; ++level)
            EXPECT_TRUE(set.GetElementRequests(level).empty());
        // Index 13 holds 1 << 13 = 8192. These values, the height range and the records below are
        // there whatever the art says.
        EXPECT_EQ(set.GetRegionBits()[13], 8192);
        EXPECT_EQ(set.GetRegionBits()[14], TerrainRegion::kLand);
        EXPECT_FLOAT_EQ(set.GetHeightRange()[0], -25.0f);
        for (uint32_t k = 0; k < kTerrainMaterialRecordCount; ++k)
        {
            EXPECT_EQ(set.GetGPUMaterials()[k].name, nullptr);
            EXPECT_EQ(set.GetGPUMaterials()[k].blendLevel, 1);
        }
    }
}

TEST(TerrainMaterialSetTest, AbsentLayersTakeTheirDefaults)
{
    ReadArt art;
    // The default layer set exists but names no layers, which is not the same as having no layer
    // set: here the defaults are filled in, where the test above finds a grass height of 0.
    ASSERT_TRUE(art.Load({Document("TerrainMaterialSet", Collection("LayerSet_Default", Element("Default", "")))}));
    art.set->Configure(art.fixture->Set());
    const TerrainShapeValues& v = art.set->Values();
    // The ocean height is the exception to expect: without its layer it is 0, and the -20 appears
    // only when a layer is present and gives 0.
    const std::pair<float, float> expected[] = {
        {v.highGrassHeight, 1.5f},           {v.mountainWidth, 54.0f},
        {v.snowHighHeight, 27.0f},           {v.duneNoise, 0.6f},
        {v.duneAngle, 1.0f / 3.0f},          {v.riverBasinHeight, -1.0f},
        {v.riverBasinWidthVariation, 10.0f}, {v.riverChannelHeight, -2.3f},
        {v.riverRoughness, 0.12f},           {v.riverCurveSmoothing, 0.5f},
        {v.coastlineWidth, 25.0f},           {v.iceShelfHeight, 5.0f},
        {v.iceShelfBlendWidth, 25.0f},       {v.oceanHeight, 0.0f},
    };
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_FLOAT_EQ(expected[i].first, expected[i].second) << i;
    // Curves are filled to their full 32 samples even when no layer supplies one.
    EXPECT_EQ(art.set->GetCurve(10).count, 32u);
    EXPECT_EQ(art.set->GetCurve(4).count, 32u);
}

TEST(TerrainMaterialSetTest, ReducedMaterialsTakeTheFlatOnes)
{
    ReadArt art;
    ASSERT_TRUE(art.Load(DefaultTerrainArt()));
    // Has to be set before Configure, which chooses the material for each slot while reading the
    // art.
    art.set->SetReducedMaterials(true);
    art.set->Configure(art.fixture->Set());
    // Hill and blend slots fall back to the flat material of their terrain, so DesertHills changes
    // from "HillsDesert" to "Desert". The last pair shows a slot that is not reduced and keeps its
    // own material.
    const std::pair<TerrainMaterialSlot, const char*> expected[] = {
        {TerrainMaterialSlot::TundraBlend, "Tundra"},
        {TerrainMaterialSlot::GrasslandHill, "Grassland"},
        {TerrainMaterialSlot::GrasslandHillsHigh, "GrasslandHigh"},
        {TerrainMaterialSlot::DesertHills, "Desert"},
        {TerrainMaterialSlot::SnowHills, "Snow"},
        {TerrainMaterialSlot::DesertHillsLayer, "DesertHills"},
    };
    for (const auto& [slot, name] : expected)
        EXPECT_STREQ(MaterialName(art.set->GetMaterial(slot)), name) << name;
}
} // namespace TerrainMaterialSetTests

/*
 * Tests the water from its art settings to the calls that draw it. Settings documents are read
 * into a library, and a map is then created from a grid of body types and keys that picks one of
 * the library's entries by name hash. From these the context works out its materials, texture
 * arrays, masks, surface buckets and rivers, and the tests compare those results with small maps
 * counted by hand. The later tests feed it failing creates, changed art and extreme coordinates,
 * after which it must stay inert or keep its indices in range.
 */
#include "WaterTestSupport.h"

#include "BLP/Loader/PackageEntryRef.h"
#include "Graphics/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace WaterContextTests
{
using namespace ArtFixtures;
using namespace WaterTestSupport;

// Gives an empty string for a null or unresolved reference, so callers can build a std::string
// from the result without a check. The text belongs to the package entry and lives no longer than
// it.
const char* EntryName(const BLP::PackageEntryRef* reference)
{
    const BLP::PackageAssetEntry* entry = reference ? reference->Resolve() : nullptr;
    return entry ? entry->m_Name.c_str() : "";
}

// Builds the material part of a settings element. An empty ice name leaves IceMaterial out
// altogether, which is how the tests make an incomplete element.
std::string Materials(const std::string& deep, const std::string& ice)
{
    std::string values = Entry("DeepMaterial", deep) + Entry("CoastMaterial", "WaterCoast") +
                         Entry("LakeMaterial", "WaterLake") + Entry("RiverMaterial", "WaterRiver");
    return ice.empty() ? values : values + Entry("IceMaterial", ice);
}

// "WaterSettings" entries read from small documents into a library of their own.
TEST(WaterSettingsTest, EntriesFollowTheElementsWithDefaultsAndStoredForms)
{
    struct Case
    {
        const char* name;
        std::string elements;
        std::function<void(const WaterLibrary&)> check;
    };
    const uint32_t a = Platform::HashString("A"), b = Platform::HashString("B");
    const std::vector<Case> cases = {
        {"defaults and stored forms",
         Element("A", Materials("WaterDeep", "WaterIce") + Float("SSOverlayRippleStrength", 0.5f) +
                          Float("CoastalHaze_Width", 0.25f) + Float("FresnelF0", 0.02f)),
         [a](const WaterLibrary& library) {
             ASSERT_EQ(library.GetEntries().size(), 1u);
             const WaterSettingsEntry& e = library.GetEntries()[0];
             EXPECT_EQ(e.nameHash, a);
             EXPECT_STREQ(EntryName(e.materials[WaterSettingsEntry::kDeep]), "WaterDeep");
             EXPECT_STREQ(EntryName(e.materials[WaterSettingsEntry::kIce]), "WaterIce");
             EXPECT_STREQ(EntryName(e.materials[WaterSettingsEntry::kRiver]), "WaterRiver");
             // Some values are stored in another form than they are written: 0.5 in the document
             // becomes 16 here and the haze width 0.25 becomes 0.75, while FresnelF0 is kept as it
             // stands.
             EXPECT_EQ(e.ssOverlayRippleStrength, 16.0f);
             EXPECT_EQ(e.hazeWidth, 0.75f);
             EXPECT_EQ(e.fresnelF0, 0.02f);
             // From here on the element names none of the fields, so these are the defaults.
             EXPECT_EQ(e.whitecapMax, 0.35f);
             EXPECT_EQ(e.whitecapPower, 4.0f);
             EXPECT_EQ(e.hazeFalloff, 1.0f);
             EXPECT_EQ(e.hazeOpacity, 0.5f);
             EXPECT_EQ(e.refractionScale, 0.4f);
             EXPECT_EQ(e.whitecapMin, 0.0f);
         }},
        {"the later of two same names wins",
         Element("A", Materials("WaterDeep", "WaterIce") + Float("FresnelF0", 1.0f)) +
             Element("B", Materials("WaterDeep", "WaterIce")) +
             Element("A", Materials("WaterLake", "WaterIce") + Float("RefractionScale", 2.0f)),
         [a, b](const WaterLibrary& library) {
             // Three elements make two entries, since the second "A" replaces the first instead of
             // adding to the list.
             ASSERT_EQ(library.GetEntries().size(), 2u);
             const WaterSettingsEntry* e = library.FindEntry(a);
             ASSERT_NE(e, nullptr);
             EXPECT_STREQ(EntryName(e->materials[WaterSettingsEntry::kDeep]), "WaterLake");
             // The second "A" leaves FresnelF0 out, so the 1 of the first gives way to the default
             // 0 and does not carry over.
             EXPECT_EQ(e->fresnelF0, 0.0f) << "every field is overwritten";
             EXPECT_EQ(e->refractionScale, 2.0f);
             EXPECT_NE(library.FindEntry(b), nullptr);
         }},
        {"an element without IceMaterial makes no entry and leaves an earlier one",
         Element("A", Materials("WaterDeep", "WaterIce")) + Element("A", Materials("WaterLake", "")) +
             Element("B", Materials("WaterDeep", "")),
         [a, b](const WaterLibrary& library) {
             // The incomplete second "A" is dropped as a whole: its WaterLake must not show up in
             // the entry that the first one made.
             ASSERT_EQ(library.GetEntries().size(), 1u);
             EXPECT_STREQ(EntryName(library.FindEntry(a)->materials[WaterSettingsEntry::kDeep]), "WaterDeep");
             EXPECT_EQ(library.FindEntry(b), nullptr);
         }},
        {"a material naming no package entry counts as missing", Element("A", Materials("NoSuchWater", "WaterIce")),
         [](const WaterLibrary& library) { EXPECT_TRUE(library.GetEntries().empty()); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fixture art;
        // The materials the cases name must exist as package entries, because a name that resolves
        // to nothing counts as a missing material and drops the element.
        AddDefaultWaterEntries(art.Blocks());
        ASSERT_TRUE(art.Load({Document("WaterSettings", Collection("WaterSettings", c.elements))}));
        // A new library for each case, so entries of one case cannot satisfy the checks of the
        // next.
        WaterLibrary library;
        library.Configure(art.Set());
        c.check(library);
    }
}

// Adds nothing to the base set-up and gives these tests a suite of their own, apart from the
// fixtures below that change it.
class WaterContextTest : public WaterTest
{
};

TEST_F(WaterContextTest, MaterialsInOrderOfFirstUseWithBindingsAndSharedTextures)
{
    // Row 0 deep, row 1 coast, row 2 lake; a wonder on land at (1, 3) binds "Lagoon"; (0, 3)
    // is land with a key no binding has.
    const TypeAt types = [](int32_t x, int32_t y) -> WaterTypeCell {
        // Both kinds of plot in this row are land. A key can still bring in a material, but it
        // needs a binding, and 77 has none.
        if (y == 3)
            return {kWaterBodyNone, x == 1 ? kWonderHash : 77u};
        return {y == 0 ? kWaterBodyDeep : y == 1 ? kWaterBodyCoast : kWaterBodyLake, 0};
    };
    ASSERT_TRUE(CreateMap(4, 4, false, types));
    std::vector<std::string> names;
    for (const BLP::PackageEntryRef* m : m_Water.GetMaterials())
        names.push_back(EntryName(m));
    EXPECT_EQ(names, (std::vector<std::string>{"WaterDeep", "WaterCoast", "WaterLake", "Lagoon"}));
    // Plots per material, in the order of the names above: three full rows of 4 and the single
    // wonder plot.
    EXPECT_EQ(m_Water.GetMaterialCounts(), (std::vector<uint32_t>{4, 4, 4, 1}));
    EXPECT_EQ(m_Water.GetPlotMaterial(1, 3), 3);
    // -1 stands for no material. Plot indices point into the material list, so callers have to
    // test for it first.
    EXPECT_EQ(m_Water.GetPlotMaterial(0, 3), -1);
    EXPECT_EQ(m_Water.GetPlotMaterial(2, 1), 1);
    EXPECT_EQ(m_Water.GetPlotMaterial(-1, 0), -1) << "border cells have no type";

    // Deep and Coast share their LEAN maps: one GradH and one Covar entry, the same indices.
    const std::vector<WaterMaterialParams>& params = m_Water.GetMaterialParams();
    ASSERT_EQ(params.size(), 4u);
    // Equal indices show that a texture used by two materials is listed once. The dark maps
    // differ, so those indices must differ too.
    EXPECT_EQ(params[0].primaryLean, params[1].primaryLean);
    EXPECT_EQ(params[0].secondaryLean, params[1].secondaryLean);
    EXPECT_NE(params[2].primaryLean, params[0].primaryLean);
    EXPECT_NE(params[0].darkMap, params[1].darkMap);
    EXPECT_EQ(params[1].tileRate, 3.0f);
    EXPECT_EQ(params[0].whiteCaps, 1);
    EXPECT_EQ(params[0].constantHead[0], 4.0f);
    EXPECT_EQ(params[0].scroll1[0], -0.1f);
    // "Lagoon" has no textures of its own: it names the list's first entries.
    EXPECT_EQ(m_Water.GetTextureList(0).Textures().size(), 2u); // Sea_GradH, Lake_GradH
    EXPECT_EQ(m_Water.GetTextureList(1).Textures().size(), 2u);
    EXPECT_EQ(m_Water.GetTextureList(2).Textures().size(), 3u); // Deep, Coast, Lake dark maps
    EXPECT_EQ(m_Water.GetTextureList(3).Textures().size(), 3u);
    const uint16_t* arrays = m_Water.GetTextureArrays();
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(arrays[i], 0) << i;
    Graphics::TextureRecord grad;
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(arrays[0], grad));
    // One layer for each texture in list 0, so the indices in the material parameters can serve as
    // layer numbers.
    EXPECT_EQ(grad.arrayLayers, 2u);
    EXPECT_EQ(grad.width, 8u);
    // The blocks were read into one scratch and let go again.
    EXPECT_EQ(m_Water.GetTextureList(0).Textures()[0]->GetStorage(), nullptr);
    EXPECT_NE(m_Water.GetMaskTexture(), 0);
    EXPECT_NE(m_Water.GetNoiseTexture(), 0);
}

class LowResWaterTest : public WaterTest
{
protected:
    void SetUp() override
    {
        // Set ahead of the base set-up so that it is already in force when the water is prepared
        // there.
        m_DropTopMip = true;
        WaterTest::SetUp();
    }
};

TEST_F(LowResWaterTest, LeanArraysStartAtTheSecondMip)
{
    ASSERT_TRUE(CreateMap(3, 3, false, AllOf(kWaterBodyDeep)));
    Graphics::TextureRecord grad, covar, dark;
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(m_Water.GetTextureArrays()[0], grad));
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(m_Water.GetTextureArrays()[1], covar));
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(m_Water.GetTextureArrays()[2], dark));
    EXPECT_EQ(grad.width, 4u);
    // Dropping the 8 wide level leaves 4, 2 and 1.
    EXPECT_EQ(grad.mipCount, 3u);
    EXPECT_EQ(covar.width, 4u);
    EXPECT_EQ(dark.width, 8u) << "only the LEAN maps drop a level";
}

TEST_F(WaterContextTest, GridsBorderTypesAndLookUps)
{
    // Without wrap: two columns of border on each side; with wrap none, and columns wrap.
    ASSERT_TRUE(CreateMap(6, 4, false, AllOf(kWaterBodyCoast)));
    // 6 columns and 2 on each side make 10. The rows get the same border, 4 + 2 + 2 = 8.
    EXPECT_EQ(m_Water.GetTypeGrid().GetWidth(), 10);
    EXPECT_EQ(m_Water.GetTypeGrid().GetHeight(), 8);
    float x = 0.0f, y = 0.0f;
    PlotCentre(5, 3, x, y);
    EXPECT_EQ(m_Water.GetWaterTypeAt(x, y), kWaterBodyCoast);
    EXPECT_EQ(m_Water.GetWaterTypeAt(x + 1.0f, y), kWaterBodyNone) << "the border has no water";
    EXPECT_EQ(m_Water.GetWaterTypeAt(x, y + 6.0f * kRowHeight), kWaterBodyNone) << "past the rows";
    // NaN and 1e30 have no plot index, and converting them to an integer would be undefined, so
    // they must be turned away while still floats.
    EXPECT_EQ(m_Water.GetWaterTypeAt(std::nanf(""), y), kWaterBodyNone);
    EXPECT_EQ(m_Water.GetWaterTypeAt(1e30f, y), kWaterBodyNone);

    // Column 0 alone is lake, so a lookup that wraps to the wrong column shows as deep water.
    const TypeAt stripes = [](int32_t px, int32_t) {
        return WaterTypeCell{px == 0 ? kWaterBodyLake : kWaterBodyDeep, 0};
    };
    ASSERT_TRUE(CreateMap(6, 4, true, stripes));
    EXPECT_EQ(m_Water.GetTypeGrid().GetWidth(), 6);
    PlotCentre(6, 2, x, y); // one past the right edge: column 0
    EXPECT_EQ(m_Water.GetWaterTypeAt(x, y), kWaterBodyLake);
    // Six columns to the left of column 0 is one full turn, which checks that negative columns
    // wrap as well.
    PlotCentre(-6, 2, x, y);
    EXPECT_EQ(m_Water.GetWaterTypeAt(x, y), kWaterBodyLake);
    // Rows do not wrap: a point past the last row has no water even on a map that wraps in x.
    EXPECT_EQ(m_Water.GetWaterTypeAt(x, 4.0f * kRowHeight + 2.0f), kWaterBodyNone);
}

TEST_F(WaterContextTest, ReflectionPassesAndFlagsAtCreate)
{
    ASSERT_TRUE(CreateMap(3, 3, false, AllOf(kWaterBodyDeep)));
    const uint32_t atCreate = WaterContext::kFlagRegenerate | WaterContext::kFlagRivers | WaterContext::kFlagOcean |
                              WaterContext::kFlagReflection | WaterContext::kFlagOceanWaves;
    EXPECT_EQ(m_Water.GetFlags(), atCreate);
    EXPECT_EQ(m_Water.parallaxScale, 0.035f);
    EXPECT_EQ(m_Water.GetReflectionPasses(), 4) << "from the library at attach";
    // 0 turns reflection off by its flag and leaves the count alone, and a count above 0 turns the
    // flag on again.
    m_Water.SetReflectionPasses(0);
    EXPECT_EQ(m_Water.GetFlags() & WaterContext::kFlagReflection, 0u);
    EXPECT_EQ(m_Water.GetReflectionPasses(), 4) << "0 keeps the count";
    m_Water.SetReflectionPasses(2);
    EXPECT_NE(m_Water.GetFlags() & WaterContext::kFlagReflection, 0u);
    EXPECT_EQ(m_Water.GetReflectionPasses(), 2);
    // The new count is also written to the library, from which a context takes its count when it
    // attaches.
    EXPECT_EQ(m_Library.GetReflectionPasses(), 2);
    // The low-quality byte and the wrap byte of the create info.
    WaterCreateInfo info;
    info.settingsHash = Platform::HashString("Standard");
    info.mapWidth = info.mapHeight = 3;
    info.hexSpacing = 1.0f;
    info.lowQuality = 1;
    info.wrapX = 1;
    // The grid is sized and filled before Create, which reads the plot types and fails if none is
    // water. One water plot is enough. The wrap choice is given both here and in the info, and the
    // two have to agree.
    m_Water.PrepareTypeGrid(3, 3, true);
    m_Water.SetPlotType(1, 1, {kWaterBodyDeep, 0});
    ASSERT_TRUE(m_Water.Create(info, 0));
    EXPECT_EQ(m_Water.GetFlags(), atCreate | WaterContext::kFlagLowQuality | WaterContext::kFlagWrapX);
}

// Every way a create can fail leaves a context whose entries do nothing.
TEST_F(WaterContextTest, FailedCreatesLeaveTheWaterInert)
{
    struct Case
    {
        const char* name;
        int32_t width, height;
        float spacing;
        uint32_t settings;
        TypeAt types;
    };
    const uint32_t standard = Platform::HashString("Standard");
    // Each case has one thing wrong and is otherwise a map that would work, so the failure can be
    // put down to that one thing. The cases share one context, so each also runs on what the
    // failure before it left.
    const Case cases[] = {
        {"no water plot", 5, 4, 1.0f, standard, AllOf(kWaterBodyNone)},
        {"no matching settings", 5, 4, 1.0f, Platform::HashString("Other"), AllOf(kWaterBodyDeep)},
        {"a 0 x 0 map", 0, 0, 1.0f, standard, AllOf(kWaterBodyDeep)},
        {"a negative width", -3, 4, 1.0f, standard, AllOf(kWaterBodyDeep)},
        {"past the largest map", 20000, 4, 1.0f, standard, AllOf(kWaterBodyDeep)},
        {"a NaN spacing", 5, 4, std::nanf(""), standard, AllOf(kWaterBodyDeep)},
        {"an unknown body type", 5, 4, 1.0f, standard, AllOf(9)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(CreateMap(c.width, c.height, false, c.types, c.spacing, c.settings));
        EXPECT_FALSE(m_Water.IsCreated());
        m_Water.SetPlotVisible(1, 1, true, 0.0f, 0.0f);
        m_Water.UpdateFades(0.5f);
        WaterRenderView view;
        // A view with a real area, so that an empty submission list below cannot come from having
        // nothing in view.
        view.world[2] = view.world[3] = view.visible[2] = view.visible[3] = 10.0f;
        m_Water.Render(0, WaterTargets{}, view);
        m_Water.RenderOverlaySurface(0, WaterTargets{}, view);
        m_Water.SubmitMain();
        m_Water.SubmitOverlay();
        EXPECT_EQ(Graphics::SubmissionList::GetCount(), 0u);
    }
    EXPECT_TRUE(m_Water.GetMaterials().empty());
    // A good create after the failures works.
    EXPECT_TRUE(CreateMap(1, 1, false, AllOf(kWaterBodyLake)));
}

class MissingIceTest : public WaterTest
{
protected:
    // Replaces the settings documents of the base set-up with one whose "Standard" element lacks
    // its ice material.
    std::vector<std::string> ArtDefs() const override
    {
        return {
            Document("WaterSettings", Collection("WaterSettings", Element("Standard", Materials("WaterDeep", ""))))};
    }
};

TEST_F(MissingIceTest, AMapNamingTheIncompleteEntryHasNoWater)
{
    // The incomplete element made no entry, so the map's settings name matches nothing and the
    // create fails although all its plots are deep water.
    EXPECT_TRUE(m_Library.GetEntries().empty());
    EXPECT_FALSE(CreateMap(4, 4, false, AllOf(kWaterBodyDeep)));
}

TEST_F(WaterContextTest, ArtChangeAssignsTheMaterialsAgainAndRegenerates)
{
    const TypeAt types = [](int32_t, int32_t y) { return WaterTypeCell{y < 2 ? kWaterBodyDeep : kWaterBodyLake, 0}; };
    ASSERT_TRUE(CreateMap(4, 4, false, types));
    const size_t buckets = m_Water.GetSurface().GetBuckets().size();
    // Create leaves this flag set. It is cleared here so that finding it set later proves the art
    // change did it.
    m_Water.ToggleFlags(WaterContext::kFlagRegenerate);
    ASSERT_EQ(m_Water.GetFlags() & WaterContext::kFlagRegenerate, 0u);
    // The lake's material becomes the deep one: one material, the keys and buckets follow.
    WaterSettingsEntry& entry = const_cast<WaterSettingsEntry&>(m_Library.GetEntries()[0]);
    // Changes the entry inside the library, as a reload of the art would. With two body types on
    // one material, the 8 deep and 8 lake plots count together as 16.
    entry.materials[WaterSettingsEntry::kLake] = entry.materials[WaterSettingsEntry::kDeep];
    m_Water.OnArtDefsChanged(0);
    EXPECT_TRUE(m_Water.IsCreated());
    EXPECT_EQ(m_Water.GetMaterials().size(), 1u);
    EXPECT_EQ(m_Water.GetMaterialCounts()[0], 16u);
    // The masks keep one slice for each material, so they have to shrink with the list.
    EXPECT_EQ(m_Water.GetMasks().GetSlices().size(), 1u);
    EXPECT_NE(m_Water.GetFlags() & WaterContext::kFlagRegenerate, 0u);
    // Triangles are grouped by the materials they use, so the groups that differed by deep or lake
    // now fall together.
    EXPECT_LT(m_Water.GetSurface().GetBuckets().size(), buckets);
    for (const WorldView::WaterTriangleBucket& bucket : m_Water.GetSurface().GetBuckets())
        for (uint32_t k = 0; k < bucket.materialCount; ++k)
            EXPECT_LT(bucket.materials[k], 1u);
    // Without its entry the art change does nothing.
    m_Library.ClearEntries();
    // The art change above set the flag again, so it is cleared once more before checking that
    // nothing sets it.
    m_Water.ToggleFlags(WaterContext::kFlagRegenerate);
    m_Water.OnArtDefsChanged(0);
    EXPECT_EQ(m_Water.GetFlags() & WaterContext::kFlagRegenerate, 0u);
}

// Many materials (keys alias modulo 32), all water and hostile coordinates stay inside the grids.
TEST_F(WaterContextTest, HostileMapsAndEvents)
{
    // 40 distinct materials: bindings for 40 keys on 40 plots, all naming distinct water entries.
    for (uint32_t i = 0; i < 40; ++i)
    {
        const std::string name = "Extra" + std::to_string(i);
        m_Art.Blocks().AddWaterMaterial(name);
        // Bindings have to be in place before CreateMap, which looks up the plot keys in them.
        m_Bindings.push_back({1000u + i, m_Art.Blocks().Reference(name)});
    }
    // Rivers of 0 to 3 points make nothing; one of 2,000 points comes in pieces that fit.
    for (int points = 0; points <= 3; ++points)
    {
        std::vector<std::array<float, 5>> river;
        for (int i = 0; i < points; ++i)
            river.push_back({float(i), 1.0f, 1.0f, 0.0f, 0.0f});
        AddRiver(river);
    }
    std::vector<std::array<float, 5>> longRiver;
    // The points lie 0.01 apart and run to x = 19.99, well past the 8 columns of the map, so the
    // river is both very dense and partly outside.
    for (int i = 0; i < 2000; ++i)
        longRiver.push_back({0.01f * float(i), 2.0f + std::sin(0.1f * float(i)), 0.5f, 0.0f, 1.0f});
    AddRiver(longRiver);
    const TypeAt many = [](int32_t x, int32_t y) {
        // The 48 plots take keys 1000 to 1039 in turn, and the last row starts over: plot (0, 5)
        // has 40 % 40 = 0, the key of plot (0, 0). That makes exactly 40 materials.
        return WaterTypeCell{kWaterBodyDeep, 1000u + uint32_t(y * 8 + x) % 40};
    };
    ASSERT_TRUE(CreateMap(8, 6, true, many));
    EXPECT_GE(m_Water.GetRivers().GetRanges().size(), 8u);
    for (const WorldView::RiverRange& range : m_Water.GetRivers().GetRanges())
        EXPECT_LE(range.firstVertex + range.vertexCount, WorldView::RiverWaterMesh::kVerticesPerBuffer);
    EXPECT_EQ(m_Water.GetMaterials().size(), 40u);
    EXPECT_EQ(m_Water.GetMasks().GetSlices().size(), 40u);
    for (const WorldView::WaterTriangleBucket& bucket : m_Water.GetSurface().GetBuckets())
        for (uint32_t k = 0; k < bucket.materialCount; ++k)
            EXPECT_LT(bucket.materials[k], 40u);
    // The pairs are 64 bits wide to hold 2^40. Cut down to 32 bits it would become 0, and the
    // event would land on the real plot (0, 2).
    for (const auto& [x, y] : std::vector<std::pair<int64_t, int64_t>>{
             {-1, -1}, {INT32_MIN, 0}, {INT32_MAX, 3}, {3, INT32_MAX}, {0, -3}, {int64_t{1} << 40, 2}})
    {
        m_Water.SetPlotVisible(x, y, true, 0.0f, 0.0f);
        m_Water.SetPlotVisible(x, y, false, 0.5f, 0.0f);
    }
    m_Water.UpdateFades(1.0f);
    WaterRenderView view;
    view.world[2] = 8.0f;
    view.world[3] = 6.0f;
    // The visible range is vastly wider than the 8 by 6 world, so anything that walks it has to be
    // clamped to the map.
    view.visible[0] = -1e9f;
    view.visible[2] = 1e9f;
    view.visible[3] = 6.0f;
    m_Water.Render(0, WaterTargets{}, view);
    // The second call draws from the state the first one left, with no new create between them.
    m_Water.Render(0, WaterTargets{}, view);
    m_Water.SubmitMain();

    // All water, 1 x 1.
    ASSERT_TRUE(CreateMap(1, 1, false, AllOf(kWaterBodyIce)));
    EXPECT_EQ(m_Water.GetMaterialCounts(), (std::vector<uint32_t>{1}));
}
} // namespace WaterContextTests

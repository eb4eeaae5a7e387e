/*
 * Tests how overlay art becomes lens model definitions and how gameplay records place, move, hide
 * and clear instances on the plot grid, without rendering. The string helpers write small ArtDef
 * XML fragments, which the fixture merges into a set and hands to the system's Configure. Each
 * grid test then calls Create for a map, sends records through the context and reads the cells
 * back. Model entries resolve to name strings, so a cell can be compared as readable text. One
 * test stands apart from the fixture and checks who owns the library in the process-wide registry.
 */
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/WorldView/Overlays/LensModels/LensModelContext.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/AssetObjects/Values.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/Libraries/ModelLibrary.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace LensModelTests
{
using namespace LensModels;
using namespace ArtTest;

// Overlays are looked up by the hash of their name, so the records and FindModelDefs calls below
// pass H("DISTRICT") where the art says DISTRICT.
uint32_t H(const char* name)
{
    return Platform::HashString(name);
}

// Package entries stand in as their names.
struct NamedEntries
{
    // Definitions and instances hold raw pointers to these strings. A std::map keeps its nodes in
    // place as it grows, so pointers handed out earlier stay valid; a container that moves its
    // elements would break them.
    std::map<std::string, std::string> names;
    // Matches the system's resolver callback: user is the NamedEntries passed to SetEntryResolver.
    // The returned entry points at a std::string, which is what lets the tests cast hexModel.entry
    // back to a name.
    static LensModelEntry Resolve(const AssetObjects::ValueSet& fields, const char* name, void* user)
    {
        const AssetObjects::Value* value = fields.FindValue(name);
        // A missing field or one of another type gives an empty entry, which is how a model
        // without HexModel ends up with no definition. The type check also has to come before the
        // downcast below.
        if (!value || value->m_eType != AssetObjects::ValueType::BLP_ENTRY)
            return {};
        const std::string text = static_cast<const AssetObjects::BLPEntryValue&>(*value).m_EntryName.c_str();
        auto& names = static_cast<NamedEntries*>(user)->names;
        // emplace leaves an existing name alone and returns its node, so two fields naming the
        // same entry get the same pointer and compare equal.
        return {&names.emplace(text, text).first->second, H(text.c_str())};
    }
};

// param is the field name that Resolve passes to FindValue, and entry is the one other part it
// reads. The class, path, package and library texts do not affect the result here.
std::string Entry(const std::string& param, const std::string& entry)
{
    return "<Element class=\"AssetObjects::BLPEntryValue\"><m_EntryName text=\"" + entry +
           "\"/><m_XLPClass text=\"UILensAsset\"/><m_XLPPath text=\"lens.xlp\"/><m_BLPPackage text=\"lens\"/>"
           "<m_LibraryName text=\"UILensAsset\"/><m_ParamName text=\"" +
           param + "\"/></Element>";
}
std::string Text(const std::string& param, const std::string& value)
{
    return "<Element class=\"AssetObjects::StringValue\"><m_Value text=\"" + value + "\"/><m_ParamName text=\"" +
           param + "\"/></Element>";
}
// The root collection must be the one Configure writes its offsets into, Coord3D_WS, or the named
// element cannot be found there.
std::string Reference(const std::string& param, const std::string& element)
{
    return "<Element class=\"AssetObjects::ArtDefReferenceValue\"><m_ElementName text=\"" + element +
           "\"/><m_RootCollectionName text=\"Coord3D_WS\"/><m_ParamName text=\"" + param + "\"/></Element>";
}
std::string Bool(const std::string& param, bool value)
{
    return "<Element class=\"AssetObjects::BoolValue\"><m_bValue>" + std::string(value ? "true" : "false") +
           "</m_bValue><m_ParamName text=\"" + param + "\"/></Element>";
}
// Puts the models in a nested Model collection, where each element with a HexModel becomes one
// definition. An overlay with two elements, such as YIELD_FOOD, therefore places two instances per
// plot.
std::string Overlay(const std::string& name, const std::string& models)
{
    return "<Element><m_ChildCollections>" + CollectionXml("Model", models) + "</m_ChildCollections><m_Name text=\"" +
           name + "\"/><m_Fields><m_Values/></m_Fields></Element>";
}
std::string Offset(const std::string& name, float x, float y, float z)
{
    return ElementXml(name, Coord3DXml("Offset", x, y, z));
}

// A map of 6 x 4 plots (odd rows shifted east), no wrap unless asked.
LensMapLayout Map(bool wrap = false, int32_t width = 6, int32_t height = 4)
{
    // The hex and world matrices keep their defaults, because these tests check cells, targets and
    // offsets but no world positions.
    LensMapLayout layout;
    layout.width = width;
    layout.height = height;
    layout.wrapX = wrap;
    return layout;
}

// Holds one system, the context that edits it, and the art they are fed. SetUp creates no grid, so
// a test must call Create before it places or reads instances, and Configure before it expects any
// models.
class LensModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The resolver has to be in place before Configure, which turns the art's entries into
        // definitions through it. It stays in force across the Init that follows.
        system.SetEntryResolver(&NamedEntries::Resolve, &entries);
        system.Init();
        system.Load();
        context.Attach(&system);
    }
    // The standard art: yields with an icon and a background, a district marker, a path arrow,
    // adjacency arrows (box and plain), digits, offsets.
    void Configure(const std::string& extraOverlays = "", const std::string& offsets = "")
    {
        std::string overlays =
            Overlay("YIELD_FOOD", ElementXml("Icon", Entry("HexModel", "Food")) +
                                      ElementXml("Back", Entry("HexModel", "YieldBack"))) +
            Overlay("YIELD_GOLD", ElementXml("Icon", Entry("HexModel", "Gold"))) +
            Overlay("YIELD_FAITH", ElementXml("Icon", Entry("HexModel", "Faith"))) +
            Overlay("YIELD_SCIENCE", ElementXml("Icon", Entry("HexModel", "Science"))) +
            Overlay("YIELD_CULTURE", ElementXml("Icon", Entry("HexModel", "Culture"))) +
            Overlay("DISTRICT",
                    ElementXml("Marker", Entry("HexModel", "District") + Entry("HexModelFOW", "DistrictFog") +
                                             Text("AnimType", "FADE_LOOP") + FloatXml("AnimDuration", 1.0f))) +
            Overlay("PATH", ElementXml("Arrow", Entry("HexModel", "Arrow") + Reference("MoveOffset", "PathLift") +
                                                    Bool("RotateToAlign", true))) +
            Overlay("ADJACENCY", ElementXml("Box", Entry("HexModel", "AdjacencyArrow_Box")) +
                                     ElementXml("Plain", Entry("HexModel", "AdjacencyArrow")));
        for (int d = 0; d <= 9; ++d)
            overlays += Overlay("MoveCounter_Digit" + std::to_string(d),
                                ElementXml("Digit", Entry("HexModel", "Digit" + std::to_string(d))));
        // A non-empty offsets argument replaces the whole standard list rather than adding to it,
        // so PathLift, which the PATH model refers to, must then be supplied again.
        const std::string coords =
            offsets.empty()
                ? Offset("YieldOffset", 1.0f, 2.0f, 3.0f) + Offset("PathLift", 0.0f, 0.0f, 1.5f) +
                      Offset("OnesDigitOffset", 1.0f, 0.0f, 2.0f) + Offset("TensDigitOffset", -1.0f, 0.0f, 2.0f) +
                      Offset("AdjacencyArrowOffset_E", 7.0f, 0.0f, 1.0f)
                : offsets;
        // A failed ASSERT in a helper returns from the helper alone, so the test that called
        // Configure carries on with an unconfigured system.
        ASSERT_TRUE(MergeDocuments({ArtDefDocument("Overlay", CollectionXml("Overlays", overlays + extraOverlays) +
                                                                  CollectionXml("Coord3D_WS", coords))},
                                   set));
        system.Configure(set);
    }
    // Builds a record with plots and no links; tests that need links fill them in afterwards. The
    // list must fit the record's plots array, since the copy does not check its length.
    LensAreaRecord Area(const char* style, uint32_t layer, std::vector<PlotRef> plots)
    {
        LensAreaRecord record;
        record.styleHash = H(style);
        record.layer = layer;
        record.plotCount = static_cast<uint32_t>(plots.size());
        for (size_t i = 0; i < plots.size(); ++i)
            record.plots[i] = plots[i];
        return record;
    }
    // "entry@x,y(layer)" per instance of a plot, in list order.
    std::vector<std::string> Cell(int32_t x, int32_t y)
    {
        std::vector<std::string> out;
        // The plot must be on the map, as the result of CellOf is dereferenced unchecked. The
        // casts cut offsets towards zero, so 1.5 prints as 1, and the height is left out; tests
        // that care about offset[2] read it directly.
        for (const LensModelInstance& instance : *system.CellOf(x, y))
            out.push_back(*static_cast<const std::string*>(instance.hexModel.entry) + "@" +
                          std::to_string(int(instance.offset[0])) + "," + std::to_string(int(instance.offset[1])) +
                          "(" + std::to_string(instance.layer) + ")");
        return out;
    }

    // Declared before the system so that it is destroyed after it, since the system's definitions
    // point at the strings in here.
    NamedEntries entries;
    AssetObjects::ArtDefSet set;
    LensModelSystem system;
    LensModelContext context;
};

TEST_F(LensModelTest, ArtGivesOneDefinitionPerModelWithItsDefaults)
{
    Configure(Overlay("THREE", ElementXml("A", Entry("HexModel", "A")) + ElementXml("B", Entry("HexModel", "B")) +
                                   ElementXml("C", Entry("HexModel", "C")) +
                                   ElementXml("NoModel", FloatXml("Alpha", 1))) +
              Overlay("ANIMS", ElementXml("Lower", Entry("HexModel", "L") + Text("AnimType", "interpolate_loop")) +
                                   ElementXml("Upper", Entry("HexModel", "U") + Text("AnimType", "INTERPOLATE_LOOP"))));
    std::vector<const LensModelDef*> three;
    ASSERT_TRUE(system.FindModelDefs(H("THREE"), three));
    ASSERT_EQ(three.size(), 3u) << "a model without HexModel gives no definition";
    for (const LensModelDef* def : three)
    {
        EXPECT_EQ(def->moveOffset[2], 5.0f) << "no MoveOffset: 5 above the anchor";
        // Without a HexModelFOW field the visible model also serves in the fog. DISTRICT, checked
        // further down, names its own.
        EXPECT_EQ(def->hexModelFOW.entry, def->hexModel.entry);
    }
    std::vector<const LensModelDef*> path, anims, district;
    system.FindModelDefs(H("PATH"), path);
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0]->moveOffset[2], 1.5f) << "a referenced offset";
    // The art's RotateToAlign shows up as bit 0 of a definition's flags. An instance's flags are
    // laid out differently: their low bits hold the visibility.
    EXPECT_EQ(path[0]->flags & 1u, 1u);
    system.FindModelDefs(H("ANIMS"), anims);
    ASSERT_EQ(anims.size(), 2u);
    // An unrecognised animation name is not an error; the model is kept and simply does not
    // animate.
    EXPECT_EQ(anims[0]->animType, kAnimNone) << "names compare case-sensitively";
    EXPECT_EQ(anims[1]->animType, kAnimLoop);
    system.FindModelDefs(H("DISTRICT"), district);
    EXPECT_EQ(*static_cast<const std::string*>(district[0]->hexModelFOW.entry), "DistrictFog");
    EXPECT_EQ(system.yieldOffset[2], 3.0f);

    // Only one of the digit offsets: neither changes; arrows and the yield offset each alone.
    AssetObjects::ArtDefSet second;
    ASSERT_TRUE(MergeDocuments(
        {ArtDefDocument("Overlay", CollectionXml("Overlays", Overlay("X", ElementXml("M", Entry("HexModel", "M")))) +
                                       CollectionXml("Coord3D_WS", Offset("OnesDigitOffset", 9, 9, 9)))},
        second));
    // The set holds only the ones offset, (9, 9, 9). Ones and tens are taken as a pair, so the
    // ones offset stays at 1. The definition pointers gathered above must not be read after this
    // call, which replaces the definitions.
    system.Configure(second);
    EXPECT_EQ(system.onesDigitOffset[0], 1.0f);
    EXPECT_EQ(system.yieldOffset[2], 3.0f) << "a missing offset keeps its value";
    EXPECT_EQ(system.Defs().size(), 1u) << "new definitions replace the old";
}

// Uses no fixture, because a fixture's SetUp would already have loaded a system and claimed the
// library name.
TEST(LensModelLibraryTest, LoadRegistersTheEmbeddedLibraryAndTheFirstOneStays)
{
    AssetLibraryRegistry& registry = AssetLibraryRegistry::Get();
    // The registry outlives each test, so this holds only if every system loaded by an earlier
    // test has been destroyed and has taken its library with it.
    ASSERT_EQ(registry.FindLibrary(kLensModelLibraryName), nullptr);
    // Held by pointer so that it can be destroyed halfway through the test while the second system
    // lives on.
    auto first = std::make_unique<LensModelSystem>();
    LensModelSystem second;
    EXPECT_EQ(registry.FindLibrary(kLensModelLibraryName), nullptr) << "only Load registers";
    first->Load();
    second.Load();
    EXPECT_EQ(registry.FindLibrary(kLensModelLibraryName), &first->Models()) << "a registered kind keeps its library";
    first->Init();
    first->Load();
    EXPECT_EQ(registry.FindLibrary(kLensModelLibraryName), &first->Models()) << "a second game registers nothing new";
    // A system that goes leaves no library behind to resolve art into.
    first.reset();
    EXPECT_EQ(registry.FindLibrary(kLensModelLibraryName), nullptr);
    // The second system's earlier Load lost to the first and is not remembered, so it has to load
    // again once the name is free.
    second.Load();
    EXPECT_EQ(registry.FindLibrary(kLensModelLibraryName), &second.Models());
}

TEST_F(LensModelTest, CreateEmptiesTheGridAndEveryLayerStartsOff)
{
    Configure();
    system.Create(Map());
    context.AddArea(Area("DISTRICT", kDistrictsLayer, {{1, 1}, {2, 2}}));
    EXPECT_EQ(system.InstanceCount(), 2u);
    EXPECT_TRUE(system.IsLayerOn(kDistrictsLayer));
    // One smaller and one larger map, so the grid has to both shrink and grow. The first pass also
    // starts with two instances and a layer switched on, which Create must drop.
    for (LensMapLayout map : {Map(false, 3, 2), Map(false, 10, 10)})
    {
        system.Create(map);
        EXPECT_EQ(system.InstanceCount(), 0u);
        EXPECT_EQ(system.layersOn, 0u);
        ASSERT_NE(system.CellOf(map.width - 1, map.height - 1), nullptr);
        EXPECT_EQ(system.CellOf(map.width, 0), nullptr);
    }
}

TEST_F(LensModelTest, OperationsPlaceMoveAndClearInstances)
{
    Configure();
    system.Create(Map());
    // An area with no plots but a link places the link's models and still switches the layer on.
    LensAreaRecord links = Area("DISTRICT", 36, {});
    links.linkCount = 1;
    // The link runs from (1, 1) to (2, 1), and its arrow is stored in the cell of the starting
    // plot.
    links.links[0] = {H("PATH"), {1, 1}, {2, 1}};
    context.AddArea(links);
    EXPECT_EQ(Cell(1, 1), std::vector<std::string>{"Arrow@0,0(36)"});
    EXPECT_TRUE(system.IsLayerOn(36));

    // An inverse area without plots changes nothing, not even the layer mask.
    context.AddInverseArea(Area("DISTRICT", kMapHexMaskLayer, {}));
    EXPECT_FALSE(system.IsLayerOn(kMapHexMaskLayer));
    context.AddInverseArea(Area("DISTRICT", kMapHexMaskLayer, {{0, 0}}));
    EXPECT_TRUE(Cell(0, 0).empty());
    // The link's arrow plus one marker on each plot except the listed one: 1 + 24 - 1 = 24. Plot
    // (1, 1) now holds both an arrow and a marker.
    EXPECT_EQ(system.InstanceCount(), 1u + 6 * 4 - 1);

    // A whole-layer clear turns the layer off; an area turns it on again, yield icons do not.
    LensClearRecord clear;
    clear.layer = kMapHexMaskLayer;
    clear.clearAll = true;
    context.ClearLayer(clear);
    EXPECT_FALSE(system.IsLayerOn(kMapHexMaskLayer));
    // The clear matches by layer, so the arrow on layer 36 survives.
    EXPECT_EQ(system.InstanceCount(), 1u);
    context.AddYieldIcons(Area("YIELD_GOLD", kMapHexMaskLayer, {{3, 3}}));
    EXPECT_FALSE(system.IsLayerOn(kMapHexMaskLayer));
    context.AddArea(Area("DISTRICT", kMapHexMaskLayer, {{3, 3}}));
    EXPECT_TRUE(system.IsLayerOn(kMapHexMaskLayer));
}

TEST_F(LensModelTest, YieldIconsLayOutInRowsOfThree)
{
    Configure();
    system.Create(Map());
    // Five yields, the first with an icon and a background that share its slot.
    for (const char* yield : {"YIELD_FOOD", "YIELD_GOLD", "YIELD_FAITH", "YIELD_SCIENCE", "YIELD_CULTURE"})
        context.AddYieldIcons(Area(yield, kYieldIconsLayer, {{2, 2}}));
    // The expected places fit the art's YieldOffset of (1, 2, 3). A full row sits at x -2, 0, 2;
    // the remaining two are centred at -1 and 1, one row up at y 2; the height is 3 throughout.
    EXPECT_EQ(Cell(2, 2), (std::vector<std::string>{"Food@-2,0(4)", "YieldBack@-2,0(4)", "Gold@0,0(4)", "Faith@2,0(4)",
                                                    "Science@-1,2(4)", "Culture@1,2(4)"}));
    for (const LensModelInstance& instance : *system.CellOf(2, 2))
        EXPECT_EQ(instance.offset[2], 3.0f);

    // Two yields, then a third: all three relaid in one row.
    context.AddYieldIcons(Area("YIELD_GOLD", kYieldIconsLayer, {{4, 1}}));
    context.AddYieldIcons(Area("YIELD_FAITH", kYieldIconsLayer, {{4, 1}}));
    EXPECT_EQ(Cell(4, 1), (std::vector<std::string>{"Gold@-1,0(4)", "Faith@1,0(4)"}));
    context.AddYieldIcons(Area("YIELD_SCIENCE", kYieldIconsLayer, {{4, 1}}));
    EXPECT_EQ(Cell(4, 1), (std::vector<std::string>{"Gold@-2,0(4)", "Faith@0,0(4)", "Science@2,0(4)"}));
    EXPECT_FALSE(system.IsLayerOn(kYieldIconsLayer));

    // Moved to the city layer and back: unchanged.
    const std::vector<std::string> before = Cell(2, 2);
    const PlotRef plots[] = {{2, 2}};
    context.MoveLayer(plots, 1, kYieldIconsLayer, kCityYieldsLayer);
    // A move rewrites the layer number, here 4 to 47, and leaves the offsets and list order alone,
    // which is why moving back restores the cell exactly.
    EXPECT_EQ(Cell(2, 2)[0], "Food@-2,0(47)");
    context.MoveLayer(plots, 1, kCityYieldsLayer, kYieldIconsLayer);
    EXPECT_EQ(Cell(2, 2), before);
    // A whole-layer move (the city layer's clear with clearAll) finds every plot.
    context.MoveLayer(plots, 1, kYieldIconsLayer, kCityYieldsLayer);
    context.MoveWholeLayer(kCityYieldsLayer, kYieldIconsLayer);
    EXPECT_EQ(Cell(2, 2), before);
}

TEST_F(LensModelTest, NumbersArrowsAndVisibility)
{
    Configure();
    system.Create(Map());
    context.AddNumber(0, {1, 1});
    EXPECT_EQ(Cell(1, 1), std::vector<std::string>{"Digit0@0,0(50)"}) << "one digit sits in the middle";
    context.AddNumber(123, {2, 1});
    // Digits are placed from the ones upwards, so 3 comes first and lies furthest east. With three
    // digits the outer ones sit at twice the art's offsets of 1 and -1, and the tens digit takes
    // the middle.
    EXPECT_EQ(Cell(2, 1), (std::vector<std::string>{"Digit3@2,0(50)", "Digit2@0,0(50)", "Digit1@-2,0(50)"}));
    context.AddNumber(-5, {3, 1});
    EXPECT_TRUE(Cell(3, 1).empty());

    // East of the last column on a map that does not wrap: the arrow targets x = width.
    LensAdjacencyRecord adjacency;
    adjacency.plot = {5, 2};
    adjacency.overlayHash = H("ADJACENCY");
    adjacency.direction = 1;
    adjacency.kind = 1;
    context.AddAdjacencyArrows(adjacency);
    ASSERT_EQ(system.CellOf(5, 2)->size(), 2u);
    const LensModelInstance& box = (*system.CellOf(5, 2))[0];
    // Direction 1 is east, so x goes from 5 to 6. The target is kept even though no such plot
    // exists, because it only gives the arrow its direction; the instance itself lives in cell (5,
    // 2).
    EXPECT_EQ(box.target[0], 6);
    EXPECT_EQ(box.offset[0], 7.0f) << "the box takes the east arrow offset";
    EXPECT_EQ((box.flags & kPassMask) >> kPassShift, 2u);
    EXPECT_EQ((*system.CellOf(5, 2))[1].offset[2], 5.0f) << "the plain arrow keeps its own offset";
    adjacency.kind = 2;
    adjacency.plot = {1, 2};
    context.AddAdjacencyArrows(adjacency);
    EXPECT_TRUE(Cell(1, 2).empty());

    // After a local player change yield icons hide until visibility events reveal them.
    context.AddYieldIcons(Area("YIELD_GOLD", kYieldIconsLayer, {{0, 0}, {0, 1}}));
    // Sets the whole layer to hidden, while SetPlotVisibility below touches a single plot, so (0,
    // 0) must stay at 0 after (0, 1) is revealed.
    context.SetLayerVisibility(0, kYieldIconsLayer);
    EXPECT_EQ((*system.CellOf(0, 0))[0].Visibility(), 0u);
    context.SetPlotVisibility({0, 1}, 1, kYieldIconsLayer);
    EXPECT_EQ((*system.CellOf(0, 1))[0].Visibility(), 1u);
    EXPECT_EQ((*system.CellOf(0, 0))[0].Visibility(), 0u);
}

TEST_F(LensModelTest, HostileRecordsPlaceNothingOffTheMap)
{
    Configure();
    system.Create(Map());
    // One plot past each edge of the 6 x 4 map, the largest int32_t, where adding to the column
    // would overflow, and a single valid plot.
    LensAreaRecord area =
        Area("DISTRICT", kDistrictsLayer, {{-1, 0}, {6, 0}, {0, -1}, {0, 4}, {0x7FFFFFFF, 0}, {2, 2}});
    area.linkCount = 2;
    // The first link starts on the map but ends off it, the second the other way round. Both are
    // dropped whole, unlike an adjacency arrow, which may aim one column past the edge.
    area.links[0] = {H("PATH"), {2, 2}, {2, 99}};
    area.links[1] = {H("PATH"), {-50, 2}, {2, 2}};
    context.AddArea(area);
    context.AddPath(area);
    context.AddNumber(7, {9, 9});
    LensPlotRecord focus{{-3, -3}, H("DISTRICT"), kDistrictsLayer, 0.0f};
    context.FocusHex(focus);
    context.AddGrowthHex(focus);
    context.SetPlotVisibility({100, 100}, 2, kDistrictsLayer);
    // Layers at or above the lens layer count are ignored.
    LensAreaRecord high = Area("DISTRICT", 60, {{1, 1}});
    context.AddArea(high);
    EXPECT_FALSE(system.IsLayerOn(60));
    EXPECT_TRUE(Cell(1, 1).empty());
    // Only the one listed plot on the map got the district's model.
    EXPECT_EQ(Cell(2, 2), std::vector<std::string>{"District@0,0(48)"});
    EXPECT_EQ(system.InstanceCount(), 1u);

    // On a wrapping map a column off either side is the wrapped one.
    system.Create(Map(true));
    // With a width of 6, column -1 wraps to 5 and column 6 wraps to 0, so both plots receive a
    // marker.
    context.AddArea(Area("DISTRICT", kDistrictsLayer, {{-1, 0}, {6, 1}}));
    EXPECT_EQ(Cell(5, 0).size(), 1u);
    EXPECT_EQ(Cell(0, 1).size(), 1u);
}

TEST_F(LensModelTest, FocusAnimatesAndUnfocusResets)
{
    Configure();
    system.Create(Map());
    context.AddBonusDistrict({{1, 1}, H("DISTRICT"), kDistrictsLayer, 0.0f});
    // Refers to the instance inside the cell's list, so the focus calls below have to change it in
    // place for the checks to see it. Do not add instances to this plot while the reference is in
    // use.
    LensModelInstance& marker = (*system.CellOf(1, 1))[0];
    // DISTRICT has an animation type and duration in its art, yet a placed marker stays still
    // until it is focused.
    EXPECT_EQ(marker.flags & kAnimating, 0);
    context.FocusHex({{1, 1}, H("DISTRICT"), kDistrictsLayer, 0.0f});
    EXPECT_NE(marker.flags & kAnimating, 0);
    // Set by hand, since nothing in this test renders and so no time passes. The value lets a
    // continued animation be told from one restarted at 0.
    marker.animTime = 0.5f;
    context.FocusHex({{1, 1}, H("DISTRICT"), kDistrictsLayer, 0.0f});
    EXPECT_EQ(marker.animTime, 0.5f) << "a repeated focus continues";
    context.UnfocusHex({{1, 1}, H("DISTRICT"), kDistrictsLayer, 0.0f});
    EXPECT_EQ(marker.flags & kAnimating, 0);
    EXPECT_EQ(marker.animTime, 0.0f);
    context.AddGrowthHex({{2, 2}, H("DISTRICT"), 9, 0.25f});
    // The last value of the plot record reaches the instance as its param.
    EXPECT_EQ((*system.CellOf(2, 2))[0].param, 0.25f);
}
} // namespace LensModelTests

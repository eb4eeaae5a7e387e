/*
 * Builds farm art as XML text, runs it through the landmark art fixture into a FarmArtDefinitions,
 * and checks the tables that come out. Plot sets and tile sets are first/count ranges into flat
 * plot and tile arrays, and each plot in turn points into a shared asset array, so many checks are
 * on positions. Models come from callbacks rather than real packages, apart from one test that
 * uses the program's own reader. Load takes the reader and has to run before Configure, which
 * takes the art.
 */
#include "BLP/AssetObjects/ValueSet.h"
#include "GameCore/GameCore_Hash.h"
#include "Graphics/Libraries/ModelLibrary.h"
#include "Graphics/WorldView/Landmarks/FarmArtDefinitions.h"
#include "Graphics/WorldView/Landmarks/FarmPatternTable.h"
#include "Graphics/WorldView/Landmarks/Tests/FarmArtFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace FarmArtDefinitionsTests
{
using namespace WorldView;
using namespace FarmArtFixture;

// Stand-in models: entries named "NOTMODEL_..." are no models; "MANY_..." carries 20 attached
// objects of which the third and sixth do not resolve; every other model carries none.
struct Models
{
    LandmarkArtFixture::Art* art = nullptr;
    // Both sets are keyed by entry address, because the callbacks receive pointers and not names.
    std::set<const void*> notModels;
    std::set<const void*> many;
    // Attachment indices in the order requested, so a test can see where loading stopped.
    std::vector<uint32_t> asked;

    // The entry pointer doubles as the model, which lets Count look the same address up in "many".
    // A null entry also comes back as null, since notModels holds no null.
    static const void* Model(const AssetObjects::ValueSet& fields, void* context)
    {
        const void* entry = fields.GetBLPEntry("Asset");
        return static_cast<Models*>(context)->notModels.count(entry) ? nullptr : entry;
    }
    static uint32_t Count(const void* model, void* context)
    {
        return static_cast<Models*>(context)->many.count(model) ? 20u : 0u;
    }
    // Name hash and placement are derived from the index, so a stored record reveals its source:
    // index 3 gives hash 4 and placement[12] of 3.
    static bool Attachment(const void* model, uint32_t index, FarmAssetEntry& out, void* context)
    {
        // Recorded before the failure check, so indices that do not resolve are counted as asked
        // too.
        static_cast<Models*>(context)->asked.push_back(index);
        if (index == 2 || index == 5)
            return false;
        out.model = model;
        out.nameHash = index + 1;
        out.placement[12] = static_cast<float>(index);
        return true;
    }
    FarmModelReader Reader()
    {
        FarmModelReader reader;
        reader.model = Model;
        reader.attachmentCount = Count;
        reader.attachment = Attachment;
        // The callbacks reach this object through a raw pointer, so it must stay at the same
        // address for as long as the reader is in use.
        reader.context = this;
        return reader;
    }
};

// Runs a document through the whole load on construction. The model sets are filled before
// Configure, since the callbacks consult them once there is art to read.
struct Loaded
{
    explicit Loaded(const std::string& document) : art({document})
    {
        models.art = &art;
        // EntryOf is checked for null because most documents here do not contain these names.
        for (const char* name : {"NOTMODEL_Rock"})
            if (const void* entry = art.EntryOf(name))
                models.notModels.insert(entry);
        if (const void* entry = art.EntryOf("MANY_Orchard"))
            models.many.insert(entry);
        definitions.Load(64.0f, models.Reader());
        definitions.Configure(art.Set());
    }
    // Declared first and therefore destroyed last, after the models and definitions that were set
    // up from it.
    LandmarkArtFixture::Art art;
    Models models;
    FarmArtDefinitions definitions;
};

// Yields three sets whose positions the tests rely on: 0 is Crops, 1 is Buildings with a single
// plot, 2 is Bare with no Plots collection at all.
std::string PlotSets(const std::string& crops)
{
    return Collection("PlotSets", Element("Crops", "", Collection("Plots", crops)) +
                                      Element("Buildings", "", Collection("Plots", Plot("S5", "Barn"))) +
                                      Element("Bare", ""));
}

std::string TileSets(const std::string& tiles)
{
    return Collection("TileSets", Element("Decor", "", Collection("Tiles", tiles)));
}

TEST(FarmArt, PlotsSortByShapeAndBrokenEntriesAreSkipped)
{
    // Of six crop plots, Q7 has an unknown shape, T3 has no asset and T4 is no model. S2, S1, S2
    // remain and sort to shapes 0, 1, 1.
    Loaded f(Document(
        PlotSets(Plot("S2", "WheatA") + Plot("S1", "Wheat") + Plot("S2", "WheatB") + Plot("Q7", "Wheat") +
                 Plot("T3", "MISSING_Wheat") + Plot("T4", "NOTMODEL_Rock")) +
        TileSets(Tile("Tile3", "Fence") + Tile("Tile9", "Fence") + Tile("Tile1", "MISSING_Gate") + Tile("Tile0", "")) +
        Collection("Farms", Farm("Farm", "IMPROVEMENT_FARM"))));
    const FarmArtDefinitions& d = f.definitions;
    ASSERT_TRUE(f.art.Read());
    ASSERT_EQ(d.PlotSets().size(), 3u);
    const FarmArtRange crops = d.PlotSets()[0];
    ASSERT_EQ(crops.count, 3u) << "unknown shapes, missing assets and non-models are skipped";
    std::vector<uint32_t> shapes;
    for (uint32_t i = 0; i < crops.count; ++i)
        shapes.push_back(d.Plots()[crops.first + i].shape);
    EXPECT_EQ(shapes, (std::vector<uint32_t>{0, 1, 1}));
    // Skipped entries leave no gap: Buildings starts right after the three surviving crops.
    EXPECT_EQ(d.PlotSets()[1].first, 3u);
    EXPECT_EQ(d.PlotSets()[2].count, 0u) << "a set without plots";
    // Every plot's own model is an asset entry with the identity placement.
    const FarmAssetEntry& main = d.Assets()[d.Plots()[0].mainAsset];
    EXPECT_EQ(main.nameHash, 0u);
    // A one here together with the zero in slot 12 tells an identity placement from zeroed memory.
    EXPECT_EQ(main.placement[0], 1.0f);
    EXPECT_EQ(main.placement[12], 0.0f);

    // Tiles with a valid name make a record even without a model; sorted by tile.
    ASSERT_EQ(d.TileSets().size(), 1u);
    // Only Tile9 is dropped, leaving tiles 0, 1 and 3.
    ASSERT_EQ(d.TileSets()[0].count, 3u);
    EXPECT_EQ(d.Tiles()[0].tile, 0u);
    EXPECT_EQ(d.Tiles()[0].tileModel, nullptr);
    EXPECT_EQ(d.Tiles()[1].tile, 1u);
    EXPECT_EQ(d.Tiles()[1].tileModel, nullptr) << "its asset is missing";
    EXPECT_EQ(d.Tiles()[2].tile, 3u);
    EXPECT_NE(d.Tiles()[2].tileModel, nullptr);
}

TEST(FarmArt, AttachedObjectsKeepTheFirstSixteenThatResolve)
{
    // The empty TileSets collection is needed: without that collection no plot sets are read
    // either, as the last test shows.
    Loaded f(Document(PlotSets(Plot("S1", "MANY_Orchard")) + TileSets("") +
                      Collection("Farms", Farm("Farm", "IMPROVEMENT_FARM"))));
    const FarmArtDefinitions& d = f.definitions;
    ASSERT_EQ(d.PlotSets()[0].count, 1u);
    const FarmPlotRecord& plot = d.Plots()[d.PlotSets()[0].first];
    ASSERT_EQ(plot.groupCount, 16u);
    // 0..17 asked, 2 and 5 failing: the last two are never loaded.
    EXPECT_EQ(f.models.asked.size(), 18u);
    EXPECT_EQ(f.models.asked.back(), 17u);
    // Asset 0 is the orchard itself, 1 to 16 are its attached objects, and 17 is the Barn plot
    // from Buildings.
    EXPECT_EQ(d.Plots()[1].mainAsset, 17u) << "the next plot's model follows the sixteen attached objects";
    // Indices 0, 1 and 3 are the first three to resolve, so group 2 comes from index 3, whose hash
    // is 4.
    EXPECT_EQ(d.Assets()[plot.groups[2].first].nameHash, 4u) << "the third found is the fourth entry";
    EXPECT_EQ(d.Assets()[plot.groups[15].first].placement[12], 17.0f);
    for (uint32_t g = 0; g < plot.groupCount; ++g)
        EXPECT_EQ(plot.groups[g].variants, 1u);
}

TEST(FarmArt, FindFarmScoresResourceEraAndOrder)
{
    // Order matters here. Pasture stands before PastureTwin and names a different crop set, so a
    // tie between them shows in which range is returned.
    const std::string farms =
        Farm("General", "IMPROVEMENT_FARM") + Farm("Wheat", "IMPROVEMENT_FARM", Ref("Resource", "RESOURCE_WHEAT")) +
        Farm("Rice", "IMPROVEMENT_FARM", Ref("Resource", "RESOURCE_RICE")) +
        Element("Pasture",
                Ref("CropPlots", "Bare") + Ref("TileSet", "Nowhere") + Ref("Improvement", "IMPROVEMENT_PASTURE")) +
        Element("PastureTwin", Ref("CropPlots", "Crops") + Ref("Improvement", "IMPROVEMENT_PASTURE"));
    Loaded f(Document(PlotSets(Plot("S1", "Wheat")) + TileSets(Tile("Tile0", "Fence")) + Collection("Farms", farms)));
    const FarmArtDefinitions& d = f.definitions;
    ASSERT_EQ(d.Definitions().size(), 5u);
    const uint32_t farm = GameCore::MakeHash("IMPROVEMENT_FARM");
    const uint32_t pasture = GameCore::MakeHash("IMPROVEMENT_PASTURE");
    EXPECT_EQ(d.Definitions()[1].resource, GameCore::MakeHash("RESOURCE_WHEAT"));
    // An unresolved reference and an absent one differ: "Nowhere" gives kNoSet, while leaving
    // TileSet out gives 0, the first set.
    EXPECT_EQ(d.Definitions()[3].tileSet, FarmDefinition::kNoSet) << "a reference naming no set";
    EXPECT_EQ(d.Definitions()[4].tileSet, 0) << "an absent reference";

    struct Case
    {
        const char* name;
        uint32_t improvement, resource;
        const FarmArtRange* crops;
    };
    const Case cases[] = {
        {"the resource's own definition beats the general one", farm, GameCore::MakeHash("RESOURCE_WHEAT"),
         &d.PlotSets()[0]},
        {"no resource: the general one", farm, 0, &d.PlotSets()[0]},
        {"equal scores keep the earlier", pasture, 0, &d.PlotSets()[2]},
        {"no definition", GameCore::MakeHash("IMPROVEMENT_MINE"), 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const FarmSelection selection = d.FindFarm(c.improvement, c.resource, 0);
        // Compares addresses, so the result must point into the PlotSets storage itself, or be
        // null when no definition fits.
        EXPECT_EQ(selection.cropPlots, c.crops);
    }
    // The tie picks Pasture, whose tile set is kNoSet, and that turns into a null range.
    EXPECT_EQ(d.FindFarm(pasture, 0, 0).tileSet, nullptr) << "a missing set gives no range";
    EXPECT_EQ(d.FindFarm(farm, 0, 0).buildingPlots, &d.PlotSets()[1]);
    EXPECT_TRUE(d.IsFarm(farm));
    EXPECT_FALSE(d.IsFarm(GameCore::MakeHash("IMPROVEMENT_MINE")));
}

TEST(FarmArt, TheProgramsReaderTakesOnlyModelsOfItsLibrary)
{
    const std::string document = Document(PlotSets(Plot("S1", "Wheat")) + TileSets("") + Collection("Farms", ""));
    LandmarkArtFixture::Art art({document});
    ModelLibrary library("FarmTestModels");
    struct Case
    {
        const char* name;
        const ModelLibrary* library;
        uint32_t plots;
    };
    // The two plots are Wheat and the Barn that PlotSets adds. The library was just constructed
    // and given nothing, so it holds neither.
    const Case cases[] = {{"no library: any entry", nullptr, 2}, {"an entry the library does not hold", &library, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new object for each case keeps the plot counts independent, while the art is read once
        // and shared.
        FarmArtDefinitions definitions;
        definitions.Load(64.0f, LibraryFarmModelReader(c.library));
        definitions.Configure(art.Set());
        EXPECT_EQ(definitions.Plots().size(), c.plots);
    }
}

TEST(FarmArt, GlobalsKeepTheirDefaultsAndMissingCollectionsReadNothing)
{
    // Elements apply in order, field by field: G2 replaces 1.5 with 2.0 but has no MaxHeight, so
    // the 7.0 from G1 stays.
    Loaded f(Document(PlotSets(Plot("S1", "Wheat")) + TileSets("") + Collection("Farms", "") +
                      Collection("Globals", Element("G1", Float("MinHeight", 1.5f) + Float("MaxHeight", 7.0f)) +
                                                Element("G2", Float("MinHeight", 2.0f)))));
    EXPECT_FLOAT_EQ(f.definitions.MinHeight(), 2.0f) << "the last element wins";
    EXPECT_FLOAT_EQ(f.definitions.MaxHeight(), 7.0f);

    Loaded noMax(Document(PlotSets("") + TileSets("") + Collection("Farms", "") +
                          Collection("Globals", Element("G", Float("MinHeight", 1.0f)))));
    EXPECT_FLOAT_EQ(noMax.definitions.MaxHeight(), 10.0f) << "the value set at load";

    // Lacking only TileSets, this document still yields no plot sets and no definitions, although
    // it contains both.
    Loaded noTiles(Document(PlotSets(Plot("S1", "Wheat")) + Collection("Farms", Farm("Farm", "IMPROVEMENT_FARM"))));
    EXPECT_TRUE(noTiles.definitions.PlotSets().empty());
    EXPECT_TRUE(noTiles.definitions.Definitions().empty());
    EXPECT_EQ(noTiles.definitions.Patterns().shapeCount, kFarmShapeCount) << "the pattern table is built at load";
}
} // namespace FarmArtDefinitionsTests

/*
 * Art documents are written as XML text, merged into one art set and used to configure an indirect
 * grid system, whose bounce colours are then compared with values worked out by hand. Data leaves
 * the system in two ways: straight from LookupBounce, or through AddGrid into a grid that is read
 * with Sample. Where a test expects a lit sample it calls Update first, because the light's scale
 * multiplies the result. A grid keeps its colours when the art changes until NotifyGrids runs. The
 * last test reads the game's own art from Data/Base instead, so it needs the source tree at the
 * path it was compiled from.
 */
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/WorldView/Map/WorldView_IndirectGrid.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <regex>
#include <string>
#include <vector>

namespace IndirectGridTests
{
// Channels run from 0 to 255 as in the art; the system turns them into linear values, so expected
// results go through Linear or are written as linear numbers.
struct Lighting
{
    float r, g, b;
    float alpha; // NaN: no "BounceAlpha" value
};

// An art element whose "Lighting" child collection holds one entry per colour (the cases are
// parameters, so the documents are written here rather than kept as files).
std::string LightingElement(const std::string& name, std::initializer_list<Lighting> entries)
{
    std::string items;
    int index = 0;
    for (const Lighting& entry : entries)
    {
        // std::to_string writes six decimals, which is exact for the whole-number channels these
        // tests pass.
        std::string values = "<Element class=\"AssetObjects::RGBValue\"><m_r>" + std::to_string(entry.r) +
                             "</m_r><m_g>" + std::to_string(entry.g) + "</m_g><m_b>" + std::to_string(entry.b) +
                             "</m_b><m_ParamName text=\"BounceColor\"/></Element>";
        // Leaving the value out is a different input from writing 0.0, so the NaN marker keeps the
        // two apart. It has to be found with isnan, since NaN compares unequal even to itself.
        if (!std::isnan(entry.alpha))
            values += ArtTest::FloatXml("BounceAlpha", entry.alpha);
        // The running index gives each entry its own name and keeps the entries in list order,
        // which the last-entry-wins test depends on.
        items += ArtTest::ElementXml("Entry" + std::to_string(index++), values);
    }
    return "<Element><m_ChildCollections>" + ArtTest::CollectionXml("Lighting", items) +
           "</m_ChildCollections><m_Name text=\"" + name + "\"/></Element>";
}

// A document of one template holding one root collection.
std::string Typed(const std::string& templateName, const std::string& collection, const std::string& elements)
{
    return ArtTest::ArtDefDocument(templateName, ArtTest::CollectionXml(collection, elements));
}

// Returns void because a fatal gtest assertion leaves the function it stands in with a plain
// return. If the merge fails, Configure is not reached and the system keeps the state it had.
void ConfigureFrom(IndirectGridSystem& system, const std::vector<std::string>& documents)
{
    AssetObjects::ArtDefSet art;
    ASSERT_TRUE(ArtTest::MergeDocuments(documents, art));
    system.Configure(art);
}

constexpr float kNoAlpha = std::numeric_limits<float>::quiet_NaN();

// A 4 x 3 map: plot (x, y) has terrain "T<x>", the feature "F" on row 1, no improvement.
IndirectPlotTypes FourByThree(int32_t x, int32_t y)
{
    // The names must match those ConfigureFourTerrains writes, since plots and art meet only
    // through the hash of the name. Zero stands for no feature or no improvement.
    const std::string terrain = "T" + std::to_string(x);
    return {Platform::HashString(terrain.c_str()), y == 1 ? Platform::HashString("F") : 0u, 0u};
}

// Starts from an empty light, so a test sets only the part it is about: the sampling test raises
// the scale, the sky test fills two sky coefficients.
IndirectSceneLight WhiteLight()
{
    IndirectSceneLight light = {};
    light.color[0] = light.color[1] = light.color[2] = 1.0f;
    light.scale = 1.0f;
    return light;
}

// Terrain T<x> has the grey level (x + 1) x 50 at alpha 1; the feature "F" is the given colour.
void ConfigureFourTerrains(IndirectGridSystem& system, Lighting feature)
{
    std::string terrains;
    // Four distinct levels, 50, 100, 150 and 200, one per column of the 4-wide map, so a sample
    // that picks the wrong column gives a visibly different number.
    for (int x = 0; x < 4; ++x)
    {
        const float level = 50.0f * static_cast<float>(x + 1);
        terrains += LightingElement("T" + std::to_string(x), {{level, level, level, kNoAlpha}});
    }
    // Both documents go into a single Configure call, so terrains and the feature come from the
    // same merged art set.
    ConfigureFrom(system, {Typed("Terrains", "Terrain", terrains),
                           Typed("Features", "Feature", LightingElement("F", {feature}))});
}

// Computes the expected value independently of the system: 200 gives (200 / 255)^2.2, about 0.586,
// and 255 gives exactly 1.
float Linear(float channel)
{
    return std::pow(channel / 255.0f, 2.2f);
}
} // namespace IndirectGridTests

using namespace IndirectGridTests;

TEST(IndirectGrid, BounceColoursAreLinearisedAndBlendedByAlpha)
{
    struct Case
    {
        const char* name;
        Lighting terrain;
        bool hasTerrain;
        Lighting feature;
        bool hasFeature;
        IndirectColor expected;
    };
    // About 0.293. With alpha 0.5 the red terrain keeps half of its 0.586 and the green feature
    // adds half of its own 0.586, so red and green end up equal.
    const float half = Linear(200) * 0.5f;
    const Case cases[] = {
        {"no entries: black", {}, false, {}, false, {0, 0, 0}},
        {"(255, 128, 0) linearised", {255, 128, 0, kNoAlpha}, true, {}, false, {1.0f, 0.2195f, 0.0f}},
        {"alpha 0.5 halves the terrain and adds half the feature",
         {200, 0, 0, kNoAlpha},
         true,
         {0, 200, 0, 0.5f},
         true,
         {half, half, 0}},
        {"alpha 0.0 counts as 1.0: the feature replaces",
         {200, 0, 0, kNoAlpha},
         true,
         {0, 0, 200, 0.0f},
         true,
         {0, 0, Linear(200)}},
        {"a feature alone blends from black", {}, false, {255, 255, 255, 0.25f}, true, {0.25f, 0.25f, 0.25f}},
    };
    // Each case builds its own system, so no colour from an earlier case can leak into the next.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without entries the terrain has no "Lighting" child.
        const std::string terrain =
            c.hasTerrain ? LightingElement("TERRAIN_GRASS", {c.terrain}) : ArtTest::ElementXml("TERRAIN_GRASS", "");
        // An empty string leaves the Features collection without elements. The lookup below still
        // passes the feature's hash, so these cases also cover a hash the art does not know.
        const std::string feature = c.hasFeature ? LightingElement("FEATURE_FOREST", {c.feature}) : "";
        IndirectGridSystem system;
        ConfigureFrom(system, {Typed("Terrains", "Terrain", terrain), Typed("Features", "Feature", feature)});
        const IndirectColor got =
            system.LookupBounce(Platform::HashString("TERRAIN_GRASS"), Platform::HashString("FEATURE_FOREST"), 0);
        // The tolerance covers the four-decimal constant 0.2195 for channel 128 as well as float
        // rounding in the power function.
        EXPECT_NEAR(got.r, c.expected.r, 1e-4);
        EXPECT_NEAR(got.g, c.expected.g, 1e-4);
        EXPECT_NEAR(got.b, c.expected.b, 1e-4);
    }
}

TEST(IndirectGrid, ConfigureReadsOnlyTypedCollectionsAndTheLastEntryWins)
{
    // The right template with another root collection is not read.
    IndirectGridSystem system;
    // The first document has a colour that would be valid elsewhere, but its root collection is
    // "Feature" under the "Terrains" template, so no terrain colour may come of it. The second
    // gives "I" a red entry, then a green one.
    ConfigureFrom(system, {Typed("Terrains", "Feature", LightingElement("T", {{255, 0, 0, kNoAlpha}})),
                           Typed("Improvements", "Improvement",
                                 LightingElement("I", {{255, 0, 0, kNoAlpha}, {0, 255, 0, kNoAlpha}}))});
    EXPECT_EQ(system.GetTerrainColors().Size(), 0u);
    // Two entries under one element still make one colour, keyed by the element's name. This is
    // fatal because the lookups that follow need the entry.
    ASSERT_EQ(system.GetImprovementColors().Size(), 1u);
    const BounceColor* last = system.GetImprovementColors().Find(Platform::HashString("I"));
    ASSERT_NE(last, nullptr);
    // Red 0 and green 1 show that the later entry replaced the first outright; a mix of the two
    // would leave some red.
    EXPECT_EQ(last->r, 0.0f);
    EXPECT_EQ(last->g, 1.0f);
}

TEST(IndirectGrid, TheLastTweakSetsTheIntensityAndAMissingValueGivesZero)
{
    struct Case
    {
        const char* name;
        std::vector<float> intensities; // NaN: element without "Intensity"
        bool typed;
        float expected;
    };
    // A short name for the table: NaN here makes an element with no "Intensity" value, which reads
    // as 0 and does not fall back to the earlier 0.5.
    const float none = kNoAlpha;
    const Case cases[] = {
        {"no tweaks keep 1.0", {}, true, 1.0f},
        {"last of three", {0.5f, 2.0f, 0.75f}, true, 0.75f},
        {"last without a value", {0.5f, none}, true, 0.0f},
        {"another element type is ignored", {3.0f}, false, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string tweaks;
        int index = 0;
        for (float value : c.intensities)
            tweaks += ArtTest::ElementXml("Tweak" + std::to_string(index++),
                                          std::isnan(value) ? "" : ArtTest::FloatXml("Intensity", value));
        IndirectGridSystem system;
        ConfigureFrom(system, {Typed("GraphicsTweaks", c.typed ? "Bounce Lighting Tweaks" : "Other Tweaks", tweaks)});
        // Exact comparison works because 1.0, 0.75 and 0.0 have exact float representations.
        EXPECT_EQ(system.GetIntensity(), c.expected);
    }
}

TEST(IndirectGrid, SamplingBlendsFourPlotsWrappingColumnsAndReflectingRows)
{
    IndirectGridSystem system;
    ConfigureFourTerrains(system, {255, 0, 0, 0.5f});
    const IndirectGridSize size = {4, 3};
    IndirectGrid grid;
    // The size is passed by address, so it is a named local that outlives the grid's use of it in
    // this test. The identity matrix leaves sample positions unchanged.
    ASSERT_TRUE(system.AddGrid(grid, {ZhqMatrixRow::Identity(), &FourByThree, &size}));
    IndirectSceneLight light = WhiteLight();
    // A scale other than 1 shows that Sample applies the light: the expectations below are unlit
    // colours times 2.
    light.scale = 2.0f;
    grid.Update(light);
    EXPECT_EQ(grid.GetLightMultiplier().r, 2.0f);

    // Linear grey of a column: grey(0) is about 0.028, grey(1) 0.127, grey(2) 0.311 and grey(3)
    // 0.586. Half way between columns 1 and 2 is therefore about 0.219, or 0.439 after the light's
    // scale.
    auto grey = [](int x) { return Linear(50.0f * static_cast<float>(x + 1)); };
    struct Case
    {
        const char* name;
        float x, y;
        float expectedGreen; // green carries only the terrains (the feature is red)
    };
    // Columns are given in plot space and wrap at width 4: x = 3.25 takes three quarters of column
    // 3 and a quarter of column 4, which is column 0, and x = 5 is column 1.
    const Case cases[] = {
        {"plot (1, 0) exactly", 1.0f, 0.0f, grey(1)},
        {"half way from column 1 to 2", 1.5f, 0.0f, 0.5f * (grey(1) + grey(2))},
        {"the last column blends with column 0", 3.25f, 0.0f, 0.75f * grey(3) + 0.25f * grey(0)},
        {"a position past the right edge wraps", 5.0f, 0.0f, grey(1)},
        // Row 3 reflects to row 2 and row 4 to row 1, whose feature halves the green.
        {"rows past the top reflect", 2.0f, 3.5f, 0.5f * grey(2) + 0.5f * (0.5f * grey(2))},
        {"a row below 0 reflects to row 1", 1.0f, -1.0f, 0.5f * grey(1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Rows 0 and 2 carry no feature; the skew (u + v / 2) moves the column with the row.
        const IndirectColor got = grid.Sample(c.x - 0.5f * c.y, c.y);
        // Sample adds half the row to the column, so the call takes that half off first. For (2,
        // 3.5) it passes u = 0.25, and 0.25 + 1.75 lands on column 2 again. Rows 3 and 4 then read
        // rows 2 and 1, giving 0.75 x grey(2) before the scale.
        EXPECT_NEAR(got.g, 2.0f * c.expectedGreen, 1e-5);
    }
    // Row 1 carries the feature at alpha 0.5: red = half the terrain plus half of 1.0.
    EXPECT_NEAR(grid.Sample(1.0f - 0.5f, 1.0f).r, 2.0f * (0.5f * grey(1) + 0.5f), 1e-5);
    // Row 2 upward: row 3 reflects to row 2 (height - 0 - 1), so the blend stays on row 2.
    EXPECT_NEAR(grid.Sample(0.0f - 1.25f, 2.5f).g, 2.0f * grey(0), 1e-5);
}

TEST(IndirectGrid, HostilePositionsAndEmptyGridsSampleBlack)
{
    IndirectGridSystem system;
    ConfigureFourTerrains(system, {255, 0, 0, 0.5f});
    const IndirectGridSize size = {4, 3};
    IndirectGrid grid;
    system.AddGrid(grid, {ZhqMatrixRow::Identity(), &FourByThree, &size});
    // With the grid lit by a white light, a black result below comes from the position and not
    // from a light that was never set.
    grid.Update(WhiteLight());
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN and infinity are tried on either axis. Neither can be turned into a plot index, so the
    // sample must be black before any index is formed.
    for (const auto& [x, y] : {std::pair{nan, 0.0f}, {0.0f, nan}, {inf, 1.0f}, {1.0f, -inf}})
    {
        const IndirectColor got = grid.Sample(x, y);
        // The sum catches NaN as well: a NaN in any channel makes the sum NaN, which is not equal
        // to 0.
        EXPECT_EQ(got.r + got.g + got.b, 0.0f) << x << ", " << y;
    }
    // Far but finite positions land somewhere on the map.
    const IndirectColor far = grid.Sample(3.0e30f, -2.0e30f);
    // Only finiteness is checked, because at this magnitude a float cannot resolve single plots
    // and the exact plot means nothing.
    EXPECT_TRUE(std::isfinite(far.g));

    // One zero dimension is enough to leave no plots. The grid then has no colour array, and
    // Sample has to answer black without reading one.
    const IndirectGridSize empty = {0, 7};
    IndirectGrid none;
    system.AddGrid(none, {ZhqMatrixRow::Identity(), &FourByThree, &empty});
    EXPECT_EQ(none.GetColors(), nullptr);
    EXPECT_EQ(none.Sample(1.0f, 1.0f).g, 0.0f);
    IndirectGrid unsized;
    system.AddGrid(unsized, {ZhqMatrixRow::Identity(), &FourByThree, nullptr});
    EXPECT_EQ(unsized.Sample(0.0f, 0.0f).g, 0.0f);
}

TEST(IndirectGrid, ArtChangesRefreshEveryListedGridAndReleaseForgetsOne)
{
    IndirectGridSystem system;
    ConfigureFourTerrains(system, {255, 0, 0, 0.5f});
    const IndirectGridSize size = {4, 3};
    IndirectGrid first, second, third;
    for (IndirectGrid* grid : {&first, &second, &third})
        system.AddGrid(*grid, {ZhqMatrixRow::Identity(), &FourByThree, &size});
    // Without a plot-types function every plot takes the default colour (black).
    IndirectGrid plain;
    // The function is null but the size is valid, so the grid still has its 12 colours and index 5
    // can be read. With FourByThree no plot would have zero green.
    system.AddGrid(plain, {ZhqMatrixRow::Identity(), nullptr, &size});
    EXPECT_EQ(plain.GetColors()[5].g, 0.0f);
    EXPECT_EQ(system.GetGridCount(), 4u);
    system.ReleaseGrid(second);
    // Release drops the grid from the system's list and also empties the grid itself, so its size
    // and colours are gone at once.
    EXPECT_EQ(system.GetGridCount(), 3u);
    EXPECT_EQ(second.GetColors(), nullptr);
    EXPECT_EQ(second.GetSize().width, 0);

    // New art: T0 turns white and the intensity halves; the listed grids follow.
    ConfigureFrom(system, {Typed("Terrains", "Terrain", LightingElement("T0", {{255, 255, 255, kNoAlpha}})),
                           Typed("GraphicsTweaks", "Bounce Lighting Tweaks",
                                 ArtTest::ElementXml("Tweak", ArtTest::FloatXml("Intensity", 0.5f)))});
    // Plot (0, 0) still holds the old level 50, about 0.028 in linear terms: Configure changes the
    // system's tables, not the grids built from them.
    EXPECT_NE(first.GetColors()[0].g, 1.0f) << "nothing changes before the notification";
    system.NotifyGrids();
    for (IndirectGrid* grid : {&first, &third})
    {
        // The stored colour is 1.0 although the intensity is 0.5, so intensity is kept beside the
        // colours and not multiplied into them.
        EXPECT_EQ(grid->GetColors()[0].g, 1.0f);
        EXPECT_EQ(grid->GetIntensity(), 0.5f);
    }
    EXPECT_EQ(second.GetColors(), nullptr) << "a released grid is not refreshed";
}

TEST(IndirectGrid, EachUpdateSubtractsTheSkyLightFromAbove)
{
    IndirectGridSystem system;
    const IndirectGridSize size = {1, 1};
    IndirectGrid grid;
    system.AddGrid(grid, {ZhqMatrixRow::Identity(), nullptr, &size});
    IndirectSceneLight light = WhiteLight();
    light.sky.DC[0] = 1.0f;  // red sky, band 0 only
    light.sky.DC[1] = -1.0f; // a negative green is clamped to nothing
    // The plot-types function is null, so the only plot is black and the harmonics show the sky's
    // part alone.
    grid.Update(light);
    const float once = grid.GetHarmonics().DC[0];
    // Irradiance 0.5641896, projected back with the same basis and subtracted.
    EXPECT_NEAR(once, -0.5641896f * 0.5641896f, 1e-6);
    EXPECT_EQ(grid.GetHarmonics().DC[1], 0.0f);
    grid.Update(light);
    // Harmonics add up over updates: about -0.318 after the first call and -0.637 after the
    // second. Calling Update twice with one light is therefore not the same as calling it once.
    EXPECT_NEAR(grid.GetHarmonics().DC[0], 2 * once, 1e-6) << "never reset";
}

// The base game's "IndirectGrid" row of Base.dep and the art it lists: every terrain has a bounce
// colour of its own (without one the grid lights the whole map black) and the features blend in.
TEST(IndirectGrid, TheBaseArtGivesEveryTerrainABounceColour)
{
    // Five steps up from the Tests directory reach the directory that holds Src, where Data/Base
    // is found.
    const std::filesystem::path base = std::filesystem::path(__FILE__).parent_path() / "../../../../../Data/Base";
    // A file that cannot be opened gives an empty string and no error, so the checks on the
    // results below are what reveal a wrong path.
    const auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string dep = read(base / "Base.dep");
    const size_t row = dep.find("<ConsumerName text=\"IndirectGrid\"/>");
    ASSERT_NE(row, std::string::npos) << "Base.dep names no IndirectGrid art";
    // Cuts out just this consumer's list, so art listed for other consumers is not loaded.
    const std::string paths = dep.substr(row, dep.find("</ArtDefDependencyPaths>", row) - row);
    std::vector<std::string> documents;
    const std::regex file("<Element text=\"([^\"]+)\"/>");
    // The iterator refers into the searched text, so that text is kept in a named variable; a
    // default-constructed iterator marks the end.
    for (std::sregex_iterator at(paths.begin(), paths.end(), file), last; at != last; ++at)
        documents.push_back(read(base / "ArtDefs" / (*at)[1].str()));
    IndirectGridSystem system;
    ConfigureFrom(system, documents);

    // Terrain names are taken from the raw text and not from the configured system, so a terrain
    // that yielded no colour is still looked up and fails the check.
    const std::string terrains = read(base / "ArtDefs/Terrains.artdef");
    const std::regex terrain("<m_Name text=\"(TERRAIN_[A-Z_]+)\"/>");
    int count = 0;
    for (std::sregex_iterator at(terrains.begin(), terrains.end(), terrain), last; at != last; ++at, ++count)
    {
        const IndirectColor c = system.LookupBounce(Platform::HashString((*at)[1].str().c_str()), 0, 0);
        EXPECT_GT(c.r + c.g + c.b, 0.01f) << (*at)[1].str();
    }
    // Without this the test would pass if the pattern matched nothing, since the loop would check
    // no terrain at all.
    EXPECT_GT(count, 10);
    const IndirectColor grass = system.LookupBounce(Platform::HashString("TERRAIN_GRASS"), 0, 0);
    const IndirectColor forest =
        system.LookupBounce(Platform::HashString("TERRAIN_GRASS"), Platform::HashString("FEATURE_FOREST"), 0);
    EXPECT_LT(forest.g, grass.g) << "the forest darkens the grass under it";
    EXPECT_GT(forest.g, 0.0f) << "blended, not replaced";
}

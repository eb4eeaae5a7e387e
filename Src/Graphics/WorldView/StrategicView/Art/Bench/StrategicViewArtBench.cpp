// Configuring all eight strategic-view art consumers from art with 200 sprite definitions,
// against walking the same elements and reading every field without building the lists, in
// the same run. No goal: the ratio is reported.
#include "../Tests/StrategicViewArtFixture.h"

#include "Graphics/WorldView/StrategicView/Art/StrategicViewArtConsumers.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
using namespace SvArt;

// The art that both benchmarks read, built in memory by the constructor. The set is declared after
// the assets it is made from, so it is destroyed before them.
struct Art
{
    Assets assets;
    std::unique_ptr<AssetObjects::ArtDefSet> set;
    Art()
    {
        // These four names are the ones the Blp fields below refer to, so the elements have assets
        // to resolve to.
        assets.Sprite("tex", 64, 64);
        assets.Route("road");
        assets.Blend("blend", 1);
        assets.Corners("corner");
        // Each row pairs a collection of texture regions with the collection of definitions whose
        // entries refer to those regions by name.
        const char* kinds[][2] = {{"TerrainSpriteEntries", "TerrainSprites"},
                                  {"FeatureEntries", "Features"},
                                  {"ImprovementEntries", "Improvements"},
                                  {"DistrictEntries", "Districts"},
                                  {"BuildingEntries", "Buildings"},
                                  {"CityEntries", "Cities"},
                                  {"ParkEntries", "Parks"},
                                  {"EffectEntries", "Effects"}};
        // All collections of the "StrategicView" document are appended to this one string. It
        // starts with the position set "P" and the rule "Centered", which every definition below
        // refers to.
        std::string view =
            Collection("PositionSets",
                       Element("P", "",
                               Collection("Positions", Element("a", Coord("Coordinate", 0.1f, 0.2f)) +
                                                           Element("b", Coord("Coordinate", 0.3f, 0.4f))))) +
            Collection("PlacementRules", Element("Centered", "") + Element("GreatWall", ""));
        const std::string region = WholeRegions("tex", "tex") + Coord("Visible_TopLeft", 2, 2) +
                                   Coord("Visible_BottomRight", 30, 30) + Rgb("TintColor", 200, 180, 160) +
                                   Float("Scale", 0.5f);
        // Eight kinds with 25 definitions each give the 200 definitions, next to 8 x 10 = 80
        // region entries.
        for (const auto& kind : kinds)
        {
            std::string entries, definitions;
            for (int i = 0; i < 10; ++i)
                entries += Element("E" + std::to_string(i), region);
            // Definition i refers to entry i % 10 and also to E9: D13 uses E3 and E9, while D19
            // names E9 twice. Each reference therefore has a target among the ten entries of its
            // own kind.
            for (int i = 0; i < 25; ++i)
                definitions +=
                    Element("D" + std::to_string(i),
                            Ref("PositionSet", "P") + Ref("PlacementRule", "Centered") + Int("TileCount", 2) +
                                Bool("Render", true) + RefCollection("TerrainTypeOverride", {"Flat"}),
                            Collection("Entries", Element("a", Ref("ArtDefEntry", "E" + std::to_string(i % 10))) +
                                                      Element("b", Ref("ArtDefEntry", "E9"))) +
                                Collection("Assets", Element("a", Blp("XLPEntry", "tex"))));
            view += Collection(kind[0], entries) + Collection(kind[1], definitions);
        }
        std::string terrains, blends, routes;
        for (int i = 0; i < 20; ++i)
        {
            const std::string n = std::to_string(i);
            // Even numbers become "Ocean" and odd ones "Hills". The first entry of each terrain
            // names a sprite and the second carries just a region, so both forms are present.
            terrains +=
                Element("T" + n, Str("Category", i % 2 ? "Hills" : "Ocean"),
                        Collection("Entries", Element("a", region + Ref("Sprite", "D1")) + Element("b", region)));
            // Both child collections are present because the blend consumer drops an element that
            // lacks either. All 20 blends share one asset and so one kind, which makes each
            // insertion land at the front of the sorted list: 0 + 1 + ... + 19 = 190 records
            // shifted per pass.
            blends += Element("B" + n, Blp("XLPEntry", "blend"),
                              Collection("Bridges", Element("a", Blp("XLPEntry", "road"))) +
                                  Collection("Cliffs", Element("a", Blp("XLPEntry", "road"))));
            // Both assets are given, since the route consumer keeps an element only when its route
            // and its bridge resolve.
            routes += Element("R" + n, Blp("RouteXLPEntry", "road") + Blp("BridgeXLPEntry", "road"));
        }
        view += Collection("TerrainTypes", terrains) + Collection("TerrainBlends", blends) +
                Collection("Routes", routes) +
                Collection("TerrainBlendCorners", Element("C", Blp("XLPEntry", "corner"))) +
                Collection("Properties",
                           Element("Default", Rgb("HexGridColor", 1, 2, 3) + Float("TerrainTiling", 64.0f),
                                   Collection("CoastlineBank", Element("a", Rgb("VisibleColor", 9, 9, 9))) +
                                       Collection("CoastlineWater", Element("a", Rgb("VisibleColor", 9, 9, 9)))));
        std::string gameplay;
        // TERRAIN_i refers to the terrain type Ti made above, one to one, so this count has to
        // stay in step with the loop that makes them.
        for (int i = 0; i < 20; ++i)
            gameplay += Element("TERRAIN_" + std::to_string(i), "",
                                Collection("StrategicView", Element("a", Ref("XrefName", "T" + std::to_string(i)))));
        // The document names "StrategicView" and "Overlay" are the ones the consumers pass to
        // FindCollection; under another name the collections would not be found and the lists
        // would stay empty.
        set = MakeSet(
            {Document("StrategicView", view), Document("Terrains", Collection("Terrain", gameplay)),
             Document(
                 "Overlay",
                 Collection("Overlays", Element("O", "",
                                                Collection("Filled", Element("f", Rgb("FillColor_RGB", 255, 0, 0) +
                                                                                      Int("FillColor_Alpha", 128))))))},
            assets);
        // Both benchmarks dereference the set without a check, so a failed build of the art has to
        // stop the program here.
        if (!set)
            std::abort();
    }
};

// Built on the first call and shared afterwards. Both benchmarks call this before their timed
// loop, so building the art is not measured.
Art& GetArt()
{
    static Art s_Art;
    return s_Art;
}

// Reads each field of the collection's elements, then calls itself for their child collections.
// The returned sum has no meaning of its own; it makes the result depend on the reads so that they
// cannot be dropped.
double ReadAll(const AssetObjects::ArtDefCollection& collection)
{
    double sum = 0;
    collection.ForEachElement([&](AssetObjects::ArtDefElement& element) {
        // Names are hashed here because the consumers hash them too. Keeping the lowest bit adds 0
        // or 1 per element.
        sum += Platform::HashString(element.m_Name.c_str()) & 1;
        element.m_Fields.m_Values.ForEach([&](AssetObjects::Value* value) {
            if (value == nullptr)
                return;
            // The value is in hand already, but it is fetched again by name through the value set,
            // so the walk pays for the same kind of lookup as a consumer.
            const char* name = value->GetName();
            const AssetObjects::ValueSet& values = element.m_Fields;
            ZhqVector3 v3;
            ZhqVector2 v2;
            switch (value->m_eType)
            {
            case AssetObjects::ValueType::FLOAT:
                sum += values.GetFloat(name, 0.0f);
                break;
            case AssetObjects::ValueType::INT:
                sum += values.GetInt(name, 0);
                break;
            case AssetObjects::ValueType::BOOL:
                sum += values.GetBool(name, false) ? 1 : 0;
                break;
            case AssetObjects::ValueType::STRING:
                // Takes the first character, so the text itself is read and not just its address.
                sum += values.GetString(name, "")[0];
                break;
            case AssetObjects::ValueType::RGB:
                sum += values.GetRGB(v3, name, ZhqVector3{0, 0, 0}).x;
                break;
            case AssetObjects::ValueType::COORD2D:
                sum += values.GetCoord2D(v2, name, ZhqVector2{0, 0}).x;
                break;
            case AssetObjects::ValueType::BLP_ENTRY:
                sum += values.GetBLPEntry(name) != nullptr ? 1 : 0;
                break;
            case AssetObjects::ValueType::ARTDEF_REF:
                sum += values.GetArtDefReference(name) != nullptr ? 1 : 0;
                break;
            case AssetObjects::ValueType::COLLECTION:
                sum += values.GetCollection(name) != nullptr ? 1 : 0;
                break;
            default:
                break;
            }
        });
        // Reaches nested art such as the "Entries" and "Assets" of a definition, whose fields are
        // not among the parent's own values.
        element.m_ChildCollections.ForEach([&](const AssetObjects::ArtDefCollection& child) { sum += ReadAll(child); });
    });
    return sum;
}

void BM_WalkStrategicViewArt(benchmark::State& state)
{
    Art& art = GetArt();
    for (auto _ : state)
    {
        double sum = 0;
        // Visits every collection in the set's index, whichever document it came from, rather than
        // looking up chosen ones by name.
        for (const auto& entry : art.set->m_Index)
            entry.second.ForEach([&](const AssetObjects::ArtDefCollection& c) { sum += ReadAll(c); });
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_WalkStrategicViewArt);

void BM_ConfigureEightConsumers(benchmark::State& state)
{
    Art& art = GetArt();
    // A local set, so the process-wide consumers stay untouched. It outlives the iterations: from
    // the second pass on, Configure runs on filled consumers, as in a hot reload, and some lists,
    // such as the routes, reuse their memory.
    StrategicView::StrategicViewArtConsumers consumers;
    for (auto _ : state)
    {
        // Uses the registration table, so a consumer added there is measured here as well.
        for (const StrategicView::StrategicViewConsumerRow& row : StrategicView::ConsumerRows())
            row.consumer(consumers).Configure(*art.set);
        benchmark::DoNotOptimize(consumers.sprites.DefinitionCount());
    }
    // Set once after the loop from the consumer's current count, so it is not added up over the
    // iterations.
    state.counters["definitions"] = consumers.sprites.DefinitionCount();
}
BENCHMARK(BM_ConfigureEightConsumers);
} // namespace

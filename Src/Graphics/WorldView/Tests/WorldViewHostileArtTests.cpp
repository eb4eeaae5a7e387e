// The world systems' art of the run tree made hostile one value at a time (an unknown root
// collection, a package no one loaded, a value that is not a number, a count beyond its range),
// read by the world view's real consumers: each is refused or read past with one line that
// names it, and what the consumer keeps of it stays finite.
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/WorldView/Tests/WorldViewTestSupport.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Graphics/WorldView/WorldViewWonderMovies.h"
#include "Platform/Utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace WorldViewHostileArtTests
{
std::string RunTreeArt(const std::string& file)
{
    std::ifstream in(std::string(SCENE_GRAPHICS_FIXTURES_DIR "/../../../../../Data/Base/ArtDefs/") + file,
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The consumer's files as the run tree has them, one of them changed; the log lines of a pass.
std::vector<std::string> PassLines(const char* consumer, const std::vector<std::string>& files,
                                   const std::vector<std::string>& libraries, const std::string& changed,
                                   const std::string& text)
{
    ArtTest::TempFolder folder;
    ArtTest::MemoryProvider provider;
    std::vector<std::u16string> paths;
    // The consumer's libraries hold no package: every entry its art names stays empty.
    std::vector<std::unique_ptr<ArtTest::RecordingLibrary>> standIns;
    for (const std::string& library : libraries)
    {
        provider.Library(library, {});
        if (!AssetLibraryRegistry::Get().FindLibrary(library.c_str()))
        {
            standIns.push_back(std::make_unique<ArtTest::RecordingLibrary>(library.c_str()));
            AssetLibraryRegistry::Get().RegisterLibrary(library.c_str(), standIns.back().get());
        }
    }
    provider.Consumer(consumer, {std::string(consumer) + ".dep"}, libraries);
    for (const std::string& file : files)
        paths.push_back(Platform::Utf8ToUtf16(folder.Write(file, file == changed ? text : RunTreeArt(file))));
    provider.ArtDefFiles(std::string(consumer) + ".dep", paths);
    EXPECT_TRUE(ArtDefManager::Setup(&provider));
    ArtDefManager& manager = *ArtDefManager::Get();
    WorldView_RegisterArtDefConsumers(manager);
    ArtTest::LogCapture log;
    manager.SetInGame(true);
    manager.IssueAllLoads();
    manager.WaitForLoads();
    std::vector<std::string> lines;
    // The files by their names, wherever the pass wrote them.
    for (const std::string& line : log.Lines())
        lines.push_back(std::regex_replace(line, std::regex("'[^']*/([^/']+\\.artdef)'"), "'$1'"));
    ArtDefManager::Shutdown();
    for (const auto& standIn : standIns)
        AssetLibraryRegistry::Get().UnregisterLibrary(standIn.get());
    return lines;
}

// The lines a pass wrote that the run tree's own art does not make (the pass's timings and
// library loads left out).
std::vector<std::string> NewLines(const std::vector<std::string>& before, const std::vector<std::string>& after)
{
    std::vector<std::string> added;
    for (const std::string& line : after)
        if (std::find(before.begin(), before.end(), line) == before.end() && line.rfind(" Time spent", 0) != 0 &&
            line.rfind(" Loading library", 0) != 0 && line.find(" configured in ") == std::string::npos)
            added.push_back(line);
    return added;
}

using WorldViewHostileArtTest = WorldViewCoreTest;

// One row per kind of hostile value in each world system's art of the run tree: the wonder
// movies', the routes', the walls' and towers' and the grounding materials'. A root collection
// no consumer reads, an entry of a package no one loaded, a value that is not a number and a
// count or float beyond its range each get exactly the lines of the row, and what the wonder art
// keeps of a value that is not a number is its default.
TEST_F(WorldViewHostileArtTest, EachHostileValueOfTheWorldSystemsArtIsNamedOnce)
{
    Load();
    struct Row
    {
        const char* name;
        const char* consumer;
        std::vector<std::string> files;
        std::vector<std::string> libraries; // as the run tree's dependency file gives them
        std::string changed;
        std::string from, to; // the first `from` of the changed file becomes `to`
        std::vector<std::string> lines;
    };
    const std::string bogus = "<m_RootCollections><Element><m_CollectionName text=\"Bogus\"/></Element>";
    const std::string notRead = "' is not among those its consumers read (";
    const auto unknown = [&](const char* file, const char* art, const char* roots) {
        return " Art file '" + std::string(file) + "': root collection 'Bogus' of art definition '" + art + notRead +
               roots + "); nothing reads it.\r\n";
    };
    const auto noPackage = [](const std::string& files, const char* value, const char* element, const char* entry,
                              const char* package) {
        return " Art definitions " + files + ": value '" + value + "' of element '" + element +
               "' names package entry '" + entry + "' of package '" + package +
               "', which no loaded package holds; it stays empty.\r\n";
    };
    const auto field = [](const char* file, const char* name, const char* text, const char* value, const char* element,
                          const char* why) {
        return " Art file '" + std::string(file) + "': field '" + name + "' holding '" + text + "' of value '" + value +
               "' of element '" + element + "' " + why + ".\r\n";
    };
    const char* saturates = "saturates beyond the 32-bit integer range";
    const std::vector<std::string> wonder = {"WonderMovie.artdef"};
    const std::vector<std::string> routes = {"Routes.artdef"};
    const std::vector<std::string> walls = {"DynamicGeometry.artdef", "Eras.artdef"};
    const std::vector<std::string> landmarks = {"Landmarks.artdef", "CityGenerators.artdef", "Eras.artdef"};
    const std::vector<std::string> wonderLibraries = {"WonderMovie"};
    const std::vector<std::string> routeLibraries = {"RouteDecalMaterials", "Landmark"};
    const std::vector<std::string> wallLibraries = {"CityBuildings"};
    const std::vector<std::string> landmarkLibraries = {"CityBuildings", "RouteDecalMaterials"};
    const std::string flattening = "<m_ParamName text=\"TerrainFlattening\"";
    const std::string firstBool = "<Element class=\"AssetObjects::BoolValue\">";
    const std::vector<Row> rows = {
        {"wonder: an unknown root collection",
         "WonderMovie",
         wonder,
         wonderLibraries,
         "WonderMovie.artdef",
         "<m_RootCollections>",
         bogus,
         {unknown("WonderMovie.artdef", "WonderMovie",
                  "'WonderMovie', 'FOVCurves', 'TimeOfDayCurves', 'TimeLapse', 'Globals'")}},
        {"wonder: a package no one loaded",
         "WonderMovie",
         wonder,
         wonderLibraries,
         "WonderMovie.artdef",
         "BaseWonderMovies.blp",
         "GoneWonders.blp",
         {noPackage("'WonderMovie.artdef'", "Asset", "BUILDING_AUREVANT_BEACON", "AurevantBeacon", "GoneWonders.blp")}},
        {"wonder: a flattening that is not a number",
         "WonderMovie",
         wonder,
         wonderLibraries,
         "WonderMovie.artdef",
         "<m_fValue>1.0</m_fValue>" + flattening,
         "<m_fValue>nan</m_fValue>" + flattening,
         {field("WonderMovie.artdef", "m_fValue", "nan", "TerrainFlattening", "DEFAULT", "is not a number")}},
        {"wonder: a progress beyond the integers",
         "WonderMovie",
         wonder,
         wonderLibraries,
         "WonderMovie.artdef",
         firstBool,
         "<Element class=\"AssetObjects::IntValue\"><m_nValue>99999999999</m_nValue><m_ParamName "
         "text=\"MinVisualProgress\"/></Element>" +
             firstBool,
         {field("WonderMovie.artdef", "m_nValue", "99999999999", "MinVisualProgress", "BUILDING_AUREVANT_BEACON",
                saturates)}},
        {"routes: an unknown root collection",
         "WorldViewRoutes",
         routes,
         routeLibraries,
         "Routes.artdef",
         "<m_RootCollections>",
         bogus,
         {unknown("Routes.artdef", "WorldViewRoutes",
                  "'RouteTypes', 'RoutePieces', 'Route Descriptions', 'Route Transition Doodads', 'Route Internal "
                  "Doodads', 'RouteGlobals'")}},
        {"routes: a package no one loaded",
         "WorldViewRoutes",
         routes,
         routeLibraries,
         "Routes.artdef",
         "BaseRoutes.blp",
         "GoneRoutes.blp",
         {noPackage("'Routes.artdef'", "DefaultMaterial", "PIECE_ROAD", "RoadMaterial", "GoneRoutes.blp")}},
        // The road's description is also the default one: its refused layer is named once.
        {"routes: a layer height that is not a number",
         "WorldViewRoutes",
         routes,
         routeLibraries,
         "Routes.artdef",
         "<m_fValue>1.0</m_fValue>",
         "<m_fValue>nan</m_fValue>",
         {field("Routes.artdef", "m_fValue", "nan", "Height", "L_ROAD", "is not a number"),
          " Route art: BadRouteValue-DESC_ROAD at Routes.artdef/Route Descriptions/DESC_ROAD/Route "
          "Segments/SEG_ROAD/Layers/L_ROAD/Height\r\n"}},
        {"routes: a priority beyond the integers",
         "WorldViewRoutes",
         routes,
         routeLibraries,
         "Routes.artdef",
         "<m_nValue>1</m_nValue>",
         "<m_nValue>99999999999</m_nValue>",
         {field("Routes.artdef", "m_nValue", "99999999999", "Priority", "DESC_ROAD", saturates)}},
        {"walls: an unknown root collection",
         "DynamicGeometry",
         walls,
         wallLibraries,
         "DynamicGeometry.artdef",
         "<m_RootCollections>",
         bogus,
         {unknown("DynamicGeometry.artdef", "DynamicGeometry", "'TowerSet', 'WallSet'")}},
        {"walls: a package no one loaded",
         "DynamicGeometry",
         walls,
         wallLibraries,
         "DynamicGeometry.artdef",
         "BaseWalls.blp",
         "GoneWalls.blp",
         {noPackage("'DynamicGeometry.artdef', 'Eras.artdef'", "Asset", "TOWER", "WallTower", "GoneWalls.blp")}},
        {"walls: a tower scale that is not a number",
         "DynamicGeometry",
         walls,
         wallLibraries,
         "DynamicGeometry.artdef",
         "<m_fValue>1.0</m_fValue>",
         "<m_fValue>nan</m_fValue>",
         {field("DynamicGeometry.artdef", "m_fValue", "nan", "Scale", "TOWER", "is not a number")}},
        {"walls: a piece length beyond the integers",
         "DynamicGeometry",
         walls,
         wallLibraries,
         "DynamicGeometry.artdef",
         "<m_nValue>2</m_nValue>",
         "<m_nValue>99999999999</m_nValue>",
         {field("DynamicGeometry.artdef", "m_nValue", "99999999999", "Unit Length", "PIECE_LONG", saturates)}},
        {"grounding: a height range that is not a number",
         "Landmarks",
         landmarks,
         landmarkLibraries,
         "CityGenerators.artdef",
         "<m_x>0</m_x><m_y>20</m_y>",
         "<m_x>nan</m_x><m_y>20</m_y>",
         {field("CityGenerators.artdef", "m_x", "nan", "HeightRange", "PavedTown", "is not a number")}},
        {"grounding: a height range beyond the floats",
         "Landmarks",
         landmarks,
         landmarkLibraries,
         "CityGenerators.artdef",
         "<m_x>0</m_x><m_y>20</m_y>",
         "<m_x>0</m_x><m_y>1e39</m_y>",
         {field("CityGenerators.artdef", "m_y", "1e39", "HeightRange", "PavedTown",
                "becomes infinite beyond the float range")}},
        {"grounding: a package no one loaded",
         "Landmarks",
         landmarks,
         landmarkLibraries,
         "CityGenerators.artdef",
         "SampleGrounding.blp",
         "GoneGrounding.blp",
         {noPackage("'Landmarks.artdef', 'CityGenerators.artdef', 'Eras.artdef'", "Normal Material", "PavedTown",
                    "GroundPaved", "GoneGrounding.blp")}},
    };
    std::map<std::string, std::vector<std::string>> baselines; // by consumer
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string base = RunTreeArt(row.changed);
        std::string text = base;
        const size_t at = text.find(row.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, row.from.size(), row.to);
        if (!baselines.count(row.consumer))
            baselines[row.consumer] = PassLines(row.consumer, row.files, row.libraries, row.changed, base);
        const std::vector<std::string>& before = baselines[row.consumer];
        const std::vector<std::string> after = PassLines(row.consumer, row.files, row.libraries, row.changed, text);
        EXPECT_EQ(NewLines(before, after), row.lines);
    }
    // The last wonder pass read a flattening that is not a number: the default stands.
    PassLines("WonderMovie", wonder, wonderLibraries, "WonderMovie.artdef",
              std::regex_replace(RunTreeArt("WonderMovie.artdef"), std::regex("<m_fValue>1.0</m_fValue>" + flattening),
                                 "<m_fValue>nan</m_fValue>" + flattening));
    EXPECT_EQ(State().wonderMovies.art.GetTerrainFlattening(), 1.0f);
}
} // namespace WorldViewHostileArtTests

/*
 * Builds in-memory input for tests that match gameplay types with their art. One half is a type
 * catalogue that answers from plain lists of names, which ReadTypes turns into GameplayTypes; the
 * other is a group of named art sets, queried through FindRootCollection. The halves meet by name
 * alone: an art element such as TERRAIN_DUNES belongs to the catalogue entry spelled the same way,
 * and some names exist on one side only. Gameplay names and art names are hashed by different
 * functions, so Type and Art can't stand in for each other. The small catalogue and the small art
 * come back by value, so a test can change its own before using it.
 */
#pragma once
// A small gameplay catalogue and art-definition sets for the type-to-art tables.
#include "Graphics/ArtDefTree.h"
#include "Graphics/WorldView/WorldViewHost.h"
#include "Graphics/WorldView/WorldViewTranslate.h"
#include "GameCore/GameCore_Hash.h"
#include "Platform/TextHash.h"

#include <map>
#include <string>
#include <vector>

namespace TranslateFixture
{
// The cast keeps the bits, so a hash above 0x7FFFFFFF comes out negative; compare it with signed
// values.
inline int32_t Type(const char* name)
{
    return static_cast<int32_t>(GameCore::MakeHash(name));
}

inline uint32_t Art(const char* name)
{
    return Platform::HashString(name);
}

// Per kind a list of names; a null name has the hash of "" and no name.
class FakeCatalog final : public WorldViewTypeCatalog
{
public:
    std::vector<const char*> names[kKindCount];
    // The initialiser has nine entries. If kKindCount grew, the new ones would start at 0, which
    // is a forced count of zero and not the list's size.
    int32_t forcedCount[kKindCount] = {-2, -2, -2, -2, -2, -2, -2, -2, -2}; // -2: the list's size

    int32_t GetTypeCount(int32_t kind) const override
    {
        if (kind < 0 || kind >= kKindCount)
            return 0;
        // A forced count may disagree with the list. With three names and a forced count of 5,
        // indices 3 and 4 are within the count but give a null name and hash 0.
        return forcedCount[kind] != -2 ? forcedCount[kind] : static_cast<int32_t>(names[kind].size());
    }
    uint32_t GetTypeHash(int32_t kind, int32_t index) const override
    {
        // Going through GetTypeName shares its bounds checks, so a bad kind or index gives 0, the
        // same as a null entry.
        const char* name = GetTypeName(kind, index);
        return name ? GameCore::MakeHash(name) : 0u;
    }
    const char* GetTypeName(int32_t kind, int32_t index) const override
    {
        // The negative test has to come before the cast, which would turn -1 into a huge index.
        if (kind < 0 || kind >= kKindCount || index < 0 || static_cast<size_t>(index) >= names[kind].size())
            return nullptr;
        return names[kind][static_cast<size_t>(index)];
    }
};

// A type's index is its place in the list, so TERRAIN_DUNES is 2 and IMPROVEMENT_WALL is 3;
// inserting a name shifts those after it. The entries are string literals, so they stay valid when
// the catalogue is copied.
inline FakeCatalog SmallCatalog()
{
    FakeCatalog catalog;
    catalog.names[kKindTerrains] = {"TERRAIN_MEADOW", "TERRAIN_STEPPE", "TERRAIN_DUNES", "TERRAIN_COAST", "TERRAIN_DEEP"};
    catalog.names[kKindFeatures] = {"FEATURE_WOODS", "FEATURE_REEDS", "FEATURE_ICE"};
    catalog.names[kKindResources] = {"RESOURCE_COPPER", "RESOURCE_SALT", "RESOURCE_PEARLS"};
    catalog.names[kKindImprovements] = {"IMPROVEMENT_HUT", "IMPROVEMENT_FARM", "IMPROVEMENT_MINE",
                                        "IMPROVEMENT_WALL"};
    catalog.names[kKindDistricts] = {"DISTRICT_CORE", "DISTRICT_HARBOUR"};
    catalog.names[kKindBuildings] = {"BUILDING_HALL", "BUILDING_GATE", "BUILDING_TOWER"};
    catalog.names[kKindEras] = {"ERA_FIRST", "ERA_SECOND"};
    catalog.names[kKindRoutes] = {"ROUTE_TRACK", "ROUTE_ROAD"};
    catalog.names[kKindAurevants] = {"AUREVANT_NORTH", "AUREVANT_SOUTH"};
    return catalog;
}

// Reads through the catalogue interface, so edited names and forced counts set before the call
// show up in the result.
inline GameplayTypes ReadTypes(const FakeCatalog& catalog)
{
    GameplayTypes types;
    types.Read(&catalog);
    return types;
}

// The sets by name, each one definition.
class FixtureArt final : public ArtDefConfigureContext
{
public:
    std::map<std::string, ArtDefTree::Definition> sets;

    // Uses find, as operator[] would insert an empty set for a name that was merely asked about.
    const ArtDefTree::Collection* FindRootCollection(const char* set, const char* collection) const override
    {
        const auto found = sets.find(set);
        return found == sets.end() ? nullptr : found->second.FindCollection(collection);
    }
    // Finds or creates, so repeated calls with the same names add to one collection. The
    // const_cast is sound because the definition itself is not const; just its lookup returns a
    // const pointer.
    ArtDefTree::Collection& Root(const char* set, const char* collection)
    {
        ArtDefTree::Definition& definition = sets[set];
        if (ArtDefTree::Collection* existing = const_cast<ArtDefTree::Collection*>(definition.FindCollection(collection)))
            return *existing;
        return definition.AddCollection(collection);
    }
    // Art elements that references point at, kept in a set of their own.
    const ArtDefTree::Element& Target(const char* name)
    {
        // A name asked for twice gives the same element, so two references to it share one target.
        ArtDefTree::Collection& pool = Root("Targets", "Targets");
        for (const auto& element : pool.elements)
            if (element->name == name)
                return *element;
        return pool.AddElement(name);
    }
};

// One child element in the named child collection of the element.
inline ArtDefTree::Element& Child(ArtDefTree::Element& element, const char* collection, const char* name = "child")
{
    // The collection is reused but the element is new on each call: two calls for "Clutter" leave
    // two elements named "child" in one collection.
    ArtDefTree::Collection* children = const_cast<ArtDefTree::Collection*>(element.FindCollection(collection));
    if (!children)
        children = &element.AddCollection(collection);
    return children->AddElement(name);
}

// Stores the target as text under "XrefName", unlike the "Xref" entries in SmallArt, which refer
// to an element.
inline void AddChildName(ArtDefTree::Element& element, const char* collection, const char* xrefName)
{
    Child(element, collection).AddString("XrefName", xrefName);
}

// The art of the small catalogue: every set present, neutral names.
inline FixtureArt SmallArt()
{
    FixtureArt art;
    // References must stay valid: make every target first (the pool's vector must not move
    // the sets map's nodes, which std::map guarantees).
    ArtDefTree::Collection& terrains = art.Root("Terrains", "Terrain");
    ArtDefTree::Element& meadow = terrains.AddElement("TERRAIN_MEADOW");
    AddChildName(meadow, "Clutter", "Clutter_Grass");
    AddChildName(meadow, "Clutter", "Clutter_Ignored"); // only the first child counts
    ArtDefTree::Element& dunes = terrains.AddElement("TERRAIN_DUNES");
    AddChildName(dunes, "Clutter", "Clutter_Sand");
    AddChildName(dunes, "Snow", "Snow_Dunes");
    // The catalogue has no such terrain, so this art has no type to go to.
    terrains.AddElement("TERRAIN_UNKNOWN").AddCollection("Clutter").AddElement("c").AddString("XrefName", "Clutter_Lost");

    ArtDefTree::Collection& features = art.Root("Features", "Feature");
    ArtDefTree::Element& woods = features.AddElement("FEATURE_WOODS");
    AddChildName(woods, "Clutter", "Clutter_Woods");
    Child(woods, "Landmark").AddRef("Xref", &art.Target("Landmark_Woods"));
    ArtDefTree::Element& reeds = features.AddElement("FEATURE_REEDS");
    Child(reeds, "Landmark"); // no Xref: no entry

    ArtDefTree::Collection& resources = art.Root("Resources", "Resource");
    ArtDefTree::Element& copper = resources.AddElement("RESOURCE_COPPER");
    AddChildName(copper, "Clutter", "Clutter_Copper");
    // Here the landmark is named by text, while the landmark of the woods is a reference.
    AddChildName(copper, "Landmark", "Landmark_Copper");
    ArtDefTree::Element& salt = resources.AddElement("RESOURCE_SALT");
    Child(salt, "Landmark"); // no XrefName: value 0

    ArtDefTree::Collection& improvements = art.Root("Improvements", "Improvement");
    ArtDefTree::Element& wall = improvements.AddElement("IMPROVEMENT_WALL");
    Child(wall, "GreatWall").AddRef("Xref", &art.Target("GreatWall_Stone"));

    ArtDefTree::Collection& buildings = art.Root("Buildings", "Building");
    // The three buildings cover three cases: the hall affects its district, the gate does and is
    // affected as well, and the tower has no element.
    buildings.AddElement("BUILDING_HALL").AddBool("CanAffectDistrict", true);
    ArtDefTree::Element& gate = buildings.AddElement("BUILDING_GATE");
    gate.AddBool("CanAffectDistrict", true);
    gate.AddBool("IsAffectedByDistrict", true);

    ArtDefTree::Collection& districts = art.Root("Districts", "District");
    ArtDefTree::Element& harbour = districts.AddElement("DISTRICT_HARBOUR");
    Child(harbour, "Landmark").AddRef("Xref", &art.Target("Landmark_Harbour"));
    harbour.AddBool("CanAffectBuildings", true);

    ArtDefTree::Collection& eras = art.Root("Eras", "Era");
    // This reference sits on the element itself, with no child collection between.
    eras.AddElement("ERA_SECOND").AddRef("LandmarkArtEra", &art.Target("Era_Art_Second"));

    ArtDefTree::Collection& routes = art.Root("WorldViewRoutes", "GameCoreRouteTranslator");
    routes.AddElement("ROUTE_ROAD").AddRef("RouteSystem Type", &art.Target("Route_Paved"));

    ArtDefTree::Collection& appeal = art.Root("Appeal", "AppealTags");
    ArtDefTree::Element& low = appeal.AddElement("Appeal_Low");
    // One range has both bounds below zero; Appeal_Zero has neither field.
    low.AddInt("Appeal Min", -10);
    low.AddInt("Appeal Max", -1);
    appeal.AddElement("Appeal_Zero");
    return art;
}
} // namespace TranslateFixture

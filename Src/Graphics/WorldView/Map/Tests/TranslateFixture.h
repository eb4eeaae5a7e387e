/*
 * Gives the map tests a catalogue of type names held in memory and art read from fixture files,
 * the two inputs of WorldViewTranslate::Configure. SmallCatalog goes through ReadTypes to become
 * GameplayTypes, while SmallArt loads and binds the files under ArtFolder. Tests then build lookup
 * keys with Type and expected results with Art, which use two different hash functions and are not
 * interchangeable.
 */
#pragma once
// A small gameplay catalogue and the art fixtures of the type-to-art tables.
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/ArtDefManagerRecords.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Graphics/WorldView/Map/WorldViewTranslate.h"
#include "GameCore/GameCore_Hash.h"
#include "Platform/TextHash.h"
#include "Platform/Utf.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace TranslateFixture
{
// Lookup keys are signed because one parameter takes either an index or a hash; a hash above
// 0x7FFFFFFF turns into a negative key with the same bits.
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
    // Bare pointers: whoever fills the lists keeps the strings alive as long as the catalogue and
    // its copies are read. Literals always are.
    std::vector<const char*> names[kKindCount];
    // Each kind needs its own -2 here: an entry left out would be 0, which forces an empty count.
    int32_t forcedCount[kKindCount] = {-2, -2, -2, -2, -2, -2, -2, -2, -2}; // -2: the list's size

    int32_t GetTypeCount(int32_t kind) const override
    {
        if (kind < 0 || kind >= kKindCount)
            return 0;
        // A forced count may disagree with the list, even be negative or huge; GetTypeName still
        // checks against the real list, so indices past its end give null and hash 0.
        return forcedCount[kind] != -2 ? forcedCount[kind] : static_cast<int32_t>(names[kind].size());
    }
    uint32_t GetTypeHash(int32_t kind, int32_t index) const override
    {
        const char* name = GetTypeName(kind, index);
        return name ? GameCore::MakeHash(name) : 0u;
    }
    const char* GetTypeName(int32_t kind, int32_t index) const override
    {
        if (kind < 0 || kind >= kKindCount || index < 0 || static_cast<size_t>(index) >= names[kind].size())
            return nullptr;
        return names[kind][static_cast<size_t>(index)];
    }
};

// A name's position is its type index, and tests spell those indices out (BUILDING_TOWER is 2), so
// new names belong at the end of a list.
inline FakeCatalog SmallCatalog()
{
    FakeCatalog catalog;
    catalog.names[kKindTerrains] = {"TERRAIN_MEADOW", "TERRAIN_STEPPE", "TERRAIN_DUNES", "TERRAIN_COAST",
                                    "TERRAIN_DEEP"};
    catalog.names[kKindFeatures] = {"FEATURE_WOODS", "FEATURE_REEDS", "FEATURE_ICE"};
    catalog.names[kKindResources] = {"RESOURCE_COPPER", "RESOURCE_SALT", "RESOURCE_PEARLS"};
    catalog.names[kKindImprovements] = {"IMPROVEMENT_HUT", "IMPROVEMENT_FARM", "IMPROVEMENT_MINE", "IMPROVEMENT_WALL"};
    catalog.names[kKindDistricts] = {"DISTRICT_CORE", "DISTRICT_HARBOUR"};
    catalog.names[kKindBuildings] = {"BUILDING_HALL", "BUILDING_GATE", "BUILDING_TOWER"};
    catalog.names[kKindEras] = {"ERA_FIRST", "ERA_SECOND"};
    catalog.names[kKindRoutes] = {"ROUTE_TRACK", "ROUTE_ROAD"};
    catalog.names[kKindAurevants] = {"AUREVANT_NORTH", "AUREVANT_SOUTH"};
    return catalog;
}

inline GameplayTypes ReadTypes(const FakeCatalog& catalog)
{
    GameplayTypes types;
    types.Read(&catalog);
    return types;
}

// The folder of the ".artdef" fixtures (a header's own path names the build's include tree).
std::filesystem::path ArtFolder();

// Art read from ".artdef" fixtures by the manager's own consumer-job reader, merged and with
// references bound, as Configure receives it.
class FixtureArt
{
public:
    FixtureArt() : FixtureArt(std::vector<std::string>{}) {}
    // Loads the named files in the given order, which matters: when two files hold an element of
    // the same name, the later one wins. Failure is only recorded, so a test checks Read before it
    // relies on the art.
    explicit FixtureArt(const std::vector<std::string>& files)
    {
        const std::filesystem::path folder = ArtFolder();
        std::vector<std::u16string> paths;
        for (const std::string& file : files)
            paths.push_back(Platform::Utf8ToUtf16((folder / file).string()));
        m_Job = std::make_unique<ArtDefManager::LoadConsumerJob>(nullptr, std::move(paths), false, nullptr);
        m_bRead = m_Job->ReadAndMerge();
        // Binding comes after the merge, when the elements of all files are in one set.
        AssetObjects::ResolveReferences(m_Job->GetSet());
    }
    bool Read() const { return m_bRead; }
    // Lets a fixture be passed straight to Configure. The set belongs to the job, so the reference
    // must not outlive this object.
    operator const AssetObjects::ArtDefSet&() const { return m_Job->GetSet(); }

private:
    std::unique_ptr<ArtDefManager::LoadConsumerJob> m_Job;
    bool m_bRead = false;
};

// Every set the translator reads.
inline const std::vector<std::string>& SmallArtFiles()
{
    // Static, so the returned reference stays valid; tests that need another selection copy the
    // list and change the copy.
    static const std::vector<std::string> files = {"Terrains.artdef",     "Features.artdef",        "Resources.artdef",
                                                   "Improvements.artdef", "Buildings.artdef",       "Districts.artdef",
                                                   "Eras.artdef",         "WorldViewRoutes.artdef", "Appeal.artdef"};
    return files;
}

inline FixtureArt SmallArt()
{
    return FixtureArt(SmallArtFiles());
}
} // namespace TranslateFixture

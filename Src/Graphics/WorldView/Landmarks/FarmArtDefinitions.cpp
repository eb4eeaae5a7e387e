/*
 * Reads the farm art definitions into flat arrays and picks the farm art for an improvement,
 * resource and era. Load comes first, as it builds the pattern table and sets the reader through
 * which Configure fetches models; Configure then replaces the records from a definition set. Sets
 * are stored as ranges into the plot and tile arrays, and definitions refer to sets by index, so
 * the order of the collections ties them together. FindFarm scores the definitions and returns
 * pointers into the range arrays, which hold only until the next Configure.
 */
#include "Graphics/WorldView/Landmarks/FarmArtDefinitions.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "GameCore/GameCore_Hash.h"
#include "Graphics/ArtDefs/ArtDefQueries.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/Libraries/ModelLibrary.h"
#include "Graphics/WorldView/Landmarks/FarmPatternTable.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"
#include "Platform/Allocator.h"

#include <algorithm>
#include <cstring>

using AssetObjects::ArtDefCollection;
using AssetObjects::ArtDefElement;
using AssetObjects::ValueSet;

namespace WorldView
{
namespace
{
// An entry counts only if the library, asked for its name hash, returns that same object. With no
// library the check is skipped and the entry is taken as it is.
const void* LibraryModel(const ValueSet& fields, void* context)
{
    const auto* entry = static_cast<const BLP::PackageEntryRef*>(fields.GetBLPEntry("Asset"));
    const auto* library = static_cast<const ModelLibrary*>(context);
    // An entry of another kind of library is no model.
    if (entry && library && library->FindEntryByHash(entry->m_nNameHash) != entry)
        return nullptr;
    return entry;
}

// The index of the first set whose element name equals the referenced one; -1 for none.
int32_t FindSet(const ArtDefCollection& sets, const char* name)
{
    // ForEachElement goes on after a match, so the found test is what keeps the first of two equal
    // names. The index equals the set's place in m_PlotSets or m_TileSets, as those get one range
    // per element.
    int32_t index = 0;
    int32_t found = FarmDefinition::kNoSet;
    sets.ForEachElement([&](const ArtDefElement& element) {
        if (found == FarmDefinition::kNoSet && std::strcmp(element.m_Name.c_str(), name) == 0)
            found = index;
        ++index;
    });
    return found;
}

// 0 when the field is absent, -1 when it names no set.
int32_t ReadSetReference(const ValueSet& fields, const char* field, const ArtDefCollection& sets)
{
    if (!fields.FindValue(field))
        return 0;
    const char* name = FindReferencedName(fields, field);
    return name ? FindSet(sets, name) : FarmDefinition::kNoSet;
}

// A missing reference gives 0, which FindFarm treats in a definition's resource as fitting any
// resource at a lower score.
uint32_t ReadNameHash(const ValueSet& fields, const char* field)
{
    const char* name = FindReferencedName(fields, field);
    return name ? GameCore::MakeHash(name) : 0u;
}
} // namespace

FarmModelReader LibraryFarmModelReader(const ModelLibrary* library)
{
    FarmModelReader reader;
    reader.model = LibraryModel;
    reader.context = const_cast<ModelLibrary*>(library);
    return reader;
}

FarmModelReader LandmarkFarmModelReader(LandmarkArtConsumer& landmarks)
{
    return LibraryFarmModelReader(&landmarks.Models());
}

FarmArtDefinitions::FarmArtDefinitions() = default;

FarmArtDefinitions::~FarmArtDefinitions()
{
    Release();
}

void FarmArtDefinitions::Load(float plotSize, FarmModelReader reader)
{
    m_Reader = reader;
    BuildFarmPatternTable(m_Patterns, *Platform::GetDefaultAllocator());
    m_MinHeight = kDefaultMinHeight;
    m_MaxHeight = kDefaultMaxHeight;
    // Must follow the building of the table, since it works on the shapes in m_Patterns.
    SetFarmShapeAreas(m_Patterns, plotSize);
}

void FarmArtDefinitions::Release()
{
    ReleaseFarmPatternTable(m_Patterns, *Platform::GetDefaultAllocator());
}

// assetIndex is written before the attempt, so it means something only when true is returned; on
// failure nothing is appended and the next asset gets that same index.
bool FarmArtDefinitions::LoadAttachedAsset(const void* model, uint32_t index, uint32_t& assetIndex)
{
    assetIndex = static_cast<uint32_t>(m_Assets.size());
    FarmAssetEntry entry;
    if (!m_Reader.attachment || !m_Reader.attachment(model, index, entry, m_Reader.context) || !entry.model)
        return false;
    m_Assets.push_back(entry);
    return true;
}

void FarmArtDefinitions::ReadPlotSets(const ArtDefCollection& sets)
{
    sets.ForEachElement([&](const ArtDefElement& element) {
        FarmArtRange range{static_cast<uint32_t>(m_Plots.size()), 0};
        const ArtDefCollection* plots = element.FindChildCollection("Plots");
        if (!plots)
        {
            // A set without plots still takes a place, or the sets after it would no longer match
            // the indexes FindSet counted.
            m_PlotSets.push_back({0, 0});
            return;
        }
        plots->ForEachElement([&](const ArtDefElement& plot) {
            const int32_t shape = FindFarmShapeName(plot.m_Fields.GetString("Shape", nullptr));
            const void* model =
                shape >= 0 && m_Reader.model ? m_Reader.model(plot.m_Fields, m_Reader.context) : nullptr;
            // Plots with an unknown shape or no model are left out and not counted. If m_Plots
            // held 10 records and one of the set's 4 plots is dropped, the range becomes {10, 3}.
            if (!model)
                return;
            FarmPlotRecord record;
            record.shape = static_cast<uint32_t>(shape);
            record.mainAsset = static_cast<uint32_t>(m_Assets.size());
            m_Assets.push_back(FarmAssetEntry{model, 0});
            const uint32_t attached = m_Reader.attachmentCount ? m_Reader.attachmentCount(model, m_Reader.context) : 0;
            // The limit is on groups made, not attachments tried: one that fails to load uses up
            // no group.
            for (uint32_t i = 0; i < attached && record.groupCount < FarmPlotRecord::kMaxGroups; ++i)
            {
                uint32_t assetIndex = 0;
                if (LoadAttachedAsset(model, i, assetIndex))
                    record.groups[record.groupCount++] = {assetIndex, 1};
            }
            m_Plots.push_back(record);
            ++range.count;
        });
        // Sorts only the tail this set added, so earlier ranges stay right. Records refer to
        // assets by index into m_Assets, which isn't reordered. Plots of equal shape end up
        // adjacent, in no fixed order among themselves.
        std::sort(m_Plots.begin() + range.first, m_Plots.end(),
                  [](const FarmPlotRecord& a, const FarmPlotRecord& b) { return a.shape < b.shape; });
        m_PlotSets.push_back(range);
    });
}

void FarmArtDefinitions::ReadTileSets(const ArtDefCollection& sets)
{
    sets.ForEachElement([&](const ArtDefElement& element) {
        FarmArtRange range{static_cast<uint32_t>(m_Tiles.size()), 0};
        const ArtDefCollection* tiles = element.FindChildCollection("Tiles");
        if (!tiles)
        {
            m_TileSets.push_back({0, 0});
            return;
        }
        tiles->ForEachElement([&](const ArtDefElement& entry) {
            const int32_t tile = FindFarmTileName(entry.m_Fields.GetString("Tile", nullptr));
            if (tile < 0)
                return;
            // A tile without a usable model still makes a record, with no decorations.
            m_Tiles.emplace_back();
            // The reference stays valid through the loop below, because LoadAttachedAsset grows
            // m_Assets and not m_Tiles.
            FarmTileRecord& record = m_Tiles.back();
            record.tile = static_cast<uint32_t>(tile);
            record.tileModel = m_Reader.model ? m_Reader.model(entry.m_Fields, m_Reader.context) : nullptr;
            const uint32_t attached = record.tileModel && m_Reader.attachmentCount
                                          ? m_Reader.attachmentCount(record.tileModel, m_Reader.context)
                                          : 0;
            for (uint32_t i = 0; i < attached && record.groupCount < FarmTileRecord::kMaxGroups; ++i)
            {
                uint32_t assetIndex = 0;
                if (LoadAttachedAsset(record.tileModel, i, assetIndex))
                    record.groups[record.groupCount++] = {assetIndex, 1};
            }
            ++range.count;
        });
        std::sort(m_Tiles.begin() + range.first, m_Tiles.end(),
                  [](const FarmTileRecord& a, const FarmTileRecord& b) { return a.tile < b.tile; });
        m_TileSets.push_back(range);
    });
}

void FarmArtDefinitions::ReadDefinitions(const ArtDefCollection& farms, const ArtDefCollection& plotSets,
                                         const ArtDefCollection& tileSets)
{
    farms.ForEachElement([&](const ArtDefElement& element) {
        const ValueSet& fields = element.m_Fields;
        FarmDefinition definition;
        definition.cropPlots = ReadSetReference(fields, "CropPlots", plotSets);
        definition.buildingPlots = ReadSetReference(fields, "BuildingPlots", plotSets);
        definition.tileSet = ReadSetReference(fields, "TileSet", tileSets);
        definition.improvement = ReadNameHash(fields, "Improvement");
        definition.resource = ReadNameHash(fields, "Resource");
        if (const ArtDefElement* era = fields.GetArtDefReference("Era"))
            definition.era = static_cast<uint32_t>(era->m_nId);
        m_Definitions.push_back(definition);
    });
}

void FarmArtDefinitions::Configure(AssetObjects::ArtDefSet& set)
{
    // Everything is emptied first, so a set that lacks one of the three needed collections leaves
    // no farms instead of the earlier ones.
    m_Plots.clear();
    m_PlotSets.clear();
    m_Tiles.clear();
    m_TileSets.clear();
    m_Assets.clear();
    m_Definitions.clear();
    const ArtDefCollection* plotSets = set.FindCollection("Farms", "PlotSets");
    const ArtDefCollection* tileSets = set.FindCollection("Farms", "TileSets");
    const ArtDefCollection* farms = set.FindCollection("Farms", "Farms");
    if (!plotSets || !tileSets || !farms)
        return;
    ReadPlotSets(*plotSets);
    ReadTileSets(*tileSets);
    if (const ArtDefCollection* globals = set.FindCollection("Farms", "Globals"))
        globals->ForEachElement([&](const ArtDefElement& element) {
            // The current value is the fallback, so a missing field changes nothing, and of
            // several elements the last to give a height wins. Load puts the defaults back.
            m_MinHeight = element.m_Fields.GetFloat("MinHeight", m_MinHeight);
            m_MaxHeight = element.m_Fields.GetFloat("MaxHeight", m_MaxHeight);
        });
    ReadDefinitions(*farms, *plotSets, *tileSets);
}

FarmSelection FarmArtDefinitions::FindFarm(uint32_t improvementHash, uint32_t resourceHash, uint32_t era) const
{
    const FarmDefinition* best = nullptr;
    uint32_t bestScore = 0;
    for (const FarmDefinition& definition : m_Definitions)
    {
        if (definition.improvement != improvementHash)
            continue;
        // The improvement match gives 1, the era 1 more, a definition without a resource 2, the
        // exact resource 5. An exact resource in another era scores 6 and beats a general one in
        // the right era at 4. A definition for a different resource still scores 1 or 2, so it is
        // used when nothing better exists.
        const uint32_t score = 1 + (definition.era == era ? 1 : 0) + (definition.resource == 0 ? 2 : 0) +
                               (definition.resource == resourceHash ? 5 : 0);
        // Strictly greater, so the earlier of two equal definitions is kept.
        if (score > bestScore)
        {
            best = &definition;
            bestScore = score;
        }
    }
    FarmSelection selection;
    if (!best)
        return selection;
    const auto range = [](const std::vector<FarmArtRange>& ranges, int32_t index) -> const FarmArtRange* {
        // Turns kNoSet, or an index past the end, into null; the 0 of an absent field also ends
        // here when there are no sets at all.
        return index >= 0 && static_cast<size_t>(index) < ranges.size() ? &ranges[static_cast<size_t>(index)] : nullptr;
    };
    selection.cropPlots = range(m_PlotSets, best->cropPlots);
    selection.buildingPlots = range(m_PlotSets, best->buildingPlots);
    selection.tileSet = range(m_TileSets, best->tileSet);
    return selection;
}

// True exactly when FindFarm would find a definition, since a match on the improvement scores at
// least 1. A definition without an improvement holds 0 and matches only a query of 0.
bool FarmArtDefinitions::IsFarm(uint32_t improvementHash) const
{
    return std::any_of(m_Definitions.begin(), m_Definitions.end(),
                       [&](const FarmDefinition& definition) { return definition.improvement == improvementHash; });
}
} // namespace WorldView

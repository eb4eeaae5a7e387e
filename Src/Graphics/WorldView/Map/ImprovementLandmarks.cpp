#include "Graphics/WorldView/Map/ImprovementLandmarks.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/ArtDefQueries.h"
#include "Graphics/WorldView/Map/WorldViewTranslate.h"
#include "GameCore/GameCore_Hash.h"
#include "Platform/TextHash.h"

#include <unordered_map>

namespace
{
int32_t TypeKey(const char* name)
{
    return static_cast<int32_t>(GameCore::MakeHash(name));
}

ImprovementLandmarkRecord ReadRecord(const AssetObjects::ValueSet& child, const char* landmark)
{
    ImprovementLandmarkRecord record;
    if (const char* adjacent = FindReferencedName(child, "WhenAdjacentTo"))
        record.adjacent = TypeKey(adjacent);
    record.landmark = Platform::HashString(landmark);
    if (const char* fence = FindReferencedName(child, "Fence"))
        record.fence = Platform::HashString(fence);
    record.suppressResource = child.GetBool("SuppressResource", true);
    return record;
}
} // namespace

void BuildImprovementLandmarks(const AssetObjects::ArtDefCollection& root, const GameplayTypes& types,
                               ImprovementLandmarkTable& table)
{
    table.Clear();
    root.ForEachElement([&table](const AssetObjects::ArtDefElement& element) {
        const AssetObjects::ArtDefCollection* landmarks = element.FindChildCollection("Landmark");
        if (!landmarks || landmarks->Count() == 0)
            return;
        std::vector<ImprovementLandmarkRecord> records;
        landmarks->ForEachElement([&records](const AssetObjects::ArtDefElement& child) {
            if (const char* landmark = FindReferencedName(child.m_Fields, "Xref"))
                records.push_back(ReadRecord(child.m_Fields, landmark));
        });
        // Stored even when empty: the improvement then has an entry without records.
        ImprovementLandmarkEntry& entry = table.Set(TypeKey(element.m_Name.c_str()));
        entry.index = -1;
        entry.records = std::move(records);
    });
    // Keys found through a hash index: a catalogue of thousands of improvements sharing one
    // hash must not make this pass quadratic. Same pairs as setting each key in turn.
    std::unordered_map<int32_t, uint32_t> positions;
    for (uint32_t i = 0; i < table.Count(); ++i)
        positions.try_emplace(table.KeyAt(i), i);
    for (int32_t j = 0, n = types.Count(kKindImprovements); j < n; ++j)
    {
        const auto byHash = positions.find(static_cast<int32_t>(types.Hash(kKindImprovements, j)));
        if (byHash == positions.end())
            continue;
        table.ValueAt(byHash->second).index = j;
        // Copied before the index key is set: appending may move the entries.
        ImprovementLandmarkEntry copy = table.ValueAt(byHash->second);
        const auto [at, added] = positions.try_emplace(j, table.Count());
        if (added)
            table.Append(j) = std::move(copy);
        else
            table.ValueAt(at->second) = std::move(copy);
    }
    // Adjacency by type hash becomes adjacency by catalogue index.
    for (uint32_t e = 0; e < table.Count(); ++e)
        for (ImprovementLandmarkRecord& record : table.ValueAt(e).records)
            if (const auto adjacent = positions.find(record.adjacent); adjacent != positions.end())
                record.adjacent = table.ValueAt(adjacent->second).index;
}

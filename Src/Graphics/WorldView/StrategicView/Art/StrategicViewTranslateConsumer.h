#pragma once
// From the gameplay library's types to strategic-view art: the world view's type art names
// each type's strategic-view element by "XrefName". Keys are type hashes (GameCore::MakeHash
// of the type's name), values FNV-1a name hashes of strategic-view elements (0: no art).
#include "Graphics/ArtDefs/ArtDefInterfaces.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace StrategicView
{
// A small map of 32-bit keys kept sorted.
template <class Value> class SortedKeyMap
{
public:
    void Clear() { m_Rows.clear(); }
    void Set(uint32_t key, Value value)
    {
        auto at = LowerBound(key);
        if (at != m_Rows.end() && at->first == key)
            at->second = std::move(value);
        else
            m_Rows.insert(at, {key, std::move(value)});
    }
    const Value* Find(uint32_t key) const
    {
        auto at = std::lower_bound(m_Rows.begin(), m_Rows.end(), key,
                                   [](const std::pair<uint32_t, Value>& row, uint32_t k) { return row.first < k; });
        return at != m_Rows.end() && at->first == key ? &at->second : nullptr;
    }
    size_t Size() const { return m_Rows.size(); }

private:
    typename std::vector<std::pair<uint32_t, Value>>::iterator LowerBound(uint32_t key)
    {
        return std::lower_bound(m_Rows.begin(), m_Rows.end(), key,
                                [](const std::pair<uint32_t, Value>& row, uint32_t k) { return row.first < k; });
    }
    std::vector<std::pair<uint32_t, Value>> m_Rows;
};

inline constexpr uint32_t kFeatureShapeCount = 23;
// The shape word's index ("1Dot" 0 ... "4Tail" 22), case-sensitive; -1 for any other word.
int32_t StrategicViewParseFeatureShape(const char* word);

enum StrategicViewArtState : uint32_t
{
    kStateCompleted = 0,
    kStatePillaged = 1,
    kStateUnderConstruction = 2,
};

struct StrategicViewBuildingChainLink
{
    uint32_t level = 0; // 0 a district, 1 to 3 a building of that level
    uint32_t typeHash = 0;
};

// The gameplay library's kind numbers the type references use.
enum StrategicViewTypeKind : int32_t
{
    kTypeRoute = 0,
    kTypeEra = 1,
    kTypeTerrain = 2,
    kTypeDistrict = 3,
    kTypeFeature = 5,
    kTypeImprovement = 6,
    kTypeBuilding = 8,
};
// A type reference as a hash: above 2047 it is one already, else an index the game's type
// catalogue turns into a hash (0xFFFFFFFF without a catalogue).
uint32_t StrategicViewTypeHash(int32_t kind, uint32_t reference);
// The reverse for the building chains: below 2048 an index already, else the catalogue's index
// of the hash (0xFFFFFFFF without a catalogue or a match).
uint32_t StrategicViewTypeIndex(int32_t kind, uint32_t reference);

class StrategicViewTranslateConsumer final : public IArtDefConsumer
{
public:
    using FeatureArt = std::array<uint32_t, kFeatureShapeCount>;
    using TwoStateArt = std::array<uint32_t, 2>;
    using ThreeStateArt = std::array<uint32_t, 3>;
    using Chain = std::vector<StrategicViewBuildingChainLink>;

    void Configure(AssetObjects::ArtDefSet& set) override;

    // Each takes an index or a type hash; null when the type has no entry.
    const uint32_t* FindTerrain(uint32_t type) const;
    const FeatureArt* FindFeature(uint32_t type) const;
    const TwoStateArt* FindRoute(uint32_t type) const;
    const TwoStateArt* FindImprovement(uint32_t type) const;
    const ThreeStateArt* FindDistrict(uint32_t type) const;
    const ThreeStateArt* FindBuilding(uint32_t type) const;
    const uint32_t* FindCity(uint32_t era) const;
    // By the FNV-1a chain hash a building definition holds.
    const Chain* FindBuildingChain(uint32_t chainHash) const;

    size_t TerrainCount() const { return m_TerrainMap.Size(); }
    size_t CityCount() const { return m_CityMap.Size(); }

private:
    SortedKeyMap<uint32_t> m_TerrainMap;
    SortedKeyMap<FeatureArt> m_FeatureMap;
    SortedKeyMap<TwoStateArt> m_RouteMap;
    SortedKeyMap<TwoStateArt> m_ImprovementMap;
    SortedKeyMap<ThreeStateArt> m_DistrictMap;
    SortedKeyMap<ThreeStateArt> m_BuildingMap;
    SortedKeyMap<uint32_t> m_CityMap;
    SortedKeyMap<Chain> m_BuildingChainMap;
};
} // namespace StrategicView

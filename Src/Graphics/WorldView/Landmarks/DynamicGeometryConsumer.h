#pragma once
// The "DynamicGeometry" art consumer: reads every "TowerSet", then every "WallSet" element into
// records and answers the lookups of the wall and tower builds. A wall set with a gameplay name
// but no era art sets is skipped and reading goes on with the next one.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/Libraries/ModelDrawSettings.h"
#include "Graphics/WorldView/Landmarks/DynamicGeometryArt.h"

#include <cstdint>
#include <deque>
#include <unordered_map>

class ModelLibrary;

namespace WorldView
{
// How the consumer sees the models behind "Asset" values (the resolved package entry).
struct DynGeoAssetReader
{
    // Null when the entry is no usable model.
    const DynGeoAsset* (*read)(const void* entry, void* context) = nullptr;
    void* context = nullptr;
};

class DynamicGeometryConsumer final : public IArtDefConsumer, public ModelDrawSettingsHolder
{
public:
    DynamicGeometryConsumer() = default;
    DynamicGeometryConsumer(const DynamicGeometryConsumer&) = delete;
    DynamicGeometryConsumer& operator=(const DynamicGeometryConsumer&) = delete;

    void SetAssetReader(DynGeoAssetReader reader) { m_Reader = reader; }
    // Empties both tables, then reads the collections.
    void Configure(AssetObjects::ArtDefSet& set) override;
    void Release();

    // The key of the first wall set of that building, or 0.
    uint32_t FindWallSetByGameplayName(uint32_t building) const;
    // The building's wall set unless the current one orders higher (unsigned); ties go to the new one.
    uint32_t ChooseWallSet(uint32_t building, uint32_t current) const;
    const WallSet* FindWallSet(uint32_t key) const;
    const TowerSet* FindTowerSet(uint32_t key) const;

    size_t GetTowerSetCount() const { return m_TowerSets.size(); }
    size_t GetWallSetCount() const { return m_WallSets.size(); }

private:
    const DynGeoAsset* ReadAsset(const void* entry) const;

    DynGeoAssetReader m_Reader;
    // Deques: the records never move while the tables live, so era art sets may point at them.
    std::deque<TowerSet> m_TowerSets;
    std::deque<WallSet> m_WallSets;
};

// The program's reader: a model entry's draw data, bounds and fog mesh, and a landmark model's
// footprint triangles as its outline. The records live as long as the reader.
class DynGeoModelAssets
{
public:
    // Only entries the library holds are read as models; none without a library.
    void SetLibrary(const ModelLibrary* library) { m_pLibrary = library; }
    DynGeoAssetReader Reader() { return {&ReadModel, this}; }
    void Clear()
    {
        m_Assets.clear();
        m_ByEntry.clear();
    }

private:
    static const DynGeoAsset* ReadModel(const void* entry, void* context);
    const ModelLibrary* m_pLibrary = nullptr;
    std::deque<DynGeoAsset> m_Assets;
    // An entry read again (every reload reads them all) keeps its record.
    std::unordered_map<const void*, DynGeoAsset*> m_ByEntry;
};
} // namespace WorldView

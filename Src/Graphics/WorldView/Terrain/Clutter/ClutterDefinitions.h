#pragma once
// The foliage sets of the "Clutter" art consumer: which plant models a set scatters at each
// clutter detail, how many and how large, which instances its clip rules remove, and its
// relations to other sets (blends across plot edges, blocks on the same plot, the substitute
// at low detail). Every configure rebuilds the whole list, so set pointers kept from before
// are stale until resolved again by id (FindSet). Read by the generator and the clutter system;
// written only by Configure, which never runs while clutter jobs do.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/Libraries/ModelDrawSettings.h"
#include "Types/ChunkAllocator.h"

#include <cstdint>
#include <deque>
#include <memory>

namespace BLP
{
struct PackageEntryRef;
}
class LandmarkLibrary;
class ModelLibrary;

constexpr uint32_t kFoliageMaxPlants = 32;
constexpr uint32_t kFoliageNameCapacity = 128; // 127 characters and the terminator
constexpr uint16_t kFoliageNoCenter = 0xFFFF;
// Priority levels 0 to 4 are placed, 0 first; 5 and above never.
constexpr uint8_t kFoliageUnplacedLevel = 5;

// FoliageSet::flags.
enum : uint8_t
{
    kFoliageClipRiver = 1u << 0,
    kFoliageClipBuildings = 1u << 1,
    kFoliageClipCoastline = 1u << 2,
    kFoliageTerrainHeight = 1u << 3,
    kFoliageClipSloped = 1u << 4,
};

// FoliagePlant::flags; bits 3 and 4 hold the rotate mode.
enum : uint8_t
{
    kPlantAllowOverlap = 1u << 0,
    kPlantShowDecal = 1u << 1,
    kPlantIsCenterModel = 1u << 2,
};
constexpr uint32_t kPlantRotateShift = 3;
constexpr uint8_t kPlantRotateMask = 3u << kPlantRotateShift;

enum class FoliageRotateMode : uint8_t
{
    Off = 0,
    AboutZ = 1,
    AboutXYZ = 2,
    FeatureAligned = 3,
};

struct FoliagePlant
{
    const BLP::PackageEntryRef* model = nullptr; // "Asset"
    float scale = 0.0f;
    float width = 0.0f; // footprint of the slope test
    float scaleVariation = 0.0f;
    float radius = 0.0f; // half the diagonal of the model's horizontal bounds; 0 without bounds
    uint32_t count = 0;  // instances wanted per plot; 0 for a centre model
    uint32_t minCount = 0;
    uint8_t flags = 0;
    uint8_t priorityLevel = kFoliageUnplacedLevel; // 4 bits: 5 - "Priority"

    FoliageRotateMode RotateMode() const
    {
        return static_cast<FoliageRotateMode>((flags & kPlantRotateMask) >> kPlantRotateShift);
    }
    bool AllowsOverlap() const { return (flags & kPlantAllowOverlap) != 0; }
    bool ShowsDecal() const { return (flags & kPlantShowDecal) != 0; }
    bool IsCenterModel() const { return (flags & kPlantIsCenterModel) != 0; }
};

struct FoliagePlantGroup
{
    FoliagePlant plants[kFoliageMaxPlants];
    uint16_t centerIndex = kFoliageNoCenter;
    uint16_t plantCount = 0;
    uint32_t totalCount = 0; // sum of the plants' counts
};

struct FoliageSet
{
    char name[kFoliageNameCapacity] = {};
    // 0 at low clutter detail, 1 at high.
    FoliagePlantGroup groups[2];
    uint8_t flags = 0;
    uint32_t id = 0; // Platform::HashString of the element name
    float density = 0.0f;
    float fixedHeight = 0.0f;
    float inverseEdgeFalloff = 0.0f; // 1 / "EdgeFalloff": +infinity for 0, no thinning
    float clipHigh = 0.0f;
    float clipLow = 0.0f;
    const FoliageSet* lowendSubstitute = nullptr;
    uint32_t blendCount = 0;
    const FoliageSet* const* blends = nullptr;
    uint32_t blockCount = 0;
    const FoliageSet* const* blocks = nullptr;

    const FoliagePlantGroup& Group(uint32_t detail) const { return groups[detail != 0 ? 1 : 0]; }
    // Whether `other` continues this set's clutter across plot edges (itself included).
    bool BlendsWith(const FoliageSet* other) const;
    // Whether this set removes `other`'s clutter on the same plot.
    bool Blocks(const FoliageSet* other) const;
};

// The set drawn at a detail: at low detail (0) the low-end substitute when there is one.
inline const FoliageSet* FoliageSetForDetail(const FoliageSet* set, uint32_t detail)
{
    if (set != nullptr && detail == 0 && set->lowendSubstitute != nullptr)
        return set->lowendSubstitute;
    return set;
}

class ClutterDefinitions final : public IArtDefConsumer, public ModelDrawSettingsHolder
{
public:
    ClutterDefinitions();
    ~ClutterDefinitions() override;
    ClutterDefinitions(const ClutterDefinitions&) = delete;
    ClutterDefinitions& operator=(const ClutterDefinitions&) = delete;

    // Rebuilds the list from the "FoliageSets" collection of the "Forest" art definition.
    // Missing values take their defaults; unknown references are ignored; a plant without a
    // model is skipped; plants past the 32nd of a group are ignored, with one line to
    // "Clutter.log" per set.
    void Configure(AssetObjects::ArtDefSet& set) override;

    // The set with this id, or null.
    const FoliageSet* FindSet(uint32_t id) const;
    uint32_t GetSetCount() const { return static_cast<uint32_t>(m_Sets.size()); }
    const FoliageSet& GetSet(uint32_t index) const { return m_Sets[index]; }

    // The library the plant models come from: the definitions' own, which the world view
    // registers as "Landmark" at load (a library registered first under that name stays). The
    // plants' radii are read from its entries' bounds; a model it does not hold has radius 0.
    void RegisterModelLibrary();
    // At world-view shut-down; also done by the destructor while still registered.
    void UnregisterModelLibrary();
    ModelLibrary* GetModelLibrary() const { return m_pModels; }
    bool IsModelLibraryRegistered() const { return m_bRegistered; }
    // Another library to read the radii from (null: none); tools and tests.
    void SetModelLibrary(ModelLibrary* library) { m_pModels = library; }

    // Empties the list and gives the relation arrays back.
    void Shutdown();

private:
    // The plants' own library compiles with the world view's draw settings.
    void ApplyDrawSettings() override;

    std::deque<FoliageSet> m_Sets; // records never move while the list lives
    Types::ChunkAllocator m_Relations;
    std::unique_ptr<LandmarkLibrary> m_pOwnModels;
    ModelLibrary* m_pModels = nullptr;
    bool m_bRegistered = false;
};

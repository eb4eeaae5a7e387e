#pragma once
// The lens models: small models the map lenses place on plots (yield icons, district markers,
// path arrows, adjacency arrows, digits, tinted hexes). LensModelSystem is the art consumer
// "UILensAsset": it keeps the model definitions of the "Overlay" art, the named offsets and a
// per-plot list of placed instances, each tagged with its lens layer, and the mask of the
// layers switched on.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Graphics/ArtDefs/ArtDefInterfaces.h"

class ModelLibrary;

namespace AssetObjects
{
class ArtDefSet;
class ValueSet;
} // namespace AssetObjects

namespace LensModels
{
// Layers the lens models serve.
inline constexpr uint32_t kYieldIconsLayer = 4;
inline constexpr uint32_t kMovementPathLayer = 37;
inline constexpr uint32_t kMapHexMaskLayer = 42;
inline constexpr uint32_t kCityYieldsLayer = 47;
inline constexpr uint32_t kDistrictsLayer = 48;
inline constexpr uint32_t kAdjacencyLayer = 49;
inline constexpr uint32_t kNumbersLayer = 50;
// Layers at or above this are ignored by every operation.
inline constexpr uint32_t kLayerCount = 54;

// "AnimType": one bit each; anything else is 1, no animation.
enum AnimType : uint32_t
{
    kAnimNone = 1,
    kAnimForwardOnce = 2,
    kAnimBackwardOnce = 4,
    kAnimLoop = 8,
    kAnimFadeInOnce = 16,
    kAnimFadeOutOnce = 32,
    kAnimFadeLoop = 64,
};
uint32_t ParseAnimType(const char* text);

// A model package entry as the lens models see it: the entry and the hash of its name.
struct LensModelEntry
{
    const void* entry = nullptr;
    uint32_t nameHash = 0;
    explicit operator bool() const { return entry != nullptr; }
};

struct LensModelDef
{
    uint32_t overlayHash = 0;
    uint32_t modelHash = 0;
    LensModelEntry hexModel;
    LensModelEntry hexModelFOW;
    float moveOffset[3] = {};
    float colour[3] = {};
    float numTiles[2] = {};
    float uvScale[2] = {};
    float uvOffsetStart[2] = {};
    float alpha = 0.0f;
    float animDuration = 0.0f;
    uint32_t animType = kAnimNone;
    uint8_t flags = 0; // bit 0 rotate to align, bit 1 auto play, bit 2 billboard
};

// LensModelInstance::flags.
enum InstanceFlag : uint8_t
{
    kVisibilityMask = 0x03, // 0 hidden, 1 revealed, 2 visible
    kPassMask = 0x0C,       // bit 2 first pass, bit 3 second pass
    kPassShift = 2,
    kRotateToAlign = 0x10,
    kAnimating = 0x20,
    kBillboard = 0x40,
};

struct LensModelInstance
{
    uint32_t overlayHash = 0;
    uint32_t layer = 0;
    LensModelEntry hexModel;
    LensModelEntry hexModelFOW;
    int32_t target[2] = {};
    float offset[3] = {};
    float colour[3] = {};
    float numTiles[2] = {};
    float animTime = 0.0f;
    float animDuration = 0.0f;
    uint32_t animType = kAnimNone;
    float alpha = 0.0f;
    float uvScale[2] = {};
    float uvOffsetStart[2] = {};
    uint8_t flags = 0;
    float param = 1.0f;

    uint32_t Visibility() const { return flags & kVisibilityMask; }
};

using LensModelCell = std::vector<LensModelInstance>;

// The map's hex layout, from the world view's map description.
struct LensMapLayout
{
    int32_t width = 0;
    int32_t height = 0;
    bool wrapX = false;
    // World steps of the axial column q, the row r, the third cube coordinate s, and the origin.
    float hexToWorld[4][4] = {};
    // Row-major; maps a world position to fractional cube coordinates.
    float worldToHex[4][4] = {};
};

// The package-entry kind of the lens model entries, and the name of the library that loads them.
inline constexpr const char* kLensModelLibraryName = "UILensAsset";

// How a "Model" entry's package entries are found; tests hand in their own.
using EntryResolver = LensModelEntry (*)(const AssetObjects::ValueSet& fields, const char* name, void* user);

class LensModelSystem final : public IArtDefConsumer
{
public:
    LensModelSystem();
    // Leaves the library registry, so no art resolves into a freed library.
    ~LensModelSystem() override;
    LensModelSystem(const LensModelSystem&) = delete;
    LensModelSystem& operator=(const LensModelSystem&) = delete;

    void Configure(AssetObjects::ArtDefSet& set) override
    {
        Configure(static_cast<const AssetObjects::ArtDefSet&>(set));
    }
    // Art values and releases what a previous game left.
    void Init();
    // Registers the embedded model library under "UILensAsset" (a name already registered
    // keeps its first library), so the art manager loads the lens model packages into it.
    void Load();
    void SetEntryResolver(EntryResolver resolver, void* user);
    // The "UILensAsset" consumer's configure step over the "Overlay" art.
    void Configure(const AssetObjects::ArtDefSet& set);
    // Empties the grid and sizes it to the map; every layer starts off.
    void Create(const LensMapLayout& layout);
    void Shutdown();

    // The fog-of-war byte of a plot (its two low bits are the local player's visibility);
    // without a source every plot reads visible.
    using VisibilityOf = uint8_t (*)(void* user, int32_t x, int32_t y);
    void SetVisibilitySource(VisibilityOf source, void* user);
    uint32_t VisibilityAt(int32_t x, int32_t y) const;

    // Appends every definition of the overlay, in art order; false when there is none.
    bool FindModelDefs(uint32_t overlayHash, std::vector<const LensModelDef*>& out) const;
    bool IsLayerOn(uint32_t layer) const { return (layersOn >> (layer & 63)) & 1u; }
    void SetLayer(uint32_t layer, bool on);

    // The cell of a plot, the column wrapped on a wrapping map; null off the map.
    LensModelCell* CellOf(int32_t x, int32_t y);
    const LensModelCell* CellOf(int32_t x, int32_t y) const;
    bool IsOnMap(int32_t x, int32_t y) const;
    // Appends an instance to a cell; false (and one log line per run) when the list would pass
    // 2^31 bytes.
    bool Append(LensModelCell& cell, const LensModelInstance& instance);
    // Sorts a cell by layer.
    static void Sort(LensModelCell& cell);

    const LensMapLayout& Layout() const { return layout; }
    ModelLibrary& Models() { return *modelLibrary; }
    const std::vector<LensModelDef>& Defs() const { return modelDefs; }
    size_t InstanceCount() const;

    float onesDigitOffset[3] = {};
    float tensDigitOffset[3] = {};
    // North-west, west, north-east, east, south-east, south-west.
    float arrowOffsets[6][3] = {};
    float yieldOffset[3] = {};
    uint64_t layersOn = 0;
    bool loaded = false;
    bool created = false;

private:
    std::unique_ptr<ModelLibrary> modelLibrary;
    std::vector<LensModelDef> modelDefs;
    std::vector<LensModelCell> cells;
    LensMapLayout layout;
    EntryResolver m_Resolver = nullptr;
    void* m_ResolverUser = nullptr;
    VisibilityOf m_Visibility = nullptr;
    void* m_VisibilityUser = nullptr;
};
} // namespace LensModels

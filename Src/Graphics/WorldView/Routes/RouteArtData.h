#pragma once
// The art of roads and railways ("Routes.artdef", consumer "WorldViewRoutes"): for each route
// type a description of its width, its surface strips (segments of up to four layers sorted by
// height) and its doodads. Every route type resolves to a description: its own, or a built-in one
// when it has none or is described as "DISABLED".
#include "BLP/AssetObjects/ArtDefSet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace WorldView
{
// Enumeration values as the art names them; 0 for any other text.
enum class RouteSegmentState : uint8_t
{
    None = 0,
    Active = 1,
    Normal = 2,
    Pillaged = 4,
};
enum class RouteSegmentType : uint8_t
{
    None = 0,
    TiledPath = 5,
    Fadeout = 6,
    Transition = 7,
};
enum class RouteInternalDoodadType : uint8_t
{
    None = 0,
    Intersection = 8,
    Fadeout = 9,
};
enum class RouteTransitionType : uint8_t
{
    None = 0,
    Normal = 10,
    Bridge = 11,
    RiverCrossing = 12,
};
RouteSegmentState ParseRouteSegmentState(const char* text);
RouteSegmentType ParseRouteSegmentType(const char* text);
RouteInternalDoodadType ParseRouteInternalDoodadType(const char* text);
RouteTransitionType ParseRouteTransitionType(const char* text);

struct RoutePiece
{
    const void* material = nullptr;
    float u1 = 0.0f, v1 = 0.0f, u2 = 1.0f, v2 = 1.0f;
    float du = 1.0f, dv = 1.0f;
    float aspect = 0.0f;
};

struct RouteLayer
{
    const void* material = nullptr;
    float u1 = 0.0f, v1 = 0.0f, u2 = 0.0f, v2 = 0.0f;
    float dv = 0.0f, du = 0.0f;
    float aspect = 0.0f;
    float width = 0.0f;
    float tileLength = 0.0f;
    float heightOffset = 0.0f;
    uint8_t tiled = 0;
    uint8_t uvsByPoint = 0;
    uint8_t present = 0;
};

struct RouteSegment
{
    static constexpr uint32_t kMaxLayers = 4;
    RouteLayer layers[kMaxLayers];
    float maxWidth = 0.0f;
    float maxTileLength = 0.0f;
    RouteSegmentType type = RouteSegmentType::None;
    RouteSegmentState state = RouteSegmentState::None;
};

struct RouteInternalDoodad
{
    const void* asset = nullptr;
    RouteInternalDoodadType type = RouteInternalDoodadType::None;
};

struct RouteTransitionDoodad
{
    const void* asset = nullptr;
    uint32_t otherRouteType = 0;
    RouteTransitionType type = RouteTransitionType::None;
    float transitionLength = 80.0f;
    uint8_t atDestination = 0;
    uint8_t contoursToRoad = 0;
    uint8_t scaleToGap = 0;
};

struct RouteDescription
{
    uint32_t typeHash = 0;
    float width = 8.0f;
    int32_t priority = 0;
    std::vector<RouteSegment> segments;
    std::vector<RouteInternalDoodad> internalDoodads;
    std::vector<RouteTransitionDoodad> transitionDoodads;

    // The (n mod count)-th match in array order; null when nothing matches.
    const RouteSegment* FindSegment(RouteSegmentType type, RouteSegmentState state, uint32_t n = 0) const;
    const RouteInternalDoodad* FindInternalDoodad(RouteInternalDoodadType type, uint32_t n = 0) const;
    const RouteTransitionDoodad* FindTransitionDoodad(uint32_t otherRouteType, RouteTransitionType type,
                                                      uint32_t n = 0) const;
};

// How the art reaches the packages behind "DefaultMaterial" and "Asset" values, and the base
// colour size of a route decal material (width low, height high 16 bits).
struct RouteArtReader
{
    const void* (*entry)(const AssetObjects::ValueSet& fields, const char* name, void* context) = nullptr;
    uint32_t (*textureSize)(const void* material, void* context) = nullptr;
    void* context = nullptr;
};
// The program's reader: any resolved entry; texture sizes of the entries of the registered
// decal material library (kDecalMaterialLibraryName; 0 for an entry the library does not hold).
RouteArtReader LibraryRouteArtReader();
// The four textures a decal of the material draws with (base colour, height map, specular,
// fog-of-war colour): an entry of that library gives its own, anything else (no material, or
// one the library does not hold) the library's default material's built-in textures.
void RouteMaterialTextures(const void* material, uint16_t textures[4]);

// The translation of a gameplay route type index to its type hash (0 when absent), which the
// world view's art tables answer.
struct RouteTypeHashes
{
    uint32_t (*hash)(int32_t typeIndex, void* context) = nullptr;
    void* context = nullptr;
    uint32_t operator()(int32_t typeIndex) const { return hash ? hash(typeIndex, context) : 0u; }
};

// A composed diagnostic: the tag with the element's name and the location below "Routes.artdef".
struct RouteArtReport
{
    std::string summary;
    std::string location;
};

class RouteArtData
{
public:
    static constexpr const char* kConsumerName = "WorldViewRoutes";
    static constexpr float kBuiltInWidth = 6.0f;
    static constexpr int32_t kBuiltInPriority = 101;
    // Art values past these are read as broken (a road a few plots wide is already absurd).
    static constexpr float kMaxRouteWidth = 1000.0f;
    static constexpr float kMaxLayerHeight = 1000.0f;
    static constexpr float kMaxTransitionLength = 10000.0f;

    RouteArtData();
    ~RouteArtData();
    RouteArtData(const RouteArtData&) = delete;
    RouteArtData& operator=(const RouteArtData&) = delete;

    void Load(const AssetObjects::ArtDefSet& set, RouteArtReader reader = LibraryRouteArtReader());
    void Clear();

    // Never null: the debug replacement, the type's own description, or the built-in one.
    const RouteDescription* FindDescriptionByHash(uint32_t typeHash) const;
    // By gameplay route type index, translated to a type hash (0 when absent) by the caller's table.
    template <class Translate> const RouteDescription* FindDescription(int32_t typeIndex, Translate translate) const
    {
        return m_DebugReplacement ? m_Default : FindDescriptionByHash(translate(typeIndex));
    }

    void SetDebugReplacement(bool on) { m_DebugReplacement = on; }
    bool DebugReplacement() const { return m_DebugReplacement; }

    const RouteDescription& BuiltIn() const { return m_BuiltIn; }
    const RouteDescription* Default() const { return m_Default; }
    const RoutePiece& BuiltInPiece() const { return m_BuiltInPiece; }
    const std::vector<std::pair<uint32_t, RouteDescription*>>& Table() const { return m_Table; }
    // The reports of the last load, in order.
    const std::vector<RouteArtReport>& Reports() const { return m_Reports; }

private:
    std::unique_ptr<RouteDescription> ReadDescription(const AssetObjects::ArtDefElement& element, bool defaultMode);
    RouteSegment ReadSegment(const AssetObjects::ArtDefElement& description, const AssetObjects::ArtDefElement& segment,
                             float width, bool uvsByPoint);
    RoutePiece ReadPiece(const AssetObjects::ArtDefElement& piece);
    void ReadTransitionDoodad(const AssetObjects::ArtDefElement& element);
    void ReadInternalDoodad(const AssetObjects::ArtDefElement& element);
    RouteDescription* FindOwn(uint32_t typeHash) const;
    void Report(const char* tag, const std::string& name, std::vector<std::string> location);
    // A float field that must be finite and inside the limit (above 0 too, unless signed); a
    // value outside is reported under the field and the fallback taken.
    float CheckedValue(const AssetObjects::ValueSet& fields, const char* field, float fallback, float limit,
                       const std::string& name, std::vector<std::string> location, bool signedValue = false);

    std::vector<std::pair<uint32_t, RouteDescription*>> m_Table;
    RoutePiece m_BuiltInPiece;
    RouteDescription m_BuiltIn;
    RouteDescription* m_Default = nullptr;
    bool m_DebugReplacement = false;
    RouteArtReader m_Reader;
    std::vector<RouteArtReport> m_Reports;
};

// The program-wide route name table: names of hashes for diagnostics. A hash keeps its first text;
// loads add to it and nothing empties it.
void RegisterRouteName(uint32_t hash, const char* text);
// Null for a hash never registered.
const char* FindRouteName(uint32_t hash);
} // namespace WorldView

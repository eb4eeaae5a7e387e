// Seeds, neighbours, variant lookups and plot items of the layout pass.
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtDiagnostics.h"
#include "Graphics/WorldView/Landmarks/LandmarkLayoutPass.h"
#include "Graphics/WorldView/Landmarks/LandmarkNameRegistry.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Map/WorldViewNames.h"
#include "Types/Math/WangHash.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace LandmarkLayout
{
namespace
{
namespace Names = WorldViewNames::Landmark;

// Steps in axial (q, r) coordinates. Entries k and k + 3 are opposite, so the far side of
// direction 1 is direction 4.
constexpr int32_t kDirections[6][2] = {{0, 1}, {-1, 0}, {1, -1}, {0, -1}, {1, 0}, {-1, 1}};

// C^A^E, C^Y^E, A^D^E, Y^D^E, C^A^D, C^Y^D, A^D^D, Y^D^D: appeal changes fastest, then culture,
// then era.
void EraKeys(const VariantTags& tags, uint32_t keys[8])
{
    // The keys run from the most specific to the all-default one. XOR does not depend on operand
    // order, so they match however the table's keys were combined. A tag that already equals its
    // default merely repeats a key.
    const uint32_t d = Names::kDefault, y = Names::kAny;
    uint32_t n = 0;
    for (const uint32_t era : {tags.era, d})
        for (const uint32_t culture : {tags.culture, d})
            for (const uint32_t appeal : {tags.appeal, y})
                keys[n++] = culture ^ appeal ^ era;
}

// The first key present in the table decides, even when its list is empty: the search then ends
// with null and the broader keys are not tried.
const LandmarkAsset* PickFromSet(const LandmarkVariantSet& set, const VariantTags& tags, uint32_t seed, bool& found)
{
    uint32_t keys[8];
    EraKeys(tags, keys);
    found = false;
    for (const uint32_t key : keys)
    {
        const LandmarkAssetList* list = set.variants.Find(key);
        if (!list)
            continue;
        found = true;
        if (list->empty())
            return nullptr;
        // The same seed picks the same entry as long as the list keeps its length and order: seed
        // 17 in a list of 5 takes index 2.
        return (*list)[seed % list->size()];
    }
    return nullptr;
}
} // namespace

uint32_t PlotSeed(int32_t x, int32_t y)
{
    // The column goes into the high half and the row into the low one before hashing, so (3, 5)
    // hashes 0x00030005 and differs from (5, 3).
    return Math::Wang32((static_cast<uint32_t>(x) << 16) | static_cast<uint32_t>(y));
}

uint32_t PlotSeed(uint64_t plot)
{
    // A plot key holds its column in the low 32 bits and its row in the high ones.
    return PlotSeed(static_cast<int32_t>(static_cast<uint32_t>(plot)), static_cast<int32_t>(plot >> 32));
}

void HexNeighbour(int32_t x, int32_t y, uint32_t direction, int32_t& nx, int32_t& ny)
{
    const int32_t* d = kDirections[direction % 6];
    // Leaves offset coordinates, where every second row is shifted by half a plot, for axial ones
    // in which a direction is the same step from any row. Direction 0 from (2, 3) gives q = 1 and
    // ny = 4, hence nx = 1 + 2 = 3; from (2, 2) it gives (2, 3). The result is not held to the
    // map, so callers check the range.
    const int32_t q = x - (y >> 1), r = y;
    ny = r + d[1];
    nx = q + d[0] + (ny >> 1);
}

const LandmarkAsset* FindEraVariant(const LandmarkArt& art, const VariantTags& tags, uint32_t seed)
{
    bool found = false;
    // A null entry in the chosen list is treated like a missing variant: it is reported and the
    // fallback is returned.
    if (const LandmarkAsset* asset = PickFromSet(art.set, tags, seed, found))
        return asset;
    LandmarkNameRegistry& names = LandmarkNameRegistry::Get();
    const char* name = names.NameFor(art.set.nameHash);
    const char* items[] = {"Landmarks", name, "Eras"};
    LandmarkArtDiagnostics::Report("LandmarkMissingEraVariant-%s", name, "Landmarks.artdef", 3, items);
    return art.fallback;
}

const LandmarkAsset* FindBuildingVariant(const DistrictBuildingArt* art, const VariantTags& tags, uint32_t seed)
{
    // A building without art is not reported, unlike one whose art lacks a fitting variant.
    if (!art)
        return nullptr;
    bool found = false;
    if (const LandmarkAsset* asset = PickFromSet(art->set, tags, seed, found))
        return asset;
    LandmarkNameRegistry& names = LandmarkNameRegistry::Get();
    const char* district = names.NameFor(art->districtHash);
    const char* building = names.NameFor(art->set.nameHash);
    // Both names go in as one argument: a name never becomes part of the format.
    const std::string both = std::string(district) + "-" + building;
    const char* items[] = {"Districts", district, "BuildingVariants"};
    LandmarkArtDiagnostics::Report("DistrictMissingBuildingVariant-%s", both.c_str(), "Landmarks.artdef", 3, items);
    return art->fallback;
}

const LandmarkAsset* FindBaseVariant(const DistrictArt& art, uint32_t signature, const VariantTags& tags)
{
    // The nesting sets the priority: appeal varies fastest, then era, culture and last the
    // signature, so all eight keys with the district's own signature are tried before a default
    // one.
    const uint32_t d = Names::kDefault, y = Names::kAny;
    // H^A^C^E, H^Y^C^E, H^A^C^D, H^Y^C^D, H^A^D^E, H^Y^D^E, H^A^D^D, H^Y^D^D, then with H = D.
    for (const uint32_t h : {signature, d})
        for (const uint32_t culture : {tags.culture, d})
            for (const uint32_t era : {tags.era, d})
                for (const uint32_t appeal : {tags.appeal, y})
                    if (const LandmarkAsset* const* asset = art.baseVariants.Find(h ^ appeal ^ culture ^ era))
                        return *asset;
    LandmarkNameRegistry& names = LandmarkNameRegistry::Get();
    const char* name = names.NameFor(art.nameHash);
    const char* items[] = {"Districts", name, "BaseVariants"};
    LandmarkArtDiagnostics::Report("DistrictMissingBase-%s", name, "Landmarks.artdef", 3, items);
    // There is no fallback asset here, so callers must handle null.
    return nullptr;
}

const CityBlockGroup* FindBlockVariant(const CityGeneratorArt& generator, uint32_t culture, uint32_t era,
                                       uint32_t shapeClassMask)
{
    const uint32_t d = Names::kDefault;
    // The last key is always 0, whatever the default's hash, so that is where a group for any
    // culture and era is found.
    const uint32_t keys[] = {culture ^ era, culture ^ d, era ^ d, d ^ d};
    // A group that shares no shape class with the mask does not end the search; a broader key may
    // still hold one that does. The low eight bits of the mask are the ones that count.
    for (const uint32_t key : keys)
        if (const CityBlockGroup* group = generator.blockGroups.Find(key))
            if (group->shapeClasses & shapeClassMask & 0xFFu)
                return group;
    LandmarkNameRegistry& names = LandmarkNameRegistry::Get();
    const char* name = names.NameFor(generator.nameHash);
    const char* items[] = {"Generator", name, "Block"};
    LandmarkArtDiagnostics::Report("GeneratorMissingBlockVariant-%s", name, "CityGenerators.artdef", 3, items);
    return nullptr;
}

// The angle is in radians and depends on the seed alone, so a plot keeps its rotation between
// passes. Seed 17 gives 300 degrees for Every60, and 60 degrees for both OnlyFirst60 and
// DiagonalOnly.
float RotationAngle(LandmarkRotationType rotation, uint32_t seed)
{
    constexpr float kDegrees = 3.14159265358979f / 180.0f;
    constexpr float kDiagonal[4] = {0.0f, 60.0f, 180.0f, 240.0f};
    switch (rotation)
    {
    case LandmarkRotationType::OnlyFirst60:
        return static_cast<float>(seed & 1u) * 60.0f * kDegrees;
    case LandmarkRotationType::DiagonalOnly:
        return kDiagonal[seed & 3u] * kDegrees;
    case LandmarkRotationType::Every60:
        return static_cast<float>(seed % 6u) * 60.0f * kDegrees;
    default:
        return 0.0f;
    }
}

// This adds and never removes, so callers first clear the plot's items of kind 0, or the old
// points and footprints would remain beside the new.
void RegisterVariantItems(PlotGrid& grid, uint64_t plot, const LandmarkAsset* variant)
{
    if (!variant || !variant->model)
        return;
    PlotSmallItem points[kPlotSmallListSlots] = {};
    uint32_t pointCount = 0;
    for (const LandmarkAttachment& attachment : variant->attachments)
    {
        // Road attachments past the list's capacity are dropped in the order the art gives them.
        if (pointCount == kPlotSmallListSlots)
            break;
        if (attachment.connectionType != Names::kRoad)
            continue;
        const ZhqMatrixRow& m = attachment.transform;
        float dx = m.mRow1.x + m.mRow3.x, dy = m.mRow1.y + m.mRow3.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // A zero or non-finite length cannot be normalised; the point is still registered, with a
        // zero direction.
        if (length > 0.0f && std::isfinite(length))
        {
            dx /= length;
            dy /= length;
        }
        else
            dx = dy = 0.0f;
        // Position first, then direction: BuildDistrictOutline fills its road points in the same
        // layout.
        const float fields[4] = {m.mRow3.x, m.mRow3.y, dx, dy};
        PlotSmallItem& item = points[pointCount++];
        std::memcpy(item.payload, fields, sizeof fields);
        item.value = attachment.nameHash;
        item.kind = 0;
    }
    if (pointCount)
        grid.AddSmallItems(plot, {pointCount, points});

    const ObstructionProfileGeometry::View& shape = variant->model->m_Obstruction;
    if (!shape.pPolygonIndices || !shape.pPolygonVertices)
        return;
    PlotLargeItem footprints[kPlotLargeListSlots] = {};
    uint32_t footprintCount = 0;
    for (uint32_t k = 0; k < shape.nPolygonIndices && footprintCount < kPlotLargeListSlots; ++k)
    {
        const uint32_t first = shape.pPolygonIndices[k].i;
        if (first >= shape.nPolygonVertices)
            continue;
        PlotLargeItem& item = footprints[footprintCount++];
        // The item stores the address of the model's own vertices, not a copy, so the model must
        // outlive the item.
        item.payload[0] = reinterpret_cast<uint64_t>(shape.pPolygonVertices + first);
        // Clamped to the vertices left after first, so a reader of the item stays within the list.
        item.payload[1] = std::min(shape.pPolygonIndices[k].j, shape.nPolygonVertices - first);
        const float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        std::memcpy(item.matrix, identity, sizeof identity);
        item.kind = 0;
    }
    if (footprintCount)
        grid.AddLargeItems(plot, {footprintCount, footprints});
}
} // namespace LandmarkLayout

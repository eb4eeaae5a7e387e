/*
 * Turns art definition collections into flat lists of overlay fills, routes, terrain blends and
 * blend corners. Each Configure empties its list before looking for its collection, so a reload
 * replaces the old records and a missing collection leaves none behind. Elements whose required
 * assets do not resolve are left out, so for routes, blends and corners a list can be shorter than
 * its collection. Records hold name hashes and plain asset pointers, which do not own the assets.
 */
#include "Graphics/WorldView/StrategicView/Art/StrategicViewBlendConsumers.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/Libraries/StrategicViewLibraries.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTextureRegion.h"
#include "Platform/TextHash.h"

#include <algorithm>

namespace StrategicView
{
namespace
{
// The caller names the asset type, which has to fit the field being read. Callers take null to
// mean that there is no usable asset.
template <class Asset> const Asset* AssetOf(const AssetObjects::ArtDefElement& element, const char* name)
{
    return RuntimeAsset<Asset>(element.m_Fields.GetBLPEntry(name));
}

// The "XLPEntry" assets of a child collection's elements; false when it is missing.
bool CollectAssets(const AssetObjects::ArtDefElement& element, const char* child, std::vector<const RouteEntry*>& out)
{
    const AssetObjects::ArtDefCollection* collection = element.FindChildCollection(child);
    if (collection == nullptr)
        return false;
    // The count is an upper bound, as elements without an asset are skipped. An existing but empty
    // collection still returns true with `out` empty.
    out.reserve(collection->Count());
    collection->ForEachElement([&](const AssetObjects::ArtDefElement& item) {
        if (const RouteEntry* asset = AssetOf<RouteEntry>(item, "XLPEntry"))
            out.push_back(asset);
    });
    return true;
}
} // namespace

void StrategicViewOverlayConsumer::Configure(AssetObjects::ArtDefSet& set)
{
    m_Fills.clear();
    const AssetObjects::ArtDefCollection* overlays = set.FindCollection("Overlay", "Overlays");
    if (overlays == nullptr)
        return;
    overlays->ForEachElement([&](const AssetObjects::ArtDefElement& overlay) {
        const AssetObjects::ArtDefCollection* filled = overlay.FindChildCollection("Filled");
        if (filled == nullptr)
            return;
        // Hashed once per overlay and stored in each of its fills, so equal fill names under two
        // overlays can be told apart.
        const uint32_t overlayHash = Platform::HashString(overlay.m_Name.c_str());
        filled->ForEachElement([&](const AssetObjects::ArtDefElement& fill) {
            StrategicViewOverlayFill record;
            record.overlayHash = overlayHash;
            record.fillHash = Platform::HashString(fill.m_Name.c_str());
            // The fills are drawn at half strength: 255 gives 0.5.
            ReadColour(fill.m_Fields, "FillColor_RGB", fill.m_Name.c_str(), record.colour, 510.0f);
            // Alpha is halved like the colour: 255 gives 0.5, 128 gives about 0.25, and a missing
            // field gives 0.
            record.colour[3] = float(fill.m_Fields.GetInt("FillColor_Alpha", 0)) / 510.0f;
            m_Fills.push_back(record);
        });
    });
}

void StrategicViewRouteConsumer::Configure(AssetObjects::ArtDefSet& set)
{
    m_Routes.clear();
    const AssetObjects::ArtDefCollection* routes = set.FindCollection("StrategicView", "Routes");
    if (routes == nullptr)
        return;
    m_Routes.reserve(routes->Count());
    routes->ForEachElement([&](const AssetObjects::ArtDefElement& element) {
        const RouteEntry* route = AssetOf<RouteEntry>(element, "RouteXLPEntry");
        const RouteEntry* bridge = AssetOf<RouteEntry>(element, "BridgeXLPEntry");
        // A route needs both assets, so readers of the list can use either pointer without a null
        // check.
        if (route != nullptr && bridge != nullptr)
            m_Routes.push_back({Platform::HashString(element.m_Name.c_str()), route, bridge});
    });
}

// Searches in art order, so the first of two routes with the same hash wins. The result points
// into the list and is valid until the next Configure; it is null when nothing matches.
const StrategicViewRouteArt* StrategicViewRouteConsumer::Find(uint32_t nameHash) const
{
    for (const StrategicViewRouteArt& route : m_Routes)
        if (route.nameHash == nameHash)
            return &route;
    return nullptr;
}

void StrategicViewTerrainBlendConsumer::Configure(AssetObjects::ArtDefSet& set)
{
    m_Blends.clear();
    // clear() keeps the capacity, so this asks for the old memory to be released before the new
    // size is reserved.
    m_Blends.shrink_to_fit();
    const AssetObjects::ArtDefCollection* blends = set.FindCollection("StrategicView", "TerrainBlends");
    if (blends == nullptr)
        return;
    m_Blends.reserve(blends->Count());
    blends->ForEachElement([&](const AssetObjects::ArtDefElement& element) {
        StrategicViewTerrainBlendArt record;
        record.blend = AssetOf<BlendEntry>(element, "XLPEntry");
        // The record is local until it is inserted, so an element that fails halfway, say with
        // bridges but no "Cliffs" collection, leaves nothing in the list.
        if (record.blend == nullptr || !CollectAssets(element, "Bridges", record.bridges) ||
            !CollectAssets(element, "Cliffs", record.cliffs))
            return;
        record.nameHash = Platform::HashString(element.m_Name.c_str());
        // The list stays sorted by ascending kind, which the binary search relies on. Elements A,
        // B and C of kinds 1, 2 and 1 give A, then A B, then C A B.
        const uint32_t kind = GetBlendType(record.blend);
        // Before the first of its kind, so a later element of a kind comes first.
        auto at = std::lower_bound(
            m_Blends.begin(), m_Blends.end(), kind,
            [](const StrategicViewTerrainBlendArt& art, uint32_t k) { return GetBlendType(art.blend) < k; });
        m_Blends.insert(at, std::move(record));
    });
}

void StrategicViewTerrainBlendCornersConsumer::Configure(AssetObjects::ArtDefSet& set)
{
    m_Corners.clear();
    const AssetObjects::ArtDefCollection* corners = set.FindCollection("StrategicView", "TerrainBlendCorners");
    if (corners == nullptr)
        return;
    m_Corners.reserve(corners->Count());
    corners->ForEachElement([&](const AssetObjects::ArtDefElement& element) {
        // Skipped elements leave no gap, so an index into this list need not match the element's
        // position in the art.
        if (const BlendCornersEntry* asset = AssetOf<BlendCornersEntry>(element, "XLPEntry"))
            m_Corners.push_back(asset);
    });
}
} // namespace StrategicView

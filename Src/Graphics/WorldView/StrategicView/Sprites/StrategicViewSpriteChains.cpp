/*
 * Walks a building chain away from one building and writes a shown value into the district and
 * building records it meets. The two public functions differ only in the direction they pass to
 * UpdateChain, which checks its input, sorts a copy of the chain, finds the building and steps
 * outward. MarkShown sets the value on a matching record and marks it dirty for a later rebuild.
 * No record is created: a link without one is passed over.
 */
#include "Graphics/WorldView/StrategicView/Sprites/StrategicViewSpriteChains.h"

#include "Graphics/WorldView/StrategicView/Art/StrategicViewSpriteConsumer.h"
#include "Graphics/WorldView/StrategicView/Sprites/StrategicViewSpriteList.h"

#include <algorithm>

namespace StrategicView
{
namespace
{
constexpr uint32_t kNoType = 0xFFFFFFFFu;

// Sets the record's shown value when it is the one this plot and type would key; true when it
// was there.
bool MarkShown(SpriteList& list, uint64_t key, uint64_t sortKey, int32_t shown)
{
    // The key alone does not identify the item, since a district is looked up by the same id
    // whatever its type. The sort key carries plot, layer and type, so it must match as well.
    SpriteRecord* record = list.FindByKey(key);
    if (record == nullptr || record->sortKey != sortKey)
        return false;
    record->flags |= kSpriteDirty;
    record->shown = shown;
    return true;
}

bool UpdateChain(const SpriteChainLists& lists, const StrategicViewBuildingDef* art, int32_t buildingType, int32_t x,
                 int32_t y, uint64_t districtId, int32_t shown, int32_t limit, bool upwards)
{
    if (art == nullptr || buildingType == -1 || x < -9998 || y < -9998 || StrategicView_IsNoComponent(districtId))
        return false;
    if (lists.translate == nullptr || lists.districts == nullptr || lists.buildings == nullptr ||
        art->buildingChain == 0)
        return false;
    const StrategicViewTranslateConsumer::Chain* found = lists.translate->FindBuildingChain(art->buildingChain);
    const uint32_t ownHash = lists.typeHash(kTypeBuilding, uint32_t(buildingType));
    if (found == nullptr || ownHash == kNoType)
        return false;
    // Code 0 is accepted for plot (0, 0) alone; for other coordinates it means there is no usable
    // code.
    const uint32_t plotCode = StrategicView_SpritePlotCode(x, y);
    if (plotCode == 0 && (x != 0 || y != 0))
        return false;

    // The art's chain stays as loaded; the walk sorts its own copy. By level, and among equal
    // levels the building's own entry last.
    StrategicViewTranslateConsumer::Chain chain = *found;
    // With A, own and B all at level 1 the order becomes A, B, own: a walk down meets B and then
    // A, while a walk up goes straight to the higher levels.
    std::stable_sort(chain.begin(), chain.end(),
                     [ownHash](const StrategicViewBuildingChainLink& a, const StrategicViewBuildingChainLink& b) {
                         if (a.level != b.level)
                             return a.level < b.level;
                         return a.typeHash != ownHash && b.typeHash == ownHash;
                     });
    ptrdiff_t own = -1;
    if (upwards)
    {
        for (size_t i = 0; i < chain.size() && own < 0; ++i)
            if (chain[i].typeHash == ownHash)
                own = ptrdiff_t(i);
        if (own < 0 || size_t(own) + 1 == chain.size())
            return false;
    }
    else
    {
        for (size_t i = chain.size(); i-- > 0 && own < 0;)
            if (chain[i].typeHash == ownHash)
                own = ptrdiff_t(i);
        // Covers both a building that is not in the chain (-1) and one with nothing below it (0).
        if (own <= 0)
            return false;
    }

    // Only records found count against the limit. With limit 1, if the nearest link has no record,
    // the walk goes on and sets the next one that does.
    int32_t changed = 0;
    const ptrdiff_t step = upwards ? 1 : -1;
    for (ptrdiff_t i = own + step; i >= 0 && size_t(i) < chain.size() && (limit == -1 || changed < limit); i += step)
    {
        const StrategicViewBuildingChainLink& link = chain[size_t(i)];
        // A level 0 link holds a district type hash, the others a building type hash, so each
        // needs its own conversion, layer and list.
        if (link.level == 0)
        {
            const uint32_t district = lists.typeIndex(kTypeDistrict, link.typeHash);
            if (district == kNoType)
                continue;
            const uint64_t sortKey = StrategicView_SpriteSortKey(x, y, lists.mapHeight, kLayerDistrict, district);
            changed += MarkShown(*lists.districts, districtId, sortKey, shown) ? 1 : 0;
        }
        else
        {
            const uint32_t building = lists.typeIndex(kTypeBuilding, link.typeHash);
            if (building == kNoType)
                continue;
            const uint64_t sortKey = StrategicView_SpriteSortKey(x, y, lists.mapHeight, kLayerBuilding, building);
            changed += MarkShown(*lists.buildings, StrategicView_BuildingSpriteKey(plotCode, building), sortKey, shown)
                           ? 1
                           : 0;
        }
    }
    return changed > 0;
}
} // namespace

bool StrategicView_UpdateChainBelow(const SpriteChainLists& lists, const StrategicViewBuildingDef* art,
                                    int32_t buildingType, int32_t x, int32_t y, uint64_t districtId, int32_t shown,
                                    int32_t limit)
{
    return UpdateChain(lists, art, buildingType, x, y, districtId, shown, limit, false);
}

bool StrategicView_UpdateChainAbove(const SpriteChainLists& lists, const StrategicViewBuildingDef* art,
                                    int32_t buildingType, int32_t x, int32_t y, uint64_t districtId, int32_t shown,
                                    int32_t limit)
{
    return UpdateChain(lists, art, buildingType, x, y, districtId, shown, limit, true);
}
} // namespace StrategicView

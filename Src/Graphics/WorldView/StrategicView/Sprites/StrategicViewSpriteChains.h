#pragma once
// Building chains: of one district's chain on one plot only the highest built item is shown.
// These walk the chain from a building down (or up) and set the shown value of the district
// and building records they meet.
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTranslateConsumer.h"

#include <cstdint>

namespace StrategicView
{
class SpriteList;
struct StrategicViewBuildingDef;

struct SpriteChainLists
{
    const StrategicViewTranslateConsumer* translate = nullptr;
    SpriteList* districts = nullptr;
    SpriteList* buildings = nullptr;
    int32_t mapHeight = 0;
    // Gameplay type conversions; the game's type catalogue unless a caller supplies its own.
    uint32_t (*typeHash)(int32_t kind, uint32_t reference) = StrategicViewTypeHash;
    uint32_t (*typeIndex)(int32_t kind, uint32_t reference) = StrategicViewTypeIndex;
};

// Walks the items below the building, nearest first, setting at most `limit` of them (-1: all)
// to `shown`. True when anything changed; false for a missing art, type, plot, district or
// chain, or a building that is the chain's first item.
bool StrategicView_UpdateChainBelow(const SpriteChainLists& lists, const StrategicViewBuildingDef* art,
                                    int32_t buildingType, int32_t x, int32_t y, uint64_t districtId, int32_t shown,
                                    int32_t limit);
// The same upwards; false when the building is the chain's last item.
bool StrategicView_UpdateChainAbove(const SpriteChainLists& lists, const StrategicViewBuildingDef* art,
                                    int32_t buildingType, int32_t x, int32_t y, uint64_t districtId, int32_t shown,
                                    int32_t limit);
} // namespace StrategicView

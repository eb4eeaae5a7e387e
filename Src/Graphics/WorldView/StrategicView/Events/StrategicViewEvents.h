#pragma once
// The strategic view's game-core and serial event listeners (StrategicViewEventList.def is the
// list, in subscription order), and what their handlers edit: the loaded game's run state, the
// art and the game's answers, handed over as one target by the life cycle. Without a target
// every handler does nothing. Main thread only.
#include "Events/Events_Base.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>
#include <vector>

// Adds the 58 listeners, clearing the yield-icon layer flag of the last game; removes them and
// empties the highlight list.
void StrategicView_SubscribeEvents();
void StrategicView_UnsubscribeEvents();
// The listeners in the list, and how many the last subscription added (0 after removal).
uint32_t StrategicView_GetEventListenerCount();
uint32_t StrategicView_GetSubscribedEventListeners();

namespace StrategicView
{
class StrategicViewState;
class IStrategicViewMapSource;
class IStrategicViewTerrainArt;
class StrategicViewTranslateConsumer;
class StrategicViewSpriteConsumer;
class StrategicViewRouteConsumer;
struct StrategicViewTerrainBlendArt;
struct BlendCornersEntry;

// What the handlers ask of the game beyond the map.
class IStrategicViewEventGame
{
public:
    // The local player's visibility of a plot (0, 1, 2); false when there is no local player
    // whose visibility could be asked.
    virtual bool GetLocalVisibility(int32_t x, int32_t y, int32_t& visibility) = 0;
    virtual bool HasPlayer(int32_t player) = 0;
    // The player's current era (an index of the game's eras); false when the game has no such
    // player.
    virtual bool GetPlayerEra(int32_t player, int32_t& era) = 0;
    // The player interface's exclusion query: such an owner stays out of the grid.
    virtual bool IsPlayerExcluded(int32_t player) = 0;
    // A type the translation does not know, reported to the game's type database by kind
    // (StrategicViewTypeKind).
    virtual void ReportMissingType(int32_t kind, int32_t type) = 0;

protected:
    ~IStrategicViewEventGame() = default;
};

struct StrategicViewEventTarget
{
    StrategicViewState* state = nullptr;
    IStrategicViewMapSource* map = nullptr;
    const IStrategicViewTerrainArt* terrainArt = nullptr;
    const StrategicViewTranslateConsumer* translate = nullptr;
    const StrategicViewSpriteConsumer* sprites = nullptr;
    const StrategicViewRouteConsumer* routes = nullptr;
    const std::vector<StrategicViewTerrainBlendArt>* blends = nullptr;
    const std::vector<const BlendCornersEntry*>* blendCorners = nullptr;
    IStrategicViewEventGame* game = nullptr;
    // The map layout's world-to-hex rows: world (x, y) to axial (q, r).
    ZhqMatrixRow worldToHex = ZhqMatrixRow::Identity();
    // Type reference conversions for the building chains; the game's catalogue unless set.
    uint32_t (*typeHash)(int32_t kind, uint32_t reference) = nullptr;
    uint32_t (*typeIndex)(int32_t kind, uint32_t reference) = nullptr;
};

// Copies the target (null: none). The pointers must outlive the subscription.
void StrategicView_SetEventTarget(const StrategicViewEventTarget* target);
// Null while none is set or the state is missing.
const StrategicViewEventTarget* StrategicView_GetEventTarget();

// The subscription of one plain function to event E in the current instance of its system:
// the delegate {handler, shared adapter}, {null, null} for a null handler. Subscribing twice
// adds it twice. The removal goes through E's system with the same delegate.
using PlainEventHandler = void (*)(const void* payload);
template <typename E> uint32_t SubscribePlainHandler(PlainEventHandler handler)
{
    return Events::Subscribe<E>(Events::ListenerDelegate(handler));
}
void RemoveGameCoreHandler(uint32_t number, PlainEventHandler handler);
void RemoveSerialHandler(uint32_t number, PlainEventHandler handler);
} // namespace StrategicView

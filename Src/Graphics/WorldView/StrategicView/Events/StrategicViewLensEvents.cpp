// Lens, highlight and path events: the UI scripts' lens records become highlight colours and
// area layers in the grid, lens markers (sprite list 8) and edge markers (list 9).
#include "Graphics/WorldView/StrategicView/Events/StrategicViewEventHandlers.h"
#include "Graphics/WorldView/StrategicView/StrategicViewState.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewSpriteConsumer.h"
#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCellGrid.h"
#include "Graphics/WorldView/StrategicView/Sprites/StrategicViewSpriteList.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>
#include <vector>

using namespace StrategicView;

namespace
{
// LensUpdateArea and LensUpdatePath: the sprite hash, the layer, the id field and the two
// counts before the plots; then 64 entries {sprite hash, x, y, second x, second y, colour};
// the colour bytes of the area last.
constexpr size_t kAreaHashAt = 0;
// The layer and both counts are single bytes in the record, while the hash, the id and the
// coordinates take four bytes each.
constexpr size_t kAreaLayerAt = 4;
constexpr size_t kAreaIdAt = 8;
constexpr size_t kAreaCountAt = 12;
constexpr size_t kAreaEntryCountAt = 13;
constexpr size_t kAreaPlotsAt = 16;
// The plots fill 64 times 8 bytes, so the entries start at 16 + 512 = 528. The entries fill 64
// times 24 bytes, which puts the colour at 528 + 1536 = 2064. A change of the capacity moves both
// offsets.
constexpr size_t kAreaEntriesAt = 528;
constexpr size_t kAreaEntryBytes = 24;
constexpr size_t kAreaColourAt = 2064;
constexpr uint32_t kAreaCapacity = 64;

// Indexed by the event's direction, gives the bit number of the edge piece in the sprite flags.
// Direction 0 becomes bit 4 (mask 16), direction 1 becomes bit 0 (mask 1).
constexpr uint32_t kEdgeOfDirection[6] = {4, 0, 2, 5, 1, 3};
// Distance between the two marker slots of one edge: slots 0 to 5 hold the first marker of each
// direction, slots 6 to 11 the second.
constexpr uint32_t kEdgeMarkerOffset = 6;
constexpr uint32_t kNumbersLayer = 50;
constexpr uint32_t kAdjacencyArrow = Platform::HashStringConstexpr("AdjacencyArrow");
constexpr uint32_t kGrowthHex = Platform::HashStringConstexpr("CityPanel_HexBorderGrowth_Container");

// Area layers of the grid.
constexpr int32_t kMovementArea = 0;
constexpr int32_t kAttackArea = 1;
constexpr int32_t kGreatPeopleArea = 3;
constexpr int32_t kInArea = 0;
constexpr int32_t kOutOfArea = 255;

// Clearing a highlight writes this colour to the plot.
constexpr ZhqVector4 kCleared{0.0f, 0.0f, 0.0f, 0.0f};
constexpr ZhqVector4 kAttackColour{1.0f, 0.0f, 0.0f, 0.5f};
constexpr ZhqVector4 kPlacementColour{0.0f, 0.0f, 1.0f, 0.5f};
constexpr ZhqVector4 kMovementColour{0.0f, 1.0f, 0.0f, 0.5f};
constexpr ZhqVector4 kMaskColour{0.0f, 0.0f, 0.0f, 0.5f};

// What the lens handlers keep between events, for the whole run (a function-local static:
// its lists have destructors).
struct LensState
{
    // Plots whose highlight colour was set, cleared together.
    std::vector<EventPlot> highlights;
    // The plots layer 47 named, whose yields stay in view with layer 4 off.
    std::vector<EventPlot> cityYields;
    // The plot of the last selected-position event. It is kept so that the next world-position
    // event can take the old marker away.
    EventPlot selected{-1, -1};
    // Decides the state new edge markers start with, and whether layer 47 events have to set
    // marker states themselves.
    bool yieldIconsOn = false;
};
LensState& Lens()
{
    static LensState state;
    return state;
}

// Null when no sprite art is set, the hash is unknown or the definition has no render. The marker
// functions ask this before they touch the lens mask, so art that cannot be drawn leaves no bit
// behind.
const StrategicViewUILensDef* LensArt(const StrategicViewEventTarget& target, uint32_t hash)
{
    if (!target.sprites)
        return nullptr;
    const StrategicViewUILensDef* art = FindByNameHash(target.sprites->UILenses(), hash);
    return art && art->render ? art : nullptr;
}

// The plot's lens mask: one bit per lens layer with markers there.
uint64_t* LensMask(const StrategicViewEventTarget& target, int32_t x, int32_t y)
{
    StrategicViewCell* cell = target.state->GetGrid().GetCell(x, y);
    return cell ? &cell->m_uPlotSprites : nullptr;
}

bool HasLensBit(const StrategicViewEventTarget& target, int32_t x, int32_t y, uint32_t layer)
{
    const uint64_t* mask = IsPlotOnMap(target, x, y) ? LensMask(target, x, y) : nullptr;
    // The range test comes first because shifting a 64-bit value by 64 or more is undefined. The
    // shift binds tighter than the bit test, so this reads bit number layer.
    return mask && layer < 64 && (*mask >> layer & 1u) != 0;
}

uint32_t PlotCode(int32_t x, int32_t y)
{
    return StrategicView_SpritePlotCode(x, y);
}

SpriteList& List(const StrategicViewEventTarget& target, uint32_t list)
{
    return target.state->GetSprites().List(list);
}

// Colours the plot and remembers it for StrategicView_ClearHighlights. A plot highlighted twice is
// listed twice; clearing then writes the same colour again, but the highlight count includes both.
void Highlight(const StrategicViewEventTarget& target, EventPlot at, const ZhqVector4& colour)
{
    if (!IsPlotOnMap(target, at.x, at.y))
        return;
    Lens().highlights.push_back(at);
    target.state->GetGrid().SetPlotHighlight(MakePlotKey(at.x, at.y), colour);
}

void SetArea(const StrategicViewEventTarget& target, int32_t area, EventPlot at, int32_t value)
{
    if (IsPlotOnMap(target, at.x, at.y))
        target.state->GetGrid().SetPlotArea(area, MakePlotKey(at.x, at.y), value);
}

// What the lens records carry, cut to what they hold.
struct AreaEntry
{
    uint32_t hash;
    // On the path event, second is the plot the step leads to (layer 37) or the plot to highlight
    // (layer 39). The area event does not use it.
    EventPlot plot, second;
};
struct AreaRecord
{
    uint32_t hash = 0;
    uint32_t layer = 0;
    int32_t id = 0;
    // Only the first count plots and the first entryCount entries are filled; loops must stop
    // there.
    uint32_t count = 0;
    EventPlot plots[kAreaCapacity];
    uint32_t entryCount = 0;
    AreaEntry entries[kAreaCapacity];
    uint32_t colour = 0;
};
// Copies the record field by field from its byte offsets, so the handlers work on typed values.
// The handler name goes along to CapEventCount with each count.
AreaRecord ReadArea(const void* record, const char* handler)
{
    AreaRecord area;
    area.hash = RecordField<uint32_t>(record, kAreaHashAt);
    area.layer = RecordField<uint8_t>(record, kAreaLayerAt);
    area.id = RecordField<int32_t>(record, kAreaIdAt);
    // The cap has to come before the loop: the array holds 64 plots, while a byte count can say up
    // to 255.
    area.count = CapEventCount(handler, RecordField<uint8_t>(record, kAreaCountAt), kAreaCapacity);
    for (uint32_t i = 0; i < area.count; ++i)
        area.plots[i] = RecordPlot(record, kAreaPlotsAt + 8 * i);
    area.entryCount = CapEventCount(handler, RecordField<uint8_t>(record, kAreaEntryCountAt), kAreaCapacity);
    for (uint32_t i = 0; i < area.entryCount; ++i)
    {
        // Entry 2 starts at 528 + 48 = 576: its hash is there, its plot at 580 and its second plot
        // at 588. The entry's own colour, the last four bytes, is not read.
        const size_t at = kAreaEntriesAt + kAreaEntryBytes * i;
        area.entries[i] = {RecordField<uint32_t>(record, at), RecordPlot(record, at + 4), RecordPlot(record, at + 12)};
    }
    area.colour = RecordField<uint32_t>(record, kAreaColourAt);
    return area;
}

// Markers of the second list: each on its plot with its own sprite.
void AddEntryMarkers(const AreaRecord& area, uint32_t layer)
{
    for (uint32_t i = 0; i < area.entryCount; ++i)
        StrategicView_AddLensMarker(area.entries[i].plot.x, area.entries[i].plot.y, area.entries[i].hash, layer, 0);
}

// The first edge direction from 0 whose offset-0 edge marker of layer 4 the plot lacks; 6 when
// it has all six.
uint32_t FirstFreeEdge(const StrategicViewEventTarget& target, EventPlot at)
{
    const SpriteList& edges = List(target, kListLensEdge);
    // The search compares the sort key as well as the marker key, so it must be built with the
    // same plot, lens layer and marker layer as the markers it looks for.
    const uint64_t sortKey =
        StrategicView_SpriteSortKey(at.x, at.y, target.state->GetMapHeight(), kLayerLens, kYieldIconsLayer);
    // Only offset 0 is probed, so a second marker at offset 6 does not make an edge count as
    // taken. With edges 0 and 1 taken the result is 2.
    for (uint32_t k = 0; k < 6; ++k)
        if (!HasSpriteWithSortKey(edges, StrategicView_LensEdgeSpriteKey(PlotCode(at.x, at.y), k, 0, kYieldIconsLayer),
                                  sortKey))
            return k;
    return 6;
}

// Layer 4's edge markers follow the plot's visibility (state -1) or take the given state: for
// each key the first record, when it carries its direction's bit.
void WalkYieldEdgeMarkers(const StrategicViewEventTarget& target, int32_t fixedState)
{
    // Several records may share one key. The set lets only the first of them through, and that one
    // alone is updated.
    std::unordered_set<uint64_t> seen;
    const StrategicViewCellGrid& grid = target.state->GetGrid();
    for (SpriteRecord& record : List(target, kListLensEdge).Records())
    {
        // The key holds the layer in its lowest byte, the slot in the next byte and the plot code
        // from bit 16 up.
        if (!seen.insert(record.key).second || (record.key & 0xFF) != kYieldIconsLayer)
            continue;
        const uint32_t slot = uint32_t(record.key >> 8) & 0xFF;
        if (slot >= 2 * kEdgeMarkerOffset)
            continue;
        // Both slots of an edge lead back to one direction: slot 2 and slot 8 both give 2.
        const uint32_t direction = slot % kEdgeMarkerOffset;
        // The column is in the low 16 bits of the code and the row in the 16 above, so 0x00050003
        // is column 3, row 5.
        const uint32_t code = uint32_t(record.key >> 16);
        const int32_t visibility = grid.GetPlotVisibility(MakePlotKey(int32_t(code & 0xFFFF), int32_t(code >> 16)));
        // Plots with visibility 0 are passed over even when a fixed state is given, so their
        // markers keep the state they had.
        if (visibility <= 0 || !(record.flags & (1u << direction)))
            continue;
        record.flags |= kSpriteDirty;
        // A negative fixedState selects the visibility, which is 1 or 2 at this point; layer off
        // passes 0 instead.
        record.state = fixedState < 0 ? visibility : fixedState;
    }
}

// Shared by the focus and unfocus events, which differ only in the value written. The record
// arrives untyped and is read as LensFocusHexData for both, so the two events must keep that
// layout.
void SetLensFocus(const void* record, uint8_t focus)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    const auto* focusRecord = static_cast<const SerialEvent::LensFocusHexData*>(record);
    const uint32_t layer = focusRecord->m_uLayer;
    // The mask bit is asked first, so a plot without a marker of this layer causes no focus
    // change.
    if (target && layer < kLensLayerCount && HasLensBit(*target, focusRecord->m_iX, focusRecord->m_iY, layer))
        target->state->GetSprites().SetFocus(
            StrategicView_LensSpriteKey(PlotCode(focusRecord->m_iX, focusRecord->m_iY), layer), focus);
}

// Finds the digit's art by hashing its name, so the number shown depends on the sprite names in
// the art. The buffer is large enough for any 32-bit value: 17 letters, at most 11 characters of
// number and the terminator make 29.
void AddDigitMarker(int32_t x, int32_t y, int32_t value, uint32_t bits)
{
    char name[32];
    std::snprintf(name, sizeof name, "MoveCounter_Digit%i", value);
    StrategicView_AddLensMarker(x, y, Platform::HashString(name), kNumbersLayer, bits);
}

// Rounds halves away from zero; false for values no plot could have.
bool RoundToPlotCoordinate(float value, int32_t& out)
{
    // Converting a float that is not finite or lies outside the int32 range is undefined, so such
    // values are refused before the cast. The limit of 1.0e8 is well inside that range.
    if (!std::isfinite(value) || std::fabs(value) > 1.0e8f)
        return false;
    out = int32_t(std::round(value));
    return true;
}
} // namespace

namespace StrategicView
{
// Adds a marker to list 8 and sets the plot's bit for the layer. The bits choose which pieces of
// the sprite the marker stands for; 0 means no particular piece. Off-map plots, layers out of
// range and unknown sprites are ignored.
void StrategicView_AddLensMarker(int32_t x, int32_t y, uint32_t spriteHash, uint32_t layer, uint32_t bits)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    if (!target || layer >= kLensLayerCount || !IsPlotOnMap(*target, x, y))
        return;
    const StrategicViewUILensDef* art = LensArt(*target, spriteHash);
    if (!art)
        return;
    // The bit is set before the duplicate test, so it is there whether or not a record is added.
    // StrategicView_OnLensClear finds the plots to empty by this bit.
    if (uint64_t* mask = LensMask(*target, x, y))
        *mask |= uint64_t(1) << layer;
    const uint64_t key = StrategicView_LensSpriteKey(PlotCode(x, y), layer);
    SpriteList& markers = List(*target, kListLens);
    // A marker that shares a piece with the first record of this key is not repeated. With bits 0
    // the test cannot match, so such a marker is appended each time; callers that want to replace
    // one must remove it first.
    if (const SpriteRecord* first = markers.FindByKey(key); first && (first->flags & bits) != 0)
        return;
    SpriteRecord record = MakeEventSprite(*target, x, y, kLayerLens, layer, 2, *art);
    record.key = key;
    // Replaces the flags the sprite was made with. The mask keeps stray bits of the caller out of
    // the other flags.
    record.flags = uint8_t(kSpriteDirty | (bits & kSpritePieceMask));
    markers.Append(record);
}

// The counterpart for list 9. It makes no duplicate test; the caller picks a free edge, as the
// layer 4 area event does through FirstFreeEdge.
void StrategicView_AddLensEdgeMarker(int32_t x, int32_t y, uint32_t spriteHash, uint32_t layer, uint32_t direction,
                                     uint32_t offset)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    if (!target || layer >= kLensLayerCount || direction >= 6 || !IsPlotOnMap(*target, x, y))
        return;
    const StrategicViewUILensDef* art = LensArt(*target, spriteHash);
    if (!art)
        return;
    if (uint64_t* mask = LensMask(*target, x, y))
        *mask |= uint64_t(1) << layer;
    // With the yield icons off the marker is still created, but in state 0. The next layer-on
    // event then gives it the state of the plot's visibility, if that is above 0.
    const int32_t state = Lens().yieldIconsOn ? target->state->GetGrid().GetPlotVisibility(MakePlotKey(x, y)) : 0;
    SpriteRecord record = MakeEventSprite(*target, x, y, kLayerLens, layer, state, *art);
    record.key = StrategicView_LensEdgeSpriteKey(PlotCode(x, y), direction, offset, layer);
    // The flag names the direction without the offset, so both markers of an edge carry the same
    // bit. The functions that change states test this bit before they write.
    record.flags = uint8_t(kSpriteDirty | 1u << direction);
    List(*target, kListLensEdge).Append(record);
}

// Leaves the plot's lens mask as it is; StrategicView_OnLensClear drops the bits itself once the
// markers are gone.
void StrategicView_RemoveLensMarker(int32_t x, int32_t y, uint32_t layer)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    if (target && IsPlotOnMap(*target, x, y))
        target->state->GetSprites().RemoveByKey(kListLens, StrategicView_LensSpriteKey(PlotCode(x, y), layer));
}

// Takes the marker at offset 0 and the one at the given offset, so one call empties both slots of
// the edge. The lens mask is not changed.
void StrategicView_RemoveLensEdgeMarkers(int32_t x, int32_t y, uint32_t layer, uint32_t direction, uint32_t offset)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    if (!target || !IsPlotOnMap(*target, x, y))
        return;
    SpriteBuilder& sprites = target->state->GetSprites();
    sprites.RemoveByKey(kListLensEdge, StrategicView_LensEdgeSpriteKey(PlotCode(x, y), direction, 0, layer));
    sprites.RemoveByKey(kListLensEdge, StrategicView_LensEdgeSpriteKey(PlotCode(x, y), direction, offset, layer));
}

void StrategicView_SetLensEdgeMarkerState(int32_t x, int32_t y, uint32_t layer, int32_t state, uint32_t direction,
                                          uint32_t offset)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    if (!target || direction >= 6 || !IsPlotOnMap(*target, x, y))
        return;
    SpriteList& edges = List(*target, kListLensEdge);
    // Goes over both slots of the edge. A missing marker is skipped, so callers may loop over all
    // six directions without knowing which exist. The plot's visibility is not consulted.
    for (uint32_t shift : {0u, offset})
    {
        SpriteRecord* record =
            edges.FindByKey(StrategicView_LensEdgeSpriteKey(PlotCode(x, y), direction, shift, layer));
        if (record && (record->flags & (1u << direction)))
        {
            record->flags |= kSpriteDirty;
            record->state = state;
        }
    }
}

// Turns a step between neighbouring plots into the piece bit of the edge it crosses. The column
// offsets depend on whether the starting row is odd: (3, 3) to (4, 4) and (3, 2) to (3, 3) both
// cross edge 4 and give 16.
uint32_t StrategicView_PathStepBit(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY)
{
    static constexpr int32_t kEven[6][2] = {{1, 0}, {-1, 0}, {0, -1}, {-1, 1}, {0, 1}, {-1, -1}};
    static constexpr int32_t kOdd[6][2] = {{1, 0}, {-1, 0}, {1, -1}, {0, 1}, {1, 1}, {0, -1}};
    // The difference is taken in 64 bits, because extreme coordinates from an event could overflow
    // 32.
    const int64_t dx = int64_t(toX) - fromX;
    const int64_t dy = int64_t(toY) - fromY;
    const auto& offsets = (fromY & 1) ? kOdd : kEven;
    for (uint32_t edge = 0; edge < 6; ++edge)
        if (offsets[edge][0] == dx && offsets[edge][1] == dy)
            return 1u << edge;
    // Plots that are not neighbours, or are the same plot, give 0, which makes AddLensMarker place
    // a marker without a piece.
    return 0;
}

// Clears the highlights of all layers together, since the list does not record which layer set
// them. Without a target the grid is left alone, but the list is still emptied.
void StrategicView_ClearHighlights()
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    if (target)
        for (const EventPlot& at : Lens().highlights)
            if (IsPlotOnMap(*target, at.x, at.y))
                target->state->GetGrid().SetPlotHighlight(MakePlotKey(at.x, at.y), kCleared);
    Lens().highlights.clear();
}

// Applies the matrix to the row vector (x, y, 0, 1), rounds both axial coordinates and converts
// them to a map plot. {-9999, -9999} marks a position that could not be rounded.
EventPlot StrategicView_WorldToPlot(const ZhqMatrixRow& worldToHex, float x, float y)
{
    const float q = x * worldToHex.mRow0.x + y * worldToHex.mRow1.x + worldToHex.mRow3.x;
    const float r = y * worldToHex.mRow1.y + x * worldToHex.mRow0.y + worldToHex.mRow3.y;
    int32_t column = 0, row = 0;
    if (!RoundToPlotCoordinate(q, column) || !RoundToPlotCoordinate(r, row))
        return {-9999, -9999};
    // Every second row shifts the column by one. Under identity rows, world (2.4, 3.0) rounds to q
    // 2, r 3 and becomes column 2 + 1 = 3, row 3.
    return {column + (row >> 1), row};
}

// Resets the layer flag only; the highlight list, the city yield plots and the selected plot stay.
void StrategicView_ResetLensState()
{
    Lens().yieldIconsOn = false;
}

// Forgets the plots without recolouring them, unlike StrategicView_ClearHighlights, and so needs
// no target.
void StrategicView_ReleaseLensHighlights()
{
    Lens().highlights.clear();
}

bool StrategicView_IsYieldIconLayerOn()
{
    return Lens().yieldIconsOn;
}

uint32_t StrategicView_GetHighlightCount()
{
    return uint32_t(Lens().highlights.size());
}

EventPlot StrategicView_GetSelectedPlot()
{
    return Lens().selected;
}
} // namespace StrategicView

void StrategicView_OnHexHighlightChanged(const SerialEvent::HexHighlightChanged::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    if (!target || record->m_uLayer >= kLensLayerCount)
        return;
    const uint32_t count = CapEventCount(__func__, record->m_uCount, SerialEvent::HexHighlightData::kMaxHexes);
    // An empty list is a request to clear, and it clears the highlights of every layer, not just
    // the one named.
    if (count == 0)
    {
        StrategicView_ClearHighlights();
        return;
    }
    // Layers other than 51 to 53 keep this colour, so their event wipes the highlight of the plots
    // it names.
    ZhqVector4 colour = kCleared;
    switch (record->m_uLayer)
    {
    case 51:
        colour = kAttackColour;
        break;
    case 52:
        colour = kPlacementColour;
        break;
    case 53:
        colour = kMovementColour;
        break;
    default:
        break;
    }
    for (uint32_t i = 0; i < count; ++i)
        Highlight(*target, {record->m_aHexes[i].m_iX, record->m_aHexes[i].m_iY}, colour);
}

void StrategicView_OnLensLayerOn(const SerialEvent::LensLayerOn::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    if (!target || record->m_uLayer != kYieldIconsLayer)
        return;
    WalkYieldEdgeMarkers(*target, -1);
    Lens().yieldIconsOn = true;
}

void StrategicView_OnLensLayerOff(const SerialEvent::LensLayerOff::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    if (!target || record->m_uLayer != kYieldIconsLayer)
        return;
    // This has to run before the loop over the city plots: it sets visible yield markers to 0, and
    // the loop then raises those of the cities back to 2.
    WalkYieldEdgeMarkers(*target, 0);
    Lens().yieldIconsOn = false;
    // The cities' yields stay in view with the layer off.
    for (const EventPlot& at : Lens().cityYields)
        for (uint32_t k = 0; k < 6; ++k)
            StrategicView_SetLensEdgeMarkerState(at.x, at.y, kYieldIconsLayer, 2, k, kEdgeMarkerOffset);
}

void StrategicView_OnLensFocusHex(const SerialEvent::LensFocusHex::Data* record)
{
    SetLensFocus(record, kSpriteFocused);
}

void StrategicView_OnLensUnFocusHex(const SerialEvent::LensUnFocusHex::Data* record)
{
    SetLensFocus(record, 0);
}

void StrategicView_OnLensBonusDistict(const SerialEvent::LensBonusDistict::Data* record)
{
    // The event's value is the hash of the sprite to show.
    StrategicView_AddLensMarker(record->m_iX, record->m_iY, uint32_t(record->m_iValue), record->m_uLayer, 0);
}

void StrategicView_OnLensAdjacentBonusDistict(const SerialEvent::LensAdjacentBonusDistict::Data* record)
{
    const int32_t direction = record->m_iValueB;
    // A direction outside 0 to 5 must not index the table; it gives 0, an arrow without a piece.
    // Direction 2 maps to edge 2 and gives the bit 4.
    const uint32_t bits = direction >= 0 && direction < 6 ? 1u << kEdgeOfDirection[direction] : 0u;
    StrategicView_AddLensMarker(record->m_iX, record->m_iY, kAdjacencyArrow, record->m_uLayer, bits);
}

void StrategicView_OnLensUpdateGrowthHex(const SerialEvent::LensUpdateGrowthHex::Data* record)
{
    // A negative layer turns into a very large unsigned number and fails the range test below.
    const uint32_t layer = uint32_t(record->m_iValueB);
    if (layer >= kLensLayerCount)
        return;
    // The removal comes first because a marker with bits 0 is appended without a duplicate test,
    // so repeated updates would pile up.
    StrategicView_RemoveLensMarker(record->m_iX, record->m_iY, layer);
    StrategicView_AddLensMarker(record->m_iX, record->m_iY, kGrowthHex, layer, 0);
}

void StrategicView_OnAddNumberToPath(const SerialEvent::AddNumberToPath::Data* record)
{
    const int32_t n = record->m_iNumber;
    // One digit uses a single centred or split piece choice by bits: 7 is added with bit 1, while
    // 37 becomes 7 with bit 4 and 3 with bit 2. The two digits share a key, and their differing
    // bits let the second one past the duplicate test.
    if (n / 10 <= 0)
    {
        AddDigitMarker(record->m_iX, record->m_iY, n, 1);
        return;
    }
    AddDigitMarker(record->m_iX, record->m_iY, n % 10, 4);
    AddDigitMarker(record->m_iX, record->m_iY, n / 10, 2);
}

void StrategicView_OnLensUpdateSelectedPosition(const SerialEvent::LensUpdateSelectedPosition::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    const uint32_t layer = record->m_uLayer;
    if (!target || layer >= kLensLayerCount)
        return;
    const uint32_t hash = uint32_t(record->m_iValueA);
    // The flag tells how to read the two position fields: as plot numbers when false, as world
    // coordinates when true.
    if (!record->m_bValueB)
    {
        // A plot: its two 32-bit numbers as posted; the previous marker stays.
        int32_t x = 0, y = 0;
        // The field is declared as a float but carries the bits of an integer here, so the bytes
        // are copied; a numeric conversion would give a different number.
        std::memcpy(&x, &record->m_fX, sizeof x);
        std::memcpy(&y, &record->m_fY, sizeof y);
        Lens().selected = {x, y};
        StrategicView_AddLensMarker(x, y, hash, layer, 0);
        return;
    }
    // The old marker goes before the new sprite is looked up, so a hash without art simply takes
    // the marker away.
    StrategicView_RemoveLensMarker(Lens().selected.x, Lens().selected.y, layer);
    if (!LensArt(*target, hash))
        return;
    const EventPlot at = StrategicView_WorldToPlot(target->worldToHex, record->m_fX, record->m_fY);
    // Tests for the failure value of StrategicView_WorldToPlot; the remembered plot then stays
    // unchanged.
    if (at.x < -9998 || at.y < -9998)
        return;
    Lens().selected = at;
    StrategicView_AddLensMarker(at.x, at.y, hash, layer, 0);
}

void StrategicView_OnLensUpdatePath(const SerialEvent::LensUpdatePath::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    if (!target)
        return;
    const AreaRecord path = ReadArea(record, __func__);
    if (path.layer != 37 && path.layer != 39)
        return;
    // Each plot but the last gets a marker whose piece points at the next one, so three plots give
    // two markers. Writing i + 1 < count also keeps an empty path from wrapping below zero.
    for (uint32_t i = 0; i + 1 < path.count; ++i)
    {
        const EventPlot from = path.plots[i], to = path.plots[i + 1];
        StrategicView_AddLensMarker(from.x, from.y, path.hash, path.layer,
                                    StrategicView_PathStepBit(from.x, from.y, to.x, to.y));
    }
    for (uint32_t i = 0; i < path.entryCount; ++i)
    {
        const AreaEntry& entry = path.entries[i];
        // On layer 37 an entry is a step with its own sprite, from its plot to its second plot. On
        // layer 39 only the second plot matters, and it is highlighted.
        if (path.layer == 37)
            StrategicView_AddLensMarker(
                entry.plot.x, entry.plot.y, entry.hash, path.layer,
                StrategicView_PathStepBit(entry.plot.x, entry.plot.y, entry.second.x, entry.second.y));
        else
            Highlight(*target, entry.second, kMovementColour);
    }
}

void StrategicView_OnLensUpdateArea(const SerialEvent::LensUpdateArea::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    if (!target)
        return;
    const AreaRecord area = ReadArea(record, __func__);
    switch (area.layer)
    {
    case 42:
    {
        // No plots means no mask; without this test the loops below would darken the whole map.
        if (area.count == 0)
            break;
        const int32_t width = target->state->GetMapWidth();
        for (int32_t y = 0; y < target->state->GetMapHeight(); ++y)
            for (int32_t x = 0; x < width; ++x)
                if (std::none_of(area.plots, area.plots + area.count,
                                 [&](const EventPlot& p) { return p.x == x && p.y == y; }))
                    Highlight(*target, {x, y}, kMaskColour);
        break;
    }
    case kYieldIconsLayer:
        // The free edge is searched anew for each plot, so a plot listed three times fills three
        // edges in turn, starting from the first free one.
        for (uint32_t i = 0; i < area.count; ++i)
            if (const uint32_t k = FirstFreeEdge(*target, area.plots[i]); k < 6)
                StrategicView_AddLensEdgeMarker(area.plots[i].x, area.plots[i].y, area.hash, kYieldIconsLayer, k, 0);
        for (uint32_t i = 0; i < area.entryCount; ++i)
        {
            // A plot with no yield marker yet has no edge to pair the second marker with.
            const uint32_t n = FirstFreeEdge(*target, area.entries[i].plot);
            // The second marker goes on the last edge before the first free one. With edges 0 to 2
            // taken n is 3, so it lands on edge 2 at offset 6. A result of 6, no free edge, adds
            // nothing.
            if (n >= 1 && n <= 5)
                StrategicView_AddLensEdgeMarker(area.entries[i].plot.x, area.entries[i].plot.y, area.entries[i].hash,
                                                kYieldIconsLayer, n - 1, kEdgeMarkerOffset);
        }
        break;
    // Red is the lowest colour byte, then green, then blue; the alpha is fixed at one half.
    // 0x000080FF gives red 255/256, green 0.5 and blue 0.
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    {
        // Bytes times 1/256: 255 stays just below full.
        const ZhqVector4 colour{float(area.colour & 0xFF) / 256.0f, float(area.colour >> 8 & 0xFF) / 256.0f,
                                float(area.colour >> 16 & 0xFF) / 256.0f, 0.5f};
        for (uint32_t i = 0; i < area.count; ++i)
            Highlight(*target, area.plots[i], colour);
        break;
    }
    case 36:
        // A negative id drops the whole event, the entry markers included.
        if (area.id < 0)
            break;
        for (uint32_t i = 0; i < area.count; ++i)
            SetArea(*target, kGreatPeopleArea, area.plots[i], kInArea);
        AddEntryMarkers(area, 36);
        break;
    // The plots share the record's sprite, while each entry brings its own.
    case 38:
    case 48:
        for (uint32_t i = 0; i < area.count; ++i)
            StrategicView_AddLensMarker(area.plots[i].x, area.plots[i].y, area.hash, area.layer, 0);
        AddEntryMarkers(area, area.layer);
        break;
    case 44:
        if (area.id < 0 || area.count == 0)
            break;
        for (uint32_t i = 0; i < area.count; ++i)
            SetArea(*target, kMovementArea, area.plots[i], kInArea);
        break;
    case 46:
        if (area.id < 0)
            break;
        for (uint32_t i = 0; i < area.count; ++i)
            SetArea(*target, kAttackArea, area.plots[i], kInArea);
        AddEntryMarkers(area, 46);
        break;
    case 47:
        for (uint32_t i = 0; i < area.count; ++i)
        {
            // With the icon layer on, the markers already follow visibility and are left alone.
            // With it off they are in state 0 and have to be raised to 2 here.
            if (!Lens().yieldIconsOn)
                for (uint32_t k = 0; k < 6; ++k)
                    StrategicView_SetLensEdgeMarkerState(area.plots[i].x, area.plots[i].y, kYieldIconsLayer, 2, k,
                                                         kEdgeMarkerOffset);
            // Remembered in either case, because StrategicView_OnLensLayerOff needs the list to
            // bring these yields back.
            if (IsPlotOnMap(*target, area.plots[i].x, area.plots[i].y))
                Lens().cityYields.push_back(area.plots[i]);
        }
        break;
    case 51:
    case 52:
    case 53:
    {
        const ZhqVector4& colour = area.layer == 51   ? kAttackColour
                                   : area.layer == 52 ? kPlacementColour
                                                      : kMovementColour;
        for (uint32_t i = 0; i < area.count; ++i)
            Highlight(*target, area.plots[i], colour);
        break;
    }
    default:
        break;
    }
}

void StrategicView_OnLensClear(const SerialEvent::LensClear::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    const uint32_t layer = record->m_uLayer;
    if (!target || layer >= kLensLayerCount)
        return;
    const uint32_t count = CapEventCount(__func__, record->m_uCount, SerialEvent::LensClearData::kMaxHexes);
    auto plotAt = [&](uint32_t i) { return EventPlot{record->m_aHexes[i].m_iX, record->m_aHexes[i].m_iY}; };
    switch (layer)
    {
    // The plots named in the record play no part: clearing one of these layers clears the
    // highlights set by all of them.
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 42:
    case 51:
    case 52:
    case 53:
        StrategicView_ClearHighlights();
        return;
    // Layer 44 puts no markers on the map, so only the area value is reset.
    case 44:
        for (uint32_t i = 0; i < count; ++i)
            SetArea(*target, kMovementArea, plotAt(i), kOutOfArea);
        return;
    case 46:
    case 36:
        for (uint32_t i = 0; i < count; ++i)
        {
            SetArea(*target, layer == 46 ? kAttackArea : kGreatPeopleArea, plotAt(i), kOutOfArea);
            StrategicView_RemoveLensMarker(plotAt(i).x, plotAt(i).y, layer);
        }
        return;
    case 47:
        if (!Lens().yieldIconsOn)
            for (uint32_t i = 0; i < count; ++i)
                for (uint32_t k = 0; k < 6; ++k)
                    StrategicView_SetLensEdgeMarkerState(plotAt(i).x, plotAt(i).y, kYieldIconsLayer, 0, k,
                                                         kEdgeMarkerOffset);
        // The whole list is forgotten, even when the record names only some of its plots.
        Lens().cityYields.clear();
        return;
    default:
        break;
    }

    // Any other layer: its markers go from the named plots, or from every plot of the map.
    std::vector<EventPlot> candidates;
    // With the whole-layer flag set, the plots in the record are ignored.
    if (record->m_bWholeLayer != 0)
    {
        for (int32_t y = 0; y < target->state->GetMapHeight(); ++y)
            for (int32_t x = 0; x < target->state->GetMapWidth(); ++x)
                candidates.push_back({x, y});
    }
    else
        for (uint32_t i = 0; i < count; ++i)
            candidates.push_back(plotAt(i));
    std::vector<EventPlot> cleared;
    for (const EventPlot& at : candidates)
    {
        // Skips plots that are off the map or have no marker of this layer, which spares a
        // whole-layer clear the key removals for empty plots.
        if (!HasLensBit(*target, at.x, at.y, layer))
            continue;
        // Yield markers are in the edge list, so all six directions are emptied at both offsets;
        // the other layers remove their marker from list 8.
        if (layer == kYieldIconsLayer)
            for (uint32_t k = 0; k < 6; ++k)
                StrategicView_RemoveLensEdgeMarkers(at.x, at.y, kYieldIconsLayer, k, kEdgeMarkerOffset);
        else
            StrategicView_RemoveLensMarker(at.x, at.y, layer);
        cleared.push_back(at);
    }
    // The bits drop only after the removal loop, and only for this layer: clearing layer 4 takes
    // out the value 16 and leaves the rest of the mask.
    for (const EventPlot& at : cleared)
        if (uint64_t* mask = LensMask(*target, at.x, at.y))
            *mask &= ~(uint64_t(1) << layer);
    // Path events on layer 39 also highlight plots, so clearing that layer has to take the
    // highlights along with the markers.
    if (layer == 39)
        StrategicView_ClearHighlights();
}

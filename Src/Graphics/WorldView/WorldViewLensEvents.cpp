// Lens, highlight and presentation events: each record goes to the overlay that draws it,
// and the colouring lenses switch the overlay draw mask. Also the wonder reveal, selection,
// simulated unit positions and the combat view.
#include "Graphics/WorldView/Overlays/OverlayDrawMask.h"
#include "Graphics/WorldView/WorldViewEventHandlers.h"
#include "Graphics/WorldView/WorldViewEventRules.h"
#include "Graphics/Scene/VisualEffectSystem/VFXRequests.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Overlays/BorderedHighlightsOverlay.h"
#include "Graphics/WorldView/Overlays/CultureBordersOverlay.h"
#include "Graphics/WorldView/Overlays/HexHighlightOverlay.h"
#include "Graphics/WorldView/Overlays/LensModels/LensModelContext.h"
#include "Graphics/WorldView/Overlays/LensModels/LensModelSystem.h"
#include "Graphics/WorldView/Overlays/LensModels/WorldViewLensModels.h"
#include "Graphics/WorldView/Overlays/OneTurnBorderOverlay.h"
#include "Graphics/WorldView/Overlays/PathOverlay.h"
#include "Graphics/WorldView/Overlays/RangeArrows.h"
#include "Graphics/WorldView/Overlays/WorldViewRangeArrows.h"
#include "Graphics/WorldView/Overlays/ReligionBorderOverlay.h"
#include "Graphics/WorldView/Overlays/RouteOverlay.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/WorldViewWonderMovies.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Platform/NumberConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace WorldViewInternal;
using namespace WorldViewEvents;
using namespace OverlayDrawMask;

namespace
{
// LensUpdateArea and LensUpdatePath: the value, the layer and the plot count before the plots.
constexpr size_t kUpdateValueAt = 0;
// Byte offsets into the record. The layer and both counts are read as single bytes, the value and
// the player as 32-bit numbers.
constexpr size_t kUpdateLayerAt = 4;
constexpr size_t kUpdateCountAt = 12;
constexpr size_t kPathPlayerAt = 8;
// The number of eight-byte slots between the first hex and the tail field, so it follows the
// record's layout. AreaOf applies its own limit to the same count byte.
constexpr uint32_t kUpdateCapacity = static_cast<uint32_t>(
    (offsetof(SerialEvent::LensUpdateData, m_iTail) - offsetof(SerialEvent::LensUpdateData, m_aHexes)) /
    sizeof(uint64_t));
constexpr uint32_t kClearCapacity = SerialEvent::LensClearData::kMaxHexes;
constexpr uint32_t kHighlightCapacity = SerialEvent::HexHighlightData::kMaxHexes;
// CombatVisBegin and CombatVisEnd: the mask after the four combatants.
constexpr size_t kCombatMaskAt = 32;
// Part of the key under which the selection effect is both started and stopped, so the two places
// must use the same number.
constexpr uint32_t kSelectionLayer = 41;
constexpr uint32_t kYieldIconsLayer = 4;
// The lens models' view of an area or path record: style, layer, the two counts, 64 plots,
// then 64 links of {overlay hash, from x, y, to x, y, colour}.
constexpr size_t kAreaStyleAt = 0;
constexpr size_t kAreaLinkCountAt = 13;
constexpr size_t kAreaPlotsAt = 16;
// The links follow the 64 plots of 8 bytes each: 16 + 64 * 8 = 528.
constexpr size_t kAreaLinksAt = 528;
constexpr size_t kAreaLinkBytes = 24;

// The yield icons were hidden by the wonder reveal and come back after it.
bool g_bYieldIconsHidden = false;

// Bits are cleared first and set second, so a bit named in both ends up on. Callers can thus clear
// a whole group and set the one they want: mask 0110 with clear 0111 and set 0001 becomes 0001.
void ChangeMask(uint32_t clear, uint32_t set)
{
    OverlayDrawMask::Set((OverlayDrawMask::Get() & ~clear) | set);
}

uint64_t PlotKeyOf(const SerialEvent::HexEntry& hex)
{
    return MakePlotKey(hex.m_iX, hex.m_iY);
}

// The plot keys of an update record's first `count` hexes (count already capped).
struct RecordPlotKeys
{
    // The count must not exceed kUpdateCapacity, since the loop writes that many keys without a
    // check of its own.
    RecordPlotKeys(const SerialEvent::LensUpdateArea::Data* record, uint32_t count) : count(count)
    {
        for (uint32_t i = 0; i < count; ++i)
            keys[i] = PlotKeyOf(record->m_aHexes[i]);
    }
    uint64_t keys[kUpdateCapacity] = {};
    uint32_t count;
};

// Counts beyond the record's room are cut (with one line per handler and run).
LensModels::LensAreaRecord AreaOf(const void* record, const char* handler)
{
    LensModels::LensAreaRecord area;
    area.styleHash = Field<uint32_t>(record, kAreaStyleAt);
    area.layer = Field<uint8_t>(record, kUpdateLayerAt);
    // The cap also keeps the loop below inside the plots array of the result.
    area.plotCount = CapRecordCount(handler, Field<uint8_t>(record, kUpdateCountAt), LensModels::kMaxRecordPlots);
    // Plot 2, for example, has its x at byte 16 + 16 = 32 and its y at 36.
    for (uint32_t i = 0; i < area.plotCount; ++i)
        area.plots[i] = {Field<int32_t>(record, kAreaPlotsAt + 8 * i),
                         Field<int32_t>(record, kAreaPlotsAt + 8 * i + 4)};
    area.linkCount = CapRecordCount(handler, Field<uint8_t>(record, kAreaLinkCountAt), LensModels::kMaxRecordLinks);
    for (uint32_t i = 0; i < area.linkCount; ++i)
    {
        // Link 1 starts at 528 + 24 = 552: the hash there, the from plot at 556 and 560, the to
        // plot at 564 and 568. The colour in the last four bytes is not carried over.
        const size_t at = kAreaLinksAt + kAreaLinkBytes * i;
        area.links[i] = {Field<uint32_t>(record, at),
                         {Field<int32_t>(record, at + 4), Field<int32_t>(record, at + 8)},
                         {Field<int32_t>(record, at + 12), Field<int32_t>(record, at + 16)}};
    }
    return area;
}

// The record's pairs to the range arrows.
void AddRangeArrows(WorldViewRangeArrows& arrows, const void* record, const char* handler)
{
    // AreaOf has already capped the link count at the size of the pairs array.
    const LensModels::LensAreaRecord area = AreaOf(record, handler);
    RangeArrowPair pairs[LensModels::kMaxRecordLinks];
    for (uint32_t i = 0; i < area.linkCount; ++i)
        pairs[i] = {area.links[i].from.x, area.links[i].from.y, area.links[i].to.x, area.links[i].to.y};
    arrows.AddArrows(pairs, area.linkCount);
}

LensModels::LensClearRecord ClearOf(const SerialEvent::LensClearData& record)
{
    LensModels::LensClearRecord clear;
    clear.layer = record.m_uLayer;
    // Cut without a log line: WorldView_OnLensClear has already capped the count and logged any
    // excess.
    clear.plotCount = std::min<uint32_t>(record.m_uCount, LensModels::kMaxRecordPlots);
    for (uint32_t i = 0; i < clear.plotCount; ++i)
        clear.plots[i] = {record.m_aHexes[i].m_iX, record.m_aHexes[i].m_iY};
    // Only the exact value 1 means the whole layer; the highlight clear record is built with the
    // same test.
    clear.clearAll = record.m_bWholeLayer == 1;
    return clear;
}

// The hex highlights' view of an area record: the value behind the 64 links.
HexHighlightRecord HighlightOf(const SerialEvent::LensUpdateData* record, uint32_t layer, uint32_t count)
{
    // The result points at the record's own hexes, so it may be used only while the record is
    // alive.
    return {Field<uint32_t>(record, kAreaStyleAt), layer, count, record->m_aHexes, record->m_iTail};
}

// The selected position: a plot's two 32-bit numbers, or a world position's three floats.
PathSelectionRecord SelectionOf(const SerialEvent::LensSelectedPositionData* record)
{
    PathSelectionRecord selection;
    selection.styleHash = static_cast<uint32_t>(record->m_iValueA);
    selection.worldPosition = record->m_bValueB != 0;
    // For a plot these float fields carry the bits of an integer, so they are copied and not
    // converted. Plot number 5 stored that way is a tiny float that a cast would turn into 0.
    std::memcpy(&selection.plotX, &record->m_fX, sizeof selection.plotX);
    std::memcpy(&selection.plotY, &record->m_fY, sizeof selection.plotY);
    // Both readings are filled in every time; worldPosition tells which of them has meaning.
    selection.x = record->m_fX;
    selection.y = record->m_fY;
    std::memcpy(&selection.z, &record->m_iValueC, sizeof selection.z);
    return selection;
}

bool IsValidCombatant(uint64_t id)
{
    // An id is invalid when its low 16 bits or its high 32 bits are all ones. 0x000000030000FFFF
    // is refused and 0x0000000300000005 passes; bits 16 to 31 are not looked at.
    return (id & 0xFFFFu) != 0xFFFFu && (id >> 32) != 0xFFFFFFFFu;
}

void SetCombatantsVisible(const SerialEvent::CombatVisData* record, bool visible)
{
    WorldViewState& state = GetWorldViewState();
    const uint32_t worker = CallerWorkerIndex();
    // The mask lies behind four ids of eight bytes each, hence offset 32.
    const uint32_t mask = Field<uint32_t>(record, kCombatMaskAt);
    for (uint32_t i = 0; i < 4; ++i)
    {
        const uint64_t id = Field<uint64_t>(record, i * sizeof(uint64_t));
        if (!IsValidCombatant(id))
            continue;
        // Bit i stands for combatant i: a mask of 5 changes combatants 0 and 2 and leaves the
        // visibility of 1 and 3 alone.
        if (mask & (1u << i))
            state.units.SetVisible(worker, id, visible);
        // Done for each valid combatant, whether or not its bit is set, and after the visibility
        // change.
        state.units.RecomputePlotOfUnit(id);
    }
}

void SetLayer(uint32_t layer, bool on)
{
    WorldViewState& state = GetWorldViewState();
    // The layer's class decides which system owns the switch. Layers of class kOther ignore on and
    // off here, though area and clear records may still act on them.
    switch (LensLayerClassOf(layer))
    {
    case LensLayerClass::kHexColouring:
        state.hexHighlight.SetLayerEnabled(layer, on);
        break;
    case LensLayerClass::kLensModels:
        if (on)
            state.lensModels.LayerOn(layer);
        else
            state.lensModels.LayerOff(layer);
        break;
    case LensLayerClass::kOther:
        break;
    }
}

void PlaySelectionEffect(const SerialEvent::LensSelectedPositionData* record)
{
    WorldViewState& state = GetWorldViewState();
    float third = 0.0f;
    // The third coordinate is a float stored in an integer field, so its bits are copied.
    std::memcpy(&third, &record->m_iValueC, sizeof third);
    float position[3] = {record->m_fX, record->m_fY, third};
    if (!record->m_bValueB)
    {
        // A plot: its two 32-bit numbers (as the selection is posted and the path overlay reads
        // it), placed on the terrain.
        const PathSelectionRecord plot = SelectionOf(record);
        // Replaces all three coordinates, since the values copied from the record are not a
        // position when it names a plot.
        PlotWorldPosition(plot.plotX, plot.plotY, position);
    }
    // A world position comes straight from the record's bits and can be infinite or not a number;
    // such a position must not get into the effect's matrix.
    if (!std::isfinite(position[0]) || !std::isfinite(position[1]) || !std::isfinite(position[2]))
        return;
    // Keyed (no owner, layer 41), so that clearing the selection lens stops it.
    ZhqMatrixRow at = ZhqMatrixRow::Identity();
    at.mRow3 = ZhqVector4(position[0], position[1], position[2], 1.0f);
    state.effects.PlayImpactVFX(Graphics::VFXKey(uint64_t(0), kSelectionLayer, 0, 0), kEffectUnitSelected, &at.mRow0.x,
                                0, 0, 1.0f, false);
}
} // namespace

void WorldView_OnLensLayerOn(const SerialEvent::LensLayerOn::Data* record)
{
    SetLayer(record->m_uLayer, true);
}

void WorldView_OnLensLayerOff(const SerialEvent::LensLayerOff::Data* record)
{
    SetLayer(record->m_uLayer, false);
}

void WorldView_OnLensUpdateArea(const SerialEvent::LensUpdateArea::Data* record)
{
    WorldViewState& state = GetWorldViewState();
    const uint32_t layer = Field<uint8_t>(record, kUpdateLayerAt);
    const uint32_t count = CapRecordCount(__func__, Field<uint8_t>(record, kUpdateCountAt), kUpdateCapacity);
    // The keys are decoded once for the cases that take plain plot keys. The cases that need links
    // or a style go through AreaOf, which reads the record again under its own limits.
    const RecordPlotKeys plots(record, count);
    switch (layer)
    {
    case 44:
        // An empty record leaves the border as it is; removal is the work of
        // WorldView_OnLensClear. The other count tests in this switch work the same way.
        if (count)
            state.oneTurnBorder.AssignPlots(plots.keys, count, 0);
        break;
    case 4:
        state.lensModels.AddYieldIcons(AreaOf(record, __func__));
        break;
    case 30:
        if (count)
        {
            // These four colourings are cleared as a group and one is set, so the government lens
            // replaces whichever was drawn. Layer 35 does the same for religion.
            ChangeMask(kCultureBorder | kReligionBorder | kContinent | kGovernment, kGovernment);
            state.religionBorder3.SetPlotsValue(plots.keys, count, Field<uint32_t>(record, kUpdateValueAt));
        }
        break;
    case 35:
        if (count)
        {
            ChangeMask(kCultureBorder | kReligionBorder | kContinent | kGovernment, kReligionBorder);
            state.religionBorder1.SetPlotsValue(plots.keys, count, Field<uint32_t>(record, kUpdateValueAt));
        }
        break;
    // Unlike layers 30 and 35, this one switches the mask even when the record lists no plots.
    case 32:
    {
        // The culture borders stay as they are.
        ChangeMask(kReligionBorder | kGovernment, kContinent);
        const uint32_t value = Field<uint32_t>(record, kUpdateValueAt);
        // Every plot of the record takes its value as the plot's colour index.
        for (uint32_t i = 0; i < count; ++i)
            state.continentBorder.SetPlotOwner(plots.keys[i], value);
        break;
    }
    case 31:
        // The record's plots are not used; the layer merely turns on the fill of the borders, and
        // its clear turns it off.
        state.cultureBorders.SetShowFill(true);
        break;
    case 33:
    case 34:
        if (count)
        {
            // The culture border bit is set along with the plot colouring, while the other three
            // colourings go off.
            ChangeMask(kReligionBorder | kContinent | kGovernment, kCultureBorder);
            state.hexHighlight.AddPlotsColoured(HighlightOf(record, layer, count));
        }
        break;
    case 36:
        // The border needs plots, but the lens models get the record even when its plot count is
        // zero.
        if (count)
            state.greatPeopleBorder.AssignPlots(plots.keys, count, 0);
        state.lensModels.AddArea(AreaOf(record, __func__));
        break;
    case 48:
        state.lensModels.AddArea(AreaOf(record, __func__));
        break;
    case 37:
    {
        const LensModels::LensAreaRecord area = AreaOf(record, __func__);
        state.lensModels.AddArea(area);
        state.pathOverlay.AddPlotMarkers(area);
        break;
    }
    case 38:
        state.pathOverlay.AddPlotMarkers(AreaOf(record, __func__));
        break;
    case 42:
        state.lensModels.AddInverseArea(AreaOf(record, __func__));
        break;
    case 46:
        // One record feeds three overlays: the plots make the border, the links make the arrows,
        // and the path overlay gets both for its target markers. The clear of layer 46 has to undo
        // all three.
        if (count)
            state.rangedAttackBorder.AssignPlots(plots.keys, count, 0);
        state.pathOverlay.AddPairTargetMarkers(AreaOf(record, __func__));
        AddRangeArrows(state.rangeArrows, record, __func__);
        break;
    case 47:
    {
        const LensModels::LensAreaRecord area = AreaOf(record, __func__);
        // The icons on these plots move from layer 4 to layer 47 instead of being created anew;
        // the clear of layer 47 moves them back.
        state.lensModels.MoveLayer(area.plots, area.plotCount, kYieldIconsLayer, 47);
        break;
    }
    case 51:
        state.hexHighlight.AddPlotsStyled(HighlightOf(record, layer, count));
        // The arrows come from the record's links, so a record without links adds highlights
        // alone.
        AddRangeArrows(state.rangeArrows, record, __func__);
        break;
    case 52:
    case 53:
        state.hexHighlight.AddPlotsStyled(HighlightOf(record, layer, count));
        break;
    default:
        break;
    }
}

void WorldView_OnLensClear(const SerialEvent::LensClear::Data* record)
{
    WorldViewState& state = GetWorldViewState();
    // The overlays get a copy of the record, its count cut to what it holds.
    SerialEvent::LensClearData copy = *record;
    // Capping comes before anything else reads the count, because both clear records below are
    // built from the copy.
    copy.m_uCount = static_cast<uint8_t>(CapRecordCount(__func__, record->m_uCount, kClearCapacity));
    const uint32_t layer = copy.m_uLayer;
    // Points into the local copy, so it is good only until this handler returns.
    const HexHighlightClearRecord highlightClear{layer, copy.m_uCount, copy.m_aHexes, copy.m_bWholeLayer == 1};
    switch (layer)
    {
    case 4:
    case 42:
    case 43:
    case 48:
    case 49:
    case 50:
        state.lensModels.ClearLayer(ClearOf(copy));
        break;
    // Clearing a colouring lens brings the culture borders back.
    case 30:
        // The culture bit is in the clear mask too, which has no effect because it is set
        // afterwards. Bits not named, such as the religion border, keep their state.
        ChangeMask(kCultureBorder | kGovernment, kCultureBorder);
        break;
    case 32:
        ChangeMask(kCultureBorder | kContinent, kCultureBorder);
        break;
    case 35:
        ChangeMask(kCultureBorder | kReligionBorder, kCultureBorder);
        break;
    case 31:
        state.cultureBorders.SetShowFill(false);
        break;
    case 33:
    case 34:
    case 52:
    case 53:
        // Only the colouring goes; the culture border bit that layers 33 and 34 switched on stays
        // on.
        state.hexHighlight.ClearLayer(highlightClear);
        break;
    case 51:
        state.hexHighlight.ClearLayer(highlightClear);
        state.rangeArrows.Clear();
        break;
    case 36:
        // The border drops all its plots even when the record names only a few, while the lens
        // models are given the record's own list.
        state.greatPeopleBorder.ClearAll();
        state.lensModels.ClearLayer(ClearOf(copy));
        break;
    case 37:
        state.lensModels.ClearLayer(ClearOf(copy));
        state.pathOverlay.ClearLayer(layer);
        break;
    case 38:
        state.pathOverlay.ClearLayer(layer);
        break;
    case 39:
        // Takes the trade route bit out of the mask and sets nothing in its place; the next path
        // record for layer 39 brings it back.
        ChangeMask(kTradeRoute, 0);
        state.routeOverlay.ClearRoutes();
        state.pathOverlay.ClearLayer(layer);
        break;
    case 41:
        state.pathOverlay.ClearSelectedPosition();
        // The key must equal the one in PlaySelectionEffect, or the effect would go on playing
        // after its marker is gone.
        state.effects.StopVFX(Graphics::VFXKey(uint64_t(0), kSelectionLayer, 0, 0));
        break;
    case 44:
        state.oneTurnBorder.ClearAll();
        break;
    case 46:
        // Undoes the three parts that an area record for layer 46 sets up.
        state.rangedAttackBorder.ClearAll();
        state.pathOverlay.ClearLayer(layer);
        state.rangeArrows.Clear();
        break;
    case 47:
    {
        // A whole-layer clear lists no plots: every city-yield icon goes back to the yield layer.
        const LensModels::LensClearRecord clear = ClearOf(copy);
        // The whole-layer case needs its own call, because a move by plots with an empty list
        // would name no icon to bring back.
        if (clear.clearAll)
            state.lensModels.MoveWholeLayer(47, kYieldIconsLayer);
        else
            state.lensModels.MoveLayer(clear.plots, clear.plotCount, 47, kYieldIconsLayer);
        break;
    }
    default:
        break;
    }
}

void WorldView_OnLensUpdatePath(const SerialEvent::LensUpdatePath::Data* record)
{
    WorldViewState& state = GetWorldViewState();
    // Layers 37 and 39 are the two handled here; a path record for another layer has no effect.
    const uint32_t layer = Field<uint8_t>(record, kUpdateLayerAt);
    if (layer == 37)
    {
        const LensModels::LensAreaRecord path = AreaOf(record, __func__);
        state.lensModels.AddPath(path);
        state.pathOverlay.AddPathMarkers(path);
    }
    else if (layer == 39)
    {
        // Only adds the trade route bit, so routes are drawn together with whichever colouring is
        // active.
        ChangeMask(0, kTradeRoute);
        // The record's player is the route's colour index.
        const LensModels::LensAreaRecord area = AreaOf(record, __func__);
        uint64_t plots[LensModels::kMaxRecordPlots];
        for (uint32_t i = 0; i < area.plotCount; ++i)
            plots[i] = MakePlotKey(area.plots[i].x, area.plots[i].y);
        // The plots array is on the stack, so the pointer passed here is good only during the
        // call.
        state.routeOverlay.SetRoutePath({Field<int32_t>(record, kPathPlayerAt), area.plotCount, plots});
        state.pathOverlay.AddPairMarkers(area);
    }
}

void WorldView_OnLensUpdateSelectedPosition(const SerialEvent::LensUpdateSelectedPosition::Data* record)
{
    if (record->m_uLayer != kSelectionLayer)
        return;
    // The marker and the effect come from the same record, and the clear of layer 41 removes both.
    GetWorldViewState().pathOverlay.SetSelectedPosition(SelectionOf(record));
    PlaySelectionEffect(record);
}

void WorldView_OnLensFocusHex(const SerialEvent::LensFocusHex::Data* record)
{
    WorldViewState& state = GetWorldViewState();
    // Layer 48 focuses a lens model and layer 46 a range arrow; focus on other layers is ignored.
    if (record->m_uLayer == 48)
        state.lensModels.FocusHex({{record->m_iX, record->m_iY}, static_cast<uint32_t>(record->m_iValue), 48});
    else if (record->m_uLayer == 46)
        state.rangeArrows.Focus(record->m_iX, record->m_iY);
}

void WorldView_OnLensUnFocusHex(const SerialEvent::LensUnFocusHex::Data* record)
{
    WorldViewState& state = GetWorldViewState();
    // The lens models are told which hex loses focus, while the range arrows simply drop the focus
    // they have.
    if (record->m_uLayer == 48)
        state.lensModels.UnfocusHex({{record->m_iX, record->m_iY}, static_cast<uint32_t>(record->m_iValue), 48});
    else if (record->m_uLayer == 46)
        state.rangeArrows.Unfocus();
}

void WorldView_OnLensBonusDistict(const SerialEvent::LensBonusDistict::Data* record)
{
    GetWorldViewState().lensModels.AddBonusDistrict(
        {{record->m_iX, record->m_iY}, static_cast<uint32_t>(record->m_iValue), record->m_uLayer});
}

void WorldView_OnLensAdjacentBonusDistict(const SerialEvent::LensAdjacentBonusDistict::Data* record)
{
    LensModels::LensAdjacencyRecord adjacency;
    adjacency.plot = {record->m_iX, record->m_iY};
    // The record holds the hash as a signed number; the cast keeps its 32 bits unchanged.
    adjacency.overlayHash = static_cast<uint32_t>(record->m_iValueA);
    adjacency.direction = record->m_iValueB;
    adjacency.kind = record->m_iValueC;
    adjacency.layer = record->m_uLayer;
    GetWorldViewState().lensModels.AddAdjacencyArrows(adjacency);
}

void WorldView_OnLensUpdateGrowthHex(const SerialEvent::LensUpdateGrowthHex::Data* record)
{
    float value = 0.0f;
    // The integer field carries a float's bits: 0x3F000000 must read as 0.5, where a cast would
    // give 1056964608.
    std::memcpy(&value, &record->m_iValueC, sizeof value);
    GetWorldViewState().lensModels.AddGrowthHex(
        {{record->m_iX, record->m_iY}, record->m_uNameHash, static_cast<uint8_t>(record->m_iValueB), value});
}

void WorldView_OnHexHighlightChanged(const SerialEvent::HexHighlightChanged::Data* record)
{
    WorldViewState& state = GetWorldViewState();
    // A negative count becomes 0 here and so takes the clearing branch below.
    const uint32_t count = CapRecordCount(__func__, record->m_uCount, kHighlightCapacity);
    // An empty record is the request to clear, and it clears the highlights of all layers, not
    // just the record's own.
    if (count != 0)
        state.hexHighlight.AddPlotsStyled({record->m_uNameHash, record->m_uLayer, count, record->m_aHexes, 0});
    else
        state.hexHighlight.ClearAll();
}

void WorldView_OnAddNumberToPath(const SerialEvent::AddNumberToPath::Data* record)
{
    GetWorldViewState().lensModels.AddNumber(record->m_iNumber, {record->m_iX, record->m_iY});
}

void WorldView_OnNaturalWonderReveal(const SerialEvent::NaturalWonderReveal::Data* record)
{
    // Nothing plays when the plot is out of the local player's view or world effects are
    // suppressed; the called function tests both.
    WorldView_PlayPlotEventEffect(CallerWorkerIndex(), MakePlotKey(record->m_iX, record->m_iY),
                                  kEffectNaturalWonderRevealed);
}

void WorldView_OnUnitSelectionChanged(const SerialEvent::UnitSelectionChanged::Data* record)
{
    // The unit's id is the first eight bytes of the record, as it is for position changes.
    GetWorldViewState().units.SetSelected(Field<uint64_t>(record, 0), record->m_bSelected != 0);
}

void WorldView_OnUnitSimPositionChanged(const SerialEvent::UnitSimPositionChanged::Data* record)
{
    // A record with this flag set does not move the unit.
    if (record->m_bFlagA)
        return;
    GetWorldViewState().units.MoveUnit(CallerWorkerIndex(), Field<uint64_t>(record, 0), record->m_fX, record->m_fY);
}

void WorldView_OnUnitSimImprovementChanged(const SerialEvent::UnitSimImprovementChanged::Data* record)
{
    // Any non-zero value counts as activated and is passed on as 1.
    GetWorldViewState().landmarks.SetLandmarkActivated(MakePlotKey(record->m_iX, record->m_iY),
                                                       static_cast<uint8_t>(record->m_iValue != 0));
}

void WorldView_OnCombatVisBegin(const SerialEvent::CombatVisBegin::Data* record)
{
    // Shows the combatants whose mask bit is set; WorldView_OnCombatVisEnd hides by the mask of
    // its own record, so the two masks need not agree.
    SetCombatantsVisible(record, true);
}

void WorldView_OnCombatVisEnd(const SerialEvent::CombatVisEnd::Data* record)
{
    SetCombatantsVisible(record, false);
}

void WorldView_OnCombatVisibiltyChanged(const SerialEvent::CombatVisibiltyChanged::Data* record)
{
    WorldViewState& state = GetWorldViewState();
    const uint64_t key = MakePlotKey(record->m_iX, record->m_iY);
    // Landmarks take the visibility as a fraction, but wonders know only on and off: 0.6 turns a
    // wonder on, while exactly 0.5 turns it off.
    state.landmarks.SetCombatVisibility(key, record->m_fVisibility);
    state.wonderMovies.system.SetCombatVisibility(key, record->m_fVisibility > 0.5f);
}

void WorldView_OnBeginWonderReveal(const LocalMachineEvent::BeginWonderReveal::Data* record)
{
    (void)record;
    WorldViewState& state = GetWorldViewState();
    state.units.BeginWonderReveal();
    // Remembers whether the layer was on before hiding it, so that the end of the reveal does not
    // show icons that were already off.
    g_bYieldIconsHidden = state.lensModels.IsLayerOn(kYieldIconsLayer);
    if (g_bYieldIconsHidden)
        state.lensModels.LayerOff(kYieldIconsLayer);
}

void WorldView_OnEndWonderReveal(const LocalMachineEvent::EndWonderReveal::Data* record)
{
    (void)record;
    WorldViewState& state = GetWorldViewState();
    state.units.EndWonderReveal();
    if (g_bYieldIconsHidden)
        state.lensModels.LayerOn(kYieldIconsLayer);
    // Reset after use, so that an end without a new begin leaves the layer alone.
    g_bYieldIconsHidden = false;
}

void WorldView_OnRestartWonderMovie(const LocalMachineEvent::RestartWonderMovie::Data* record)
{
    (void)record;
    WorldView_RestartWonderMovie(CallerWorkerIndex());
}

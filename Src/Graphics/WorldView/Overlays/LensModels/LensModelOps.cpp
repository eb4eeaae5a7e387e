// The lens records applied to the lens-model instances: one function per record kind.
#include "Graphics/WorldView/Overlays/LensModels/LensModelContext.h"

#include <string>
#include <vector>

#include "Platform/Log.h"
#include "Platform/TextHash.h"

namespace LensModels
{
namespace
{
// Hashed at compile time, so AddAdjacencyArrows can recognise the box model by comparing numbers.
constexpr uint32_t kArrowBoxHash = Platform::HashStringConstexpr("AdjacencyArrow_Box");
// The arrow offset of each gameplay direction, as an index of arrowOffsets (NW, W, NE, E, SE, SW).
constexpr int kArrowOffsetOfDirection[6] = {2, 3, 4, 5, 1, 0};

// Copies what a draw needs out of the definition, so later changes to one instance leave the
// definition and its other instances alone. The target is the plot the model points at, which may
// differ from the plot whose cell holds it.
LensModelInstance NewInstance(const LensModelDef& def, uint32_t overlayHash, uint32_t layer, PlotRef target)
{
    LensModelInstance instance;
    instance.overlayHash = overlayHash;
    instance.layer = layer;
    instance.hexModel = def.hexModel;
    instance.hexModelFOW = def.hexModelFOW;
    instance.target[0] = target.x;
    instance.target[1] = target.y;
    for (int i = 0; i < 3; ++i)
    {
        instance.offset[i] = def.moveOffset[i];
        instance.colour[i] = def.colour[i];
    }
    for (int i = 0; i < 2; ++i)
    {
        instance.numTiles[i] = def.numTiles[i];
        instance.uvScale[i] = def.uvScale[i];
        instance.uvOffsetStart[i] = def.uvOffsetStart[i];
    }
    instance.animDuration = def.animDuration;
    instance.animType = def.animType;
    instance.alpha = def.alpha;
    // The low two bits hold the visibility state, starting at 2, and the pass field starts at 1.
    // AddYieldIcons and SetPlotVisibility overwrite the first, AddAdjacencyArrows the second.
    uint32_t flags = 2u | (1u << kPassShift);
    // The definition numbers its flags differently from the instance, so its bits 0, 1 and 2 are
    // translated one by one.
    if (def.flags & 1u)
        flags |= kRotateToAlign;
    if (def.flags & 2u)
        flags |= kAnimating;
    if (def.flags & 4u)
        flags |= kBillboard;
    instance.flags = static_cast<uint8_t>(flags);
    return instance;
}

// Exact comparison is enough here: icons that share a slot were given the same values by
// SetOffset, not values computed separately.
bool SameOffset(const LensModelInstance& a, const float (&offset)[3])
{
    return a.offset[0] == offset[0] && a.offset[1] == offset[1] && a.offset[2] == offset[2];
}

void SetOffset(LensModelInstance& instance, float x, float y, float z)
{
    instance.offset[0] = x;
    instance.offset[1] = y;
    instance.offset[2] = z;
}

// Takes time linear in the cell, but the order of the remaining instances changes, so a cell
// sorted before may not be sorted afterwards.
void RemoveLayer(LensModelCell& cell, uint32_t layer)
{
    // Swap with the last and look at the same place again.
    for (size_t i = 0; i < cell.size();)
    {
        if (cell[i].layer == layer)
        {
            cell[i] = cell.back();
            cell.pop_back();
        }
        else
        {
            ++i;
        }
    }
}
} // namespace

// Odd rows lie half a plot further east, so the diagonal steps depend on the row's parity.
// North-east of (4, 2) is (4, 3), but north-east of (4, 3) is (5, 4). An unknown direction returns
// the plot itself, and the result may lie off the map, so callers test it.
PlotRef LensModelContext::Neighbour(PlotRef plot, int32_t direction)
{
    const bool odd = (plot.y & 1) != 0;
    switch (direction)
    {
    case 0:
        return {plot.x + (odd ? 1 : 0), plot.y + 1};
    case 1:
        return {plot.x + 1, plot.y};
    case 2:
        return {plot.x + (odd ? 1 : 0), plot.y - 1};
    case 3:
        return {plot.x - (odd ? 0 : 1), plot.y - 1};
    case 4:
        return {plot.x - 1, plot.y};
    case 5:
        return {plot.x - (odd ? 0 : 1), plot.y + 1};
    default:
        return plot;
    }
}

// The instances go into the holder's cell and point at the target. Every check comes before the
// first Append, so a failed call leaves the cell unchanged, and touched is written only on
// success.
bool LensModelContext::AddFromDefs(uint32_t overlayHash, uint32_t layer, PlotRef holder, PlotRef target,
                                   LensModelCell** touched)
{
    // Plots and targets come from scripts: anything off the map places nothing.
    LensModelCell* cell = system->CellOf(holder.x, holder.y);
    if (!cell || !system->IsOnMap(target.x, target.y))
        return false;
    std::vector<const LensModelDef*> defs;
    if (!system->FindModelDefs(overlayHash, defs))
        return false;
    for (const LensModelDef* def : defs)
        system->Append(*cell, NewInstance(*def, overlayHash, layer, target));
    if (touched)
        *touched = cell;
    return true;
}

// Places one instance per definition on each listed plot, then does the same for the links. Plots
// off the map are skipped one at a time, and the layer is switched on even if nothing was placed.
void LensModelContext::AddArea(const LensAreaRecord& record)
{
    if (!system || record.layer >= kLayerCount)
        return;
    std::vector<const LensModelDef*> defs;
    if (record.plotCount > 0 && system->FindModelDefs(record.styleHash, defs))
    {
        for (uint32_t i = 0; i < record.plotCount && i < kMaxRecordPlots; ++i)
        {
            LensModelCell* cell = system->CellOf(record.plots[i].x, record.plots[i].y);
            if (!cell)
                continue;
            for (const LensModelDef* def : defs)
                system->Append(*cell, NewInstance(*def, record.styleHash, record.layer, record.plots[i]));
        }
    }
    for (uint32_t i = 0; i < record.linkCount && i < kMaxRecordLinks; ++i)
    {
        const LensLink& link = record.links[i];
        LensModelCell* cell = system->CellOf(link.from.x, link.from.y);
        // The vector is shared with the plot loop and the earlier links, so it is emptied before
        // the next lookup.
        defs.clear();
        if (!cell || !system->IsOnMap(link.to.x, link.to.y) || !system->FindModelDefs(link.overlayHash, defs))
            continue;
        // The models come from the link's overlay, but the instance is stored under the record's
        // style, so FocusHex and UnfocusHex find it by the same hash as the area's own models.
        for (const LensModelDef* def : defs)
            system->Append(*cell, NewInstance(*def, record.styleHash, record.layer, link.to));
    }
    system->SetLayer(record.layer, true);
}

// Fills the map except for the listed plots: on an 80 by 50 map, 10 distinct plots leave 3990
// filled. An empty list returns early instead of covering the whole map, and does not switch the
// layer on.
void LensModelContext::AddInverseArea(const LensAreaRecord& record)
{
    if (!system || record.layer >= kLayerCount || record.plotCount == 0)
        return;
    std::vector<const LensModelDef*> defs;
    if (system->FindModelDefs(record.styleHash, defs))
    {
        const LensMapLayout& map = system->Layout();
        for (int32_t y = 0; y < map.height; ++y)
        {
            for (int32_t x = 0; x < map.width; ++x)
            {
                bool listed = false;
                for (uint32_t i = 0; i < record.plotCount && i < kMaxRecordPlots && !listed; ++i)
                    listed = record.plots[i] == PlotRef{x, y};
                if (listed)
                    continue;
                // The loops stay within the layout, so the cell is used without a null test.
                LensModelCell* cell = system->CellOf(x, y);
                for (const LensModelDef* def : defs)
                    system->Append(*cell, NewInstance(*def, record.styleHash, record.layer, {x, y}));
            }
        }
    }
    system->SetLayer(record.layer, true);
}

// Each segment is held by its start plot and points at the next one. Plots A, B, C give A a model
// towards B and B one towards C, while C gets none; a single plot gives no segment. A segment with
// an end off the map is left out and the others remain.
void LensModelContext::AddPath(const LensAreaRecord& record)
{
    if (!system || record.layer >= kLayerCount)
        return;
    LensModelCell* cell = nullptr;
    for (uint32_t i = 1; i < record.plotCount && i < kMaxRecordPlots; ++i)
        if (AddFromDefs(record.styleHash, record.layer, record.plots[i - 1], record.plots[i], &cell))
            LensModelSystem::Sort(*cell);
    for (uint32_t i = 0; i < record.linkCount && i < kMaxRecordLinks; ++i)
    {
        const LensLink& link = record.links[i];
        LensModelCell* holder = system->CellOf(link.from.x, link.from.y);
        std::vector<const LensModelDef*> defs;
        if (!holder || !system->IsOnMap(link.to.x, link.to.y) || !system->FindModelDefs(link.overlayHash, defs))
            continue;
        for (const LensModelDef* def : defs)
            system->Append(*holder, NewInstance(*def, record.styleHash, record.layer, link.to));
        // Sorted once per link, after all its definitions are in.
        LensModelSystem::Sort(*holder);
    }
    system->SetLayer(record.layer, true);
}

// Holder and target are the same plot, so the model stands on its own hex.
void LensModelContext::AddBonusDistrict(const LensPlotRecord& record)
{
    if (!system || record.layer >= kLayerCount)
        return;
    LensModelCell* cell = nullptr;
    if (AddFromDefs(record.overlayHash, record.layer, record.plot, record.plot, &cell))
        LensModelSystem::Sort(*cell);
    system->SetLayer(record.layer, true);
}

void LensModelContext::AddGrowthHex(const LensPlotRecord& record)
{
    if (!system || record.layer >= kLayerCount)
        return;
    LensModelCell* cell = system->CellOf(record.plot.x, record.plot.y);
    // The size before the call marks where the new instances begin. With 3 instances present and 2
    // definitions, indices 3 and 4 receive the value. The cell must not be sorted in between, or
    // the older instances could land in that range.
    const size_t before = cell ? cell->size() : 0;
    if (AddFromDefs(record.overlayHash, record.layer, record.plot, record.plot, &cell))
        for (size_t i = before; i < cell->size(); ++i)
            (*cell)[i].param = record.value;
    system->SetLayer(record.layer, true);
}

// Places an arrow from the plot towards its neighbour. Only kind 1 with a direction from 0 to 5
// yields one; other input just switches the layer on.
void LensModelContext::AddAdjacencyArrows(const LensAdjacencyRecord& record)
{
    if (!system || record.layer >= kLayerCount)
        return;
    LensModelCell* cell = system->CellOf(record.plot.x, record.plot.y);
    std::vector<const LensModelDef*> defs;
    if (cell && system->FindModelDefs(record.overlayHash, defs) && record.kind == 1 && record.direction >= 0 &&
        record.direction <= 5)
    {
        const PlotRef target = Neighbour(record.plot, record.direction);
        const LensMapLayout& map = system->Layout();
        // East of the last column of a map that does not wrap: the arrow's end point lies at
        // x = width, which no list is looked up for.
        const bool eastEdge =
            record.direction == 1 && !map.wrapX && target.x == map.width && target.y >= 0 && target.y < map.height;
        if (system->IsOnMap(target.x, target.y) || eastEdge)
        {
            // The offsets are stored in another order than the directions, so the table
            // translates: direction 0, north-east, reads entry 2.
            const float* arrow = system->arrowOffsets[kArrowOffsetOfDirection[record.direction]];
            for (const LensModelDef* def : defs)
            {
                LensModelInstance instance = NewInstance(*def, record.overlayHash, record.layer, target);
                // Only the box model moves to the shared edge offset; other models of the overlay
                // keep the offset of their definition.
                if (def->hexModel.nameHash == kArrowBoxHash)
                    SetOffset(instance, arrow[0], arrow[1], arrow[2]);
                // Moves the instance from pass 1 to pass 2. The old field has to be cleared first,
                // since OR-ing 2 onto 1 would give 3.
                instance.flags = static_cast<uint8_t>((instance.flags & ~kPassMask) | (2u << kPassShift));
                system->Append(*cell, instance);
            }
            LensModelSystem::Sort(*cell);
        }
    }
    system->SetLayer(record.layer, true);
}

// Splits the number into decimal digits and places one digit model for each, spread evenly. Digits
// are added to what the numbers layer already holds, so showing a new number in place of an old
// one takes a ClearLayer on kNumbersLayer first.
void LensModelContext::AddNumber(int32_t number, PlotRef plot)
{
    if (!system)
        return;
    if (number < 0)
    {
        // The message is written once per run, however often a negative number arrives.
        static bool s_Logged = false;
        if (!s_Logged)
            Platform::LogLinePrintf(u"Renderer.log", "Lens models: no digits for the negative number %d", number);
        s_Logged = true;
        return;
    }
    // The digits, ones first.
    uint32_t digits[kMaxRecordLinks];
    uint32_t count = 0;
    uint32_t rest = static_cast<uint32_t>(number);
    // The body runs at least once, so 0 yields one digit. 120 is stored as 0, 2, 1, and a 32-bit
    // number has at most 10 digits, well within the array.
    do
    {
        digits[count++] = rest % 10;
        rest /= 10;
    } while (rest != 0 && count < kMaxRecordLinks);

    const float* ones = system->onesDigitOffset;
    const float* tens = system->tensDigitOffset;
    LensModelCell* cell = system->CellOf(plot.x, plot.y);
    for (uint32_t i = 0; cell && i < count; ++i)
    {
        const std::string name = "MoveCounter_Digit" + std::to_string(digits[i]);
        std::vector<const LensModelDef*> defs;
        if (!system->FindModelDefs(Platform::HashString(name.c_str()), defs))
            continue;
        // Centres the digits around the midpoint of the two offsets. One digit has step 0 and sits
        // at the midpoint; two have 0.5 and -0.5, which land exactly on the ones and tens offsets;
        // three have 1, 0 and -1.
        const float step = (static_cast<float>(count) - 1.0f) / 2.0f - static_cast<float>(i);
        for (const LensModelDef* def : defs)
        {
            // Digits carry overlay hash 0, not the hash of their model name, and are told apart
            // from other instances by their layer.
            LensModelInstance instance = NewInstance(*def, 0, kNumbersLayer, plot);
            for (int axis = 0; axis < 3; ++axis)
                instance.offset[axis] = (ones[axis] + tens[axis]) / 2.0f + (ones[axis] - tens[axis]) * step;
            system->Append(*cell, instance);
        }
        LensModelSystem::Sort(*cell);
    }
    system->SetLayer(kNumbersLayer, true);
}

// Adds icons to each plot, then lays out all the layer's icons in that cell again, older ones
// included, in rows of three. Unlike the other add functions it does not switch the layer on; that
// is left to LayerOn.
void LensModelContext::AddYieldIcons(const LensAreaRecord& record)
{
    if (!system || record.layer >= kLayerCount)
        return;
    const float* yield = system->yieldOffset;
    std::vector<const LensModelDef*> defs;
    if (record.plotCount > 0 && system->FindModelDefs(record.styleHash, defs))
    {
        for (uint32_t p = 0; p < record.plotCount && p < kMaxRecordPlots; ++p)
        {
            const PlotRef plot = record.plots[p];
            LensModelCell* cell = system->CellOf(plot.x, plot.y);
            if (!cell)
                continue;
            const uint32_t visibility = system->VisibilityAt(plot.x, plot.y);
            for (const LensModelDef* def : defs)
            {
                LensModelInstance instance = NewInstance(*def, record.styleHash, record.layer, plot);
                // New icons start at offset zero, so those of one record share an offset and are
                // recognised as one slot below.
                SetOffset(instance, 0.0f, 0.0f, 0.0f);
                instance.flags = static_cast<uint8_t>((instance.flags & ~kVisibilityMask) | visibility);
                system->Append(*cell, instance);
            }
            // The layout below expects the layer's instances to lie next to each other, which the
            // sort has to ensure before the run is searched.
            LensModelSystem::Sort(*cell);

            LensModelCell& list = *cell;
            size_t first = 0;
            while (first < list.size() && list[first].layer != record.layer)
                ++first;
            uint32_t slots = 0;
            for (size_t i = first; i < list.size() && list[i].layer == record.layer; ++i)
                slots += i == 0 || !SameOffset(list[i], list[i - 1].offset);
            // Moves the slot at `first` (one instance, or two that shared its offset) to a column.
            auto place = [&](int32_t column, uint32_t row) {
                if (first >= list.size() || list[first].layer != record.layer)
                    return;
                // Kept before the first icon moves, because its partner is recognised by the
                // offset both had until then.
                const float old[3] = {list[first].offset[0], list[first].offset[1], list[first].offset[2]};
                const float x = static_cast<float>(column) * yield[0];
                const float y = static_cast<float>(row) * yield[1];
                SetOffset(list[first], x, y, yield[2]);
                if (first + 1 < list.size() && list[first + 1].layer == record.layer &&
                    SameOffset(list[first + 1], old))
                {
                    SetOffset(list[first + 1], x, y, yield[2]);
                    first += 2;
                }
                else
                {
                    first += 1;
                }
            };
            // Full rows use columns -2, 0 and 2. Five slots make one full row and leave two for
            // the row after it.
            const uint32_t rows = slots / 3;
            for (uint32_t r = 0; r < rows; ++r)
                for (int32_t c : {-2, 0, 2})
                    place(c, r);
            // With nothing left over, the loop below starts at 1, which is not below 0, so it
            // places nothing.
            const int32_t rest = static_cast<int32_t>(slots - 3 * rows);
            // One slot left sits at column 0, two at -1 and 1.
            for (int32_t c = 1 - rest; c < rest; c += 2)
                place(c, rows);
        }
    }
    for (uint32_t i = 0; i < record.linkCount && i < kMaxRecordLinks; ++i)
    {
        const LensLink& link = record.links[i];
        LensModelCell* cell = system->CellOf(link.from.x, link.from.y);
        defs.clear();
        if (!cell || !system->IsOnMap(link.to.x, link.to.y) || !system->FindModelDefs(link.overlayHash, defs))
            continue;
        // A link's icon takes the offset of the last instance in the cell, or just the yield
        // height in an empty one. It is read before the first Append, so all definitions of the
        // link get the same offset.
        float offset[3] = {0.0f, 0.0f, yield[2]};
        if (!cell->empty())
            for (int axis = 0; axis < 3; ++axis)
                offset[axis] = cell->back().offset[axis];
        // Visibility comes from the plot that holds the icon, not from the plot it points at.
        const uint32_t visibility = system->VisibilityAt(link.from.x, link.from.y);
        for (const LensModelDef* def : defs)
        {
            LensModelInstance instance = NewInstance(*def, record.styleHash, record.layer, link.to);
            SetOffset(instance, offset[0], offset[1], offset[2]);
            instance.flags = static_cast<uint8_t>((instance.flags & ~kVisibilityMask) | visibility);
            system->Append(*cell, instance);
        }
    }
}

// Clearing everything also switches the layer off, whereas clearing single plots leaves the switch
// alone, so the rest of the layer stays shown.
void LensModelContext::ClearLayer(const LensClearRecord& record)
{
    if (!system || record.layer >= kLayerCount)
        return;
    if (record.clearAll)
    {
        system->SetLayer(record.layer, false);
        const LensMapLayout& map = system->Layout();
        for (int32_t y = 0; y < map.height; ++y)
            for (int32_t x = 0; x < map.width; ++x)
                RemoveLayer(*system->CellOf(x, y), record.layer);
        return;
    }
    for (uint32_t i = 0; i < record.plotCount && i < kMaxRecordPlots; ++i)
        if (LensModelCell* cell = system->CellOf(record.plots[i].x, record.plots[i].y))
            RemoveLayer(*cell, record.layer);
}

// Relabels the instances in place. Their flags, offsets and animation time are kept, the cell is
// not sorted again, and neither layer's switch changes, so they show or hide with toLayer from now
// on. At most kMaxRecordPlots plots are handled.
void LensModelContext::MoveLayer(const PlotRef* plots, uint32_t count, uint32_t fromLayer, uint32_t toLayer)
{
    if (!system || fromLayer >= kLayerCount || toLayer >= kLayerCount)
        return;
    for (uint32_t i = 0; i < count && i < kMaxRecordPlots; ++i)
        if (LensModelCell* cell = system->CellOf(plots[i].x, plots[i].y))
            for (LensModelInstance& instance : *cell)
                if (instance.layer == fromLayer)
                    instance.layer = toLayer;
}

// Same relabelling without the plot limit, at the cost of visiting every cell of the map.
void LensModelContext::MoveWholeLayer(uint32_t fromLayer, uint32_t toLayer)
{
    if (!system || fromLayer >= kLayerCount || toLayer >= kLayerCount)
        return;
    const LensMapLayout& map = system->Layout();
    for (int32_t y = 0; y < map.height; ++y)
        for (int32_t x = 0; x < map.width; ++x)
            for (LensModelInstance& instance : *system->CellOf(x, y))
                if (instance.layer == fromLayer)
                    instance.layer = toLayer;
}

// Overwrites the two visibility bits and keeps the other flags; a state above 3 is cut to its low
// two bits, so 5 acts as 1. Instances added later are not affected and start with their own state.
void LensModelContext::SetPlotVisibility(PlotRef plot, uint32_t state, uint32_t layer)
{
    LensModelCell* cell = system ? system->CellOf(plot.x, plot.y) : nullptr;
    if (!cell || layer >= kLayerCount)
        return;
    for (LensModelInstance& instance : *cell)
        if (instance.layer == layer)
            instance.flags = static_cast<uint8_t>((instance.flags & ~kVisibilityMask) | (state & 3u));
}

// Works per instance, unlike LayerOn and LayerOff, which flip one switch for the layer and leave
// the instances' own visibility untouched.
void LensModelContext::SetLayerVisibility(uint32_t state, uint32_t layer)
{
    if (!system || layer >= kLayerCount)
        return;
    const LensMapLayout& map = system->Layout();
    for (int32_t y = 0; y < map.height; ++y)
        for (int32_t x = 0; x < map.width; ++x)
            SetPlotVisibility({x, y}, state, layer);
}

void LensModelContext::LayerOn(uint32_t layer)
{
    if (system)
        system->SetLayer(layer, true);
}

void LensModelContext::LayerOff(uint32_t layer)
{
    if (system)
        system->SetLayer(layer, false);
}

// Starts the animation of the instances that match both layer and overlay. The time is not reset,
// so focusing a hex that is already animating does not make it jump.
void LensModelContext::FocusHex(const LensPlotRecord& record)
{
    LensModelCell* cell = system ? system->CellOf(record.plot.x, record.plot.y) : nullptr;
    if (!cell)
        return;
    for (LensModelInstance& instance : *cell)
        if (instance.layer == record.layer && instance.overlayHash == record.overlayHash)
            instance.flags |= kAnimating;
}

void LensModelContext::UnfocusHex(const LensPlotRecord& record)
{
    LensModelCell* cell = system ? system->CellOf(record.plot.x, record.plot.y) : nullptr;
    if (!cell)
        return;
    for (LensModelInstance& instance : *cell)
    {
        if (instance.layer == record.layer && instance.overlayHash == record.overlayHash)
        {
            instance.flags = static_cast<uint8_t>(instance.flags & ~kAnimating);
            // Rewound here, so the next FocusHex starts the animation from its beginning.
            instance.animTime = 0.0f;
        }
    }
}
} // namespace LensModels

/*
 * Finds input structures by id and kind for the passes, handing out pointers into the input's own
 * slots, which stay valid only as long as that array, and takes uses of the shared class bit grid.
 */
#include "Synthesis/Passes/PassInputs.h"

#include "Synthesis/BlockList.h"
#include "Synthesis/StructureStore.h"

namespace Synthesis
{
namespace
{
const StructureSlot* FindSlot(const Input& input, uint32_t id, PayloadKind kind)
{
    if (!input.structures)
        return nullptr;
    for (uint32_t i = 0; i < input.structureCount; ++i)
    {
        const StructureSlot& slot = input.structures[i];
        // The first slot with this id ends the search: if it is of another kind the result is
        // null, even when a later slot repeats the id.
        if (slot.id == id)
            return slot.kind == kind ? &slot : nullptr;
    }
    return nullptr;
}
} // namespace

const FeatureLineGraph* FindGraph(const Input& input, uint32_t id)
{
    const StructureSlot* slot = FindSlot(input, id, PayloadKind::FeatureLineGraph);
    return slot ? &slot->payload.graph.graph : nullptr;
}

const FloatGridPayload* FindDetailGrid(const Input& input, uint32_t id)
{
    const StructureSlot* slot = FindSlot(input, id, PayloadKind::DetailGrid);
    return slot && slot->payload.detailGrid.cells && slot->payload.detailGrid.width > 0 &&
                   slot->payload.detailGrid.height > 0
               ? &slot->payload.detailGrid
               : nullptr;
}
bool AcquireClassBits(const HexMap& map, const AllocatorRef& reference, const uint32_t*& words)
{
    // The count is compared because the words alone cannot tell whether a use was taken.
    const uint32_t before = HexClassBitGrid::UseCount();
    words = HexClassBitGrid::Acquire(map, reference);
    return HexClassBitGrid::UseCount() > before;
}
} // namespace Synthesis

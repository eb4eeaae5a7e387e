#include "Synthesis/Passes/PassInputs.h"

#include "Synthesis/StructureStore.h"

namespace Synthesis
{
const FeatureLineGraph* FindGraph(const Input& input, uint32_t id)
{
    if (!input.structures)
        return nullptr;
    for (uint32_t i = 0; i < input.structureCount; ++i)
    {
        const StructureSlot& slot = input.structures[i];
        if (slot.id == id)
            return slot.kind == PayloadKind::FeatureLineGraph ? &slot.payload.graph.graph : nullptr;
    }
    return nullptr;
}
} // namespace Synthesis

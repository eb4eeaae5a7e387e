/*
 * Keeps a list of units, one entry per id, from which previews take a unit's camera hash.
 */
#include "Graphics/WorldView/UnitContext.h"

#include "Graphics/Scene/ModelVisSystem.h"

#include <algorithm>

namespace Graphics
{
void UnitContext::AddUnit(uint64_t unitId, uint32_t previewCameraHash)
{
    // Dropping an earlier entry first keeps ids unique, so adding a unit again replaces its camera
    // hash.
    RemoveUnit(unitId);
    // The position is left out of the initialiser and so starts at zero.
    m_Units.push_back(Unit{unitId, previewCameraHash});
}

void UnitContext::RemoveUnit(uint64_t unitId)
{
    m_Units.erase(std::remove_if(m_Units.begin(), m_Units.end(), [unitId](const Unit& unit) { return unit.id == unitId; }),
                  m_Units.end());
}

bool UnitContext::AddUnitToPreview(uint32_t, ModelVisSystem& models, uint32_t& cameraNameHash, uint64_t unitId) const
{
    for (const Unit& unit : m_Units)
    {
        if (unit.id != unitId)
            continue;
        models.AddInstance(unitId);
        cameraNameHash = unit.cameraHash;
        return true;
    }
    return false;
}
} // namespace Graphics

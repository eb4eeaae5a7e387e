#include "Graphics/WorldView/Units/UnitContext.h"

#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Platform/StandInTrace.h"

#include <algorithm>
#include <cstring>

namespace Graphics
{
void UnitContext::AddUnit(uint64_t unitId, uint32_t previewCameraHash)
{
    RemoveUnit(unitId);
    m_Units.push_back(Unit{unitId, previewCameraHash, {0.0f, 0.0f, 0.0f}});
}

void UnitContext::RemoveUnit(uint64_t unitId)
{
    m_Units.erase(std::remove_if(m_Units.begin(), m_Units.end(), [unitId](const Unit& unit) { return unit.id == unitId; }),
                  m_Units.end());
}

namespace
{
void InitPreviewVis(void*, uint32_t, void* record, const void* unitId, uint32_t)
{
    std::memcpy(record, unitId, sizeof(uint64_t));
}
} // namespace

bool UnitContext::AddUnitToPreview(uint32_t worker, ModelVisSystem& models, uint32_t& cameraNameHash,
                                   uint64_t unitId) const
{
    for (const Unit& unit : m_Units)
    {
        if (unit.id != unitId)
            continue;
        models.CreateVis(worker, sizeof(uint64_t), &unitId, {nullptr, &InitPreviewVis}, nullptr);
        cameraNameHash = unit.cameraHash;
        return true;
    }
    return false;
}

std::vector<uint64_t> UnitContext::PreviewUnits(ModelVisSystem& models)
{
    std::vector<uint64_t> units;
    models.GetManager().ForEachHandle([&](VisHandle& handle) {
        if (const void* record = ModelVisSystem::FindRecord(&handle))
        {
            uint64_t id;
            std::memcpy(&id, record, sizeof id);
            units.push_back(id);
        }
    });
    return units;
}
} // namespace Graphics

namespace Graphics
{
void UnitContext::Create()
{
    Platform::StandInTrace::Record("UnitContext", "Create");
}

void UnitContext::Update(uint32_t worker, float elapsed)
{
    (void)worker;
    (void)elapsed;
    Platform::StandInTrace::Record("UnitContext", "Update");
}

void UnitContext::Release()
{
    m_Units.clear();
    Platform::StandInTrace::Record("UnitContext", "Release");
}

void UnitContext::SetUnitPosition(uint64_t unitId, float x, float y, float z)
{
    for (Unit& unit : m_Units)
        if (unit.id == unitId)
        {
            unit.position[0] = x;
            unit.position[1] = y;
            unit.position[2] = z;
        }
}

bool UnitContext::GetUnitVisPosition(float out[3], uint64_t unitId) const
{
    for (const Unit& unit : m_Units)
        if (unit.id == unitId)
        {
            out[0] = unit.position[0];
            out[1] = unit.position[1];
            out[2] = unit.position[2];
            return true;
        }
    return false;
}
} // namespace Graphics

namespace Graphics
{
bool UnitContext::AddUnit(uint32_t worker, uint64_t unitId, uint64_t plotKey, const int32_t fields[7])
{
    const bool held = std::any_of(m_Units.begin(), m_Units.end(), [unitId](const Unit& unit) { return unit.id == unitId; });
    if (!held)
        m_Units.push_back(Unit{unitId, 0, {0.0f, 0.0f, 0.0f}});
    Trace("AddUnit", {worker, unitId, plotKey, fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]});
    return !held;
}

void UnitContext::RemoveUnit(uint32_t worker, uint64_t unitId, int32_t mode)
{
    RemoveUnit(unitId);
    Trace("RemoveUnit", {worker, unitId, mode});
}

void UnitContext::BeginWonderReveal()
{
    hideMask |= 1u;
    Trace("BeginWonderReveal", {});
}

void UnitContext::EndWonderReveal()
{
    hideMask &= ~1u;
    Trace("EndWonderReveal", {});
}
} // namespace Graphics

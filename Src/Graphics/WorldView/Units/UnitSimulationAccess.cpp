/*
 * Keeps the process-wide pointer to the unit simulation and the answers given when none is set.
 * The getter falls back to a static default object, so callers need no null check. The pointer is
 * not owned: whoever sets an implementation keeps it alive until it is replaced.
 */
#include "Graphics/WorldView/Units/UnitSimulationAccess.h"

#include <atomic>
#include <cmath>

namespace
{
// No simulation: no movement answers.
class DefaultUnitSimulation final : public UnitSimulationAccess
{
public:
    bool QueryMovementParameters(uint64_t, const UnitMovementType*, UnitMovementParameters&) const override
    {
        return false;
    }
};

// A function-local static: a global with a destructor would be built in link order.
const UnitSimulationAccess& Defaults()
{
    static const DefaultUnitSimulation defaults;
    return defaults;
}

std::atomic<const UnitSimulationAccess*> g_pAccess{nullptr};
} // namespace

float UnitSimulationAccess::WrapAngle(float radians) const
{
    // The remainder of an infinity would be NaN, so such input ends here.
    if (!std::isfinite(radians))
        return 0.0f;
    // The remainder goes to the nearest multiple of a full turn, not down: 4.0 becomes 4.0 -
    // 6.2832 = -2.2832.
    return static_cast<float>(std::remainder(static_cast<double>(radians), 6.283185307179586));
}

uint32_t UnitSimulationAccess::NextSerial() const
{
    static std::atomic<uint32_t> serial{0};
    // Relaxed order is enough because the counter orders no other data; fetch_add returns the old
    // value, hence the + 1.
    return serial.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool UnitSimulationAccess::FindRecord(uint64_t, UnitSimulationRecord&) const
{
    return false;
}

bool UnitSimulationAccess::HoldsAnyRecord() const
{
    return false;
}

bool UnitSimulationAccess::AdvanceMember(uint64_t, uint32_t, float, bool, UnitMemberStep&) const
{
    return true;
}

void UnitSimulationAccess::DropCombatRecords(uint64_t, bool) const
{
}

void UnitSimulationAccess::SetUpPaths(UnitCombatRecord& record, uint32_t count) const
{
    record.paths.assign(count, UnitCombatPath{});
}

void UnitSimulationAccess::TimePaths(uint64_t, UnitCombatRecord&, float, std::span<const int32_t>, float) const
{
}

void UnitSimulationAccess::OnMemberPathStart(uint64_t, uint32_t, const UnitCombatPath&, ZhqVector3, float,
                                             uint32_t) const
{
}

void UnitSimulationAccess::RegisterCallbacks(const UnitVisualCallbacks*) const
{
}

void UnitSimulationAccess::RemoveCallbacks(const UnitVisualCallbacks*) const
{
}

void SetUnitSimulationAccess(const UnitSimulationAccess* access)
{
    // Pairs with the acquire load in the getter, so a reader of the pointer also sees the object
    // fully built.
    g_pAccess.store(access, std::memory_order_release);
}

const UnitSimulationAccess& GetUnitSimulationAccess()
{
    const UnitSimulationAccess* access = g_pAccess.load(std::memory_order_acquire);
    return access != nullptr ? *access : Defaults();
}

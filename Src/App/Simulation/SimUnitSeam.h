#pragma once
// The unit simulation as the unit visuals see it through their seam: records by unit key, the
// movement description of slot 0, the serial counter, and the member paths of a unit's first
// path, built while the path starts and advanced by the visuals. Installed by the game view at
// start-up. Main thread only, as the registry.
#include "Graphics/WorldView/Units/UnitSimulationAccess.h"

namespace AppSimulation
{
class SimUnitSeam final : public UnitSimulationAccess
{
public:
    bool QueryMovementParameters(uint64_t unitId, const UnitMovementType* type,
                                 UnitMovementParameters& out) const override;
    float WrapAngle(float radians) const override;
    uint32_t NextSerial() const override;
    bool FindRecord(uint64_t unitId, UnitSimulationRecord& out) const override;
    bool HoldsAnyRecord() const override;
    bool AdvanceMember(uint64_t unitId, uint32_t member, float dt, bool quick, UnitMemberStep& out) const override;
    void DropCombatRecords(uint64_t unitId, bool finishedOnly) const override;
    void SetUpPaths(UnitCombatRecord& record, uint32_t count) const override;
    void TimePaths(uint64_t unitId, UnitCombatRecord& record, float totalTime, std::span<const int32_t> rows,
                   float startDelay) const override;
    void OnMemberPathStart(uint64_t unitId, uint32_t member, const UnitCombatPath& path, ZhqVector3 start,
                           float heading, uint32_t activity) const override;
    void RegisterCallbacks(const UnitVisualCallbacks* table) const override;
    void RemoveCallbacks(const UnitVisualCallbacks* table) const override;
};

// The process-wide one.
const SimUnitSeam& GetSimUnitSeam();

// While the visuals lay out the member paths of a path that starts: the path their seam calls
// fill. The bridge of their callback table sets it around the call.
struct SimPath;
void SetPathBeingPlaced(uint64_t unitKey, uint32_t worker, SimPath* path);
} // namespace AppSimulation

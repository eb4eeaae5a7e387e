#pragma once
// The "UnitSimulation" art consumer: which activity a unit operation plays, and which activity
// replaces it on a given improvement. Keys are GameCore::MakeHash of the type names so that they
// match the gameplay library's hashes. Configure runs on an art-load worker and rebuilds both
// tables from empty; the activity handler reads them only between loads, so there is no lock.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"

#include <cstdint>
#include <map>
#include <vector>

namespace AppSimulation
{
struct UnitOperationArt
{
    static constexpr uint32_t kNoDefaultActivity = 0xFFFFFFFFu;
    uint32_t ActivityHash = 0;
    uint32_t TargetTypeHash = 0; // 0: no target type
    uint32_t DefaultTargetActivityHash = kNoDefaultActivity;
};

struct ImprovementActivityArt
{
    uint32_t ActivityHash = 0; // the activity an operation asks for
    uint32_t XRefHash = 0;     // the activity played instead on this improvement
};

class UnitSimulationArt final : public IArtDefConsumer
{
public:
    static constexpr const char* kConsumerName = "UnitSimulation";
    // The operation activity whose target may choose another activity.
    static constexpr uint32_t kOperationActivity = 0x490CC8E1u;

    static UnitSimulationArt& Get();

    void Configure(AssetObjects::ArtDefSet& set) override;

    const UnitOperationArt* FindOperation(uint32_t operationHash) const;
    const std::vector<ImprovementActivityArt>* FindImprovementActivities(uint32_t improvementHash) const;
    // The first entry for the activity, in art order; false (out untouched) when none.
    static bool FindXRef(const std::vector<ImprovementActivityArt>& entries, uint32_t activityHash, uint32_t& xref);

    // The activity a unit plays for an activity change: the event's own, unless it is the
    // operation activity of a known operation; `targetTypeHash` is the resolved target's type
    // (0 when the handler resolved none).
    uint32_t ResolveActivity(uint32_t eventActivity, uint32_t operationHash, uint32_t targetTypeHash) const;

    const std::map<uint32_t, UnitOperationArt>& Operations() const { return m_Operations; }
    const std::map<uint32_t, std::vector<ImprovementActivityArt>>& ImprovementActivities() const
    {
        return m_ImprovementActivities;
    }

private:
    std::map<uint32_t, UnitOperationArt> m_Operations;
    std::map<uint32_t, std::vector<ImprovementActivityArt>> m_ImprovementActivities;
};
} // namespace AppSimulation

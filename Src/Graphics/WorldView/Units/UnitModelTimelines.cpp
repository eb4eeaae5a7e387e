#include "Graphics/WorldView/Units/UnitModelTimelines.h"

#include "ZhqModelFramework/TimelineSet.h"

#include <cmath>
#include <cstdint>

namespace UnitModelTimelines
{
void CollectTimedTriggers(const TimelineSet& set, std::vector<Graphics::ModelTimedTrigger>& out)
{
    const uint32_t total = set.Triggers.Size();
    for (const TimelineSet::Timeline& timeline : set.Timelines)
    {
        // Package data: a run that leaves the list places nothing of its timeline.
        if (timeline.TriggerStart > total || timeline.TriggerCount > total - timeline.TriggerStart)
            continue;
        const TimelineSet::Trigger* run = set.Triggers.Data() + timeline.TriggerStart;
        for (uint32_t i = 0; i < timeline.TriggerCount; ++i)
        {
            const TimelineSet::Trigger& trigger = run[i];
            if (trigger.Type <= TimelineSet::Unknown || trigger.Type >= TimelineSet::Count ||
                !std::isfinite(trigger.StartTime) || trigger.StartTime < 0.0f)
                continue;
            Graphics::ModelTimedTrigger timed{};
            timed.time = trigger.StartTime;
            timed.record.kind = static_cast<uint32_t>(trigger.Type);
            timed.record.instanceKey = -1;
            if (trigger.Type == TimelineSet::Transfer)
            {
                const uint32_t ref = trigger.Data[0];
                timed.record.slotValue = ref;
                if (ref < timeline.TriggerCount && run[ref].Type != TimelineSet::Transfer)
                    timed.record.nameHash = run[ref].Data[0];
            }
            else
            {
                timed.record.nameHash = trigger.Data[0];
                if (trigger.Type == TimelineSet::ArtDefVFX)
                    timed.record.categoryHash = trigger.Data[1];
            }
            out.push_back(timed);
        }
    }
}
} // namespace UnitModelTimelines

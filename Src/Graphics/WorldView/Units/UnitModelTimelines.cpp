/*
 * Flattens a timeline set into two arrays tied together by index: one state per usable timeline,
 * and the triggers it kept as a contiguous run in the other. The states keep indices rather than
 * pointers because the trigger array may reallocate while it grows. Entries already in either
 * array stay, so several sets can be collected into the same pair.
 */
#include "Graphics/WorldView/Units/UnitModelTimelines.h"

#include "Platform/TextHash.h"
#include "ZhqModelFramework/TimelineSet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace UnitModelTimelines
{
namespace
{
// The first point with the hash and a finite position wins; with no match the trigger keeps the
// zero position it was created with.
void PlaceAt(const std::vector<NamedPoint>& points, uint32_t nameHash, Graphics::ModelTimedTrigger& timed)
{
    if (nameHash == 0)
        return;
    for (const NamedPoint& point : points)
        if (point.nameHash == nameHash && std::isfinite(point.position[0]) && std::isfinite(point.position[1]) &&
            std::isfinite(point.position[2]))
        {
            std::copy(point.position, point.position + 3, timed.point);
            return;
        }
}
} // namespace

void CollectTimedTriggers(const TimelineSet& set, std::vector<Graphics::ModelTimedTrigger>& out,
                          std::vector<Graphics::ModelAnimationState>& states, const std::vector<NamedPoint>& points)
{
    // A run's start is compared with this total before being subtracted from it, so the unsigned
    // difference cannot wrap. With 10 triggers, start 8 and count 3, 3 > 2 skips the timeline.
    const uint32_t total = set.Triggers.Size();
    for (const TimelineSet::Timeline& timeline : set.Timelines)
    {
        // Package data: a run that leaves the list places nothing of its timeline.
        if (timeline.TriggerStart > total || timeline.TriggerCount > total - timeline.TriggerStart)
            continue;
        const TimelineSet::Trigger* run = set.Triggers.Data() + timeline.TriggerStart;
        Graphics::ModelAnimationState& state = states.emplace_back();
        const char* name = timeline.TimelineID.c_str();
        state.stateHash = name != nullptr ? Platform::HashString(name) : 0;
        state.duration = std::isfinite(timeline.Duration) && timeline.Duration > 0.0f ? timeline.Duration : 0.0f;
        // With 5 triggers already in the output and one of this run's 3 rejected, the state gets
        // firstTrigger 5 and triggerCount 2.
        state.firstTrigger = static_cast<uint32_t>(out.size());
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
                // The reference indexes this timeline's own run, not the whole set. If it lies
                // outside, or names another transfer, the trigger is still appended, with name
                // hash 0 at the origin.
                const uint32_t ref = trigger.Data[0];
                timed.record.slotValue = ref;
                if (ref < timeline.TriggerCount && run[ref].Type != TimelineSet::Transfer)
                {
                    timed.record.nameHash = run[ref].Data[0];
                    PlaceAt(points, run[ref].AttachmentPointNameHash, timed);
                }
            }
            else
            {
                PlaceAt(points, trigger.AttachmentPointNameHash, timed);
                timed.record.nameHash = trigger.Data[0];
                if (trigger.Type == TimelineSet::ArtDefVFX)
                    timed.record.categoryHash = trigger.Data[1];
            }
            out.push_back(timed);
        }
        state.triggerCount = static_cast<uint32_t>(out.size()) - state.firstTrigger;
    }
}
} // namespace UnitModelTimelines

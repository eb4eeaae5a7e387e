#pragma once
// A library model's timelines as the model vis system plays them: each timeline is the animation
// state of its name ("ATTACK", "DEATH") with its duration, and its triggers, timed from the
// state's start, fire only while that state plays. Each trigger carries its kind and its name as
// the unit callbacks read them, at the model's point it names (its attachment point: a shot
// leaves from there); a transfer takes the name and the point of the trigger it refers to (the
// action it launches from). Triggers that cannot be placed are left out.
#include "Graphics/Scene/ModelVisSystem/ModelVisKit.h"

#include <vector>

struct TimelineSet;

namespace UnitModelTimelines
{
// A named point of the model in its rest pose, in the model's own space.
struct NamedPoint
{
    uint32_t nameHash = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};
};

// Appends the set's triggers and one state per timeline (its triggers the run it appended):
// timelines whose run leaves the set give no state, kinds outside 1 to 6 and start times that
// are negative or not finite no trigger; a duration that is negative or not finite counts as 0.
// A trigger naming no point, or one that is not among the points, stands at the origin.
void CollectTimedTriggers(const TimelineSet& set, std::vector<Graphics::ModelTimedTrigger>& out,
                          std::vector<Graphics::ModelAnimationState>& states,
                          const std::vector<NamedPoint>& points = {});
} // namespace UnitModelTimelines

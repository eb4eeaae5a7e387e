#pragma once
// A library model's timeline triggers as the model vis system fires them. The vis system plays
// one clock per model instance, restarted by each animation request (the combat's "ATTACK" among
// them), so every timeline's triggers are placed on that clock at their start times, each with
// its kind and its name as the unit callbacks read them; a transfer takes the name of the trigger
// it refers to (the action it launches from). Triggers that cannot be placed are left out.
#include "Graphics/Scene/ModelVisSystem/ModelVisKit.h"

#include <vector>

struct TimelineSet;

namespace UnitModelTimelines
{
// Appends the set's triggers: timelines whose run leaves the set, kinds outside 1 to 6 and
// start times that are negative or not finite give none.
void CollectTimedTriggers(const TimelineSet& set, std::vector<Graphics::ModelTimedTrigger>& out);
} // namespace UnitModelTimelines

// Members' animation states: requests with chained next states and their deadline, the
// activities that choose animations, visibility that makes models, and selection.
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/WorldView/Units/UnitArtDefinitions.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/Units/UnitModelMessages.h"
#include "Platform/TextHash.h"

#include <string>

namespace
{
// The one activity SetActivity still accepts while a unit is circling.
constexpr uint32_t kEndsCirclingActivity = 0xB29E7722u;
constexpr float kNextStateDeadline = 5.0f;
// A deadline below this counts as not armed; RequestState resets it to 0.
constexpr float kArmed = 0.005f;
// Idle states start at the member's phase: own random offset, random offset.
constexpr uint8_t kStartAtPhase = 0x08 | 0x40;

bool IsIdleState(const std::string& state)
{
    return state == "IDLE" || state == "IDLE_COMBAT";
}
} // namespace

namespace Graphics
{
// Posts the request to the vis system and records it on the member. The record changes even
// without a vis system, and it is what later calls compare against.
void UnitContext::RequestState(uint32_t worker, UnitVisual& unit, uint32_t index, const std::string& state,
                               const std::string& next, bool keepOffset)
{
    UnitMemberVisual& member = unit.members[index];
    // A chained state keeps the offset of the animation it follows; other requests draw a new one.
    if (!keepOffset && m_pArt != nullptr)
        member.timeOffset = m_pArt->Random().NextFloat();
    ZhqModelFramework::AnimationRequest request;
    // Init also takes the state being left, so the request must be built before member.animation
    // is overwritten below. A member with no animation yet counts as IDLE.
    request.Init(Platform::HashString(state.c_str()),
                 Platform::HashString(member.animation.empty() ? "IDLE" : member.animation.c_str()));
    request.fChoice = member.timeOffset;
    request.nFlags = IsIdleState(state) ? kStartAtPhase : 0;
    if (m_pVis != nullptr)
        UnitModelMessages::PostAnimationRequest(*m_pVis, worker, unit.vis, index, request);
    member.animation = state;
    member.nextAnimation = next;
    // Unarmed again, so that StepNextState gives the new animation a full deadline of its own.
    member.deadline = 0.0f;
    unit.settledInputs = -1;
}

void UnitContext::PlayAnimation(uint32_t worker, UnitVisual& unit, const std::string& state, int32_t index,
                                const std::string& next, bool keepOffset, bool includeDead, bool onlyWhenNoNext)
{
    if (unit.vis == nullptr)
        return;
    const auto count = static_cast<int32_t>(unit.members.size());
    if (index >= count || index < -1)
        return;
    // An index of -1 means every member, from last to first: with four members the loop runs 3 to
    // 0, while index 2 runs just once. With no members, -1 starts below the end and the loop does
    // nothing.
    const int32_t first = index == -1 ? count - 1 : index;
    const int32_t last = index == -1 ? 0 : index;
    for (int32_t i = first; i >= last; --i)
    {
        UnitMemberVisual& member = unit.members[static_cast<size_t>(i)];
        // A member already in the state is skipped whole, so its chained next state stays as it
        // was.
        if (member.animation == state || (member.state == kUnitDeadState && !includeDead))
            continue;
        // A member with a chained state is left to finish its current animation; only what follows
        // is replaced.
        if (onlyWhenNoNext && next.empty() && !member.nextAnimation.empty())
        {
            member.nextAnimation = state; // played when the busy animation ends
            unit.settledInputs = -1;
            continue;
        }
        RequestState(worker, unit, static_cast<uint32_t>(i), state, next, keepOffset);
    }
}

void UnitContext::PlayAnimationOnUnit(uint32_t worker, uint64_t id, const char* state, const char* next, int32_t member,
                                      bool keepOffset)
{
    if (UnitVisual* unit = FindMutable(id); unit != nullptr && state != nullptr)
        PlayAnimation(worker, *unit, state, member, next != nullptr ? next : "", keepOffset, false, false);
}

void UnitContext::SetActivity(uint32_t worker, uint64_t id, uint32_t activity)
{
    UnitVisual* unit = FindMutable(id);
    // A refused activity is not stored, so the same one can be set again later. While circling is
    // set, all but the ending activity are refused.
    if (unit == nullptr || unit->vis == nullptr || m_pArt == nullptr || unit->activity == activity ||
        (unit->circling != 0 && activity != kEndsCirclingActivity))
        return;
    unit->activity = activity;
    const std::string animation = m_pArt->GetActivityAnimation(activity);
    const std::string activation = m_pArt->GetActivationAnimation(activity);
    // An activation animation interrupts the living members at once and chains the activity's own
    // animation behind it. Without one, members still busy with a chain take the new animation as
    // their next state.
    if (!activation.empty())
    {
        for (size_t i = 0; i < unit->members.size(); ++i)
            if (unit->members[i].state != kUnitDeadState && unit->members[i].animation != activation)
                RequestState(worker, *unit, static_cast<uint32_t>(i), activation, animation, false);
    }
    else
        PlayAnimation(worker, *unit, animation, -1, "", false, false, true);
    if (activity == kUnitCirclingActivity)
        unit->circling = 1;
    else if (activity == kEndsCirclingActivity)
        unit->circling = 0;
}

void UnitContext::SetVisible(uint32_t worker, uint64_t id, bool visible)
{
    UnitVisual* unit = FindMutable(id);
    if (unit == nullptr)
        return;
    // The vis is made when the unit is first shown, and not for a unit being removed. Its members
    // then go straight to the current activity's animation, without the activation one.
    if (visible && unit->vis == nullptr && !unit->removing)
    {
        CreateVis(worker, *unit);
        if (unit->vis != nullptr && m_pArt != nullptr)
        {
            const std::string animation = m_pArt->GetActivityAnimation(unit->activity);
            for (size_t i = 0; i < unit->members.size(); ++i)
                if (unit->members[i].state != kUnitDeadState && unit->members[i].animation != animation)
                    RequestState(worker, *unit, static_cast<uint32_t>(i), animation, "", false);
        }
    }
    unit->visible = visible;
    unit->settledInputs = -1;
}

void UnitContext::SetAllVisible(uint32_t worker, bool visible)
{
    for (size_t i = 0; i < m_Units.size(); ++i)
        SetVisible(worker, m_Units[i]->id, visible);
}

void UnitContext::SetSelected(uint64_t id, bool selected)
{
    // 0 stands for no selection.
    const uint64_t chosen = selected ? id : 0;
    if (chosen == m_SelectedUnit)
        return;
    if (selected)
        if (UnitVisual* unit = FindMutable(id))
        {
            unit->selectionSerial = ++m_SelectionSerial;
            UpdatePlotTopUnit(unit->position);
            // m_SelectedUnit still names the previous unit here, which is why it is assigned only
            // after this block.
            if (const UnitVisual* before = Find(m_SelectedUnit))
                UpdatePlotTopUnit(before->position);
        }
    // A deselection recomputes no plot: the top units stay until the next change.
    m_SelectedUnit = chosen;
    m_WakeAll = true;
}

// Gives the times of the animation the member was last asked for, not of whatever the vis still
// plays. False means a bad index, no vis, or a state not found for the group; elapsed is then 0.
bool UnitContext::CurrentAnimation(const UnitVisual& unit, uint32_t index, UnitAnimationTimes& out) const
{
    out = UnitAnimationTimes{};
    if (index >= unit.members.size() || unit.vis == nullptr)
        return false;
    const UnitMemberVisual& member = unit.members[index];
    const uint32_t requested = Platform::HashString(member.animation.empty() ? "IDLE" : member.animation.c_str());
    Graphics::ModelVisSystem::GroupAnimation current;
    if (Graphics::ModelVisSystem::GetGroupAnimation(unit.vis, index, current) && current.stateHash == requested)
    {
        out.elapsed = current.elapsed;
        out.duration = current.duration;
        return true;
    }
    // Requested and not yet applied by the vis system: it starts from the beginning.
    return Graphics::ModelVisSystem::FindGroupState(unit.vis, index, requested, out.duration);
}

// The chained state of a member once its current animation has ended, or its deadline passed
// for an animation that never reports an end (one its model lacks). True while the current
// animation of a removing unit's member still plays.
bool UnitContext::StepNextState(uint32_t worker, UnitVisual& unit, uint32_t index)
{
    UnitMemberVisual& member = unit.members[index];
    bool found = false, finished = false;
    // The times are looked up only where they matter: for a removing unit, or for a chain whose
    // deadline is armed.
    if (unit.removing || (!member.nextAnimation.empty() && member.deadline >= kArmed))
    {
        UnitAnimationTimes current;
        found = CurrentAnimation(unit, index, current);
        finished = found && current.elapsed >= current.duration;
    }
    const bool playing = unit.removing && found && !finished;
    if (member.nextAnimation.empty())
        return playing;
    // The first call after a request only arms the deadline. Armed at clock 12, it is 17: later
    // calls move on once the animation has ended, or when the clock is past 17.
    if (member.deadline < kArmed)
    {
        member.deadline = static_cast<float>(m_Clock) + kNextStateDeadline;
        return playing;
    }
    if (!(found && finished) && m_Clock <= member.deadline)
        return playing;
    // Copied because RequestState takes its strings by reference and overwrites
    // member.nextAnimation.
    const std::string next = member.nextAnimation;
    if (member.animation == next)
        member.nextAnimation.clear(); // already there: nothing left to chain
    else
        RequestState(worker, unit, index, next, "", true);
    return playing;
}
} // namespace Graphics

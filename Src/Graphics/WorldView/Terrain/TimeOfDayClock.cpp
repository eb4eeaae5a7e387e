/*
 * Keeps an hour of the day, moves it on each frame and evaluates the lighting for it. Load binds
 * the lighting and options, and Create then picks the lighting set. Without a transition the
 * ambient time is the clock's time; during one, Advance moves only the transition, and GetTime and
 * ResolveSets derive the hour and the set blend from the same elapsed share. A finished transition
 * stays active and holds its target until ReturnToAmbient has run its course.
 */
#include "Graphics/WorldView/Terrain/TimeOfDayClock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace WorldView
{
float WrapHours(float hours)
{
    // fmod keeps the sign, so -1 becomes 23 and 25 becomes 1. A NaN or infinite input comes out as
    // NaN, which is why the setters test for finite values first.
    float wrapped = std::fmod(hours, 24.0f);
    if (wrapped < 0.0f)
        wrapped += 24.0f;
    // -epsilon + 24 rounds to 24 in float.
    return wrapped >= 24.0f ? 0.0f : wrapped;
}

void TimeOfDayClock::Init()
{
    m_Evaluator.Release();
    m_pLighting = nullptr;
}

void TimeOfDayClock::Load(const Lighting::GameLighting* lighting, const TimeOfDayOptions& options)
{
    m_Evaluator.Init(lighting ? lighting->GetShadowMapSize() : 1u);
    m_fSpeed = kLoadSpeed;
    m_uFlags = 0;
    m_fProgress = m_fElapsed = m_fDuration = 0.0f;
    m_bAnimating = options.ambientTimeOfDay;
    m_uCurrentSet = 0;
    // An option that is no finite float keeps the time configured before (converting one out
    // of the float range is undefined).
    const double configured = options.defaultTimeOfDay;
    if (std::isfinite(configured) && std::fabs(configured) <= std::numeric_limits<float>::max())
        SetConfiguredTime(static_cast<float>(configured));
    m_fAmbientTime.store(m_fConfiguredTime, std::memory_order_relaxed);
    // The pointer is kept, not owned: the lighting must outlive its use here, until Init or
    // another Load replaces it.
    m_pLighting = lighting;
}

void TimeOfDayClock::Create(uint32_t lightingSet)
{
    m_uFlags = 0;
    m_fProgress = m_fElapsed = m_fDuration = 0.0f;
    m_fAmbientTime.store(m_fConfiguredTime, std::memory_order_relaxed);
    m_uCurrentSet = lightingSet;
}

void TimeOfDayClock::SetConfiguredTime(float hours)
{
    if (std::isfinite(hours))
        m_fConfiguredTime = WrapHours(hours);
}

void TimeOfDayClock::SetAmbientTime(float hours)
{
    if (std::isfinite(hours))
        m_fAmbientTime.store(WrapHours(hours), std::memory_order_relaxed);
}

void TimeOfDayClock::SetSpeed(float hoursPerMinute)
{
    if (std::isfinite(hoursPerMinute))
        m_fSpeed = hoursPerMinute;
}

// Mode 1 takes value as a speed in hours per unit of dt; other modes take it as the duration
// itself. Time only runs forward, so 22 to 4 at speed 2 is (28 - 22) / 2 = 3. Both end times must
// be set before the call.
float TimeOfDayClock::DurationFor(float value, uint32_t mode) const
{
    float duration = value;
    if (mode == 1 && value != 0.0f)
        duration = ((m_fToTime >= m_fFromTime ? m_fToTime : m_fToTime + 24.0f) - m_fFromTime) / value;
    // A negative speed or duration has no meaning: such a transition finishes at once.
    return std::isfinite(duration) && duration > 0.0f ? duration : 0.0f;
}

void TimeOfDayClock::StartTransition(uint32_t toSet, float toTime, const TimeOfDayTransition& parameters)
{
    if (!std::isfinite(toTime) || !std::isfinite(parameters.value))
        return;
    // A new transition during an active one, even one holding its target, starts from the old
    // target rather than from the time reached so far. It also cancels a pending return, so the
    // new target is held.
    if (m_uFlags & kTransitionActive)
    {
        m_uFlags &= ~kReturnWhenDone;
        m_fFromTime = m_fToTime;
        m_uFromSet = m_uToSet;
    }
    else
    {
        m_uFlags |= kTransitionActive;
        m_fFromTime = GetAmbientTime();
        m_uFromSet = m_uCurrentSet;
    }
    m_uToSet = toSet;
    m_fToTime = WrapHours(toTime);
    m_fDuration = DurationFor(parameters.value, parameters.mode);
    m_fProgress = 0.0f;
    m_fElapsed = 0.0f;
    m_uEase = parameters.ease;
}

void TimeOfDayClock::ReturnToAmbient(const TimeOfDayTransition& parameters)
{
    if (!(m_uFlags & kTransitionActive) || !std::isfinite(parameters.value))
        return;
    m_uFlags |= kReturnWhenDone;
    m_fFromTime = m_fToTime;
    m_uFromSet = m_uToSet;
    // The ambient time stands still while a transition is active, because Advance returns before
    // its ambient step, so the clock goes back to where it was left unless someone has set it
    // since.
    m_fToTime = GetAmbientTime();
    m_uToSet = m_uCurrentSet;
    m_fDuration = DurationFor(parameters.value, parameters.mode);
    m_fProgress = 0.0f;
    m_fElapsed = 0.0f;
    m_uEase = parameters.ease;
}

void TimeOfDayClock::Advance(float dt)
{
    if (!std::isfinite(dt) || dt < 0.0f)
        return;
    if (m_uFlags & kTransitionActive)
    {
        if (m_fDuration > 0.0f)
        {
            m_fProgress = std::min(m_fProgress + dt / m_fDuration, 1.0f);
            const float p = std::clamp(m_fProgress, 0.0f, 1.0f);
            const float inverse = 1.0f - p;
            // m_fElapsed is eased time, not real time: at p = 0.5 with a duration of 4 it is 4 *
            // 0.875 = 3.5. Close to the end the eased share can round to 1 before p does, which
            // finishes the transition slightly early.
            m_fElapsed = m_fDuration * (m_uEase ? 1.0f - inverse * inverse * inverse : p);
            if (m_fElapsed < m_fDuration)
                return;
        }
        // Reached the target (a zero-length transition reaches it on its first frame): hold
        // it, or hand the clock back to the ambient time.
        m_fElapsed = m_fDuration = m_fProgress = 0.0f;
        // With the duration now zero, GetTime and ResolveSets answer with the target alone.
        // Without the return flag the transition stays active in that state.
        if (m_uFlags & kReturnWhenDone)
            m_uFlags &= ~(kTransitionActive | kReturnWhenDone);
        return;
    }
    // dt is in seconds and the speed in hours per minute: 30 seconds at speed 2 add one hour.
    if (m_bAnimating)
        m_fAmbientTime.store(WrapHours(GetAmbientTime() + dt / 60.0f * m_fSpeed), std::memory_order_relaxed);
}

float TimeOfDayClock::GetTime() const
{
    if (!(m_uFlags & kTransitionActive))
        return GetAmbientTime();
    // Covers a held target and a zero-length transition, and keeps the division below from being 0
    // / 0.
    if (m_fDuration == 0.0f)
        return m_fToTime;
    const float t = m_fElapsed / m_fDuration;
    // Otherwise the way leads through midnight: from 22 to 4 at t = 0.5 gives 28 * 0.5 + 22 * 0.5
    // = 25, which is 1 o'clock.
    if (m_fFromTime < m_fToTime)
        return m_fFromTime * (1.0f - t) + m_fToTime * t;
    const float time = (m_fToTime + 24.0f) * t + m_fFromTime * (1.0f - t);
    return time >= 24.0f ? time - 24.0f : time;
}

// Returns pointers to the lighting's keyframes, so callers take the keyframe lock first and hold
// it until they are done with them. An end of the transition whose set is not found falls back to
// the current set, which may itself be null.
TimeOfDayClock::Sets TimeOfDayClock::ResolveSets() const
{
    const Lighting::GameLighting* lighting = m_pLighting;
    auto find = [lighting](uint32_t key) { return lighting ? lighting->FindKeyframe(key) : nullptr; };
    const Lighting::TimeOfDayKeyframe* current = find(m_uCurrentSet);
    if (!(m_uFlags & kTransitionActive))
        return {current, nullptr, false, 0.0f};
    const Lighting::TimeOfDayKeyframe* to = find(m_uToSet);
    if (!to)
        to = current;
    if (m_fDuration == 0.0f)
        return {to, nullptr, false, 0.0f};
    const Lighting::TimeOfDayKeyframe* from = find(m_uFromSet);
    return {from ? from : current, to, true, m_fElapsed / m_fDuration};
}

void TimeOfDayClock::EvaluateLighting(Lighting::LightEnvironment& out) const
{
    // Owns no mutex until assigned, so it is harmless when there is no lighting to lock.
    std::shared_lock<std::shared_mutex> keyframes;
    if (m_pLighting != nullptr)
        keyframes = m_pLighting->LockKeyframes();
    const Sets sets = ResolveSets();
    const float hour = GetTime();
    // Both sets are evaluated at the same hour; the factor only weighs one set against the other.
    if (sets.blend)
        m_Evaluator.EvaluateBlend(out, sets.from, hour, sets.to, hour, sets.factor);
    else
        m_Evaluator.Evaluate(out, sets.from, hour);
}

void TimeOfDayClock::GetSun(ZhqVector3& direction, ZhqVector3& colour) const
{
    std::shared_lock<std::shared_mutex> keyframes;
    if (m_pLighting != nullptr)
        keyframes = m_pLighting->LockKeyframes();
    const Sets sets = ResolveSets();
    if (sets.blend)
        m_Evaluator.GetSunBlend(sets.from, sets.to, GetTime(), sets.factor, direction, colour);
    else
        m_Evaluator.GetSun(sets.from, GetTime(), direction, colour);
}
} // namespace WorldView

/*
 * Runs the clock of a time-driven control: Update counts down a pause, then adds dt times the
 * speed to a raw progress, eases it and passes the result to the virtual ApplyProgress. At a
 * progress of 1 the cycle kind decides whether the run stops, restarts or turns round. The
 * STOPPED, REVERSING and LUA_CALLBACKS bits steer this. A script callback may destroy the
 * animation in the middle of an update, so a false from Notify or CallStartCallback means that no
 * member may be touched again.
 */
#include "KilnUI/Controls/Anim/AnimControl.h"

#include "KilnUI/Core/ControlPass.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/LuaLock.h"

#include <cstdlib>
#include <strings.h>

namespace KilnUI
{
AnimControl::AnimControl()
{
    LuaSystem::LiveObjects::Register(this, "AnimControl");
}

AnimControl::~AnimControl()
{
    m_StartCallback.Release();
    m_AnimCallback.Release();
    m_EndCallback.Release();
}

void AnimControl::Initialize()
{
    ControlBase::Initialize();
    m_fPauseRemaining = m_fPause;
    // Shows the start state with a plain 0, past the easing and the direction bit.
    ApplyProgress(0.0f);
}

void AnimControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    // The concrete classes read their own attributes between the styles and the core.
    ApplyStyles(element, context);
    // The element's own attributes are read after its styles, so they override what a style has
    // set.
    BuildCoreFromXML(element, context);
    ControlBase::BuildFromXML(element, context);
}

namespace
{
thread_local bool t_bInStyle = false;
}

void AnimControl::ApplyStyles(const XML::Element& element, ContextBase* context)
{
    // A style is built through BuildFromXML, which comes back to this method; the thread-local
    // flag makes that inner call return at once.
    if (t_bInStyle)
        return;
    t_bInStyle = true;
    BuildFromStyle(element, context);
    t_bInStyle = false;
}

void AnimControl::BuildCoreFromXML(const XML::Element& element, ContextBase*)
{
    char value[kMaxAttributeLength];
    if (ReadAttribute(element, "Speed", value))
        m_fSpeed = static_cast<float>(std::atof(value));
    if (ReadAttribute(element, "Pause", value))
        m_fPause = static_cast<float>(std::atof(value));
    if (ReadAttribute(element, "EndPause", value))
        m_fEndPause = static_cast<float>(std::atof(value));
    if (ReadAttribute(element, "Void1", value))
        m_iVoid1 = ParseInt(value);
    if (ReadAttribute(element, "Void2", value))
        m_iVoid2 = ParseInt(value);
    if (ReadAttribute(element, "Cycle", value))
    {
        // "Repeat" is the default and is not read.
        if (strcasecmp(value, "Once") == 0)
            m_eCycle = CYCLE_ONCE;
        else if (strcasecmp(value, "Bounce") == 0)
            m_eCycle = CYCLE_BOUNCE;
        else if (strcasecmp(value, "OneBounce") == 0)
            m_eCycle = CYCLE_ONE_BOUNCE;
    }
    if (ReadAttribute(element, "Function", value))
    {
        // An unknown name (-1) and "Linear" (0) both leave m_eFunction as it is.
        const int32_t function = FindEasing(value);
        if (function > ANIM_LINEAR)
            m_eFunction = function;
    }
    if (ReadAttribute(element, "Stopped", value) && ParseBool(value))
        m_uFlags |= STOPPED;
    if (ReadAttribute(element, "FunctionPower", value))
        m_fFunctionPower = static_cast<float>(std::atof(value));
}

void AnimControl::Update(float dt)
{
    if (!(m_uFlags & STOPPED))
    {
        if (m_fPauseRemaining > 0.0f)
        {
            // The rest of dt beyond the pause is dropped: nothing moves in this update.
            m_fPauseRemaining -= dt;
            // The start callback runs when any pause runs out, be it the begin pause or the end
            // pause loaded by a repeat or a bounce. With dt 0.1 and 0.05 left, the remainder
            // becomes -0.05 and the next update starts to move.
            if (!(m_fPauseRemaining > 0.0f) && !CallStartCallback())
                return;
        }
        else
        {
            m_fProgress += dt * m_fSpeed;
            if (!(m_fProgress >= 1.0f))
                ApplyProgress(ApplyFunction(m_fProgress));
            else
            {
                // Overshoot is cut: a progress of 1.07 shows exactly the end of the run. While
                // reversing, that is the eased value of 0, the start state.
                ApplyProgress(ApplyFunction(1.0f));
                bool ended = false;
                switch (m_eCycle)
                {
                case CYCLE_ONCE:
                    m_uFlags |= STOPPED;
                    // Kept at exactly 1, so that Notify below sees a finished run and calls the
                    // end callback.
                    m_fProgress = 1.0f;
                    break;
                case CYCLE_REPEAT:
                    // Back to 0 before Notify runs, so a repeat reports progress 0 and does not
                    // reach the end callback there.
                    m_fProgress = 0.0f;
                    if (m_fEndPause <= 0.0f)
                    {
                        ApplyProgress(ApplyFunction(0.0f));
                        m_fPauseRemaining = m_fPause;
                    }
                    else
                    {
                        // The end state stays on screen through the end pause.
                        ApplyProgress(ApplyFunction(1.0f));
                        m_fPauseRemaining = m_fEndPause;
                    }
                    break;
                case CYCLE_BOUNCE:
                case CYCLE_ONE_BOUNCE:
                    // Both legs of a bounce count from 0 to 1; only REVERSING marks the way back,
                    // since ApplyFunction then eases 1 - t. The first leg sets the bit and loads
                    // the end pause, the second clears it.
                    m_fProgress = 0.0f;
                    if (!(m_uFlags & REVERSING))
                    {
                        m_uFlags |= REVERSING;
                        m_fPauseRemaining = m_fEndPause;
                    }
                    else if (m_eCycle == CYCLE_ONE_BOUNCE)
                    {
                        m_uFlags = (m_uFlags & ~REVERSING) | STOPPED;
                        // The progress is already 0 here, so Notify would not see an end; this
                        // flag makes the end callback run from the block below instead.
                        ended = true;
                    }
                    else
                    {
                        m_uFlags &= ~REVERSING;
                        m_fPauseRemaining = m_fPause;
                    }
                    break;
                default:
                    break; // Bump: the progress grows on and the end state is shown again
                }
                if (ended && (m_uFlags & LUA_CALLBACKS) && m_EndCallback.HasRef())
                {
                    ControlPassScope pass;
                    CallLua(m_EndCallback, false, 0.0f);
                    if (WasDestroyedInPass(this))
                        return;
                }
            }
            if ((ProgressCallback || (m_uFlags & LUA_CALLBACKS)) && !Notify())
                return;
        }
    }
    if (m_pChildren)
        ControlBase::Update(dt);
}

void AnimControl::RegisterStartCallback(Lua::Function callback)
{
    m_StartCallback = callback;
    UpdateCallbackBit();
}

void AnimControl::RegisterAnimCallback(Lua::Function callback)
{
    m_AnimCallback = callback;
    UpdateCallbackBit();
}

void AnimControl::RegisterEndCallback(Lua::Function callback)
{
    m_EndCallback = callback;
    UpdateCallbackBit();
}

void AnimControl::ClearStartCallback()
{
    m_StartCallback.Release();
    UpdateCallbackBit();
}

void AnimControl::ClearAnimCallback()
{
    m_AnimCallback.Release();
    UpdateCallbackBit();
}

void AnimControl::ClearEndCallback()
{
    m_EndCallback.Release();
    UpdateCallbackBit();
}

void AnimControl::UpdateCallbackBit()
{
    // Recomputed from all three slots, so clearing one callback keeps the bit while another is
    // still set.
    if (m_StartCallback.HasRef() || m_AnimCallback.HasRef() || m_EndCallback.HasRef())
        m_uFlags |= LUA_CALLBACKS;
    else
        m_uFlags &= ~LUA_CALLBACKS;
}

bool AnimControl::Notify()
{
    // Taken once, so that all callbacks of this update are given and judged by the same value,
    // even when one of them calls SetProgress.
    const float progress = m_fProgress;
    if (ProgressCallback)
    {
        // The record lives on this stack frame, so the receiver can read it only during the call.
        const AnimProgressRecord record{this, nullptr, progress};
        ProgressCallback(ProgressCallbackTarget, &record);
    }
    if (!(m_uFlags & LUA_CALLBACKS))
        return true;
    const bool callEnd = m_EndCallback.HasRef() && progress >= 1.0f;
    if (!m_AnimCallback.HasRef() && !callEnd)
        return true;
    // Copies: a callback may destroy this animation and its handles with it.
    const Lua::Function anim = m_AnimCallback;
    const Lua::Function end = callEnd ? m_EndCallback : Lua::Function();
    ControlPassScope pass;
    if (anim.HasRef())
    {
        CallLua(anim, true, progress);
        if (WasDestroyedInPass(this))
            return false;
    }
    if (end.HasRef())
    {
        CallLua(end, false, 0.0f);
        if (WasDestroyedInPass(this))
            return false;
    }
    return true;
}

bool AnimControl::CallStartCallback()
{
    if (!(m_uFlags & LUA_CALLBACKS) || !m_StartCallback.HasRef())
        return true;
    ControlPassScope pass;
    CallLua(m_StartCallback, false, 0.0f);
    return !WasDestroyedInPass(this);
}

void AnimControl::CallLua(const Lua::Function& slot, bool withProgress, float progress)
{
    // A copy, since the slot may be a member of this object and the called script can replace it
    // or destroy the object.
    const Lua::Function callback = slot;
    LuaSystem::ScopedLock lock;
    lua_State* state = callback.GetState();
    if (!state)
        return;
    if (!callback.IsFunction())
    {
        LuaSystem::ReportError("Attempt to call a Lua::Function with an invalid function");
        return;
    }
    // Always as "AnimControl", whatever the concrete class.
    TypeExposures::PushInstance<AnimControl>(state, this);
    // The instance passes through the stack only to become a Lua::Object; it is popped before the
    // call, so the stack is level on both paths.
    const Lua::Object self = Lua::Object(state, -1);
    lua_pop(state, 1);
    if (withProgress)
        callback.Call({Lua::Argument(self), Lua::Argument(static_cast<double>(progress))});
    else
        callback.Call({Lua::Argument(self)});
}

void AnimControl::BranchResetAnimation()
{
    if (!(m_uFlags & GLOBAL_UPDATE))
    {
        // SetToBeginning leaves the animation stopped, so the bit is cleared after it, not before,
        // to set the animation running.
        SetToBeginning();
        m_uFlags &= ~STOPPED;
    }
    ControlBase::BranchResetAnimation();
}

uint32_t AnimControl::GetMemSize()
{
    return static_cast<uint32_t>(sizeof(AnimControl)) + GetChildMemSize();
}

void AnimControl::Reverse()
{
    m_uFlags = (m_uFlags ^ REVERSING) & ~STOPPED;
    // A forward run at 0.3 becomes a reversed one at 0.7, which ApplyFunction turns back into 1 -
    // 0.7 = 0.3, so the picture does not jump.
    m_fProgress = 1.0f - m_fProgress;
}

void AnimControl::SetProgress(float progress)
{
    m_fProgress = progress;
    ApplyProgress(ApplyFunction(progress));
}

void AnimControl::SetToBeginning()
{
    m_uFlags = (m_uFlags & ~REVERSING) | STOPPED;
    m_fPauseRemaining = m_fPause;
    m_fProgress = 0.0f;
    // With a begin pause, Update runs the start callback when the pause is over; without one it
    // has to run here.
    if (!(m_fPause > 0.0f) && m_StartCallback.HasRef())
    {
        ControlPassScope pass;
        CallLua(m_StartCallback, false, 0.0f);
        if (WasDestroyedInPass(this))
            return;
    }
    ApplyProgress(0.0f);
}

void AnimControl::SetToEnd(bool notify)
{
    m_uFlags |= STOPPED;
    // Set before Notify, which calls the end callback only for a progress of at least 1.
    m_fProgress = 1.0f;
    if (m_eCycle == CYCLE_BOUNCE)
        m_uFlags |= REVERSING;
    m_fPauseRemaining = m_fEndPause != 0.0f ? m_fEndPause : 0.0f;
    ApplyProgress(1.0f);
    if (notify)
        Notify();
}

void AnimControl::SetPauseTime(float seconds)
{
    m_fPause = seconds;
    m_fPauseRemaining = seconds;
}

void AnimControl::IncrementPause(float seconds)
{
    m_fPause += seconds;
    // The whole new pause is loaded again: with a pause of 2 and 0.5 left, adding 1 leaves 3 to
    // wait, not 1.5.
    m_fPauseRemaining = m_fPause;
}

bool AnimControl::IsInPause()
{
    // A pause that has not begun to count down is not reported: with m_fPause at 2, a remainder of
    // 2 gives false and 1.5 gives true.
    return !(m_uFlags & STOPPED) && m_fPauseRemaining > 0.0f && m_fPauseRemaining != m_fPause;
}
} // namespace KilnUI

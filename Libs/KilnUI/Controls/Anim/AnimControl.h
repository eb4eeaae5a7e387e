#pragma once
// The base of every time-driven control: a progress from 0 to 1 at a speed per second, begin
// and end pauses, a cycle kind that decides what ends a run, an easing function, a direction,
// and start, per-update and end callbacks. Each Update advances the progress by dt and hands
// the eased value to ApplyProgress, which the concrete animations implement. Bars, the meter
// and the drag control also own one privately and drive its Update themselves.
#include <cstdint>

#include "KilnUI/Controls/Anim/Easing.h"
#include "KilnUI/Core/ControlBase.h"

namespace KilnUI
{
class AnimControl;

// What the native progress callback receives.
struct AnimProgressRecord
{
    AnimControl* Anim;
    void* Reserved; // always null
    float Progress; // raw, not eased
};

class AnimControl : public ControlBase
{
public:
    enum AnimCycleType : int32_t
    {
        CYCLE_ONCE = 0,
        CYCLE_REPEAT = 1,
        CYCLE_BOUNCE = 2,
        CYCLE_ONE_BOUNCE = 3,
        CYCLE_BUMP = 5, // scripts only; no end handling
    };
    // Run-state bits of the flag word (the subclass's half).
    enum AnimFlags : uint32_t
    {
        REVERSING = 0x10000,
        STOPPED = 0x20000,
        LUA_CALLBACKS = 0x40000, // some Lua callback is registered (spares the checks per update)
    };
    using ProgressCallbackFn = void (*)(void* target, const AnimProgressRecord* record);

    AnimControl();
    ~AnimControl() override;

    void Initialize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void Update(float dt) override;
    void BranchResetAnimation() override;
    uint32_t GetMemSize() override;
    // Shows the animation at the eased value: 0 the start state, 1 the end state.
    virtual void ApplyProgress(float value) = 0;

    // Reads the timing attributes (Speed, Pause, EndPause, Void1/2, Cycle, Function, Stopped,
    // FunctionPower); absent ones leave the fields unchanged.
    void BuildCoreFromXML(const XML::Element& element, ContextBase* context);

    void Play() { ClearFlags(STOPPED); }
    void Stop() { SetFlags(STOPPED); }
    // The other direction, not stopped; the shown value stays (the progress is mirrored).
    void Reverse();
    void SetCycleType(AnimCycleType cycle) { m_eCycle = cycle; }
    AnimCycleType GetCycleType() const { return m_eCycle; }
    void SetSpeed(float speed) { m_fSpeed = speed; }
    float GetSpeed() const { return m_fSpeed; }
    // Not clamped; shows the value, runs no callback.
    void SetProgress(float progress);
    float GetProgress() { return m_fProgress; }
    void SetToBeginning();
    void SetToEnd(bool notify);
    void SetPauseTime(float seconds);
    void IncrementPause(float seconds);
    void SetEndPauseTime(float seconds) { m_fEndPause = seconds; }
    bool IsInPause();
    bool IsReversing() { return (m_uFlags & REVERSING) != 0; }
    bool IsStopped() { return (m_uFlags & STOPPED) != 0; }
    void SetFunction(int32_t function) { m_eFunction = function; }
    int32_t GetFunction() const { return m_eFunction; }
    void SetFunctionPower(float power) { m_fFunctionPower = power; }
    float GetPause() const { return m_fPause; }
    float GetEndPause() const { return m_fEndPause; }
    float GetPauseRemaining() const { return m_fPauseRemaining; }
    int32_t GetVoid1() { return m_iVoid1; }
    int32_t GetVoid2() { return m_iVoid2; }
    void SetVoid1(int32_t value) { m_iVoid1 = value; }
    void SetVoid2(int32_t value) { m_iVoid2 = value; }
    void SetVoids(int32_t first, int32_t second) { m_iVoid1 = first, m_iVoid2 = second; }

    void RegisterStartCallback(Lua::Function callback);
    void RegisterAnimCallback(Lua::Function callback);
    void RegisterEndCallback(Lua::Function callback);
    void ClearStartCallback();
    void ClearAnimCallback();
    void ClearEndCallback();

    // Lua: raw functions of the "AnimControl" type.
    static int lSetCycleType(lua_State* state);
    static int lSetToEnd(lua_State* state);

protected:
    // Runs the styles the element names through BuildFromXML, once per element: a style that
    // names a style is not followed (a style naming itself would never end).
    void ApplyStyles(const XML::Element& element, ContextBase* context);
    float ApplyFunction(float t) { return Ease(m_eFunction, (m_uFlags & REVERSING) ? 1.0f - t : t, m_fFunctionPower); }
    void UpdateCallbackBit();
    // The end-of-update notifications: native, anim, then end callback (progress >= 1).
    // False when a callback destroyed this animation.
    bool Notify();
    // False when the start callback destroyed this animation.
    bool CallStartCallback();
    // Calls `callback` with this animation as an "AnimControl" (and the progress when asked).
    void CallLua(const Lua::Function& callback, bool withProgress, float progress);

    // The callbacks first: the fields an update reads stay together, next to a subclass's own.
    Lua::Function m_StartCallback;
    Lua::Function m_AnimCallback;
    Lua::Function m_EndCallback;
    int32_t m_iVoid1 = 0;
    int32_t m_iVoid2 = 0;
    float m_fProgress = 0.0f;
    float m_fSpeed = 1.0f;
    float m_fPause = 0.0f;
    float m_fEndPause = 0.0f;
    float m_fPauseRemaining = 0.0f;
    float m_fFunctionPower = 2.0f;
    AnimCycleType m_eCycle = CYCLE_REPEAT;
    int32_t m_eFunction = ANIM_LINEAR;

public:
    // Owners of an internal animation write these directly.
    void* ProgressCallbackTarget = nullptr;
    ProgressCallbackFn ProgressCallback = nullptr;
};

// Registers the Lua types of the animation controls (once).
void RegisterAnimLuaTypes();
} // namespace KilnUI

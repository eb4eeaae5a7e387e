#pragma once
// The clickable base of the buttons: a press/hover/select state machine over the mouse and
// touch records routed to it, eleven callback kinds (a native slot and a Lua slot each),
// hold repetition and the click sound request. It draws nothing: subclasses map a visual
// state index to an appearance in SetVisState.
#include <cstdint>

#include "KilnUI/Controls/Button/ButtonCallbacks.h"
#include "KilnUI/Core/ControlBase.h"

namespace KilnUI
{
class ButtonControlBase : public ControlBase
{
public:
    // Visual state indices ("ButtonStates").
    enum VisState : int32_t
    {
        VIS_NORMAL = 0,
        VIS_OVER = 1,
        VIS_DOWN = 2,
        VIS_DISABLED = 3,
        VIS_SELECTED_NORMAL = 4,
        VIS_SELECTED_OVER = 5,
        VIS_SELECTED_DOWN = 6,
        VIS_SELECTED_DISABLED = 7,
    };
    // Input state bits (own word).
    enum ButtonFlags : uint32_t
    {
        TRACK_LEFT = 0x1,
        TRACK_RIGHT = 0x2,
        TRACK_MIDDLE = 0x4,
        TRACK_TOUCH = 0x8,
        CALL_ON_HOLD = 0x10,
        REPEATING = 0x20,
        PENDING_RELEASE = 0x40,
        SELECTED = 0x80,
        TRACK_MOUSE = TRACK_LEFT | TRACK_RIGHT | TRACK_MIDDLE,
        TRACK_ANY = TRACK_MOUSE | TRACK_TOUCH,
    };
    static constexpr float kHoldDelay = 0.5f;
    static constexpr float kHoldRepeat = 0.07f;

    // True for the type codes of the classes built on the button base.
    static bool IsButtonTypeCode(uint8_t type);
    // The control as a button, null for any other control.
    static ButtonControlBase* Cast(ControlBase* control);
    // Text anchor bits of the buttons that carry a label ("TextAnchor").
    static constexpr uint8_t kTextCentreX = 0x1;
    static constexpr uint8_t kTextRight = 0x2;
    static constexpr uint8_t kTextCentreY = 0x8;
    static constexpr uint8_t kTextBottom = 0x10;
    // Where a label of `label` size sits in a button of `box` size, by the anchor bits and the
    // text offset (the label is no child of the button: its button places it).
    static ZhqVector2 PlaceLabel(const ZhqVector2& box, const ZhqVector2& label, const ZhqVector2& offset,
                                 uint8_t anchor);

    ButtonControlBase();
    ~ButtonControlBase() override;

    void PushSelf(lua_State* state) override;
    void Initialize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void Update(float dt) override;
    bool ProcessInput(const InputStruct& input, const ZhqVector2& position) override;
    void GrantedMouseOver() override;
    void LostMouseOver() override;
    void SetDisabled(bool disabled) override;

    virtual bool ProcessMouseInput(const InputStruct& input, bool hit, const ZhqVector2& parentOrigin);
    virtual bool ProcessTouchInput(const InputStruct& input, bool hit, const ZhqVector2& parentOrigin);
    virtual void DoCallback(int32_t kind);
    virtual void SetVisState(int32_t state);

    // The getters scripts call are not const: scripts see them on plain instances only.
    void SetSelected(bool selected);
    bool IsSelected() { return (m_uButtonFlags & SELECTED) != 0; }
    bool IsTrackingLeftMouseButton() { return (m_uButtonFlags & TRACK_LEFT) != 0; }
    bool IsTrackingRightMouseButton() { return (m_uButtonFlags & TRACK_RIGHT) != 0; }
    bool IsTrackingMiddleMouseButton() { return (m_uButtonFlags & TRACK_MIDDLE) != 0; }
    bool IsTrackingTouch() { return (m_uButtonFlags & TRACK_TOUCH) != 0; }
    uint32_t GetButtonFlags() const { return m_uButtonFlags; }
    void SetCallOnHold(bool on);
    int32_t GetVoid1() { return m_iVoid1; }
    int32_t GetVoid2() { return m_iVoid2; }
    void SetVoid1(int32_t value) { m_iVoid1 = value; }
    void SetVoid2(int32_t value) { m_iVoid2 = value; }
    void SetVoids(int32_t void1, int32_t void2)
    {
        m_iVoid1 = void1;
        m_iVoid2 = void2;
    }
    void ReceiveCallbacksIfDisabled(bool on) { m_bReceiveCallbacksIfDisabled = on; }
    bool GetReceiveCallbacksIfDisabled() const { return m_bReceiveCallbacksIfDisabled; }
    uint32_t GetSoundID() const { return m_uSoundID; }
    int32_t GetStates() const { return m_iStates; }
    int32_t GetVisState() const { return m_iVisState; }
    int32_t GetNormalIndex() const { return m_iNormalIndex; }
    int32_t GetOverIndex() const { return m_iOverIndex; }
    int32_t GetDownIndex() const { return m_iDownIndex; }
    int32_t GetDisabledIndex() const { return m_iDisabledIndex; }
    const ZhqVector2& GetLastPointerPosition() const { return m_LastPointer; }

    // Native slots: stored by native code; kinds outside 0..10 address none.
    void SetNativeCallback(int32_t kind, const ButtonCallback& callback);
    const ButtonCallback& GetNativeCallback(int32_t kind) const;
    // Lua slots ("RegisterCallback"/"ClearCallback"); the native slot is left alone.
    void RegisterCallback(uint32_t kind, const Lua::Function& callback);
    void ClearCallback(uint32_t kind);
    bool HasLuaCallback(int32_t kind) const;

    // UI event listeners.
    void OnForcedButtonUp(const void* record);
    void OnDragCamera(const void* record);

    // Lua: "SetVisState" with a number; fewer arguments or a bad self do nothing.
    static int lSetVisState(lua_State* state);

protected:
    // Reads the base attributes; subclasses read theirs first, then call this.
    void BuildButtonFromXML(const XML::Element& element, ContextBase* context);

    ButtonCallback m_NativeCallbacks[kNumButtonCallbacks];
    Lua::Function m_LuaCallbacks[kNumButtonCallbacks];
    int32_t m_iVoid1 = 0;
    int32_t m_iVoid2 = 0;
    uint32_t m_uSoundID = 1;
    float m_fHoldTimer = 0.0f;
    ZhqVector2 m_LastPointer;
    int32_t m_iStates = 7;
    int32_t m_iNormalIndex = VIS_NORMAL;
    int32_t m_iOverIndex = VIS_OVER;
    int32_t m_iDownIndex = VIS_DOWN;
    int32_t m_iDisabledIndex = VIS_DISABLED;
    int32_t m_iVisState = VIS_NORMAL;
    bool m_bReceiveCallbacksIfDisabled = false;
    uint32_t m_uButtonFlags = 0;

private:
    void BeginPress();
    bool ReleaseMouse(uint32_t trackBit, int32_t kind, bool hit, const ZhqVector2& parentOrigin, bool call);
    void StorePointer(const ZhqVector2& parentOrigin);
    void JoinForced();
    void LeaveForced();
    void JoinDrag();
    void LeaveDrag();
    void LeaveDragIfTouch();
    // Listener entries held, so destruction removes every one.
    int32_t m_iForcedJoins = 0;
    int32_t m_iDragJoins = 0;
};

// Registers the ButtonControlBase Lua type and those of the classes built on it (once).
void RegisterButtonLuaTypes();
} // namespace KilnUI

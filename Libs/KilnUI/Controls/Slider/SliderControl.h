#pragma once
// "Slider": a value from 0 to 1, optionally in steps, shown as a thumb grid on a track grid.
// The user drags the thumb, clicks the track (the thumb centres under the pointer and can be
// dragged on), turns the wheel or presses arrow keys over it. Every change the user makes is
// reported to one Lua callback and one native callback; SetValue and SetStep report nothing.
// Thumb and track are drawn by the slider, not children.
#include "KilnUI/Controls/Button/ButtonControlBase.h"
#include "KilnUI/Controls/Grid/GridControl.h"

namespace KilnUI
{
class SliderControl : public ButtonControlBase
{
public:
    static constexpr uint8_t kTypeCode = 22;
    static constexpr size_t kMaxSliderAttribute = 128;
    static constexpr float kDefaultWheelSteps = 15.0f;
    // The slider's own word (the thumb and the track carry no copy of VERTICAL: only the
    // slider reads it).
    enum SliderFlags : uint32_t
    {
        DRAGGING = 0x1,
        REMOVE_LISTENER_PENDING = 0x2,
        VERTICAL = 0x4,
        ADD_LISTENER_PENDING = 0x8,
    };
    // What the native callback receives.
    struct CallbackRecord
    {
        SliderControl* m_pSlider;
        int32_t m_iVoid1;
        int32_t m_iVoid2;
        float m_fValue;
    };
    using NativeCallback = void (*)(void* object, const CallbackRecord* record);
    // Step counts as scripts see them: a type without a script name of its own.
    enum StepNumber : int16_t
    {
    };

    static SliderControl* Create();
    SliderControl();
    ~SliderControl() override;

    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void Update(float dt) override;
    bool ProcessInput(const InputStruct& input, const ZhqVector2& position) override;
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& scaleX,
                const float& scaleY) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                    const float& scaleX, const float& scaleY, const AABB& clip) override;
    uint32_t GetMemSize() override;
    void SetColor(uint32_t color) override;
    void SetSizeVal(float x, float y) override;
    void GetCompoundChildren(Types::List<const ControlBase*>& list) const override;
    bool IsCompoundChild(const ControlBase* child) const override;
    void SetVisState(int32_t state) override;

    // Attributes and the "Thumb" element (a style, if any, first).
    void BuildCoreFromXML(const XML::Element& element, ContextBase* context);
    // Sets the value (clamped to 0..1, NaN as 0, snapped to a step) and moves the thumb.
    void SetValue(float value);
    void SetAndCall(float value);
    // Sets the step (clamped to 0..steps) and moves the thumb.
    void SetStep(int32_t step);
    void SetStepAndCall(int32_t step);
    // Thumb length = ratio * slider length; the travel follows, the value stays.
    void SetThumbRatio(float ratio);
    // The slider's length on its axis, its size across kept.
    void SetLength(float length);
    // A wheel notch or an arrow key moves the value by 1 / steps (a scroll panel sets it from
    // its content).
    void SetWheelSteps(float steps) { m_fWheelSteps = steps; }
    void RegisterSliderCallback(const Lua::Function& callback);
    void SetNativeSliderCallback(void* object, NativeCallback callback)
    {
        m_pNativeObject = object;
        m_pfnNativeCallback = callback;
    }

    float GetValue() { return m_fValue; }
    int16_t GetStepIndex() const { return m_iStep; }
    int16_t GetStepCount() const { return m_iSteps; }
    StepNumber GetNumStepsForScripts() { return static_cast<StepNumber>(m_iSteps); }
    StepNumber GetStepForScripts() { return static_cast<StepNumber>(m_iStep); }
    float GetStepSize() const { return m_fStepSize; }
    float GetWheelSteps() const { return m_fWheelSteps; }
    int16_t GetTrackLength() const { return m_iTrackLength; }
    int16_t GetGutter() const { return m_iGutter; }
    int16_t GetGrabOffset() const { return m_iGrabOffset; }
    uint32_t GetSliderFlags() const { return m_uSliderFlags; }
    bool IsVertical() const { return (m_uSliderFlags & VERTICAL) != 0; }
    bool IsDragging() const { return (m_uSliderFlags & DRAGGING) != 0; }
    bool HasSliderListener() const { return m_bListening; }
    GridControl& GetThumb() { return m_Thumb; }
    GridControl& GetTrack() { return m_Track; }

    // UI event listener: a forced button-up ends a drag.
    void OnSliderForcedButtonUp(const void* record);

private:
    int Axis() const { return (m_uSliderFlags & VERTICAL) ? 1 : 0; }
    float Length() const { return (m_uSliderFlags & VERTICAL) ? m_Size.y : m_Size.x; }
    float ThumbLength() const;
    void UpdateTrackLength();
    void PlaceThumb();
    void CallCallbacks();
    void FitTrack();
    void BeginDrag(bool onThumb, const ZhqVector2& screen);
    void EndDrag(bool onTrack, bool onThumb);
    // The value under the pointer minus the grab offset, when the track has room.
    void FollowPointer(const ZhqVector2& screen);

    void* m_pNativeObject = nullptr;
    NativeCallback m_pfnNativeCallback = nullptr;
    Lua::Function m_LuaCallback;
    float m_fValue = -1.0f;
    GridControl m_Thumb;
    GridControl m_Track;
    int16_t m_iGrabOffset = 0;
    int16_t m_iTrackLength = 0;
    int16_t m_iGutter = 0;
    int16_t m_iStep = 0;
    int16_t m_iSteps = 0;
    float m_fStepSize = 0.0f;
    float m_fWheelSteps = kDefaultWheelSteps;
    uint32_t m_uSliderFlags = 0;
    bool m_bListening = false;
};

// The SliderControl Lua type (once).
void RegisterSliderLuaType();
} // namespace KilnUI

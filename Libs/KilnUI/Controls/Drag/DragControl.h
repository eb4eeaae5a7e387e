#pragma once
// "Drag": makes its subtree draggable with chosen mouse buttons or one touch pointer. A press
// arms a drag that starts once the pointer moves past a threshold; the control then holds the
// manager's drag focus, follows the pointer (unless told not to), draws in the drag layer and
// reports down, drag and drop to a native handler and to Lua. On release it stays, or slides
// back to its rest offset 0, 0 through a private slide animation.
#include "KilnUI/Controls/Anim/SlideAnim.h"
#include "KilnUI/Controls/Drag/DragStruct.h"
#include "KilnUI/Core/ControlBase.h"

namespace KilnUI
{
struct DragHandler
{
    void* Object = nullptr;
    bool (*Function)(void* object, const DragStruct& record) = nullptr;
};

// The snap-back slide: from its own cache, never in the control tree.
class DragSnapBack : public SlideAnim
{
public:
    static DragSnapBack* Create();
    void DestroyControl() override;
};

class DragControl : public ControlBase
{
public:
    static constexpr uint8_t kTypeCode = 29;
    static constexpr size_t kMaxDragAttribute = 260;
    static constexpr uint32_t kNumCallbacks = 3;
    enum DragFlags : uint32_t
    {
        LEFT_DOWN = 1u << 16,
        RIGHT_DOWN = 1u << 17,
        MIDDLE_DOWN = 1u << 18,
        ACCEPT_LEFT = 1u << 19,
        ACCEPT_RIGHT = 1u << 20,
        ACCEPT_MIDDLE = 1u << 21,
        DRAG_PENDING = 1u << 22,
        DRAGGING = 1u << 23,
        LISTENING_FOR_RELEASE = 1u << 24,
        STOP_LISTENING = 1u << 25,
        SNAPPING_BACK = 1u << 26,
        DEFAULT_DRAG = 1u << 27,
    };
    static constexpr uint32_t kDownBits = LEFT_DOWN | RIGHT_DOWN | MIDDLE_DOWN;

    static DragControl* Create();
    DragControl();
    ~DragControl() override;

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
    void SetDisabled(bool disabled) override;
    void SetHide(bool hide) override;
    void OnContextSignal(uint32_t signal, uint32_t value, bool flag) override;
    virtual void OnSnapBackProgress(const AnimProgressRecord* record);

    // 0 or less: no snap back. Ignored while snapping back.
    void SetSnapBackSpeed(float speed);
    // Ends a running snap-back at once, as if the slide had reached its end.
    void StopSnapBack();
    void SetDragHandler(const DragHandler& handler) { m_Handler = handler; }
    // Lua: kind 0 down, 1 drag, 2 drop; other kinds are reported and ignored.
    void RegisterCallback(uint32_t kind, Lua::Function callback);
    void ClearCallback(uint32_t kind);

    uint32_t GetDragThreshold() const { return m_uDragThreshold; }
    uint32_t GetRequiredButtons() const { return m_uRequiredButtons; }
    int32_t GetTrackedPointer() const { return m_iTrackedPointer; }
    const ZhqVector2& GetStart() const { return m_Start; }
    const ZhqVector2& GetPressOrigin() const { return m_PressOrigin; }
    bool IsDragging() const { return (m_uFlags & DRAGGING) != 0; }
    bool IsDragPending() const { return (m_uFlags & DRAG_PENDING) != 0; }
    bool IsSnappingBack() const { return (m_uFlags & SNAPPING_BACK) != 0; }
    bool IsListeningForRelease() const { return (m_uFlags & LISTENING_FOR_RELEASE) != 0; }
    DragSnapBack* GetSnapBackAnim() const { return m_pSnapBack; }

    // The ForcedButtonUp listener: a release anywhere.
    void OnForcedButtonUp(const void* record);

private:
    bool BeginPress(const InputStruct& input, const ZhqVector2& position);
    bool EndPress(const InputStruct& input);
    // Starts the drag: focus, the snap-back's end at the current position, the down report.
    bool StartDrag();
    bool ReportDrag(const ZhqVector2& point, DragKind kind);
    bool HoldsDragFocus() const;
    void ReleaseDragFocus();
    void StopListeningNow();
    // Ends a snap-back where it stands: back at rest, focus released, no notification.
    void FinishSnapBackQuietly();
    // Back at the rest offset 0, 0.
    void ComeToRest();
    void RenderOnTop(Graphics::CommandStream* stream, const ZhqVector2& position, float alpha, float scaleX,
                     float scaleY);

    Lua::Function m_Callbacks[kNumCallbacks];
    DragHandler m_Handler;
    DragSnapBack* m_pSnapBack = nullptr;
    ZhqVector2 m_Start{0.0f, 0.0f};
    ZhqVector2 m_PressOrigin{0.0f, 0.0f};
    uint32_t m_uRequiredButtons = 0;
    uint32_t m_uDragThreshold = 4;
    int32_t m_iTrackedPointer = -1;
    ContextBase* m_pSignalContext = nullptr;
};

void RegisterDragLuaTypes();
} // namespace KilnUI

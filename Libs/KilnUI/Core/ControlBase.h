#pragma once
// The base of every UI control: its place in the tree (parent, ordered children, owning
// context), geometry, state flags, tooltip data and script callbacks, and the virtual
// operations the concrete controls override. Controls come from their class's object cache
// and go back there through DestroyControl; they are never deleted.
//
// The destructor leaves the manager's global-update list, modal stack and tooltip; the tutorial
// manager has no lists to leave yet. Building from XML is in ControlBuild.cpp, anchoring and
// sizing in ControlLayout.cpp.
#include <cstdint>

#include "LuaSystem/Lua/Function.h"
#include "Types/Math/ZhqVector.h"

struct lua_State;

namespace XML
{
class Element;
}
namespace Graphics
{
class CommandStream;
}
namespace Lua
{
class Table;
}
namespace Types
{
template <typename T> class List;
}

namespace KilnUI
{
class ContextBase;
class UIStringBase;
struct ChildList;
struct InstanceMap;
struct InputStruct;
struct AABB;
class UIObjectCache;

class ControlBase
{
public:
    enum Flags : uint32_t
    {
        INITIALIZED = 0x1,
        POOLED = 0x2,
        HIDDEN = 0x4,
        SKIPPED = 0x8,
        MODAL = 0x10,
        OWNED_BY_PARENT = 0x20,
        TOOLTIP_ENABLED = 0x40,
        DISABLED = 0x80,
        NO_CLIP = 0x100,
        AUTO_SIZE_X = 0x200,
        AUTO_SIZE_Y = 0x400,
        GLOBAL_UPDATE = 0x800,
        NOT_REGISTERED = 0x2000,
        NO_CHILD_BUILD = 0x4000,
        TUTORIAL_HIGHLIGHT = 0x8000,
    };

    enum Type : uint8_t
    {
        TYPE_CONTROL = 0,
        TYPE_BUTTON = 1,
        TYPE_IMAGE = 2,
        TYPE_TEXT = 3,
        TYPE_CONTEXT = 8,
        TYPE_DLL_CONTEXT = 9,
        TYPE_LUA_CONTEXT = 10,
        TYPE_STACK = 11,
        TYPE_SCROLL_PANEL = 14,
    };

    static const ZhqVector2 NO_OFFSET;

    // A control from the "ControlBase" cache, null when no memory is left.
    static ControlBase* Create();

    ControlBase();
    // A copy takes the other control's geometry, state, texts and script callbacks (each
    // with its own reference), but no place in a tree: no parent, context or children, and
    // never the pool flag, so destroying a copy frees nothing it does not own.
    ControlBase(const ControlBase& other);
    ControlBase& operator=(const ControlBase& other);

    // ---- Virtual operations, in slot order.
    virtual void DestroyControl();
    virtual void ExposeSelf(Lua::Table& table);
    virtual void PushSelf(lua_State* state);
    virtual ~ControlBase();
    virtual void Initialize();
    virtual void RegisterTreeToContext(ContextBase* context);
    virtual void BuildFromXML(const XML::Element& element, ContextBase* context);
    virtual void ProcessAnchoring();
    virtual void AddChild(ControlBase* child);
    virtual void AddChildAtIndex(ControlBase* child, int32_t index);
    virtual void Update(float dt);
    virtual bool ProcessInput(const InputStruct& input, const ZhqVector2& position);
    virtual void GrantedMouseOver();
    virtual void LostMouseOver();
    virtual bool TestHit(const ZhqVector2& point, const ZhqVector2& position);
    virtual bool ClipTestHit(const ZhqVector2& point, const ZhqVector2& position, const ZhqVector4& clip);
    virtual void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                        const float& scaleX, const float& scaleY);
    virtual void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                            const float& scaleX, const float& scaleY, const AABB& clip);
    virtual void PerspectiveRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                                   const ZhqVector3& eye, const float& depth);
    virtual void BranchResetAnimation();
    virtual uint32_t GetMemSize();
    virtual uint32_t GetChildMemSize();
    virtual void ExposeTree(Lua::Table& table, bool registerNames);
    virtual void CalculateSize();
    virtual void CalculateVisibilityBox();
    virtual const char16_t* GetBaseFileName() const;
    virtual void SetColor(uint32_t color);
    virtual void SetColorSet(const char* name);
    virtual bool HasFocus() const;
    virtual void LostFocus();
    virtual void TestDropFocus();
    virtual void TakeFocus();
    virtual int32_t GetFocusStop() const;
    virtual void SetDisabled(bool disabled);
    virtual void SetHide(bool hide);
    virtual void SetSizeVal(float x, float y);
    virtual void SetInnerPaddingVal(float x, float y);
    virtual void GetCompoundChildren(Types::List<const ControlBase*>& list) const;
    virtual void CompoundChildUpdated(ControlBase* child);
    virtual bool IsCompoundChild(const ControlBase* child) const;
    virtual void OnContextSignal(uint32_t signal, uint32_t value, bool flag);

    // ---- Building (ControlBuild.cpp).
    // Applies every style the element names ("Style" attributes, in order).
    void BuildFromStyle(const XML::Element& element, ContextBase* context);
    static uint8_t LoadAnchorFlags(const char* text);
    static uint8_t LoadAnchorSideFlags(const char* text);

    // ---- Anchoring and sizing (ControlLayout.cpp).
    void ReprocessAnchoring();
    void DoAutoSize();
    void ApplyParentSizing(const ZhqVector2& parentSize);
    ZhqVector2 CalcTotalSize() const;
    ZhqVector2 GetParentRelativeOffset() const;
    void SetOffsetVal(float x, float y);
    void SetOffset(const ZhqVector2& offset) { SetOffsetVal(offset.x, offset.y); }
    void SetOffsetX(float x) { SetOffsetVal(x, m_Offset.y); }
    void SetOffsetY(float y) { SetOffsetVal(m_Offset.x, y); }
    void SetSize(const ZhqVector2& size) { SetSizeVal(size.x, size.y); }
    void SetSizeX(float x) { SetSizeVal(x, m_Size.y); }
    void SetSizeY(float y) { SetSizeVal(m_Size.x, y); }
    void SetParentRelativeSizeVal(float x, float y);
    void SetParentRelativeSize(const ZhqVector2& size) { SetParentRelativeSizeVal(size.x, size.y); }
    void SetParentRelativeSizeX(float x);
    void SetParentRelativeSizeY(float y);
    void SetInnerPadding(const ZhqVector2& padding) { SetInnerPaddingVal(padding.x, padding.y); }
    void SetInnerPaddingX(float x) { SetInnerPaddingVal(x, m_InnerPadding.y); }
    void SetInnerPaddingY(float y) { SetInnerPaddingVal(m_InnerPadding.x, y); }
    void SetInnerOffsetVal(float x, float y);
    void SetInnerOffset(const ZhqVector2& offset) { SetInnerOffsetVal(offset.x, offset.y); }
    void SetnnerOffsetX(float x) { SetInnerOffsetVal(x, m_InnerOffset.y); }
    void SetnnerOffsetY(float y) { SetInnerOffsetVal(m_InnerOffset.x, y); }
    void SetAnchor(const char* text);
    // SystemUpdateUI listener: follows screen resizes (kind 0) only.
    void OnSystemUpdateUI(const void* record);

    // ---- Tree.
    void RemoveChild(ControlBase* child);
    void DestroyChild(ControlBase* child);
    void DestroyAllChildren();
    void ReleaseChild(ControlBase* child) { RemoveChild(child); }
    void ChangeParent(ControlBase* newParent);
    void Reparent();
    void RequestMux(ControlBase* chosen);
    void RegisterInstanceTree(InstanceMap& map);
    // True when `control` is this control or lies below it.
    bool IsSelfOrAncestorOf(const ControlBase* control) const;
    // Destroyed during the running pass and waiting for its end (see ControlPass.h): out of
    // the tree and unknown to scripts; walks that are still inside it stop.
    bool IsDestroyPending() const { return m_bDestroyPending; }
    // A number no other control made in this process has: a handle tells a control from a
    // later one at the same address by it.
    uint32_t GetSerial() const { return m_uSerial; }

    // ---- Accessors.
    const ZhqVector2& GetOffset() const { return m_Offset; }
    const ZhqVector2& GetSize() const { return m_Size; }
    const ZhqVector2& GetAnchoredOffset() const { return m_AnchoredOffset; }
    const ZhqVector2& GetParentRelativeSizeValue() const { return m_ParentRelativeSize; }
    const ZhqVector2& GetPadding() const { return m_Padding; }
    const ZhqVector2& GetInnerOffset() const { return m_InnerOffset; }
    const ZhqVector2& GetInnerPadding() const { return m_InnerPadding; }
    const ZhqVector2& GetMinSize() const { return m_MinSize; }
    const float* GetVisibilityBox() const { return m_VisibilityBox; }
    // Per axis, the fraction outside the clip box at the last clipped render.
    const float* GetClippedAmount() const { return m_ClippedAmount; }
    uint32_t GetLayoutFlags() const { return m_uLayoutFlags; }
    uint32_t GetMouseFlags() const { return m_uMouseFlags; }
    uint32_t GetDebugFlags() const { return m_uDebugFlags; }
    void SetDebugFlags(uint32_t debugFlags) { m_uDebugFlags = debugFlags; }
    uint32_t GetToolTipType() const { return m_uToolTipType; }
    uint32_t GetColorValue() const { return m_uColor; }
    float GetAlpha() const { return m_fAlpha; }
    void SetAlpha(float alpha) { m_fAlpha = alpha; }
    uint32_t GetTag() const { return m_uTag; }
    void SetTag(uint32_t tag) { m_uTag = tag; }
    uint8_t GetType() const { return m_eType; }
    // The ID, null without one.
    const char* GetID() const;
    // Replaces the ID; a text longer than the largest UI string leaves the control without
    // one (logged). Null or empty clears it.
    void SetID(const char* id);
    const char* GetToolTipString() const;
    void SetToolTipString(const char* text);
    ControlBase* GetParent() { return m_pParent; }
    const ControlBase* GetParent() const { return m_pParent; }
    ContextBase* GetContext() const { return m_pContext; }
    void SetContext(ContextBase* context) { m_pContext = context; }
    // Forgets the parent without touching its child list (the parent is dropping the list).
    void ClearParentLink() { m_pParent = nullptr; }
    int32_t GetNumChildren() const;
    ControlBase* GetChildAt(int32_t index) const;
    static ControlBase* Cast(ControlBase* control) { return control; }
    uint32_t GetFlags() const { return m_uFlags; }
    void SetFlags(uint32_t flags) { m_uFlags |= flags; }
    void ClearFlags(uint32_t flags) { m_uFlags &= ~flags; }
    bool IsHidden() const { return (m_uFlags & HIDDEN) != 0; }
    void SetShow(bool show) { SetHide(!show); }
    void RegisterWhenHidden(const Lua::Function& callback) { m_WhenHiddenCallback = callback; }
    void RegisterWhenShown(const Lua::Function& callback) { m_WhenShownCallback = callback; }

    // ---- State, tooltip and callback accessors (ControlState.cpp).
    enum MouseFlags : uint32_t
    {
        MOUSE_SHOW_ON_OUT = 0x1,
        MOUSE_SHOW_ON_OVER = 0x2,
        MOUSE_HIDE_ON_OVER = 0x4,
        MOUSE_CONSUME_BUTTON = 0x8,
        MOUSE_CONSUME_MOVE = 0x10,
        MOUSE_CONSUME_WHEEL = 0x20,
        MOUSE_NEEDS_MOUSE_OVER = 0x40,
        MOUSE_HAS_MOUSE_OVER = 0x80,
    };
    float GetOffsetX() const { return m_Offset.x; }
    float GetOffsetY() const { return m_Offset.y; }
    float GetSizeX() const { return m_Size.x; }
    float GetSizeY() const { return m_Size.y; }
    float GetParentRelativeSizeX() const { return m_ParentRelativeSize.x; }
    float GetParentRelativeSizeY() const { return m_ParentRelativeSize.y; }
    bool GetConsumeMouseButton() const { return (m_uMouseFlags & MOUSE_CONSUME_BUTTON) != 0; }
    bool GetConsumeMouseOver() const { return (m_uMouseFlags & MOUSE_CONSUME_MOVE) != 0; }
    bool GetConsumeMouseWheel() const { return (m_uMouseFlags & MOUSE_CONSUME_WHEEL) != 0; }
    bool HasMouseOver() const { return (m_uMouseFlags & MOUSE_HAS_MOUSE_OVER) != 0; }
    const ZhqVector2& GetOriginalOffset() const { return m_Offset; }
    float GetInnerOffsetX() const { return m_InnerOffset.x; }
    float GetInnerOffsetY() const { return m_InnerOffset.y; }
    // The size less the inner padding.
    ZhqVector2 GetInnerSize() const { return m_Size - m_InnerPadding; }
    float GetInnerSizeX() const { return m_Size.x - m_InnerPadding.x; }
    float GetInnerSizeY() const { return m_Size.y - m_InnerPadding.y; }
    const ZhqVector2& GetParentRelativeSize() const { return m_ParentRelativeSize; }
    bool HasToolTip() const { return IsToolTipEnabled(); }
    bool IsDisabled() const { return (m_uFlags & DISABLED) != 0; }
    bool IsHiddenFlag() const { return IsHidden(); }
    bool IsModal() const { return (m_uFlags & MODAL) != 0; }
    bool IsToolTipEnabled() const { return (m_uFlags & TOOLTIP_ENABLED) != 0; }
    void SetConsumeMouseButton(bool on) { SetMouseBit(MOUSE_CONSUME_BUTTON, on); }
    void SetConsumeMouseOver(bool on) { SetMouseBit(MOUSE_CONSUME_MOVE, on); }
    void SetConsumeMouseWheel(bool on) { SetMouseBit(MOUSE_CONSUME_WHEEL, on); }
    void SetModal(bool on) { SetStateBit(MODAL, on); }
    void SetNoClip(bool on) { SetStateBit(NO_CLIP, on); }
    void EnableToolTip(bool on) { SetStateBit(TOOLTIP_ENABLED, on); }
    void RegisterMouseEnterCallback(const Lua::Function& callback);
    void RegisterMouseExitCallback(const Lua::Function& callback);
    void RegisterMouseOverCallback(const Lua::Function& callback);
    void RegisterWhenClippedCallback(const Lua::Function& callback) { m_WhenClippedCallback = callback; }
    void ClearMouseEnterCallback();
    void ClearMouseExitCallback();
    void ClearMouseOverCallback();
    void ClearWhenClippedCallback();
    void SetToolTipCallback(const Lua::Function& callback);
    void ClearToolTipCallback();
    void SetToolTipTypeHash(uint32_t type) { m_uToolTipType = type; }
    // Sorts the children with a script comparison; stays in the list and ends for any
    // comparison, and keeps the order the script left when it changed the children.
    void SortChildren(const Lua::Function& compare);
    const ChildList* GetChildList() const { return m_pChildren; }

    // ---- Input (ControlInput.cpp).
    // Children topmost first, then this control's hit; true when something consumed it.
    bool BaseProcessInput(const InputStruct& input, const ZhqVector2& parentOrigin);
    // By the consume bits, for a hit at the pointer; a disabled control consumes nothing.
    bool DoConsumeMouse(uint8_t type, const ZhqVector2& parentOrigin);
    // By the consume bits alone: `hit` for a matching type, else false.
    bool DoConsumeMouse(uint8_t type, bool hit) const;
    // Applies the children's mouse-over group bits for the pointer entering or leaving.
    void ShowMouseOverChildren(bool over);
    // The focused control among the descendants, or null.
    ControlBase* FindCurrentFocus();
    // The control with the next focus stop after (or before) `current`, wrapping once.
    ControlBase* FindNextFocus(int32_t current, bool backwards);
    // The pointer is over this control at `localPoint` (relative to the parent's origin): the
    // tooltip manager hears of it, and the mouse-over callback gets the point relative to
    // this control's top-left corner. Only for controls with a tooltip.
    void StartRaisingToolTip(const ZhqVector2& localPoint);
    // This control's tooltip is being shown: the tooltip manager gets its type or text, then
    // the control's own tooltip callback runs.
    void ActivateToolTip();
    // Tells the tooltip manager that this control's tooltip text or type changed.
    void RefreshToolTip();

protected:
    // The nearest ancestor size that is not computed from its children (the screen at the root).
    ZhqVector2 GetSizeOfNextParentWhoDoesNotAutosize(const ControlBase* control) const;
    void BuildChildren(const XML::Element& element, ContextBase* context);
    void BuildMouseOverGroup(const XML::Element& element, const char* name, ContextBase* context);

    // Leaves the live-object list, runs the destructor and, for a cached object, returns
    // the memory to `cache`. Derived classes call it from their DestroyControl.
    void DestroyAndReturn(UIObjectCache& cache);
    // Calls the when-hidden or when-shown script callback with this control.
    void CallWhenHiddenOrShown(bool hide);
    // Calls a script callback with this control (under the Lua lock).
    void CallWithSelf(const Lua::Function& slot);
    // This control as a script value, to pass to a callback (under the Lua lock).
    Lua::Object SelfObject(lua_State* state);
    void SetText(UIStringBase*& slot, const char* text, const char* what);

    ChildList* m_pChildren = nullptr;
    float m_VisibilityBox[4] = {};
    float m_ClippedAmount[2] = {};
    ZhqVector2 m_Offset;
    ZhqVector2 m_AnchoredOffset;
    ZhqVector2 m_Size;
    ZhqVector2 m_ParentRelativeSize;
    ZhqVector2 m_Padding;
    UIStringBase* m_pID = nullptr;
    UIStringBase* m_pToolTipString = nullptr;
    Lua::Function m_ToolTipCallback;
    ControlBase* m_pParent = nullptr;
    ContextBase* m_pContext = nullptr;
    float m_fAlpha = 1.0f;
    uint32_t m_uFlags = 0;
    uint32_t m_uLayoutFlags = 0;
    uint32_t m_uMouseFlags = 0;
    uint32_t m_uDebugFlags = 0;
    uint32_t m_uToolTipType = 0;
    uint32_t m_uTag = 0;
    uint8_t m_eType = TYPE_CONTROL;
    ZhqVector2 m_InnerOffset;
    ZhqVector2 m_InnerPadding;
    ZhqVector2 m_MinSize;
    Lua::Function m_MouseEnterCallback;
    Lua::Function m_MouseExitCallback;
    Lua::Function m_MouseOverCallback;
    Lua::Function m_WhenClippedCallback;
    Lua::Function m_WhenShownCallback;
    Lua::Function m_WhenHiddenCallback;
    // Kept here until the drawing controls own their colours.
    uint32_t m_uColor = 0xFFFFFFFFu;
    bool m_bScreenListener = false;

private:
    // Leaves the parent (when `detach`), the manager's lists and the live objects; owned
    // descendants leave the lists and the live objects as well.
    void TakeOutForDeferredDestroy(bool detach);

    bool AttachChild(ControlBase* child, const char* operation);
    void SetMouseBit(uint32_t bit, bool on) { m_uMouseFlags = on ? (m_uMouseFlags | bit) : (m_uMouseFlags & ~bit); }
    void SetStateBit(uint32_t bit, bool on) { m_uFlags = on ? (m_uFlags | bit) : (m_uFlags & ~bit); }
    void CopyFrom(const ControlBase& other);

    uint32_t m_uSerial;
    bool m_bDestroyPending = false; // gone for scripts and walks
    bool m_bDestroyQueued = false;  // destroyed when the pass ends
};

} // namespace KilnUI

/*
 * Runs a two-state button assembled from an embedded box button, an embedded label and up to two
 * image quads, one for each state. The attributes are read first; Initialize then supplies a
 * default check texture, prepares the parts and sizes the quads, and UpdateLayout derives the
 * control's size from the box and label. A left click arrives in DoCallback, which flips the
 * CHECKED bit through SetAndCall and runs the native and then the Lua check handler before the
 * base's own callbacks. A handler may destroy the control, so WasDestroyedInPass is asked before
 * its members are used again.
 */
#include "KilnUI/Controls/Button/CheckBoxControl.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/ControlPass.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Render/RenderTypes.h"
#include "KilnUI/Render/UIQuad.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/LuaLock.h"
#include "LuaVM/LuaVM.h"
#include "Types/List.h"

#include <algorithm>
#include <new>

namespace KilnUI
{
namespace
{
constexpr uint8_t kLButtonDown = 13;
constexpr uint8_t kLButtonDoubleClick = 15;

// Changes the given bit and leaves the rest of the word alone: clearing 0x4 in 0x5 gives 0x1.
void SetBitIf(uint32_t& word, uint32_t bit, bool on)
{
    word = on ? (word | bit) : (word & ~bit);
}
} // namespace

CheckBoxControl* CheckBoxControl::Create()
{
    // DestroyControl gives the memory back to the cache of this same id, so the two must stay
    // matched. An empty result is passed on as null, which callers have to expect.
    void* memory = GetClassCache(CacheId::CheckBoxControl).Take(sizeof(CheckBoxControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) CheckBoxControl();
    control->SetFlags(POOLED);
    return control;
}

CheckBoxControl::CheckBoxControl()
{
    m_eType = kTypeCode;
    // A starting size only: UpdateLayout replaces it with one computed from the box and the label.
    m_Size = ZhqVector2(32.0f, 32.0f);
    m_Box.SetSizeVal(32.0f, 32.0f);
    // The label is no child, so it needs this link to its owner. The destructor cuts it again.
    m_Label.SetCompoundParent(this);
    LuaSystem::LiveObjects::Register(this, "CheckBoxControl");
}

CheckBoxControl::~CheckBoxControl()
{
    m_CheckHandler.Release();
    // The label is a member and is destroyed after this body has run, so it must not keep a
    // pointer to an owner that is already half gone.
    m_Label.SetCompoundParent(nullptr);
    // The quads are created on demand and owned here, so either may still be null.
    if (m_pCheck)
        m_pCheck->Destroy();
    if (m_pUnCheck)
        m_pUnCheck->Destroy();
}

void CheckBoxControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::CheckBoxControl));
}

void CheckBoxControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<CheckBoxControl>(state, this);
}

void CheckBoxControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    // The style goes first so that attributes on the element itself, read afterwards, win.
    BuildFromStyle(element, context);
    BuildCheckBoxFromXML(element, context);
}

void CheckBoxControl::BuildCheckBoxFromXML(const XML::Element& element, ContextBase* context)
{
    // The label reads its text attributes from the same element; there is no nested element for
    // it.
    m_Label.BuildTextFromXML(element, context);
    char value[kMaxAttributeLength];
    ZhqVector2 vector;
    // An absent attribute leaves the current value alone, so defaults and style values survive.
    // The buffer is reused by each read below.
    if (ReadAttribute(element, "BoxOnLeft", value))
        SetBitIf(m_uCheckFlags, BOX_ON_LEFT, ParseBool(value));
    // The presence of this attribute alone puts the box on the left; its value is not parsed. As
    // it is read after BoxOnLeft, it wins over a false there.
    if (ReadAttribute(element, "TextAnchorSide", value))
        m_uCheckFlags |= BOX_ON_LEFT;
    if (ReadAttribute(element, "ButtonTexture", value))
        m_Box.SetFaceTexture(value);
    if (ReadAttribute(element, "CheckTexture", value))
        SetCheckTexture(value);
    uint32_t color = 0;
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    // Colour names are resolved by the manager, so without one, or with an unknown name, the
    // colour is left unset.
    if (ReadAttribute(element, "CheckColor", value) && manager && manager->GetColors().GetColor(value, color))
        SetCheckColor(color);
    // Sets the bit directly instead of calling SetCheck: the selected look is applied at the end
    // of Initialize, once the parts are ready.
    if (ReadAttribute(element, "IsChecked", value))
        SetBitIf(m_uCheckFlags, CHECKED, ParseBool(value));
    if (ReadAttribute(element, "NoStateChange", value))
        SetBitIf(m_uCheckFlags, NO_STATE_CHANGE, ParseBool(value));
    if (ReadAttribute(element, "TextOffset", value))
        ParseVector2(value, m_TextOffset);
    if (ReadAttribute(element, "CheckTextureOffset", value))
    {
        ParseVector2(value, vector);
        SetCheckTextureOffsetVal(vector.x, vector.y);
    }
    if (ReadAttribute(element, "CheckOffset", value))
        ParseVector2(value, m_CheckOffset);
    if (ReadAttribute(element, "CheckSize", value))
        ParseVector2(value, m_CheckSize);
    if (ReadAttribute(element, "UnCheckTexture", value))
        SetUnCheckTexture(value);
    if (ReadAttribute(element, "UnCheckColor", value) && manager && manager->GetColors().GetColor(value, color))
        SetUnCheckColor(color);
    if (ReadAttribute(element, "UnCheckTextureOffset", value))
    {
        ParseVector2(value, vector);
        SetUnCheckTextureOffsetVal(vector.x, vector.y);
    }
    if (ReadAttribute(element, "UnCheckOffset", value))
        ParseVector2(value, m_UnCheckOffset);
    if (ReadAttribute(element, "UnCheckSize", value))
        ParseVector2(value, m_UnCheckSize);
    // This sizes the embedded box only. The size of the whole control follows from it in
    // UpdateLayout.
    if (ReadAttribute(element, "ButtonSize", value))
    {
        ParseVector2(value, vector);
        m_Box.SetSizeVal(vector.x, vector.y);
    }
    if (ReadAttribute(element, "UseSelectedTextures", value))
        SetBitIf(m_uCheckFlags, USE_SELECTED_TEXTURES, ParseBool(value));
    BuildButtonFromXML(element, context);
}

void CheckBoxControl::Initialize()
{
    // A quad can exist without a texture, since setting a colour or texture offset creates one, so
    // both cases need the default.
    if (!m_pCheck || !m_pCheck->HasTexture())
        SetCheckTexture(kDefaultCheckTexture);
    m_Label.SetContext(m_pContext);
    m_Label.Initialize();
    m_Box.SetContext(m_pContext);
    // Handed over before the box is initialised. It affects the box's look only: DoCallback
    // toggles the check regardless.
    if (m_uCheckFlags & NO_STATE_CHANGE)
        m_Box.SetNoStateChange(true);
    m_Box.Initialize();
    // Runs after both parts are initialised, because it works from their sizes.
    UpdateLayout();
    if (m_pCheck)
    {
        m_pCheck->SetSize(m_CheckSize);
        m_pCheck->SetTextureSize(m_CheckSize);
    }
    // A quad that only received a colour or offset has no texture and does not count as an uncheck
    // image, so RenderImages draws nothing for the unchecked state.
    if (m_pUnCheck && m_pUnCheck->HasTexture())
    {
        m_uCheckFlags |= HAS_UNCHECK_IMAGE;
        m_pUnCheck->SetSize(m_UnCheckSize);
        m_pUnCheck->SetTextureSize(m_UnCheckSize);
    }
    ButtonControlBase::Initialize();
    if ((m_uCheckFlags & CHECKED) && (m_uCheckFlags & USE_SELECTED_TEXTURES))
        SetSelected(true);
}

// The box and the label are no children: they are placed in the check box here, the box at
// one side and the label at the other, both centred vertically.
void CheckBoxControl::UpdateLayout()
{
    const ZhqVector2& box = m_Box.GetSize();
    const ZhqVector2& label = m_Label.GetSize();
    // The parts stand side by side, so widths add and the taller one sets the height: a 32x32 box
    // and a 100x20 label give 132x32, with boxY 0 and labelY 6 before the text offset.
    m_Size = ZhqVector2(box.x + label.x, std::max(box.y, label.y));
    const float boxY = (m_Size.y - box.y) * 0.5f;
    const float labelY = (m_Size.y - label.y) * 0.5f + m_TextOffset.y;
    if (m_uCheckFlags & BOX_ON_LEFT)
    {
        m_Box.SetOffsetVal(0.0f, boxY);
        // A positive text offset moves the label towards the box on either side. With the sizes
        // above and an offset of 4, the label starts at 28 here, beside a box at 0 to 32; in the
        // other branch it starts at 4 and ends at 104, with the box at 100.
        m_Label.SetOffsetVal(m_Size.x - label.x - m_TextOffset.x, labelY);
    }
    else
    {
        m_Box.SetOffsetVal(m_Size.x - box.x, boxY);
        m_Label.SetOffsetVal(m_TextOffset.x, labelY);
    }
    // The size has just changed, and the anchored position depends on it.
    ReprocessAnchoring();
}

// Which part changed does not matter, since the place of each depends on the size of both.
void CheckBoxControl::CompoundChildUpdated(ControlBase*)
{
    UpdateLayout();
}

void CheckBoxControl::GetCompoundChildren(Types::List<const ControlBase*>& list) const
{
    // Earlier contents of the list are dropped. The pointers lead to members, so they are valid
    // only while the check box lives.
    list.Clear();
    list.PushBack(&m_Box);
    list.PushBack(&m_Label);
}

// Tests the two parts, not the rectangle of m_Size, so the empty strip above or below the shorter
// part does not count by itself.
bool CheckBoxControl::TestHit(const ZhqVector2& point, const ZhqVector2& position)
{
    const ZhqVector2 origin = position + m_AnchoredOffset;
    return m_Box.TestHit(point, origin) || m_Label.TestHit(point, origin);
}

bool CheckBoxControl::ClipTestHit(const ZhqVector2& point, const ZhqVector2& position, const ZhqVector4& clip)
{
    const ZhqVector2 origin = position + m_AnchoredOffset;
    return m_Box.ClipTestHit(point, origin, clip) || m_Label.ClipTestHit(point, origin, clip);
}

bool CheckBoxControl::ProcessMouseInput(const InputStruct& input, bool hit, const ZhqVector2& parentOrigin)
{
    // Disabled boxes ignore what hits them, whatever ReceiveCallbacksIfDisabled says.
    if (IsDisabled() && hit)
        return false;
    const auto type = static_cast<uint8_t>(input.GetMessageType());
    if (type == kLButtonDown || type == kLButtonDoubleClick)
    {
        // A press counts only when the control already has the mouse over it and the point hits;
        // otherwise it is left unconsumed.
        if (!HasMouseOver() || !hit)
            return false;
        // Presses are finished here without the base's press handling, but the tracking bit is set
        // so that the base, which gets the remaining messages, knows a left press is under way.
        // Double clicks count as presses, so a fast second click is tracked too.
        m_uButtonFlags |= TRACK_LEFT;
        SetVisState(VIS_DOWN);
        return true;
    }
    return ButtonControlBase::ProcessMouseInput(input, hit, parentOrigin);
}

void CheckBoxControl::DoCallback(int32_t kind)
{
    if (kind == BUTTON_eLClick)
    {
        // The state flips before the base runs, so the ordinary click callbacks already see the
        // new value.
        SetAndCall(!IsChecked());
        // A check handler may have destroyed the control, and the base call would then work on a
        // dead object.
        if (WasDestroyedInPass(this))
            return;
    }
    ButtonControlBase::DoCallback(kind);
}

void CheckBoxControl::SetVisState(int32_t state)
{
    // The parts get no state by themselves, as they are no children; this keeps their look in step
    // with the check box.
    m_Box.SetVisState(state);
    m_Label.SetVisState(state);
    ButtonControlBase::SetVisState(state);
}

// Changes the state silently. SetAndCall is the one that runs the handlers.
void CheckBoxControl::SetCheck(bool checked)
{
    SetBitIf(m_uCheckFlags, CHECKED, checked);
    if (m_uCheckFlags & USE_SELECTED_TEXTURES)
        SetSelected(checked);
}

void CheckBoxControl::SetAndCall(bool checked)
{
    SetCheck(checked);
    // Copied before any handler runs, because the control may be gone when the sound is queued at
    // the end.
    const uint32_t sound = m_uSoundID;
    bool called = false;
    // Called through a copy, so a handler that replaces the stored callback does not change the
    // one in use.
    const ButtonCallback native = m_NativeCheckHandler;
    if (native.IsSet())
    {
        called = true;
        if (native.m_pfnInvoker)
        {
            // The record lives on the stack, so a handler must copy what it wants to keep after
            // returning.
            const ButtonCallbackData data{this, m_iVoid1, m_iVoid2, checked ? 1 : 0};
            native.m_pfnInvoker(native.m_pTarget, &data);
        }
    }
    // The destroyed test must come first: the native handler may have ended the control, and
    // m_CheckHandler is one of its members.
    if (!WasDestroyedInPass(this) && m_CheckHandler.HasRef())
    {
        // The function and both values are copied to locals so that the call does not depend on
        // members the script may change or destroy.
        const Lua::Function handler = m_CheckHandler;
        const int32_t void1 = m_iVoid1;
        const int32_t void2 = m_iVoid2;
        LuaSystem::ScopedLock lock;
        lua_State* state = handler.GetState();
        if (state && handler.IsFunction())
        {
            called = true;
            const Lua::Object self = SelfObject(state);
            handler.Call({Lua::Argument(checked), Lua::Argument(void1), Lua::Argument(void2), Lua::Argument(self)});
        }
    }
    // Sound is requested only if a handler was set, so toggling a box without one is silent here.
    // The request uses nothing but locals, and is dropped when the queue yields no record.
    if (called)
        if (auto record = Events::Queue<UIEvent::ControlAudio>())
            record->m_uAudioId = sound;
}

// Takes the pointer by reference so that a newly created quad is stored in the member itself. On a
// null name or a texture that can't be had, it returns false and the old image stays.
bool CheckBoxControl::SetImageTexture(UIQuad*& image, const char* name)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    UITextureInfo* texture = manager && name ? manager->GetTexture(name, this) : nullptr;
    if (!texture)
        return false;
    if (!image)
        image = UIQuad::Create();
    if (!image)
    {
        // GetTexture has already handed out the texture, and with no quad to take it, it must be
        // given back here.
        manager->ReleaseTexture(texture);
        return false;
    }
    image->SetTexture(texture, true);
    return true;
}

bool CheckBoxControl::SetCheckTexture(const char* name)
{
    return SetImageTexture(m_pCheck, name);
}

bool CheckBoxControl::SetUnCheckTexture(const char* name)
{
    return SetImageTexture(m_pUnCheck, name);
}

void CheckBoxControl::SetCheckColor(uint32_t color)
{
    // Creates the quad on demand, so the colour can be set before the texture: SetImageTexture
    // later reuses this quad and its colour. The other colour and offset setters below work the
    // same way.
    if (!m_pCheck)
        m_pCheck = UIQuad::Create();
    if (m_pCheck)
        m_pCheck->SetColor(color);
}

void CheckBoxControl::SetUnCheckColor(uint32_t color)
{
    if (!m_pUnCheck)
        m_pUnCheck = UIQuad::Create();
    if (m_pUnCheck)
        m_pUnCheck->SetColor(color);
}

void CheckBoxControl::SetCheckTextureOffsetVal(float x, float y)
{
    if (!m_pCheck)
        m_pCheck = UIQuad::Create();
    if (m_pCheck)
        m_pCheck->SetTextureOffsetVal(x, y);
}

void CheckBoxControl::SetUnCheckTextureOffsetVal(float x, float y)
{
    if (!m_pUnCheck)
        m_pUnCheck = UIQuad::Create();
    if (m_pUnCheck)
        m_pUnCheck->SetTextureOffsetVal(x, y);
}

void CheckBoxControl::RenderImages(Graphics::CommandStream* stream, const ZhqVector2& origin, float alpha, float scaleX,
                                   float scaleY, const AABB* clip)
{
    UIQuad* image = nullptr;
    // Images are placed relative to the box, not the whole control. With the origin at (10, 10),
    // the box at (100, 0) and a check offset of (2, 2), the check is drawn at (112, 12).
    ZhqVector2 at = origin + m_Box.GetAnchoredOffset();
    if (IsChecked())
    {
        image = m_pCheck;
        at = at + m_CheckOffset;
    }
    else if (m_uCheckFlags & HAS_UNCHECK_IMAGE)
    {
        image = m_pUnCheck;
        at = at + m_UnCheckOffset;
    }
    if (!image || !image->HasTexture())
        return;
    // A null clip means unclipped drawing, which lets both render paths share the choice of image
    // and position.
    if (clip)
        image->ClipRender(stream, at, alpha, scaleX, scaleY, *clip);
    else
        image->Render(stream, at, alpha, scaleX, scaleY);
}

void CheckBoxControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                             const float& scaleX, const float& scaleY)
{
    const ZhqVector2 origin = position + m_AnchoredOffset;
    // The parts are no children, so the control's own alpha has to be multiplied in before they
    // are drawn: 0.5 from above and 0.5 here give 0.25.
    const float faded = alpha * m_fAlpha;
    if (m_Box.GetFace() && m_Box.GetFace()->HasTexture())
        m_Box.Render(stream, origin, faded, scaleX, scaleY);
    // Drawn after the box so that the mark lies on top of it. This happens even when the box has
    // no texture and was skipped.
    RenderImages(stream, origin, faded, scaleX, scaleY, nullptr);
    m_Label.Render(stream, origin, faded, scaleX, scaleY);
    // The base gets the position and alpha as they came in, not origin and faded.
    ControlBase::Render(stream, position, alpha, scaleX, scaleY);
}

// Mirrors Render with the clip passed to each part; a change to the drawing order belongs in both.
void CheckBoxControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                                 const float& scaleX, const float& scaleY, const AABB& clip)
{
    const ZhqVector2 origin = position + m_AnchoredOffset;
    const float faded = alpha * m_fAlpha;
    if (m_Box.GetFace() && m_Box.GetFace()->HasTexture())
        m_Box.ClipRender(stream, origin, faded, scaleX, scaleY, clip);
    RenderImages(stream, origin, faded, scaleX, scaleY, &clip);
    m_Label.ClipRender(stream, origin, faded, scaleX, scaleY, clip);
    ControlBase::ClipRender(stream, position, alpha, scaleX, scaleY, clip);
}

uint32_t CheckBoxControl::GetMemSize()
{
    // The embedded parts are members, so the class size counts them.
    return GetChildMemSize() + static_cast<uint32_t>(sizeof(CheckBoxControl));
}
} // namespace KilnUI

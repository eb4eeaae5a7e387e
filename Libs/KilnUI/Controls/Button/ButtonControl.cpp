/*
 * Draws a button from a face quad, created on first need, and an owned text label. Building from
 * XML gathers texture, offsets, flags and label; Initialize then settles the size, the step
 * between state images and the mirroring, and ends in the base class, whose SetVisState call comes
 * back here to shift the sampled region. Later state changes repeat that shift unless
 * NO_FACE_TEXTURE or NO_STATE_CHANGE is set. The label is not in the child list, so placing,
 * drawing, memory counting and destruction each handle it explicitly.
 */
#include "KilnUI/Controls/Button/ButtonControl.h"

#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/IconManager.h"
#include "KilnUI/Render/RenderTypes.h"
#include "KilnUI/Render/UIQuad.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "Platform/NumberConversion.h"
#include "Types/List.h"

#include <climits>
#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
// "IconSize" texts this long or longer count as no size.
constexpr size_t kMaxIconSizeText = 128;
} // namespace

// Builds the object in memory taken from the class cache; POOLED marks that origin, and
// DestroyControl hands the memory back to the same cache.
ButtonControl* ButtonControl::Create()
{
    void* memory = GetClassCache(CacheId::ButtonControl).Take(sizeof(ButtonControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) ButtonControl();
    control->SetFlags(POOLED);
    return control;
}

ButtonControl::ButtonControl()
{
    m_eType = kTypeCode;
    LuaSystem::LiveObjects::Register(this, "ButtonControl");
}

// The label pointer is cleared before the label is destroyed, so code reached from that call finds
// no label here.
ButtonControl::~ButtonControl()
{
    if (m_pText)
    {
        TextControl* text = m_pText;
        m_pText = nullptr;
        text->DestroyControl();
    }
    if (m_pFace)
        m_pFace->Destroy();
}

void ButtonControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::ButtonControl));
}

void ButtonControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<ButtonControl>(state, this);
}

// Creates the quad on first use and can still return null, so callers test the result. A plain
// colour needs no texture, which is why SetColor also comes through here.
UIQuad* ButtonControl::Face()
{
    if (!m_pFace)
        m_pFace = UIQuad::Create();
    return m_pFace;
}

void ButtonControl::SetFaceTexture(const char* name)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    UITextureInfo* texture = manager && name ? manager->GetTexture(name, this) : nullptr;
    if (!texture)
        return;
    // A texture obtained from the manager must end up somewhere: the face takes it, or it is
    // released when no face could be created.
    if (UIQuad* face = Face())
        face->SetTexture(texture, true);
    else
        manager->ReleaseTexture(texture);
}

// The icon's cell becomes TextureOffset: the face's offset is set from it at Initialize and
// at every state change, so an offset given only to the face would be lost.
void ButtonControl::SetFaceIcon(const XML::Element& element, const char* name)
{
    IconManager* icons = IconManager::GetInstance();
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (!icons || !manager)
        return;
    // Size stays 0 when "IconSize" is absent, too long, not positive or above INT32_MAX: "64"
    // gives 64, "-5" leaves 0.
    int32_t size = 0;
    char text[kMaxAttributeLength];
    if (ReadAttribute(element, "IconSize", text) && std::strlen(text) < kMaxIconSizeText)
    {
        const int64_t parsed = Platform::ParseInt64(text, nullptr);
        if (parsed > 0 && parsed <= INT32_MAX)
            size = static_cast<int32_t>(parsed);
    }
    IconPlacement icon{};
    if (!icons->FindIconAtlas(name, size, &icon))
        return;
    UITextureInfo* texture = manager->GetTexture(icon.fileName, this);
    if (!texture)
        return;
    UIQuad* face = Face();
    if (!face)
    {
        manager->ReleaseTexture(texture);
        return;
    }
    face->SetTexture(texture, true);
    m_TextureOffset = ZhqVector2(static_cast<float>(icon.x), static_cast<float>(icon.y));
    face->SetTextureOffset(m_TextureOffset);
}

// The order decides which attribute wins: "Icon" is read after "Texture" and "TextureOffset", so
// an icon that is found replaces both. "TextAnchor" and "TextOffset" count only when "String" is
// present.
void ButtonControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    BuildFromStyle(element, context);
    char value[kMaxAttributeLength];
    if (ReadAttribute(element, "String", value))
    {
        m_uFaceFlags |= HAS_TEXT;
        if (!m_pText)
            m_pText = TextControl::Create();
        if (m_pText)
        {
            // The label reads its own attributes from the button's element; the value read above
            // only tells that a text was given.
            m_pText->SetContext(context);
            m_pText->BuildFromStyle(element, context);
            m_pText->BuildCoreFromXML(element, context);
        }
        if (ReadAttribute(element, "TextAnchor", value))
        {
            m_uTextAnchor |= LoadAnchorFlags(value);
            m_uFaceFlags |= TEXT_ANCHOR_GIVEN;
        }
        if (ReadAttribute(element, "TextOffset", value))
            ParseVector2(value, m_TextOffset);
    }
    if (ReadAttribute(element, "Texture", value))
        SetFaceTexture(value);
    if (ReadAttribute(element, "TextureOffset", value))
        ParseVector2(value, m_TextureOffset);
    if (ReadAttribute(element, "Icon", value))
        SetFaceIcon(element, value);
    if (ReadAttribute(element, "Color", value))
    {
        uint32_t color = 0;
        KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
        if (manager && manager->GetColors().GetColor(value, color))
            if (UIQuad* face = Face())
                face->SetColor(color);
    }
    if (ReadAttribute(element, "StateOffsetIncrement", value))
    {
        ParseVector2(value, m_StateOffsetIncrement);
        m_uFaceFlags |= STATE_INCREMENT_GIVEN;
    }
    // An explicit false clears a flip set earlier, whereas "NoStateChange" and "Sampler" below can
    // only switch their flags on.
    if (ReadAttribute(element, "FlipX", value))
        m_uFaceFlags = ParseBool(value) ? (m_uFaceFlags | FLIP_X) : (m_uFaceFlags & ~FLIP_X);
    if (ReadAttribute(element, "FlipY", value))
        m_uFaceFlags = ParseBool(value) ? (m_uFaceFlags | FLIP_Y) : (m_uFaceFlags & ~FLIP_Y);
    if (ReadAttribute(element, "NoStateChange", value) && ParseBool(value))
        m_uFaceFlags |= NO_STATE_CHANGE;
    if (ReadAttribute(element, "Sampler", value) && (value[0] == 'L' || value[0] == 'l'))
        m_uFaceFlags |= LINEAR_SAMPLING;
    BuildButtonFromXML(element, context);
}

void ButtonControl::Initialize()
{
    // Parent-relative sizes first: the state step below is the final height.
    constexpr uint32_t kParentSized = 0x100 | 0x200;
    if (m_pParent && (m_uLayoutFlags & kParentSized))
        ApplyParentSizing(GetSizeOfNextParentWhoDoesNotAutosize(m_pParent));
    if (m_uFaceFlags & LINEAR_SAMPLING)
        if (UIQuad* face = Face())
            face->SetPointSampling(false);
    // Recorded once here so that SetVisState and the render methods skip the face; SetTexture and
    // SetTextureHandle clear it again.
    if (!m_pFace || !m_pFace->HasTexture())
        m_uFaceFlags |= NO_FACE_TEXTURE;
    // Without a given increment the state images are taken to be stacked vertically, one button
    // height apart.
    if (!(m_uFaceFlags & STATE_INCREMENT_GIVEN))
        m_StateOffsetIncrement.y = m_Size.y;
    if (m_pFace && m_pFace->HasTexture())
    {
        m_pFace->SetTextureOffset(m_TextureOffset);
        m_pFace->SetSizeVal(m_Size.x, m_Size.y);
        m_pFace->SetTextureSize(m_Size);
    }
    if (m_pText)
        AttachText();
    // SetVisState leaves the face offset alone under NO_STATE_CHANGE, so it is set here, also for
    // a face without a texture.
    if ((m_uFaceFlags & NO_STATE_CHANGE) && m_pFace)
        m_pFace->SetTextureOffset(m_TextureOffset);
    // Mirroring is applied here once; later flips go through FlipHorizontal/FlipVertical.
    if (m_uFaceFlags & (FLIP_X | FLIP_Y))
    {
        if (m_uFaceFlags & FLIP_X)
            m_FaceScale.x = -m_FaceScale.x;
        if (m_uFaceFlags & FLIP_Y)
            m_FaceScale.y = -m_FaceScale.y;
        if (UIQuad* face = Face())
            face->SetTextureAtlasScale(m_FaceScale);
    }
    // Must come last: it calls SetVisState, which needs the increment, the texture offset and
    // NO_FACE_TEXTURE in their final form.
    ButtonControlBase::Initialize();
}

void ButtonControl::AttachText()
{
    m_pText->SetContext(m_pContext);
    // Only a label without a "TextAnchor" is centred on both axes; a given anchor stays as it was
    // read.
    if (!(m_uFaceFlags & TEXT_ANCHOR_GIVEN))
        m_uTextAnchor |= kTextCentreX | kTextCentreY;
    // PlaceText reads the label's size, so the label is initialized before it is placed.
    m_pText->Initialize();
    PlaceText();
}

// The label is no child of the button: it is placed in the button by its anchor and offset.
void ButtonControl::PlaceText()
{
    if (!m_pText)
        return;
    const ZhqVector2 at = PlaceLabel(m_Size, m_pText->GetSize(), m_TextOffset, m_uTextAnchor);
    m_pText->SetOffsetVal(at.x, at.y);
}

// May be called before any label exists: one is then created, attached and centred by default.
// HAS_TEXT is set even if that creation fails, so drawing tests the pointer as well.
void ButtonControl::SetText(const char* text)
{
    m_uFaceFlags |= HAS_TEXT;
    if (!m_pText)
    {
        m_pText = TextControl::Create();
        if (!m_pText)
            return;
        AttachText();
    }
    m_pText->SetText(text);
    // A new text can change the label's size, which moves a centred, right or bottom anchored
    // label.
    PlaceText();
}

const char* ButtonControl::GetText()
{
    return m_pText ? m_pText->GetTextChars() : nullptr;
}

TextControl* ButtonControl::GetTextControl()
{
    if (!m_pText)
        SetText("");
    return m_pText;
}

// The texture and the face are both secured before any member changes, so a failure leaves the
// button as it was.
bool ButtonControl::SetTexture(const char* name)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    UITextureInfo* texture = manager && name ? manager->GetTexture(name, this) : nullptr;
    if (!texture)
        return false;
    UIQuad* face = Face();
    if (!face)
    {
        manager->ReleaseTexture(texture);
        return false;
    }
    // Cleared before the SetVisState call below, which would otherwise return without moving the
    // sampled region to the current state's image.
    m_uFaceFlags &= ~NO_FACE_TEXTURE;
    face->SetTexture(texture, true);
    face->SetSizeVal(m_Size.x, m_Size.y);
    face->SetTextureSize(m_Size);
    SetVisState(m_iVisState);
    return true;
}

void ButtonControl::SetTextureHandle(uint32_t handle)
{
    m_uFaceFlags &= ~NO_FACE_TEXTURE;
    if (UIQuad* face = Face())
        face->SetTextureHandle(static_cast<uint16_t>(handle));
}

// Under NO_STATE_CHANGE the face gets the offset at once, since SetVisState will not pass it on.
// Otherwise the new value shows at the next state change.
void ButtonControl::SetTextureOffsetVal(float x, float y)
{
    m_TextureOffset = ZhqVector2(x, y);
    if ((m_uFaceFlags & NO_STATE_CHANGE) && m_pFace)
        m_pFace->SetTextureOffset(m_TextureOffset);
}

void ButtonControl::FlipHorizontal(bool flip)
{
    if (!flip)
    {
        m_uFaceFlags &= ~FLIP_X;
        return;
    }
    m_FaceScale.x = -m_FaceScale.x;
    m_uFaceFlags |= FLIP_X;
    if (UIQuad* face = Face())
        face->SetTextureAtlasScale(m_FaceScale);
}

void ButtonControl::FlipVertical(bool flip)
{
    if (!flip)
    {
        m_uFaceFlags &= ~FLIP_Y;
        return;
    }
    m_FaceScale.y = -m_FaceScale.y;
    m_uFaceFlags |= FLIP_Y;
    if (UIQuad* face = Face())
        face->SetTextureAtlasScale(m_FaceScale);
}

// The state is stored by the base even when the face cannot follow, so that SetTexture can apply
// it later. With a texture offset y of 64 and an increment y of 32, state 2 samples from 64 + 2 *
// 32 = 128.
void ButtonControl::SetVisState(int32_t state)
{
    ButtonControlBase::SetVisState(state);
    if ((m_uFaceFlags & (NO_STATE_CHANGE | NO_FACE_TEXTURE)) || !m_pFace)
        return;
    const auto s = static_cast<float>(state);
    m_pFace->SetTextureOffsetVal(m_TextureOffset.x + s * m_StateOffsetIncrement.x,
                                 m_TextureOffset.y + s * m_StateOffsetIncrement.y);
}

void ButtonControl::SetColor(uint32_t color)
{
    if (UIQuad* face = Face())
        face->SetColor(color);
}

void ButtonControl::SetSizeVal(float x, float y)
{
    // The face takes the new size but keeps the sampled region: the same image stretches.
    if (m_pFace)
    {
        const ZhqVector2 region = m_pFace->GetTextureSize();
        m_pFace->SetSizeVal(x, y);
        m_pFace->SetTextureSize(region);
    }
    ControlBase::SetSizeVal(x, y);
    // Placement uses m_Size, so it follows the base call that takes the new size.
    PlaceText();
}

// Reports the label to callers that walk the parts of a control, since the child list does not
// hold it. The list is emptied first, so earlier entries are lost.
void ButtonControl::GetCompoundChildren(Types::List<const ControlBase*>& list) const
{
    list.Clear();
    if (m_pText)
        list.PushBack(m_pText);
}

// Drawing order is face, children, label. Face and label get the button's own offset and fade
// worked in, so alpha 0.5 on a button of alpha 0.5 draws them at 0.25; the base call gets the
// caller's values unchanged.
void ButtonControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                           const float& scaleX, const float& scaleY)
{
    const ZhqVector2 origin = position + m_AnchoredOffset;
    const float faded = alpha * m_fAlpha;
    if (m_pFace && !(m_uFaceFlags & NO_FACE_TEXTURE))
        m_pFace->Render(stream, origin, faded, scaleX, scaleY);
    ControlBase::Render(stream, position, alpha, scaleX, scaleY);
    if ((m_uFaceFlags & HAS_TEXT) && m_pText)
        m_pText->Render(stream, origin, faded, scaleX, scaleY);
}

// Same order and factors as Render, with the clip box passed on to each part; a change to one
// method belongs in the other too.
void ButtonControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                               const float& scaleX, const float& scaleY, const AABB& clip)
{
    const ZhqVector2 origin = position + m_AnchoredOffset;
    const float faded = alpha * m_fAlpha;
    if (m_pFace && !(m_uFaceFlags & NO_FACE_TEXTURE))
        m_pFace->ClipRender(stream, origin, faded, scaleX, scaleY, clip);
    ControlBase::ClipRender(stream, position, alpha, scaleX, scaleY, clip);
    if ((m_uFaceFlags & HAS_TEXT) && m_pText)
        m_pText->ClipRender(stream, origin, faded, scaleX, scaleY, clip);
}

// The label's size is added separately because GetChildMemSize covers children only.
uint32_t ButtonControl::GetMemSize()
{
    uint32_t total = GetChildMemSize() + static_cast<uint32_t>(sizeof(ButtonControl));
    if (m_pText)
        total += m_pText->GetMemSize();
    return total;
}
} // namespace KilnUI

/*
 * Shows the output of an external renderer as a control. Building from XML finds the renderer by
 * name, and Initialize registers the control, asks for a view and creates a texture of the
 * control's size in pixels. One quad displays that texture, with an optional mask, while a second
 * holds a source texture from the layout. Resizing recreates the texture under the same handle,
 * and the destructor undoes the registration, view and texture. Texture calls go through a
 * replaceable table of functions.
 */
#include "KilnUI/Controls/Render/RenderControl.h"

#include "Graphics/Renderer.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/ScreenMetrics.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Render/RenderTypes.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "Platform/NumberConversion.h"

#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
constexpr uint32_t kParentSizeBits = 0x100u | 0x200u;

// An attribute of kMaxRenderAttribute characters or more counts as missing, so the caller skips
// it.
bool ReadRenderAttribute(const XML::Element& element, const char* name, char (&value)[kMaxAttributeLength])
{
    return ReadAttribute(element, name, value) && std::strlen(value) < RenderControl::kMaxRenderAttribute;
}

// UI units to whole pixels, truncated; negative and NaN sizes give 0.
uint32_t ToPixels(float units)
{
    const int32_t pixels =
        Platform::ClampToInt32(double(units) * double(GetScreenMetrics().GetScreenPixelMultiplier()));
    return pixels > 0 ? uint32_t(pixels) : 0u;
}

Graphics::RenderTextureDesc ToRendererDesc(const RenderControl::TextureDesc& desc)
{
    Graphics::RenderTextureDesc out;
    out.width = desc.width;
    out.height = desc.height;
    // The three counts are positional: mips, array slices, samples. CreateRenderTarget sets each
    // to 1.
    out.mipCount = desc.counts[0];
    out.arraySize = desc.counts[1];
    out.samples = desc.counts[2];
    out.quality = desc.zero;
    out.format = desc.format;
    return out;
}
uint16_t CreateOnRenderer(const RenderControl::TextureDesc& desc, const char* name, uint32_t flags)
{
    return Graphics::Renderer::CreateRenderTexture(ToRendererDesc(desc), name, flags);
}

bool RecreateOnRenderer(uint16_t texture, const RenderControl::TextureDesc& desc, const char* name, uint32_t flags)
{
    return Graphics::Renderer::RecreateRenderTexture(texture, ToRendererDesc(desc), name, flags);
}

void ReleaseOnRenderer(uint16_t texture)
{
    Graphics::Renderer::ReleaseTexture(texture);
}

constexpr RenderControl::TargetCalls kRendererCalls{&CreateOnRenderer, &RecreateOnRenderer, &ReleaseOnRenderer};

// Returns a reference to the pointer itself so that SetTargetCalls can assign through it. Being a
// function-local static, it is set up on first use.
const RenderControl::TargetCalls*& CurrentTargetCalls()
{
    static const RenderControl::TargetCalls* s_calls = &kRendererCalls;
    return s_calls;
}
} // namespace

// Null restores the renderer's own calls. Only the pointer is kept, so the table must outlive its
// use. Controls release through whichever table is current at that moment, so swap it while no
// control holds a texture.
void RenderControl::SetTargetCalls(const TargetCalls* calls)
{
    CurrentTargetCalls() = calls ? calls : &kRendererCalls;
}

RenderControl* RenderControl::Create()
{
    void* memory = GetClassCache(CacheId::RenderControl).Take(sizeof(RenderControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) RenderControl();
    control->SetFlags(POOLED);
    return control;
}

RenderControl::RenderControl()
{
    m_eType = kTypeCode;
    m_uFlags |= kExternalRenderFlag;
    LuaSystem::LiveObjects::Register(this, "RenderControl");
}

RenderControl::~RenderControl()
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (m_pRenderer)
    {
        m_pRenderer->ReleaseView(m_uView);
        m_uView = 0;
    }
    // Unregistered whether or not a renderer was found: the list must never keep a dead control.
    if (manager)
        manager->UnregisterForExternalRendering(this);
    // Only ownHandle is released, and only when creation succeeded; drawHandle is merely what gets
    // drawn.
    if (m_RenderTexture.ownHandle != 0)
        CurrentTargetCalls()->release(m_RenderTexture.ownHandle);
    // Cleared before the quads let go, because the display quad points at this record and would
    // otherwise still see the released handle.
    m_RenderTexture = UITextureInfo{};
    m_DisplayQuad.ReleaseTexture();
    m_SourceQuad.ReleaseTexture();
}

void RenderControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::RenderControl));
}

void RenderControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<RenderControl>(state, this);
}

uint32_t RenderControl::GetMemSize()
{
    // Children's memory plus the object itself; the texture's memory is not counted.
    return GetChildMemSize() + static_cast<uint32_t>(sizeof(RenderControl));
}

void RenderControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    // The base class reads its attributes first; those below add to them. Without a UI manager no
    // texture, mask or renderer is looked up.
    ControlBase::BuildFromXML(element, context);
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    char value[kMaxAttributeLength];
    if (ReadRenderAttribute(element, "Texture", value))
    {
        if (manager)
            m_SourceQuad.SetTexture(manager->GetTexture(value, this), true);
        m_bSourceTexture = true; // even when the name finds nothing
    }
    if (ReadRenderAttribute(element, "MaskTexture", value) && manager)
        m_DisplayQuad.SetMaskTexture(manager->GetTexture(value, this), true);
    if (ReadRenderAttribute(element, "TextureOffset", value))
    {
        ZhqVector2 offset;
        ParseVector2(value, offset);
        m_SourceQuad.SetTextureOffset(offset);
    }
    // Without this attribute m_pRenderer is not set here, and CreateRenderTarget does nothing
    // while it is null.
    if (ReadRenderAttribute(element, "Renderer", value) && manager)
        m_pRenderer = manager->FindExternalRendererByName(value);
}

void RenderControl::Initialize()
{
    // Sizing by the parent has to come first, since the texture's dimensions are taken from
    // m_Size.
    if (m_pParent && (m_uLayoutFlags & kParentSizeBits))
        ApplyParentSizing(GetSizeOfNextParentWhoDoesNotAutosize(m_pParent));
    CreateRenderTarget();
    // A control left without a view or texture still places itself and its children.
    if (!(m_uFlags & INITIALIZED))
        ControlBase::Initialize();
}

// Runs its steps at most once after a successful registration. Each failure simply stops; what was
// obtained up to then stays recorded in the members for the destructor to undo.
void RenderControl::CreateRenderTarget()
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    // The order matters: registration is the last test, so it happens only with a renderer and a
    // manager and when not yet done. If it is refused, m_bRegistered stays false and a later
    // Initialize tries again.
    if (!m_pRenderer || m_bRegistered || !manager || !manager->RegisterForExternalRendering(this))
        return;
    m_bRegistered = true;
    m_uView = m_pRenderer->RegisterView();
    // View 0 means the renderer gave none. The control stays registered, so this is not tried
    // again.
    if (m_uView == 0)
        return;
    m_TextureDesc.width = ToPixels(m_Size.x);
    m_TextureDesc.height = ToPixels(m_Size.y);
    m_TextureDesc.counts[0] = m_TextureDesc.counts[1] = m_TextureDesc.counts[2] = 1;
    m_TextureDesc.zero = 0;
    m_TextureDesc.format = kRenderTextureFormat;
    // A size that truncates to zero pixels either way skips the create call and ends like a failed
    // one, with handle 0.
    const uint16_t handle = m_TextureDesc.width && m_TextureDesc.height
                                ? CurrentTargetCalls()->create(m_TextureDesc, kRenderTextureName, 0)
                                : uint16_t(0);
    if (handle == 0)
        return;
    m_RenderTexture = UITextureInfo{};
    m_RenderTexture.drawHandle = m_RenderTexture.ownHandle = handle;
    m_RenderTexture.width = m_TextureDesc.width;
    m_RenderTexture.height = m_TextureDesc.height;
    // The quad has two sizes: the texture's in pixels and its own in UI units.
    m_DisplayQuad.SetTextureSizeVal(float(m_TextureDesc.width), float(m_TextureDesc.height));
    m_DisplayQuad.SetSize(m_Size);
    // The control owns the record and its texture; the quad only shows it.
    m_DisplayQuad.SetTexture(&m_RenderTexture, false);
}

void RenderControl::SetSizeVal(float x, float y)
{
    // Once a texture exists it follows the control's size. The recreate call keeps the handle, so
    // the record's handles stay valid and only its dimensions change.
    if (m_RenderTexture.ownHandle != 0)
    {
        m_TextureDesc.width = ToPixels(x);
        m_TextureDesc.height = ToPixels(y);
        // A refused size keeps the old texture; the record follows what the texture is.
        if (m_TextureDesc.width && m_TextureDesc.height &&
            CurrentTargetCalls()->recreate(m_RenderTexture.ownHandle, m_TextureDesc, kRenderTextureName, 0))
        {
            m_RenderTexture.width = m_TextureDesc.width;
            m_RenderTexture.height = m_TextureDesc.height;
        }
        // Taken from the record, not the requested size. After a refusal the quad still gets its
        // new size in units, and the old texture is stretched over it.
        m_DisplayQuad.SetTextureSizeVal(float(m_RenderTexture.width), float(m_RenderTexture.height));
        m_DisplayQuad.SetSizeVal(x, y);
        m_DisplayQuad.SetTexture(&m_RenderTexture, false);
    }
    else
    {
        // No pixels are worked out from x and y here; CreateRenderTarget derives them from m_Size
        // when it runs.
        m_RenderTexture.width = m_TextureDesc.width;
        m_RenderTexture.height = m_TextureDesc.height;
    }
    ControlBase::SetSizeVal(x, y);
}

void RenderControl::SetColor(uint32_t color)
{
    // Tints the displayed view only; the source quad keeps its colour.
    m_DisplayQuad.SetColor(color);
}

uint16_t RenderControl::GetTextureHandle() const
{
    // Read through the quad, so this gives 0 until a texture has been attached.
    const UITextureInfo* texture = m_DisplayQuad.GetTexture();
    return texture ? texture->drawHandle : uint16_t(0);
}

void RenderControl::SetTextureHandle(uint16_t handle)
{
    m_DisplayQuad.SetTextureHandle(handle);
}

// Called before each draw, so a mask added or dropped in between takes effect on the next one.
void RenderControl::UpdateDrawMode()
{
    // Texture records carry no second mode flag, so a masked view always takes mode 4.
    m_DisplayQuad.SetDrawMode(m_DisplayQuad.HasMaskInfo() ? 4 : 1);
}

void RenderControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                           const float& depth, const float& depthAdjust)
{
    if (m_DisplayQuad.HasTexture())
    {
        UpdateDrawMode();
        // The anchored offset and this control's own alpha are applied for the quad alone. The
        // base class gets position and alpha unchanged, and runs second.
        m_DisplayQuad.Render(stream, position + m_AnchoredOffset, m_fAlpha * alpha, depth, depthAdjust);
    }
    ControlBase::Render(stream, position, alpha, depth, depthAdjust);
}

void RenderControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                               const float& depth, const float& depthAdjust, const AABB& clip)
{
    if (m_DisplayQuad.HasTexture())
    {
        UpdateDrawMode();
        m_DisplayQuad.ClipRender(stream, position + m_AnchoredOffset, m_fAlpha * alpha, depth, depthAdjust, clip);
    }
    ControlBase::ClipRender(stream, position, alpha, depth, depthAdjust, clip);
}

// Adds a name and a base but no methods of its own, so scripts see what ControlBase offers. With
// no rows to add twice, it needs no check for an earlier call.
void RegisterRenderControlLuaType()
{
    using Exposed = TypeExposures::ExposedClass<RenderControl>;
    Exposed::GetTypeDescriptor();
    Exposed::SetName("RenderControl");
    Exposed::SetBase<ControlBase>();
}
} // namespace KilnUI

/*
 * Plays a flip-book: the frames lie in a grid on one texture, and a single quad shows one of them
 * by moving its texture offset. Initialize turns the frame rate into the progress speed of the
 * base class, whose Update then calls ApplyProgress to pick a frame. ApplyProgress and SetFrame
 * both limit the index to the last frame and go through ShowFrame, which computes the offset from
 * the control's size, so that size is also the size of a frame.
 */
#include "KilnUI/Controls/Anim/FlipAnim.h"

#include "KilnUI/Controls/Anim/AlphaAnim.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Render/UIQuad.h"
#include "LuaSystem/Exposure/LiveObjects.h"

#include <cmath>
#include <cstdlib>
#include <new>

namespace KilnUI
{
FlipAnim* FlipAnim::Create()
{
    void* memory = GetClassCache(CacheId::FlipAnim).Take(sizeof(FlipAnim));
    if (!memory)
        return nullptr;
    // Built in place in memory from the class cache; DestroyControl goes back to the same cache,
    // so the two must keep using one CacheId.
    auto* control = ::new (memory) FlipAnim();
    control->SetFlags(POOLED);
    return control;
}

FlipAnim::FlipAnim() : m_pQuad(UIQuad::Create())
{
    m_eType = kTypeCode;
    LuaSystem::LiveObjects::Register(this, "FlipAnim");
}

FlipAnim::~FlipAnim()
{
    if (m_pQuad)
        m_pQuad->Destroy();
    m_pQuad = nullptr;
}

void FlipAnim::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::FlipAnim));
}

void FlipAnim::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<FlipAnim>(state, this);
}

void FlipAnim::Initialize()
{
    // One run lasts L / FramesPerSecond seconds. The begin pause is not loaded and no frame
    // is shown until the first update.
    const float last = static_cast<float>(m_iLastFrame);
    // With last frame 7 at 14 frames per second a run takes 0.5 seconds, so the speed is 2.
    m_fSpeed = 1.0f / (last / m_fFramesPerSecond);
    m_fFrameRatio = last / (last + 1.0f);
    ControlBase::Initialize();
    if (m_pQuad)
        m_pQuad->SetSize(m_Size);
    if (m_iColumns == 0)
        m_iColumns = 1;
}

void FlipAnim::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    ApplyStyles(element, context);
    char value[kMaxAttributeLength];
    if (ReadAttribute(element, "FrameCount", value))
        m_iLastFrame = ParseInt(value);
    --m_iLastFrame;
    if (ReadAttribute(element, "Speed", value))
        m_fFramesPerSecond = static_cast<float>(std::atof(value));
    if (ReadAttribute(element, "Texture", value))
        SetTexture(value);
    if (ReadAttribute(element, "Columns", value))
        m_iColumns = ParseInt(value);
    BuildCoreFromXML(element, context);
    ControlBase::BuildFromXML(element, context);
}

void FlipAnim::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                      const float& scaleX, const float& scaleY)
{
    // The anchor offset and own alpha are applied for the quad only; the base call below gets the
    // position and alpha as they came in.
    if (m_pQuad)
        m_pQuad->Render(stream, position + m_AnchoredOffset, alpha * m_fAlpha, scaleX, scaleY);
    ControlBase::Render(stream, position, alpha, scaleX, scaleY);
}

void FlipAnim::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                          const float& scaleX, const float& scaleY, const AABB& clip)
{
    if (m_pQuad)
        m_pQuad->ClipRender(stream, position + m_AnchoredOffset, alpha * m_fAlpha, scaleX, scaleY, clip);
    ControlBase::ClipRender(stream, position, alpha, scaleX, scaleY, clip);
}

uint32_t FlipAnim::GetMemSize()
{
    return static_cast<uint32_t>(sizeof(FlipAnim)) + GetChildMemSize();
}

void FlipAnim::SetColor(uint32_t color)
{
    if (m_pQuad)
        m_pQuad->SetColor(color);
}

void FlipAnim::ApplyProgress(float value)
{
    const float last = static_cast<float>(m_iLastFrame);
    // Dividing by L / (L + 1) makes this floor(value * (L + 1)), an equal share of the run for
    // each frame. With L = 7, a value of 0.5 gives frame 4; a value of 1 gives 8, which the limit
    // below brings back to 7.
    const float frame = std::floor(last * value / m_fFrameRatio);
    // To [0, L]: no number gives 0; without frames (L = -1) the upper limit wins.
    int32_t f = !(frame > 0.0f) ? 0 : (frame >= last ? m_iLastFrame : static_cast<int32_t>(frame));
    if (f > m_iLastFrame)
        f = m_iLastFrame;
    ShowFrame(f);
}

void FlipAnim::SetFrame(int32_t frame)
{
    ShowFrame(frame < 0 ? 0 : (frame < m_iLastFrame ? frame : m_iLastFrame));
}

void FlipAnim::ShowFrame(int32_t frame)
{
    m_iCurrentFrame = frame;
    // Columns 0 (before Initialize mends it) would divide by zero.
    const int32_t columns = m_iColumns > 0 ? m_iColumns : 1;
    // Frames run along a row, then down: with 4 columns, frame 6 is column 2 of row 1, at an
    // offset of 2 widths and 1 height.
    if (m_pQuad)
        m_pQuad->SetTextureOffsetVal(static_cast<float>(frame % columns) * m_Size.x,
                                     static_cast<float>(frame / columns) * m_Size.y);
}

bool FlipAnim::SetTexture(const char* name)
{
    // Without a quad there is nothing to bind to, so the lookup is skipped. A failed lookup leaves
    // the present texture in place.
    UITextureInfo* texture = m_pQuad ? FindAnimTexture(name, this) : nullptr;
    if (!texture)
        return false;
    BindTexture(texture, true);
    return true;
}

void FlipAnim::BindTexture(UITextureInfo* texture, bool own)
{
    if (!m_pQuad || !texture)
        return;
    m_pQuad->SetTextureSize(m_Size);
    m_pQuad->SetTexture(texture, own);
}
} // namespace KilnUI

/*
 * Draws a radial meter from two half quads, with two more for an optional shadow, and turns a
 * percent into rotations and masks for them. SetPercent either shows a value at once or leaves it
 * to the private animation, whose progress returns through MeterProgress and OnAnimUpdate; both
 * ways end in ApplyPercent and UpdateMeterQuads. The sweeps are stored in the quads and the angles
 * in the control, so rendering only reads them, and a change of percent or direction must go
 * through UpdateMeterQuads to be seen. Initialize copies size, colour and shadow settings into the
 * quads, so it relies on those being set beforehand.
 */
#include "KilnUI/Controls/Meter/MeterControl.h"

#include "KilnUI/Contexts/ContextBase.h"

#include "KilnUI/Controls/Bar/BarAnim.h"
#include "KilnUI/Controls/Bar/BarControl.h"
#include "KilnUI/Controls/Meter/MeterSweep.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/Colors.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Textures/UITextureInfo.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "Platform/NumberConversion.h"
#include "XMLSerialization/Element.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
constexpr float kMeterPi = 3.14159265358979323846f;

void MeterProgress(void* target, const AnimProgressRecord* record)
{
    static_cast<MeterControl*>(target)->OnAnimUpdate(record);
}

float ClampUnit(float value)
{
    // NaN is not greater than 0 and ends as 0.
    return value > 1.0f ? 1.0f : (value > 0.0f ? value : 0.0f);
}

bool ReadsTrue(const char* text)
{
    // Only the first character counts: "true", "T" and "10" read as true, "yes" as false. An empty
    // text yields its terminator and so reads as false.
    return text[0] == 't' || text[0] == 'T' || text[0] == '1';
}

void SetBit(uint32_t& flags, uint32_t bit, bool on)
{
    flags = on ? (flags | bit) : (flags & ~bit);
}
} // namespace

MeterControl* MeterControl::Create()
{
    void* memory = GetClassCache(CacheId::MeterControl).Take(sizeof(MeterControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) MeterControl();
    control->SetFlags(POOLED);
    return control;
}

MeterControl::MeterControl()
{
    m_eType = kTypeCode;
    // The animation is given this object as the target that MeterProgress casts back, so the
    // target must be a MeterControl. The destructor releases the animation again.
    m_Percent.Attach(CacheId::MeterControl_InternalAnimControl, this, &MeterProgress);
    LuaSystem::LiveObjects::Register(this, "MeterControl");
}

MeterControl::~MeterControl()
{
    m_Percent.Release();
}

void MeterControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::MeterControl));
}

void MeterControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<MeterControl>(state, this);
}

uint32_t MeterControl::GetMemSize()
{
    return GetChildMemSize() + static_cast<uint32_t>(sizeof(MeterControl));
}

void MeterControl::SetUpHalves(uint32_t left, uint32_t color)
{
    // `left` is MAIN_LEFT or SHADOW_LEFT, and the right half is the quad after it, so the order of
    // the Quad values matters. Both halves share one texture; the right one starts at U 0.5, the
    // middle of it.
    UIQuad& l = m_Quads[left];
    UIQuad& r = m_Quads[left + 1];
    l.SetSizeVal(m_fHalfWidth, m_Size.y);
    r.SetSizeVal(m_fHalfWidth, m_Size.y);
    r.SetTextureOffsetU(0.5f);
    l.SetColor(color);
    r.SetColor(color);
    l.SetDrawMode(kSweepDrawMode);
    r.SetDrawMode(kSweepDrawMode);
}

void MeterControl::Initialize()
{
    ControlBase::Initialize();
    // Kept in a member because AddPair shifts the right half by this same width; using one value
    // for size and shift lets the halves meet at the seam.
    m_fHalfWidth = BarNearest(m_Size.x * 0.5f);
    m_fHalfOffsetY = 0.0f;
    SetUpHalves(MAIN_LEFT, m_uMeterColor);
    // SetMaskRotation ignores a quad without a mask, so the masks must exist before a sweep can be
    // stored. The main pair also gets starting values here.
    for (uint32_t i = MAIN_LEFT; i <= MAIN_RIGHT; ++i)
        SetMaskRotation(m_Quads[i].CreateEmptyMaskInfo(), 1.0f, 0.0f, 1.0f, 0.0f);
    if (!HasShadow())
        return;
    // The shadow takes the meter's colour with an alpha of its own. With the default 0.5, 127.5 is
    // cut to 127, so a meter colour of 0xFFFF0000 gives the shadow 0x7FFF0000.
    const uint32_t alpha = static_cast<uint32_t>(Platform::TruncateToInt32(m_fShadowAlpha * 255.0f)) & 0xFFu;
    SetUpHalves(SHADOW_LEFT, (alpha << 24) | (m_uMeterColor & 0x00FFFFFFu));
    m_Quads[SHADOW_LEFT].CreateEmptyMaskInfo();
    m_Quads[SHADOW_RIGHT].CreateEmptyMaskInfo();
}

void MeterControl::BindTexture(UITextureInfo* texture, uint32_t first, uint32_t count)
{
    // Each quad that does not yet hold the texture adds one reference, and the lookup's own is
    // given back last, so the count cannot reach zero on the way. Four newly bound quads give +1
    // from the lookup, +4 here and -1 at the end, leaving four.
    for (uint32_t i = first; i < first + count; ++i)
    {
        if (m_Quads[i].GetTexture() == texture)
            continue; // already holds its reference
        ++texture->references;
        m_Quads[i].SetTexture(texture, true);
    }
    if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
        manager->ReleaseTexture(texture);
}

void MeterControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    // The style is applied first, so attributes found on the element afterwards are written over
    // what it set.
    BuildFromStyle(element, context);
    char value[kMaxAttributeLength];
    // An attribute of 260 characters or more is treated like a missing one, which leaves the
    // present setting alone. Every read fills the same buffer, so a value must be used before the
    // next read.
    auto read = [&](const char* name) {
        return ReadAttribute(element, name, value) && std::strlen(value) < kMaxMeterAttribute;
    };
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (manager)
    {
        const char* name = read("Texture") ? value : kDefaultTexture;
        // All four quads are bound, shadow or not, because the HasShadow attribute is read only
        // further down.
        if (UITextureInfo* texture = manager->GetTexture(name, context ? static_cast<ControlBase*>(context) : this))
            BindTexture(texture, MAIN_LEFT, 4);
    }
    if (read("Color"))
    {
        // Starts as the present colour, so a lookup that writes nothing leaves the meter's colour
        // unchanged. The quads themselves receive it in Initialize.
        uint32_t color = m_uMeterColor;
        if (manager)
            manager->GetColors().GetColor(value, std::strlen(value), color);
        else
            ColorTables::ColorFromBytes(value, std::strlen(value), color);
        m_uMeterColor = color;
    }
    if (read("CounterClockwise"))
        SetBit(m_uFlags, kCounterClockwise, ReadsTrue(value));
    if (read("Follow"))
        SetBit(m_uFlags, kFollow, ReadsTrue(value));
    // This flag is only ever switched on here, whereas the two above can go either way.
    if (read("HasShadow") && ReadsTrue(value))
        m_uFlags |= kHasShadow;
    if (read("Percent"))
        m_Percent.Shown = static_cast<float>(std::atof(value));
    m_Percent.Reset(m_Percent.Shown);
    if (read("ShadowAlpha"))
        m_fShadowAlpha = static_cast<float>(std::atof(value));
    if (read("Speed"))
        m_Percent.Speed = static_cast<float>(std::atof(value));
    ControlBase::BuildFromXML(element, context);
}

void MeterControl::Update(float dt)
{
    m_Percent.Update(dt);
    ControlBase::Update(dt);
}

void MeterControl::SetColor(uint32_t color)
{
    m_uMeterColor = color;
    m_Quads[MAIN_LEFT].SetColor(color);
    m_Quads[MAIN_RIGHT].SetColor(color);
}

void MeterControl::SetPercent(float percent)
{
    // Retarget answers true when a value is to be shown right now and puts it in `show`. Otherwise
    // nothing is redrawn here, and the picture changes as OnAnimUpdate is called.
    float show = 0.0f;
    if (m_Percent.Retarget(percent, show))
        ApplyPercent(show);
}

void MeterControl::SetShadowPercent(float percent)
{
    // The shadow has no animation: it jumps straight to the clamped value.
    m_fShadowPercent = ClampUnit(percent);
    UpdateMeterQuads();
}

void MeterControl::SetPercents(float percent, float shadow)
{
    // Only Shown is written, so GetTargetPercent keeps its old answer, and the next progress of a
    // running move replaces this value.
    m_Percent.Shown = ClampUnit(percent);
    m_fShadowPercent = ClampUnit(shadow);
    UpdateMeterQuads();
}

void MeterControl::SetShadowColor(uint32_t color)
{
    m_Quads[SHADOW_LEFT].SetColor(color);
    m_Quads[SHADOW_RIGHT].SetColor(color);
}

void MeterControl::SetCounterClockwise(bool on)
{
    // The quads hold sweeps worked out for the old direction, so both pairs are computed anew.
    SetBit(m_uFlags, kCounterClockwise, on);
    UpdateMeterQuads();
}

void MeterControl::SetFollow(bool on)
{
    SetBit(m_uFlags, kFollow, on);
    UpdateMeterQuads();
}

void MeterControl::ApplyPercent(float percent)
{
    m_Percent.Shown = ClampUnit(percent);
    UpdateMeterQuads();
}

void MeterControl::OnAnimUpdate(const AnimProgressRecord* record)
{
    ApplyPercent(m_Percent.At(record));
}

void MeterControl::SetMaskRotation(UIMaskInfo* mask, float a, float b, float c, float d)
{
    if (!mask)
        return;
    // The four sweep numbers travel in the mask's atlas scale and offset fields, two in each.
    mask->atlasScale = {a, b};
    mask->atlasOffset = {c, d};
}

void MeterControl::ApplySweep(const MeterSweep& sweep, uint32_t left)
{
    // A half the sweep does not set keeps the rotation and mask it had before.
    if (sweep.SetsLeft)
    {
        const float* q = sweep.LeftQuad.m;
        const float* m = sweep.LeftMask.m;
        m_Quads[left].SetRotation(q[0], q[1], q[2], q[3]);
        SetMaskRotation(m_Quads[left].GetMaskInfo(), m[0], m[1], m[2], m[3]);
    }
    if (sweep.SetsRight)
    {
        const float* q = sweep.RightQuad.m;
        const float* m = sweep.RightMask.m;
        m_Quads[left + 1].SetRotation(q[0], q[1], q[2], q[3]);
        SetMaskRotation(m_Quads[left + 1].GetMaskInfo(), m[0], m[1], m[2], m[3]);
    }
}

void MeterControl::UpdateMeterQuads()
{
    const bool counter = IsCounterClockwise(), follow = IsFollow();
    const MeterSweep main = ComputeMeterSweep(m_Percent.Shown, counter, follow);
    // AddPair later uses this angle to decide whether one or both halves are drawn, so it must be
    // stored together with the sweep it belongs to.
    m_fAngle = main.Angle;
    ApplySweep(main, MAIN_LEFT);
    if (!HasShadow())
        return;
    const MeterSweep shadow = ComputeMeterSweep(m_fShadowPercent, counter, follow);
    m_fShadowAngle = shadow.Angle;
    ApplySweep(shadow, SHADOW_LEFT);
}

bool MeterControl::SetTexture(const char* name)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    // The lookup comes before any change, so a null name or an unknown texture leaves the meter as
    // it was.
    UITextureInfo* texture = manager && name ? manager->GetTexture(name, this) : nullptr;
    if (!texture)
        return false;
    const uint32_t last = HasShadow() ? SHADOW_RIGHT : MAIN_RIGHT;
    for (uint32_t i = MAIN_LEFT; i <= last; ++i)
        m_Quads[i].SetTextureSize(m_Quads[i].GetSize());
    // The main pair starts at 0, so the last index plus one is the count: 3 + 1 = 4 with a shadow,
    // 1 + 1 = 2 without.
    BindTexture(texture, MAIN_LEFT, last + 1);
    // Set again after the new binding, so that the right halves go on showing the right half of
    // the texture.
    m_Quads[MAIN_RIGHT].SetTextureOffsetU(0.5f);
    if (HasShadow())
        m_Quads[SHADOW_RIGHT].SetTextureOffsetU(0.5f);
    return true;
}

void MeterControl::RegisterAnimCallback(Lua::Function callback)
{
    // Without a private animation the callback is dropped silently.
    if (m_Percent.Anim)
        m_Percent.Anim->RegisterAnimCallback(callback);
}

void MeterControl::RegisterEndCallback(Lua::Function callback)
{
    if (m_Percent.Anim)
        m_Percent.Anim->RegisterEndCallback(callback);
}

uint32_t MeterControl::AddPair(UIQuadRunItem* items, uint32_t count, uint32_t left, float angle,
                               const ZhqVector2& origin)
{
    const ZhqVector2 right(origin.x + m_fHalfWidth, origin.y + m_fHalfOffsetY);
    // One half covers pi, so the second is needed only from there on. A quarter full gives pi/2
    // and one quad; three quarters gives 3 pi/2 and both. Even an angle of 0 adds the first half,
    // and its mask decides what shows. A pair thus adds one or two items, which is why DrawAll's
    // array of four is enough.
    const bool both = angle >= kMeterPi;
    // The sweep starts in the right half clockwise, in the left counter-clockwise.
    const bool rightFirst = !IsCounterClockwise();
    items[count++] = rightFirst ? UIQuadRunItem{&m_Quads[left + 1], right} : UIQuadRunItem{&m_Quads[left], origin};
    if (both)
        items[count++] = rightFirst ? UIQuadRunItem{&m_Quads[left], origin} : UIQuadRunItem{&m_Quads[left + 1], right};
    return count;
}

void MeterControl::DrawAll(Graphics::CommandStream* stream, const ZhqVector2& origin, float alpha, float scaleX,
                           float scaleY, const AABB* clip)
{
    // Up to four quads, recorded as one run: the shadow pair beneath the main pair.
    UIQuadRunItem items[4];
    uint32_t count = 0;
    if (HasShadow())
        count = AddPair(items, count, SHADOW_LEFT, m_fShadowAngle, origin);
    count = AddPair(items, count, MAIN_LEFT, m_fAngle, origin);
    UIQuad::RenderRun(stream, items, count, alpha, scaleX, scaleY, clip);
}

void MeterControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                          const float& scaleX, const float& scaleY)
{
    // The anchored offset and the meter's own alpha go into its quads only; the base call below
    // receives the position and alpha just as they came in.
    DrawAll(stream, position + m_AnchoredOffset, m_fAlpha * alpha, scaleX, scaleY, nullptr);
    ControlBase::Render(stream, position, alpha, scaleX, scaleY);
}

void MeterControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                              const float& scaleX, const float& scaleY, const AABB& clip)
{
    // Follows the same steps as Render but passes the clip box on; DrawAll takes null to mean no
    // clipping.
    DrawAll(stream, position + m_AnchoredOffset, m_fAlpha * alpha, scaleX, scaleY, &clip);
    ControlBase::ClipRender(stream, position, alpha, scaleX, scaleY, clip);
}
} // namespace KilnUI

/*
 * Shows a percent by splitting the control's area between two colour boxes, held by value, along
 * the fill direction. SetPercent asks m_Percent what to show now; while a move runs, Update
 * advances the private animation, whose progress comes back through BarProgress and OnAnimUpdate.
 * Both paths end in ApplyPercent, which records the shown percent and lays out the boxes from
 * m_Size, so the size has to be settled by Initialize first.
 */
#include "KilnUI/Controls/Bar/BarControl.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/Colors.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "Types/List.h"
#include "XMLSerialization/Element.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
// Either bit is enough to make Initialize take the size from a parent.
constexpr uint32_t kBarParentSized = 0x100 | 0x200;

// A plain function, as the animation stores a function pointer and a void pointer. The cast must
// name the very type whose `this` the constructor passes to Attach.
void BarProgress(void* target, const AnimProgressRecord* record)
{
    static_cast<BarControl*>(target)->OnAnimUpdate(record);
}

// A colour text resolved by the manager's tables; unresolved text leaves `color` as it is.
void ResolveBarColor(const char* text, uint32_t& color)
{
    uint32_t resolved = color;
    if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
        manager->GetColors().GetColor(text, std::strlen(text), resolved);
    else
        ColorTables::ColorFromBytes(text, std::strlen(text), resolved);
    color = resolved;
}
} // namespace

float BarNearest(float value)
{
    // 2.5 gives floor(3.0) = 3 and -2.5 gives ceil(-3.0) = -3. NaN fails the test, goes through
    // ceil and stays NaN.
    return value >= 0.0f ? std::floor(value + 0.5f) : std::ceil(value - 0.5f);
}

int32_t ReadBarDirection(const char* text, int32_t current)
{
    // Null and empty text both read as the terminator and so keep the current direction.
    switch (text ? text[0] : '\0')
    {
    case 'U':
    case 'u':
        return BAR_UP;
    case 'D':
    case 'd':
        return BAR_DOWN;
    case 'L':
    case 'l':
        return BAR_LEFT;
    default:
        return current;
    }
}

BarControl* BarControl::Create()
{
    void* memory = GetClassCache(CacheId::BarControl).Take(sizeof(BarControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) BarControl();
    control->SetFlags(POOLED);
    return control;
}

BarControl::BarControl()
{
    // If the cache has no memory left, the animation stays null and SetPercent then records the
    // target without changing what is shown.
    m_Percent.Attach(CacheId::BarControl_InternalAnimControl, this, &BarProgress);
    m_eType = kTypeCode;
    LuaSystem::LiveObjects::Register(this, "BarControl");
}

BarControl::~BarControl()
{
    // The animation is outside the control tree and holds this bar as its callback target, so the
    // bar itself has to end it.
    m_Percent.Release();
}

void BarControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::BarControl));
}

void BarControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<BarControl>(state, this);
}

uint32_t BarControl::GetMemSize()
{
    return GetChildMemSize() + static_cast<uint32_t>(sizeof(BarControl));
}

void BarControl::GetCompoundChildren(Types::List<const ControlBase*>& list) const
{
    // The boxes are members, so these pointers are good only while the bar lives.
    list.Clear();
    list.PushBack(&m_Foreground);
    list.PushBack(&m_Background);
}

void BarControl::Initialize()
{
    // Parent sizing comes first because the boxes copy m_Size just below.
    if (m_pParent && (m_uLayoutFlags & kBarParentSized))
        ApplyParentSizing(GetSizeOfNextParentWhoDoesNotAutosize(m_pParent));
    m_Foreground.SetBoxRect(m_Foreground.GetOffsetX(), m_Foreground.GetOffsetY(), m_Size.x, m_Size.y);
    m_Background.SetBoxRect(m_Background.GetOffsetX(), m_Background.GetOffsetY(), m_Size.x, m_Size.y);
    m_Foreground.Initialize();
    m_Background.Initialize();
    ControlBase::Initialize();
}

void BarControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    // The style goes in first, so the attributes below override it.
    BuildFromStyle(element, context);
    char value[kMaxAttributeLength];
    // All reads share `value`, so each must be used up before the next. Text of 260 characters or
    // more counts as absent; 259 still passes.
    auto read = [&](const char* name) {
        return ReadAttribute(element, name, value) && std::strlen(value) < kMaxBarAttribute;
    };
    if (read("FGColor"))
    {
        uint32_t color = m_Foreground.GetBoxColor();
        ResolveBarColor(value, color);
        m_Foreground.SetColor(color);
    }
    // The attribute turns the background on even when its text does not resolve; the box then
    // keeps its colour.
    if (read("BGColor"))
    {
        uint32_t color = m_Background.GetBoxColor();
        ResolveBarColor(value, color);
        m_Background.SetColor(color);
        m_uFlags |= kHasBackground;
    }
    // Text that is not a number reads as 0, which makes SetPercent jump instead of move.
    if (read("Speed"))
        m_Percent.Speed = static_cast<float>(std::atof(value));
    if (read("Direction"))
        m_iDirection = ReadBarDirection(value, m_iDirection);
    if (read("Percent"))
        m_Percent.Shown = static_cast<float>(std::atof(value));
    // Start and Target must agree with the percent just read, or the first record would show a mix
    // with older values.
    m_Percent.Reset(m_Percent.Shown);
    ControlBase::BuildFromXML(element, context);
}

void BarControl::Update(float dt)
{
    // Nothing else updates the private animation, as it is not a child of the bar.
    m_Percent.Update(dt);
    ControlBase::Update(dt);
}

void BarControl::SetPercent(float percent)
{
    float show = 0.0f;
    if (m_Percent.Retarget(percent, show))
        ApplyPercent(show);
}

void BarControl::OnAnimUpdate(const AnimProgressRecord* record)
{
    ApplyPercent(m_Percent.At(record));
}

// Rounds one edge to a whole pixel and gets the other box's length by subtraction, so the two
// lengths always add up to the bar's. Across the fill direction both boxes keep their offsets.
void BarControl::ApplyPercent(float percent)
{
    m_Percent.Shown = percent;
    const float w = m_Size.x, h = m_Size.y;
    const ZhqVector2 front = m_Foreground.GetOffset(), back = m_Background.GetOffset();
    switch (m_iDirection)
    {
    case BAR_UP:
    {
        // With a height of 50 and 0.3 shown, the edge is at 35: the foreground takes the lower 15
        // pixels, the background the 35 above.
        const float a = BarNearest((1.0f - percent) * h);
        m_Foreground.SetBoxRect(front.x, a, w, h - a);
        m_Background.SetBoxRect(back.x, back.y, w, a);
        break;
    }
    case BAR_DOWN:
    {
        const float a = BarNearest(percent * h);
        m_Foreground.SetBoxRect(front.x, front.y, w, a);
        m_Background.SetBoxRect(back.x, a, w, h - a);
        break;
    }
    case BAR_LEFT:
    {
        const float a = BarNearest((1.0f - percent) * w);
        m_Foreground.SetBoxRect(a, front.y, w - a, h);
        m_Background.SetBoxRect(back.x, back.y, a, h);
        break;
    }
    case BAR_RIGHT:
    {
        // With a width of 101 and 0.25 shown, 25.25 rounds to 25: 25 pixels in front, and 76
        // behind starting at 25.
        const float a = BarNearest(percent * w);
        m_Foreground.SetBoxRect(front.x, front.y, a, h);
        m_Background.SetBoxRect(a, back.y, w - a, h);
        break;
    }
    default:
        break;
    }
}

void BarControl::SetBGColor(uint32_t color)
{
    m_Background.SetColor(color);
    m_uFlags |= kHasBackground;
}

void BarControl::SetColorByName(const char* name)
{
    ColorSet set{0xFFFFFFFFu, 0x000000FFu, 0};
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    // The lookup writes into `set`, so the defaults are put back after a failure instead of
    // counting on it being untouched. A null name never reaches the lookup.
    if (!name || !manager || !manager->GetColors().GetColorSetByName(name, set))
        set = ColorSet{0xFFFFFFFFu, 0x000000FFu, 0};
    m_Foreground.SetColor(set.primary);
    m_Background.SetColor(set.effect);
    m_uFlags |= kHasBackground;
}

void BarControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                        const float& scaleX, const float& scaleY)
{
    const ZhqVector2 origin = position + m_AnchoredOffset;
    const float shown = m_fAlpha * alpha;
    // The background is drawn first so that the foreground lies over it. Without the flag it is
    // laid out but not drawn.
    if (m_uFlags & kHasBackground)
        m_Background.Render(stream, origin, shown, scaleX, scaleY);
    m_Foreground.Render(stream, origin, shown, scaleX, scaleY);
    ControlBase::Render(stream, position, alpha, scaleX, scaleY);
}

void BarControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                            const float& scaleX, const float& scaleY, const AABB& clip)
{
    const ZhqVector2 origin = position + m_AnchoredOffset;
    const float shown = m_fAlpha * alpha;
    if (m_uFlags & kHasBackground)
        m_Background.ClipRender(stream, origin, shown, scaleX, scaleY, clip);
    m_Foreground.ClipRender(stream, origin, shown, scaleX, scaleY, clip);
    ControlBase::ClipRender(stream, position, alpha, scaleX, scaleY, clip);
}
} // namespace KilnUI

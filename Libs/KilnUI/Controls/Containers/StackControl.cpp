/*
 * Lays out a container's children in a line or in wrapped rows, then draws them and hands them
 * input at the resulting places. CalculateSize copies each child's geometry into pass input, lets
 * RunStackPass fill the stored positions, and derives size and box from the result. Adding a child
 * just marks the layout as due; Update or a box recalculation performs it. ProcessOffset keeps the
 * origin those positions are relative to, so it has to follow changes of anchored position or
 * size. Rendering, input and GetOffsetForChild then combine origin and stored position by child
 * index.
 */
#include "KilnUI/Controls/Containers/StackControl.h"

#include "KilnUI/Core/ChildList.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/ControlPass.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/ScreenMetrics.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/Diagnostics.h"
#include "KilnUI/Render/RenderTypes.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "Platform/NumberConversion.h"

#include <cmath>
#include <cstring>
#include <new>
#include <strings.h>

namespace KilnUI
{
namespace
{
// Bits of a child's layout flags. With neither horizontal anchor bit set a child counts as
// left-anchored, with neither vertical bit as top-anchored; AnchorNewChild relies on that default.
constexpr uint32_t kAnchorCentreX = 0x1;
constexpr uint32_t kAnchorRight = 0x2;
constexpr uint32_t kOutsideX = 0x4;
constexpr uint32_t kAnchorCentreY = 0x8;
constexpr uint32_t kAnchorBottom = 0x10;
constexpr uint32_t kOutsideY = 0x20;
constexpr uint32_t kOutside = kOutsideX | kOutsideY;
// Either bit takes a child out of drawing and input. The layout does not use this mask: it passes
// on the child's IsHidden().
constexpr uint32_t kHiddenBits = ControlBase::HIDDEN | ControlBase::SKIPPED;

// Being outside on one axis is enough. Such a child ignores its stacked position and sits at the
// stack's anchored position.
bool IsOutside(const ControlBase& child)
{
    return (child.GetLayoutFlags() & kOutside) != 0;
}

// An exact comparison, and one empty axis suffices: a 200 by 0 child is neither drawn nor given
// input.
bool IsZeroSized(const ControlBase& child)
{
    return child.GetSizeX() == 0.0f || child.GetSizeY() == 0.0f;
}

// A direction word by its first letter; anything else keeps `current`.
int32_t ReadStackDirection(const char* text, int32_t current)
{
    // "Bottom" and "Down" mean the same, as do "Top" and "Up". An empty text has only its
    // terminator here and so keeps the current direction.
    switch (text[0])
    {
    case 'B':
    case 'b':
    case 'D':
    case 'd':
        return static_cast<int32_t>(StackType::Down);
    case 'T':
    case 't':
    case 'U':
    case 'u':
        return static_cast<int32_t>(StackType::Up);
    case 'L':
    case 'l':
        return static_cast<int32_t>(StackType::Left);
    case 'R':
    case 'r':
        return static_cast<int32_t>(StackType::Right);
    default:
        return current;
    }
}

// Whether a size token is "full" or names the parent: such an axis does not size itself.
bool FollowsOutside(const UIToken& token)
{
    // "full" must be the whole token, in any case, while "parent" is matched in lower case
    // anywhere inside it, so "parent-20" counts.
    if (token.length == 4 && strncasecmp(token.text, "full", 4) == 0)
        return true;
    // Writing the bound as i + 6 keeps it valid for tokens under six characters; length - 6 would
    // wrap around in unsigned arithmetic.
    for (uint32_t i = 0; i + 6 <= token.length; ++i)
        if (std::memcmp(token.text + i, "parent", 6) == 0)
            return true;
    return false;
}

// 0 disjoint, 1 overlapping, 2 box inside clip, 3 clip inside box.
int ClassifyAgainstClip(float minX, float minY, float maxX, float maxY, const AABB& clip)
{
    // Strict comparisons: a box that merely touches the clip is not disjoint. A box from x 0 to 10
    // against a clip from 10 to 20 gives 1 when their y ranges overlap.
    if (maxX < clip.minX || minX > clip.maxX || maxY < clip.minY || minY > clip.maxY)
        return 0;
    // Tested before the reverse case, so a box equal to the clip gives 2, not 3.
    if (minX >= clip.minX && maxX <= clip.maxX && minY >= clip.minY && maxY <= clip.maxY)
        return 2;
    if (clip.minX >= minX && clip.maxX <= maxX && clip.minY >= minY && clip.maxY <= maxY)
        return 3;
    return 1;
}
} // namespace

StackControl* StackControl::Create()
{
    void* memory = GetClassCache(CacheId::StackControl).Take(sizeof(StackControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) StackControl();
    // Set after construction, because the constructor initialises the object and would overwrite
    // anything written into the raw memory before it.
    control->SetFlags(POOLED);
    return control;
}

StackControl::StackControl()
{
    m_eType = kTypeCode;
    // Both axes start out sized from the children; BuildCoreFromXML takes an axis out when "Size"
    // ties it to the screen or the parent.
    m_uFlags |= AUTO_SIZE_X | AUTO_SIZE_Y;
    LuaSystem::LiveObjects::Register(this, "StackControl");
}

void StackControl::DestroyControl()
{
    // Has to name the same cache that Create takes its memory from.
    DestroyAndReturn(GetClassCache(CacheId::StackControl));
}

void StackControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<StackControl>(state, this);
}

uint32_t StackControl::GetMemSize()
{
    return GetChildMemSize() + static_cast<uint32_t>(sizeof(StackControl));
}

void StackControl::Initialize()
{
    // Each child's first box reaches the stack; one layout after all of them is enough.
    m_bDeferLayout = true;
    ControlBase::Initialize();
    m_bDeferLayout = false;
    // The deferral must be lifted first, or this call would again just mark the layout as due. The
    // origin comes last because it depends on the size computed here.
    CalculateVisibilityBox();
    ProcessOffset();
}

void StackControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    // Runs before the base step so that the auto-size bits are already settled when the base reads
    // "Size".
    BuildCoreFromXML(element, context);
    ControlBase::BuildFromXML(element, context);
    // Without "StackPadding", "Padding" was the spacing and the size gets no padding.
    if (!(m_uFlags & kStackPaddingGiven))
        m_Padding = ZhqVector2();
}

void StackControl::BuildCoreFromXML(const XML::Element& element, ContextBase* context)
{
    // The style goes first so that attributes on the element itself override it.
    BuildFromStyle(element, context);
    char value[kMaxAttributeLength];
    auto text = [&](const char* name) {
        return ReadAttribute(element, name, value) && std::strlen(value) < kMaxStackAttribute;
    };
    if (text("StackGrowth"))
        m_iStackGrowth = ReadStackDirection(value, m_iStackGrowth);
    if (text("WrapWidth"))
    {
        const float screenWidth = GetScreenMetrics().GetScreenSizeF().x;
        float width = 0.0f, adjustment = 0.0f;
        const uint32_t bits = ParseSizeComponent(value, width, adjustment, screenWidth);
        if (bits & (0x40 | 0x100))
        {
            // The screen width is a starting value: with the flag below set, each layout replaces
            // it with the extent of the nearest parent that does not size itself, and the
            // adjustment is added on top.
            m_iWrapWidth = Platform::ClampToInt32(screenWidth);
            // The amount after "parent" is kept as a 16-bit value.
            m_iWrapWidthAdjustment = static_cast<int16_t>(Platform::ClampToInt32(adjustment));
            m_uFlags |= kWrapFollowsParent;
        }
        else
            m_iWrapWidth = Platform::ClampToInt32(width);
        // A wrap width needs a direction to wrap in. The default is set before "WrapGrowth" is
        // read, so an explicit direction still wins and an unrecognised word leaves Down in place.
        if (m_uWrapGrowth == static_cast<uint32_t>(StackType::None))
            m_uWrapGrowth = static_cast<uint32_t>(StackType::Down);
    }
    if (text("WrapGrowth"))
        m_uWrapGrowth = static_cast<uint32_t>(ReadStackDirection(value, static_cast<int32_t>(m_uWrapGrowth)));
    if (text("Size"))
    {
        // The base reads the value itself; an axis given by the screen or the parent stops
        // sizing itself from the children.
        UIToken tokens[2];
        const uint32_t n = SplitUITokens(value, tokens, 2);
        // One token affects the x axis alone. A plain number clears neither bit here.
        if (n > 0 && FollowsOutside(tokens[0]))
            m_uFlags &= ~AUTO_SIZE_X;
        if (n > 1 && FollowsOutside(tokens[1]))
            m_uFlags &= ~AUTO_SIZE_Y;
    }
    if (ReadAttribute(element, "StackPadding", value))
    {
        m_iPaddingX = m_iPaddingY = ParseInt(value);
        m_uFlags |= kStackPaddingGiven;
    }
    else if (ReadAttribute(element, "Padding", value))
        m_iPaddingX = m_iPaddingY = ParseInt(value);
    // Must follow the reads above, which set both axes. For a stack growing right and wrapping
    // down, StackPadding 4 and WrapPadding 10 end as 4 in x and 10 in y. When both directions are
    // equal the value is ignored, since it would replace the spacing between children.
    if (ReadAttribute(element, "WrapPadding", value) && m_uWrapGrowth != static_cast<uint32_t>(m_iStackGrowth))
    {
        const int32_t padding = ParseInt(value);
        switch (static_cast<StackType>(m_uWrapGrowth))
        {
        case StackType::Down:
        case StackType::Up:
            m_iPaddingY = padding;
            break;
        case StackType::Left:
        case StackType::Right:
            m_iPaddingX = padding;
            break;
        default:
            break;
        }
    }
}

void StackControl::ProcessAnchoring()
{
    // The base step settles the anchored offset, which the origin is built from.
    ControlBase::ProcessAnchoring();
    ProcessOffset();
}

void StackControl::ProcessOffset()
{
    m_Origin = m_AnchoredOffset;
    const ZhqVector2 d = StackDirection(m_iStackGrowth);
    // The size projected on the growth direction is negative when the stack grows towards smaller
    // coordinates. With direction (0, -1) and height 100, g is -100 and d * g is (0, 100): the
    // origin moves to the bottom edge and the children climb from there.
    const float g = m_Size.Dot(d);
    if (g < 0.0f)
        m_Origin += d * g;
    // The wrap direction shifts the origin in the same way, but just while wrapping is in force.
    if (m_iWrapWidth + m_iWrapWidthAdjustment > 0)
    {
        const ZhqVector2 w = StackDirection(static_cast<int32_t>(m_uWrapGrowth));
        const float f = m_Size.Dot(w);
        if (f < 0.0f)
            m_Origin += w * f;
    }
}

void StackControl::AnchorNewChild(ControlBase* child)
{
    if (!child)
        return;
    // Children anchor to the start of the growth axis; the stack places them along it. The
    // other axis keeps its anchor.
    const uint32_t flags = child->GetLayoutFlags();
    const bool vertical = m_iStackGrowth == static_cast<int32_t>(StackType::Down) ||
                          m_iStackGrowth == static_cast<int32_t>(StackType::Up);
    // On the growth axis the anchor bits are dropped, since centring or end-anchoring would add to
    // the stacked position. A child anchored right and bottom becomes "R,T" in a vertical stack. A
    // child outside on that axis keeps its bits.
    uint32_t kept = flags & (kAnchorCentreX | kAnchorRight | kAnchorCentreY | kAnchorBottom);
    if (vertical && !(flags & kOutsideY))
        kept &= ~(kAnchorCentreY | kAnchorBottom);
    else if (!vertical && !(flags & kOutsideX))
        kept &= ~(kAnchorCentreX | kAnchorRight);
    const char x = (kept & kAnchorRight) ? 'R' : (kept & kAnchorCentreX) ? 'C' : 'L';
    const char y = (kept & kAnchorBottom) ? 'B' : (kept & kAnchorCentreY) ? 'C' : 'T';
    char text[4] = {x, ',', y, '\0'};
    child->SetAnchor(text);
}

void StackControl::AddChild(ControlBase* child)
{
    AnchorNewChild(child);
    ControlBase::AddChild(child);
    // Layout is put off, so a run of added children can share a single pass in the next Update.
    m_uFlags |= kNeedsSize;
}

void StackControl::AddChildAtIndex(ControlBase* child, int32_t index)
{
    AnchorNewChild(child);
    ControlBase::AddChildAtIndex(child, index);
    // An insertion shifts the indices of later children, while stored positions go by index until
    // the next layout. GetOffsetForChild refuses to answer as long as the counts differ.
    m_uFlags |= kNeedsSize;
}

void StackControl::Update(float dt)
{
    // Runs ahead of the base update, which then works with the new size and positions.
    // CalculateSize clears the bit.
    if (m_uFlags & kNeedsSize)
        CalculateSize();
    ControlBase::Update(dt);
}

void StackControl::CalculateSize()
{
    const float oldBox[4] = {m_VisibilityBox[0], m_VisibilityBox[1], m_VisibilityBox[2], m_VisibilityBox[3]};
    const uint32_t count = m_pChildren ? m_pChildren->m_uCount : 0;
    // The pass writes through a raw pointer, so the vector must have one entry per child
    // beforehand, hidden children included; the index links a child to its place.
    m_ChildPositions.resize(count);
    if (m_uFlags & kWrapFollowsParent)
    {
        const ZhqVector2 area = GetSizeOfNextParentWhoDoesNotAutosize(m_pParent);
        // The limit is measured across the wrap direction: rows stacked vertically are bounded by
        // the parent's width, columns by its height.
        const bool vertical = m_uWrapGrowth == static_cast<uint32_t>(StackType::Down) ||
                              m_uWrapGrowth == static_cast<uint32_t>(StackType::Up);
        m_iWrapWidth = Platform::ClampToInt32(vertical ? area.x : area.y);
    }

    m_PassInput.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const ControlBase* child = m_pChildren->m_ppData[i];
        StackChild& in = m_PassInput[i];
        in.anchored = child->GetAnchoredOffset();
        in.size = child->GetSize();
        in.totalSize = child->CalcTotalSize();
        const float* box = child->GetVisibilityBox();
        in.visMin = ZhqVector2(box[0], box[1]);
        in.visMax = ZhqVector2(box[2], box[3]);
        in.hidden = child->IsHidden();
        in.outside = IsOutside(*child);
    }
    StackSettings settings;
    settings.growth = m_iStackGrowth;
    settings.wrapGrowth = static_cast<int32_t>(m_uWrapGrowth);
    // Summed in 64 bits, because a width near the 32-bit maximum plus an adjustment would
    // overflow.
    settings.wrapLimit = static_cast<float>(static_cast<int64_t>(m_iWrapWidth) + m_iWrapWidthAdjustment);
    settings.padding = ZhqVector2(static_cast<float>(m_iPaddingX), static_cast<float>(m_iPaddingY));
    settings.sizePadding = m_Padding;
    const StackPassResult result =
        RunStackPass(settings, m_PassInput.data(), count, m_ChildPositions.data(), m_AnchoredOffset);

    const uint32_t mode = m_uFlags & (AUTO_SIZE_X | AUTO_SIZE_Y);
    // With a single self-sizing axis the other keeps the size it was given.
    if (mode == AUTO_SIZE_X)
        m_Size.x = result.extent.x;
    else if (mode == AUTO_SIZE_Y)
        m_Size.y = result.extent.y;
    else
        m_Size = result.extent;

    // Kept in the parent's coordinates, like every control's box: the parent culls with it.
    m_VisibilityBox[0] = m_AnchoredOffset.x;
    m_VisibilityBox[1] = m_AnchoredOffset.y;
    m_VisibilityBox[2] = m_AnchoredOffset.x + result.visMax.x;
    m_VisibilityBox[3] = m_AnchoredOffset.y + result.visMax.y;
    bool changed = false;
    for (int i = 0; i < 4; ++i)
        changed = changed || !(oldBox[i] == m_VisibilityBox[i]);
    // A parent is told only of a real change. During a box pass the call is held back, since
    // CalculateVisibilityBox leaves that to the base step.
    if (changed && m_pParent && !m_bInBoxPass)
        m_pParent->CalculateVisibilityBox();
    m_uFlags &= ~kNeedsSize;
}

void StackControl::CalculateVisibilityBox()
{
    if (m_bDeferLayout)
    {
        // The request is remembered, so a skipped layout is made up for by the next one.
        m_uFlags |= kNeedsSize;
        return;
    }
    // The parent hears once, from the base step, and only when the final box changed.
    float before[4];
    std::memcpy(before, m_VisibilityBox, sizeof(before));
    m_bInBoxPass = true;
    CalculateSize();
    m_bInBoxPass = false;
    // The old box is put back so that the base step compares its result with what the parent last
    // saw. Leaving the new box here could hide the change from it.
    std::memcpy(m_VisibilityBox, before, sizeof(before));
    // The size is fresh: the base box step must not lay the stack out a second time.
    const uint32_t autoSize = m_uFlags & (AUTO_SIZE_X | AUTO_SIZE_Y);
    m_uFlags &= ~autoSize;
    ControlBase::CalculateVisibilityBox();
    // Restores just the bits that were set before, so an axis with a fixed size stays fixed.
    m_uFlags |= autoSize;
}

bool StackControl::GetOffsetForChild(const ControlBase* child, float& x, float& y) const
{
    const uint32_t count = m_pChildren ? m_pChildren->m_uCount : 0;
    // A count mismatch means children came or went since the last layout, and an index might then
    // lead to another child's place.
    if (count == 0 || m_ChildPositions.size() != count || !child)
        return false;
    const int32_t index = m_pChildren->Find(child);
    if (index < 0)
        return false;
    if (IsOutside(*child))
    {
        x = m_AnchoredOffset.x;
        y = m_AnchoredOffset.y;
        return true;
    }
    const ZhqVector2& at = m_ChildPositions[static_cast<size_t>(index)];
    x = at.x + m_Origin.x;
    y = at.y + m_Origin.y;
    return true;
}

void StackControl::SetPadding(int32_t padding)
{
    m_iPaddingX = m_iPaddingY = padding;
    // Lays out outside a box pass, so the parent is told directly if the box changes.
    CalculateSize();
}

void StackControl::SetWrapWidth(int32_t width)
{
    // The adjustment is still added at layout. When the wrap follows the parent, the layout
    // replaces this width.
    m_iWrapWidth = width;
    if (m_uWrapGrowth == static_cast<uint32_t>(StackType::None))
        m_uWrapGrowth = static_cast<uint32_t>(StackType::Down);
}

void StackControl::AddPadding(int32_t type, ZhqVector2& value) const
{
    // Y grows downwards, so with a padding of 5 Down adds 5 to y and Up subtracts 5. A type of
    // None leaves the value alone.
    switch (static_cast<StackType>(type))
    {
    case StackType::Down:
        value.y += static_cast<float>(m_iPaddingY);
        break;
    case StackType::Up:
        value.y -= static_cast<float>(m_iPaddingY);
        break;
    case StackType::Left:
        value.x -= static_cast<float>(m_iPaddingX);
        break;
    case StackType::Right:
        value.x += static_cast<float>(m_iPaddingX);
        break;
    default:
        break;
    }
}

void StackControl::AddWrapPadding(ZhqVector2& value) const
{
    if (m_iWrapWidth > 0)
        AddPadding(static_cast<int32_t>(m_uWrapGrowth), value);
}

void StackControl::AddInitialPadding(ZhqVector2& value) const
{
    // Offsets the first backward step: growing up with padding 5, y gains 5 here and the first
    // AddGrowthPadding takes it off again. Down and Right need no such start.
    if (m_iStackGrowth == static_cast<int32_t>(StackType::Up))
        value.y += static_cast<float>(m_iPaddingY);
    else if (m_iStackGrowth == static_cast<int32_t>(StackType::Left))
        value.x += static_cast<float>(m_iPaddingX);
}

bool StackControl::ChildOrigin(uint32_t i, const ControlBase* child, const ZhqVector2& position, ZhqVector2& out) const
{
    if (IsOutside(*child))
    {
        out = position + m_AnchoredOffset;
        return true;
    }
    // A child added since the last layout has no place yet: it waits for the next one.
    if (i >= m_ChildPositions.size())
        return false;
    // With the position (100, 50), origin (10, 0) and a stored place of (0, 30), the child is
    // handed (110, 80). Callers must have ruled out a null child.
    out = position + m_Origin + m_ChildPositions[i];
    return true;
}

bool StackControl::ProcessInput(const InputStruct& input, const ZhqVector2& position)
{
    if (!(m_uFlags & INITIALIZED))
        return false;
    if (m_pChildren)
    {
        const uint32_t count = m_pChildren->m_uCount;
        // Goes from last to first, the reverse of the drawing order, so the child drawn on top is
        // offered the input first.
        for (uint32_t i = count; i-- > 0;)
        {
            ControlBase* child = m_pChildren->m_ppData[i];
            ZhqVector2 origin;
            // The null test has to lead, as the later conditions read the child.
            if (!child || (child->GetFlags() & kHiddenBits) || IsZeroSized(*child) ||
                !ChildOrigin(i, child, position, origin))
                continue;
            if (child->ProcessInput(input, origin))
                return true;
            // A handler destroyed the stack or changed its children: stop here.
            if (WasDestroyedInPass(this) || !m_pChildren || m_pChildren->m_uCount != count)
                return true;
        }
    }
    // Reached when no child took the input; the stack itself may still consume the mouse.
    return DoConsumeMouse(static_cast<uint8_t>(input.GetMessageType()), position);
}

void StackControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                          const float& scaleX, const float& scaleY)
{
    Diagnostics::DrawDebugFrame(*this, position);
    // Opacity multiplies down the tree: 0.5 handed in and 0.5 of the stack's own give the children
    // 0.25.
    const float childAlpha = alpha * m_fAlpha;
    // List and count are read afresh on each round, so the index stays within the list if drawing
    // a child changes it.
    for (uint32_t i = 0; m_pChildren && i < m_pChildren->m_uCount; ++i)
    {
        ControlBase* child = m_pChildren->m_ppData[i];
        ZhqVector2 origin;
        if (!child || (child->GetFlags() & kHiddenBits) || IsZeroSized(*child) ||
            !ChildOrigin(i, child, position, origin))
            continue;
        child->Render(stream, origin, childAlpha, scaleX, scaleY);
    }
}

void StackControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                              const float& scaleX, const float& scaleY, const AABB& clip)
{
    Diagnostics::DrawDebugFrame(*this, position);
    const float childAlpha = alpha * m_fAlpha;
    for (uint32_t i = 0; m_pChildren && i < m_pChildren->m_uCount; ++i)
    {
        ControlBase* child = m_pChildren->m_ppData[i];
        ZhqVector2 origin;
        if (!child || (child->GetFlags() & kHiddenBits) || IsZeroSized(*child) ||
            !ChildOrigin(i, child, position, origin))
            continue;
        // Culling covers stacked children alone; one anchored outside goes straight to its own
        // ClipRender.
        if (!IsOutside(*child))
        {
            const float* box = child->GetVisibilityBox();
            // A child's box is relative to the stack's child origin, so the origin is added first.
            // At origin y 300 a box from 0 to 20 spans 300 to 320 and is skipped for a clip ending
            // at 200. Partly visible children get the clip unchanged and cut themselves.
            if (ClassifyAgainstClip(origin.x + box[0], origin.y + box[1], origin.x + box[2], origin.y + box[3], clip) ==
                0)
                continue;
        }
        child->ClipRender(stream, origin, childAlpha, scaleX, scaleY, clip);
    }
}

void StackControl::PerspectiveRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                                     const ZhqVector3& eye, const float& depth)
{
    // Same skipping rules and origins as Render, so a child appears in both or in neither; eye and
    // depth pass through untouched.
    const float childAlpha = alpha * m_fAlpha;
    for (uint32_t i = 0; m_pChildren && i < m_pChildren->m_uCount; ++i)
    {
        ControlBase* child = m_pChildren->m_ppData[i];
        ZhqVector2 origin;
        if (!child || (child->GetFlags() & kHiddenBits) || IsZeroSized(*child) ||
            !ChildOrigin(i, child, position, origin))
            continue;
        child->PerspectiveRender(stream, origin, childAlpha, eye, depth);
    }
}
} // namespace KilnUI

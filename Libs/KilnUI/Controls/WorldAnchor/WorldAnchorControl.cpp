/*
 * Projects a world point to the screen and moves, culls or draws a control subtree accordingly.
 * The setters and the XML step keep m_Point equal to position plus offset, and UpdatePosition
 * projects it on each frame-globals event. Its results are the control's offset and depth for flat
 * drawing, or a shifted world point for perspective drawing, and the render methods pick one by
 * kScaling. State bits live both in m_uState, read by the update, and in m_uFlags, read by drawing
 * and input, so they must change through SetStateBit.
 */
#include "KilnUI/Controls/WorldAnchor/WorldAnchorControl.h"

#include "Events/Core/EventTemplate.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/ScreenMetrics.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Manager/WorldViewState.h"
#include "LuaSystem/Exposure/LiveObjects.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
constexpr uint32_t kAnchorBits = 0x3F; // centre, right, outside in x; centre, bottom, outside in y

// A value of 256 characters or more counts as absent; 255 is the longest accepted.
bool ReadAnchorAttribute(const XML::Element& element, const char* name, char (&value)[kMaxAttributeLength])
{
    return ReadAttribute(element, name, value) && std::strlen(value) < WorldAnchorControl::kMaxAnchorAttribute;
}

// Rounded halves away from zero; NaN gives 0. Inline, without a library call: every anchor
// rounds its position every frame.
inline float RoundToWhole(float value)
{
    // The negated test also catches NaN, for which the comparison is false. The bound is the
    // largest float below 2^31, so the int32_t conversion below cannot overflow.
    if (!(std::fabs(value) < 2147483520.0f))
        return value == value ? value : 0.0f; // floats this large are whole already
    // The conversion cuts towards zero, so the step must carry the sign of the value: 2.5 gives 2
    // + 1 = 3, and -2.5 gives -2 - 1 = -3.
    const float whole = float(int32_t(value));
    // Without a branch: which way a position rounds is as good as random.
    const float step = float(std::fabs(value - whole) >= 0.5f);
    return whole + std::copysign(step, value);
}

// (world, 1) x m, then the viewport of a w x h area.
inline void Project(const ZhqVector3& p, const ZhqMatrixRow& m, float width, float height, ZhqVector2& screen,
                    float& depth)
{
    // Row-vector convention: the fourth row is the translation. The z result is not needed and not
    // computed.
    const float x = p.x * m.mRow0.x + p.y * m.mRow1.x + p.z * m.mRow2.x + m.mRow3.x;
    const float y = p.x * m.mRow0.y + p.y * m.mRow1.y + p.z * m.mRow2.y + m.mRow3.y;
    const float w = p.x * m.mRow0.w + p.y * m.mRow1.w + p.z * m.mRow2.w + m.mRow3.w;
    depth = w;
    const float inverse = 1.0f / w; // one divide for both axes
    // Maps -1..1 to the area, with y turned over because screen y grows downwards. On a width of
    // 1920, x / w = 0.5 gives 1.5 * 0.5 * 1920 = 1440; y / w = 1 gives 0, the top edge.
    screen.x = (x * inverse + 1.0f) * 0.5f * width;
    screen.y = (0.5f - (y * inverse) * 0.5f) * height;
}
} // namespace

WorldAnchorControl* WorldAnchorControl::Create()
{
    void* memory = GetClassCache(CacheId::WorldAnchorControl).Take(sizeof(WorldAnchorControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) WorldAnchorControl();
    control->SetFlags(POOLED);
    return control;
}

WorldAnchorControl::WorldAnchorControl()
{
    m_eType = kTypeCode;
    // The base constructor has already registered this address under its own name; UnregisterAll
    // in the base destructor drops both entries.
    LuaSystem::LiveObjects::Register(this, "WorldAnchorControl");
}

WorldAnchorControl::~WorldAnchorControl()
{
    // The delegate must name the same method and object as the subscription in Initialize; left
    // subscribed, the event would call into a destroyed control.
    if (m_bListening)
        Events::Unsubscribe<UIEvent::FrameGlobalsUpdated>(
            Events::ListenerDelegate::Bind<&WorldAnchorControl::OnFrameGlobalsUpdated>(this));
}

void WorldAnchorControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::WorldAnchorControl));
}

void WorldAnchorControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<WorldAnchorControl>(state, this);
}

uint32_t WorldAnchorControl::GetMemSize()
{
    return GetChildMemSize() + static_cast<uint32_t>(sizeof(WorldAnchorControl));
}

void WorldAnchorControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    // The anchor's own attributes are read in a separate virtual step, so a derived class can
    // extend that step and keep this order.
    BuildCoreFromXML(element, context);
    ControlBase::BuildFromXML(element, context);
}

void WorldAnchorControl::BuildCoreFromXML(const XML::Element& element, ContextBase* context)
{
    BuildFromStyle(element, context);
    char value[kMaxAttributeLength];
    if (ReadAnchorAttribute(element, "Scaling", value))
    {
        // Only the first character counts: "true", "T" and "1" switch scaling on, anything else
        // switches it off.
        SetStateBit(kScaling, value[0] == 't' || value[0] == 'T' || value[0] == '1');
    }
    if (ReadAnchorAttribute(element, "WorldOffset", value))
    {
        ParseVector3(value, m_WorldOffset);
        // m_Point caches the sum, so it must be rebuilt wherever either part changes.
        m_Point = m_WorldPosition + m_WorldOffset;
    }
    // Read without the length limit of the other two; text that is not a number gives 0.
    if (ReadAttribute(element, "DepthAdjust", value))
        m_fDepthAdjust = float(std::strtod(value, nullptr));
}

void WorldAnchorControl::Initialize()
{
    // Guards against a second subscription when the control is initialised again.
    if (!m_bListening)
    {
        Events::Subscribe<UIEvent::FrameGlobalsUpdated, &WorldAnchorControl::OnFrameGlobalsUpdated>(this);
        m_bListening = true;
    }
    // Placed by its projection: anchored left and top, inside.
    m_uLayoutFlags &= ~kAnchorBits;
    ControlBase::Initialize();
    // Places the control at once instead of leaving it at its old offset until the next frame
    // event.
    UpdatePosition();
}

void WorldAnchorControl::OnFrameGlobalsUpdated(const void*)
{
    UpdatePosition();
}

void WorldAnchorControl::WorldToScreen(const ZhqVector3& world, ZhqVector2& screen, float& depth, uint32_t copy)
{
    const WorldViewState& view = GetWorldViewState();
    const TZhqInt2 area = GetScreenMetrics().GetScreenSize();
    // A copy index out of range falls back to copy 0.
    Project(world, view.copyViewProjections[copy < WorldViewState::kMaxCopies ? copy : 0], float(area.i), float(area.j),
            screen, depth);
}

void WorldAnchorControl::SetStateBit(uint32_t bit, bool on)
{
    // Both words use the same bit values, so one mask serves both. Writing just one would let the
    // update and the drawing disagree about culling or scaling.
    m_uState = on ? (m_uState | bit) : (m_uState & ~bit);
    m_uFlags = on ? (m_uFlags | bit) : (m_uFlags & ~bit);
}

void WorldAnchorControl::ProcessAnchoring()
{
    ControlBase::ProcessAnchoring();
    // With the mark cleared, the next update calls PlaceAt even if the rounded position is the
    // same as before.
    m_bPlaced = false; // the offset may have been set from elsewhere
}

void WorldAnchorControl::CalculateVisibilityBox()
{
    ControlBase::CalculateVisibilityBox();
    // Half sizes are cached here so that the on-screen test needs no box arithmetic per frame. A
    // box from x = 10 to 110 gives 50; fabs makes the order of the edges irrelevant.
    m_fHalfWidth = std::fabs(m_VisibilityBox[2] - m_VisibilityBox[0]) * 0.5f;
    m_fHalfHeight = std::fabs(m_VisibilityBox[3] - m_VisibilityBox[1]) * 0.5f;
}

// Tries the map copies in order and returns at the first one on screen; code after the loop runs
// only when none was. The local `state` stays valid throughout, since the only bit changed here is
// kCulled, just before leaving.
void WorldAnchorControl::UpdatePosition()
{
    const WorldViewState& view = GetWorldViewState();
    const TZhqInt2 area = GetScreenMetrics().GetScreenSize();
    const float width = float(area.i);
    const float height = float(area.j);
    const uint32_t state = m_uState;
    float x = 0.0f;
    float y = 0.0f;
    const uint32_t copies = view.copyCount < WorldViewState::kMaxCopies ? view.copyCount : WorldViewState::kMaxCopies;
    for (uint32_t i = 0; i < copies; ++i)
    {
        ZhqVector2 screen;
        float w = 0.0f;
        Project(m_Point, view.copyViewProjections[i], width, height, screen, w);
        if (state & kConstrained)
        {
            // The margins shrink the box from each side: a box from 0 to 600 with margins 10 and
            // 20 limits y to 10..580, so 5 becomes 10 and 590 becomes 580. A NaN fails the first
            // test, and fmin then yields the far limit.
            const float top = m_ConstraintBox.minY + m_ConstraintMargins.minY;
            const float left = m_ConstraintBox.minX + m_ConstraintMargins.minX;
            y = screen.y < top ? top : std::fmin(m_ConstraintBox.maxY - m_ConstraintMargins.maxY, screen.y);
            x = screen.x < left ? left : std::fmin(m_ConstraintBox.maxX - m_ConstraintMargins.maxX, screen.x);
        }
        else
        {
            x = screen.x;
            y = screen.y;
        }
        // Takes the position as the centre of the visibility box and accepts any overlap, touching
        // edges included. With a half width of 50, x = -40 is still on screen (right edge at 10)
        // and x = -60 is not. This tests the clamped position, so a constraint box inside the
        // screen keeps the anchor visible.
        const bool onScreen = x + m_fHalfWidth >= 0.0f && x - m_fHalfWidth <= width && y + m_fHalfHeight >= 0.0f &&
                              y - m_fHalfHeight <= height;
        if (!onScreen)
            continue;
        if (state & kCulled)
            SetStateBit(kCulled, false);
        if (state & kScaling)
            m_WorkingPosition = m_Point + view.copyOffsets[i];
        else
        {
            const ZhqVector2 placed{RoundToWhole(x), RoundToWhole(y)};
            // Movement within one whole unit, such as 100.2 to 100.4, skips the costly
            // re-anchoring.
            if (!m_bPlaced || !(m_PlacedOffset == placed))
                PlaceAt(placed.x, placed.y);
            // Updated even when the placement is skipped, because the depth can change while the
            // rounded position does not.
            m_fDepth = w;
        }
        return;
    }
    if (!(state & kCulled))
        SetStateBit(kCulled, true);
    // A culled control still follows the last copy tried; with no copies at all it goes to 0, 0.
    // m_fDepth keeps its earlier value.
    const ZhqVector2 placed{RoundToWhole(x), RoundToWhole(y)};
    if (!(state & kScaling) && (!m_bPlaced || !(m_PlacedOffset == placed)))
        PlaceAt(placed.x, placed.y);
}

void WorldAnchorControl::PlaceAt(float x, float y)
{
    // Only a changed position reaches the base (which re-anchors and tells the parent).
    SetOffsetVal(x, y);
    // Recorded after SetOffsetVal, whose re-anchoring can reach ProcessAnchoring and clear
    // m_bPlaced. Set earlier, the mark could be lost and the next update would place again for
    // nothing.
    m_PlacedOffset = {x, y};
    m_bPlaced = true;
}

void WorldAnchorControl::SetWorldPosition(const ZhqVector3& position)
{
    m_WorldPosition = position;
    // Must precede UpdatePosition, which projects m_Point and never looks at its two parts.
    m_Point = m_WorldPosition + m_WorldOffset;
    ReprocessAnchoring();
    UpdatePosition();
}

void WorldAnchorControl::SetWorldPositionOffset(const ZhqVector3& offset)
{
    m_WorldOffset = offset;
    m_Point = m_WorldPosition + m_WorldOffset;
    ReprocessAnchoring();
    UpdatePosition();
}

void WorldAnchorControl::SetConstraintBox(const AABB& box)
{
    m_ConstraintBox = box;
    // Either constraint setter switches the clamping on; the limits combine box and margins,
    // whichever was set last.
    SetStateBit(kConstrained, true);
}

void WorldAnchorControl::SetConstraintSize(const AABB& margins)
{
    m_ConstraintMargins = margins;
    SetStateBit(kConstrained, true);
}

bool WorldAnchorControl::IsSuppressed() const
{
    const KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    // Without a manager only the culled bit decides.
    return (manager && (manager->flags & KilnUI_UIManager::kFlagHideWorldAnchors)) || (m_uFlags & kCulled);
}

bool WorldAnchorControl::ProcessInput(const InputStruct& input, const ZhqVector2& position)
{
    // A suppressed anchor reports input as not handled, and its children do not see it.
    if (IsSuppressed())
        return false;
    return ControlBase::ProcessInput(input, position);
}

void WorldAnchorControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                                const float&, const float&)
{
    // The depth arguments from the parent are ignored: an anchor draws its subtree at its own
    // projected depth or at its own world point.
    if (IsSuppressed())
        return;
    if (m_uFlags & kScaling)
        ControlBase::PerspectiveRender(stream, position, alpha, m_WorkingPosition, m_fDepthAdjust);
    else
        ControlBase::Render(stream, position, alpha, m_fDepth, m_fDepthAdjust);
}

void WorldAnchorControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                                    const float&, const float&, const AABB& clip)
{
    if (IsSuppressed())
        return;
    // Draws flat with m_fDepth whether or not kScaling is set.
    ControlBase::ClipRender(stream, position, alpha, m_fDepth, m_fDepthAdjust, clip);
}

namespace AnchorRows
{
using VoidVector3 = void (WorldAnchorControl::*)(const ZhqVector3&);
using VoidFloat3 = void (WorldAnchorControl::*)(float, float, float);
// The method list is included twice with different meanings of this macro: here it makes one row
// type per exposed method, and in RegisterWorldAnchorLuaType it adds an entry for each of those
// rows.
#define ANCHOR_METHOD(luaName, member, kind, constness)                                                                \
    KILN_TYPE_ROW(WorldAnchorControl, luaName, member, kind, constness)
#include "KilnUI/Lua/WorldAnchorControl.methods.def"
#undef ANCHOR_METHOD
} // namespace AnchorRows

void RegisterWorldAnchorLuaType()
{
    using Exposed = TypeExposures::ExposedClass<WorldAnchorControl>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // A filled table means the type is registered already; going on would add every entry twice.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("WorldAnchorControl");
#define ANCHOR_METHOD(luaName, member, kind, constness)                                                                \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<AnchorRows::Row_##luaName>());
#include "KilnUI/Lua/WorldAnchorControl.methods.def"
#undef ANCHOR_METHOD
    Exposed::SetBase<ControlBase>();
}
} // namespace KilnUI

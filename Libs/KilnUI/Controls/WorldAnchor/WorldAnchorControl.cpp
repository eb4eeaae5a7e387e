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
#include "Platform/NumberConversion.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
constexpr uint32_t kAnchorBits = 0x3F; // centre, right, outside in x; centre, bottom, outside in y

bool ReadAnchorAttribute(const XML::Element& element, const char* name, char (&value)[kMaxAttributeLength])
{
    return ReadAttribute(element, name, value) &&
           std::strlen(value) < WorldAnchorControl::kMaxAnchorAttribute;
}

// Rounded halves away from zero; NaN and out-of-range values end up inside int32.
float RoundToWhole(float value)
{
    return float(Platform::ClampToInt32(std::round(double(value))));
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
    LuaSystem::LiveObjects::Register(this, "WorldAnchorControl");
}

WorldAnchorControl::~WorldAnchorControl()
{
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
    BuildCoreFromXML(element, context);
    ControlBase::BuildFromXML(element, context);
}

void WorldAnchorControl::BuildCoreFromXML(const XML::Element& element, ContextBase* context)
{
    BuildFromStyle(element, context);
    char value[kMaxAttributeLength];
    if (ReadAnchorAttribute(element, "Scaling", value))
    {
        const bool on = value[0] == 't' || value[0] == 'T' || value[0] == '1';
        m_uFlags = on ? (m_uFlags | kScaling) : (m_uFlags & ~kScaling);
    }
    if (ReadAnchorAttribute(element, "WorldOffset", value))
        ParseVector3(value, m_WorldOffset);
    if (ReadAttribute(element, "DepthAdjust", value))
        m_fDepthAdjust = float(std::strtod(value, nullptr));
}

void WorldAnchorControl::Initialize()
{
    if (!m_bListening)
    {
        Events::Subscribe<UIEvent::FrameGlobalsUpdated, &WorldAnchorControl::OnFrameGlobalsUpdated>(this);
        m_bListening = true;
    }
    // Placed by its projection: anchored left and top, inside.
    m_uLayoutFlags &= ~kAnchorBits;
    ControlBase::Initialize();
    UpdatePosition();
}

void WorldAnchorControl::OnFrameGlobalsUpdated(const void*)
{
    UpdatePosition();
}

void WorldAnchorControl::WorldToScreen(const ZhqVector3& world, ZhqVector2& screen, float& depth,
                                       uint32_t copy)
{
    const WorldViewState& view = GetWorldViewState();
    const ZhqMatrixRow& m = view.copyViewProjections[copy < WorldViewState::kMaxCopies ? copy : 0];
    const float x = world.x * m.mRow0.x + world.y * m.mRow1.x + world.z * m.mRow2.x + m.mRow3.x;
    const float y = world.x * m.mRow0.y + world.y * m.mRow1.y + world.z * m.mRow2.y + m.mRow3.y;
    const float w = world.x * m.mRow0.w + world.y * m.mRow1.w + world.z * m.mRow2.w + m.mRow3.w;
    const TZhqInt2 area = GetScreenMetrics().GetScreenSize();
    depth = w;
    screen.x = (x / w + 1.0f) * 0.5f * float(area.i);
    screen.y = (0.5f - (y / w) * 0.5f) * float(area.j);
}

void WorldAnchorControl::UpdatePosition()
{
    const WorldViewState& view = GetWorldViewState();
    const ZhqVector3 point = m_WorldPosition + m_WorldOffset;
    const TZhqInt2 area = GetScreenMetrics().GetScreenSize();
    const float width = float(area.i);
    const float height = float(area.j);
    const float halfW = std::fabs(m_VisibilityBox[2] - m_VisibilityBox[0]) * 0.5f;
    const float halfH = std::fabs(m_VisibilityBox[3] - m_VisibilityBox[1]) * 0.5f;
    const bool scaling = (m_uFlags & kScaling) != 0;
    float x = 0.0f;
    float y = 0.0f;
    for (uint32_t i = 0; i < view.copyCount && i < WorldViewState::kMaxCopies; ++i)
    {
        ZhqVector2 screen;
        float w = 0.0f;
        WorldToScreen(point, screen, w, i);
        if (m_uFlags & kConstrained)
        {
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
        const bool onScreen =
            x + halfW >= 0.0f && x - halfW <= width && y + halfH >= 0.0f && y - halfH <= height;
        if (!onScreen)
            continue;
        m_uFlags &= ~kCulled;
        if (scaling)
            m_WorkingPosition = point + view.copyOffsets[i];
        else
        {
            SetOffsetVal(RoundToWhole(x), RoundToWhole(y));
            m_fDepth = w;
        }
        return;
    }
    m_uFlags |= kCulled;
    if (!scaling)
        SetOffsetVal(RoundToWhole(x), RoundToWhole(y));
}

void WorldAnchorControl::SetWorldPosition(const ZhqVector3& position)
{
    m_WorldPosition = position;
    ReprocessAnchoring();
    UpdatePosition();
}

void WorldAnchorControl::SetWorldPositionOffset(const ZhqVector3& offset)
{
    m_WorldOffset = offset;
    ReprocessAnchoring();
    UpdatePosition();
}

void WorldAnchorControl::SetConstraintBox(const AABB& box)
{
    m_ConstraintBox = box;
    m_uFlags |= kConstrained;
}

void WorldAnchorControl::SetConstraintSize(const AABB& margins)
{
    m_ConstraintMargins = margins;
    m_uFlags |= kConstrained;
}

bool WorldAnchorControl::IsSuppressed() const
{
    const KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    return (manager && (manager->flags & KilnUI_UIManager::kFlagHideWorldAnchors)) || (m_uFlags & kCulled);
}

bool WorldAnchorControl::ProcessInput(const InputStruct& input, const ZhqVector2& position)
{
    if (IsSuppressed())
        return false;
    return ControlBase::ProcessInput(input, position);
}

void WorldAnchorControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position,
                                const float& alpha, const float&, const float&)
{
    if (IsSuppressed())
        return;
    if (m_uFlags & kScaling)
        ControlBase::PerspectiveRender(stream, position, alpha, m_WorkingPosition, m_fDepthAdjust);
    else
        ControlBase::Render(stream, position, alpha, m_fDepth, m_fDepthAdjust);
}

void WorldAnchorControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position,
                                    const float& alpha, const float&, const float&, const AABB& clip)
{
    if (IsSuppressed())
        return;
    ControlBase::ClipRender(stream, position, alpha, m_fDepth, m_fDepthAdjust, clip);
}

namespace AnchorRows
{
using VoidVector3 = void (WorldAnchorControl::*)(const ZhqVector3&);
using VoidFloat3 = void (WorldAnchorControl::*)(float, float, float);
#define ANCHOR_METHOD(luaName, member, kind, constness)                                                      \
    KILN_TYPE_ROW(WorldAnchorControl, luaName, member, kind, constness)
#include "KilnUI/Lua/WorldAnchorControl.methods.def"
#undef ANCHOR_METHOD
} // namespace AnchorRows

void RegisterWorldAnchorLuaType()
{
    using Exposed = TypeExposures::ExposedClass<WorldAnchorControl>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("WorldAnchorControl");
#define ANCHOR_METHOD(luaName, member, kind, constness)                                                      \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<AnchorRows::Row_##luaName>());
#include "KilnUI/Lua/WorldAnchorControl.methods.def"
#undef ANCHOR_METHOD
    Exposed::SetBase<ControlBase>();
}
} // namespace KilnUI

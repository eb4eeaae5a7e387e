/*
 * Builds a line from XML or setters and draws it as one constant record plus one draw call.
 * BuildFromXML parses the two points and notes in m_uPlacement which components depend on the
 * parent; Initialize resolves those once the parent's size can be read. Setters that move a point
 * or change the width end in UpdateGeometry, which derives m_Size from the points, so the size is
 * a result and not an input. Render and ClipRender share Draw, where the presence of a clip box
 * picks the record size, the shader variant and the draw call.
 */
#include "KilnUI/Controls/Line/LineControl.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "KilnUI/Controls/Line/LineDrawRecord.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/Colors.h"
#include "KilnUI/Manager/ScreenMetrics.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "KilnUI/Render/QuadDrawRecord.h"
#include "KilnUI/Render/RenderTypes.h"
#include "Platform/NumberConversion.h"
#include "XMLSerialization/Element.h"

#include <cmath>
#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
// Bit positions ParseSize reports in. They differ from the line's own placement bits although
// values overlap: 0x40 is full X here but kEndParentX in m_uPlacement, so PlacementBits has to
// translate.
constexpr uint32_t kParseFullX = 0x40;
constexpr uint32_t kParseFullY = 0x80;
constexpr uint32_t kParseParentX = 0x100;
constexpr uint32_t kParseParentY = 0x200;

bool ReadLineAttribute(const XML::Element& element, const char* name, char (&value)[kMaxAttributeLength])
{
    // Text of 128 characters or more counts as absent, though value may already have been written.
    return ReadAttribute(element, name, value) && std::strlen(value) < LineControl::kMaxLineAttribute;
}

// The parser's full/parent bits as the line's bits for one point.
uint32_t PlacementBits(uint32_t parsed, uint32_t fullX, uint32_t fullY, uint32_t parentX, uint32_t parentY)
{
    // For the end point, parsed 0x180 (full Y, parent X) becomes 0x20 | 0x40 = 0x60.
    return ((parsed & kParseFullX) ? fullX : 0u) | ((parsed & kParseFullY) ? fullY : 0u) |
           ((parsed & kParseParentX) ? parentX : 0u) | ((parsed & kParseParentY) ? parentY : 0u);
}

void PutFloat(uint8_t* record, uint32_t offset, float value)
{
    // Offsets are in bytes and unchecked: offset + 4 must stay inside the allocated record. memcpy
    // puts no alignment demand on the target.
    std::memcpy(record + offset, &value, sizeof(value));
}

void PutWord(uint8_t* record, uint32_t offset, uint32_t value)
{
    std::memcpy(record + offset, &value, sizeof(value));
}

uint32_t ChannelByte(float value)
{
    // The low byte is kept rather than clamped: 1.0 gives 255, while 2.0 gives 510 and so 254.
    return Platform::WrapToUInt32(double(value) * 255.0) & 0xFFu;
}
} // namespace

LineControl* LineControl::Create()
{
    void* memory = GetClassCache(CacheId::LineControl).Take(sizeof(LineControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) LineControl();
    // Marks the object as living in cache memory. DestroyControl has to name the same CacheId as
    // the Take above.
    control->SetFlags(POOLED);
    return control;
}

LineControl::LineControl()
{
    m_eType = kTypeCode;
    LuaSystem::LiveObjects::Register(this, "LineControl"); // scripts reach it under its own type
}

void LineControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::LineControl));
}

void LineControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<LineControl>(state, this);
}

uint32_t LineControl::GetMemSize()
{
    return GetChildMemSize() + static_cast<uint32_t>(sizeof(LineControl));
}

void LineControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    // The style goes first so that attributes on the element itself override it.
    BuildFromStyle(element, context);
    char value[kMaxAttributeLength];
    if (ReadLineAttribute(element, "Color", value))
    {
        KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
        // Stays 0, and becomes the line's colour, if the lookup writes nothing.
        uint32_t color = 0;
        if (manager)
            manager->GetColors().GetColor(value, std::strlen(value), color);
        else
            ColorTables::ColorFromBytes(value, std::strlen(value), color);
        m_uLineColor = color;
    }
    char start[kMaxAttributeLength];
    char end[kMaxAttributeLength];
    const bool hasStart = ReadLineAttribute(element, "Start", start);
    const bool hasEnd = ReadLineAttribute(element, "End", end);
    // Old placement bits are dropped only when both points are given. With a single point they
    // stay, and the new bits are ORed onto them.
    if (hasStart && hasEnd)
    {
        // Full and parent placement inherited from the style no longer applies.
        m_uPlacement = 0;
        m_uLayoutFlags &= ~(kParseFullX | kParseFullY | kParseParentX | kParseParentY);
    }
    const ZhqVector2 screen = GetScreenMetrics().GetScreenSizeF();
    if (hasStart)
    {
        // For a parent component the usable value is the offset kept in m_StartParentOffset;
        // Initialize turns it into a coordinate.
        const uint32_t parsed = ParseSize(start, m_Start, m_StartParentOffset, screen);
        m_uPlacement |= PlacementBits(parsed, kStartFullX, kStartFullY, kStartParentX, kStartParentY);
    }
    if (hasEnd)
    {
        const uint32_t parsed = ParseSize(end, m_End, m_EndParentOffset, screen);
        m_uPlacement |= PlacementBits(parsed, kEndFullX, kEndFullY, kEndParentX, kEndParentY);
    }
    if (ReadLineAttribute(element, "Width", value))
        m_fWidth = TokenToFloat(UIToken{value, static_cast<uint32_t>(std::strlen(value))});
    ControlBase::BuildFromXML(element, context);
}

void LineControl::Initialize()
{
    if (m_pParent && (m_uPlacement & (kStartParentX | kStartParentY | kEndParentX | kEndParentY)))
    {
        const ZhqVector2 parent = m_pParent->GetSize();
        // An offset of -10 under a parent 300 wide gives x 290. The coordinate is rebuilt from the
        // stored offset and not added to, so a second run with the same parent size gives the same
        // point.
        if (m_uPlacement & kStartParentX)
            m_Start.x = m_StartParentOffset.x + parent.x;
        if (m_uPlacement & kStartParentY)
            m_Start.y = m_StartParentOffset.y + parent.y;
        if (m_uPlacement & kEndParentX)
            m_End.x = m_EndParentOffset.x + parent.x;
        if (m_uPlacement & kEndParentY)
            m_End.y = m_EndParentOffset.y + parent.y;
    }
    // Must follow the parent step above, and comes before the base call so that the base finds the
    // final size.
    UpdateGeometry();
    ControlBase::Initialize();
}

void LineControl::UpdateGeometry()
{
    // The width is the least extent on both axes, so a flat line is never zero high: (0, 0) to
    // (100, 0) at width 2 gives 100x2. fabs lets the end lie left of or above the start.
    m_Size.x = std::fmax(m_fWidth, std::fabs(m_End.x - m_Start.x));
    m_Size.y = std::fmax(m_fWidth, std::fabs(m_End.y - m_Start.y));
}

void LineControl::SetSizeVal(float x, float y)
{
    // A negative x puts the end left of the start, and m_Size.x is still positive. The resulting
    // size can exceed the request, since UpdateGeometry never goes below the width.
    m_End = {m_Start.x + x, m_Start.y + y};
    UpdateGeometry();
}

void LineControl::SetColor(uint32_t color)
{
    m_uLineColor = color;
    UpdateGeometry();
}

void LineControl::SetStartVal(float x, float y)
{
    m_Start = {x, y};
    UpdateGeometry();
}

void LineControl::SetEndVal(float x, float y)
{
    m_End = {x, y};
    UpdateGeometry();
}

void LineControl::SetWidth(float width)
{
    m_fWidth = width;
    UpdateGeometry();
}

void LineControl::SetColorVal(float r, float g, float b, float a)
{
    // Red takes the lowest byte and alpha the highest: (1, 0, 0, 1) packs to 0xFF0000FF. Draw
    // unpacks in the same order.
    m_uLineColor = ChannelByte(r) | ChannelByte(g) << 8 | ChannelByte(b) << 16 | ChannelByte(a) << 24;
    UpdateGeometry();
}

void LineControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float&,
                         const float&)
{
    // The scale arguments are unused; Draw takes its pixel scale from the screen metrics.
    Draw(stream, position, alpha, nullptr);
}

void LineControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                             const float&, const float&, const AABB& clip)
{
    Draw(stream, position, alpha, &clip);
}

void LineControl::Draw(Graphics::CommandStream* stream, const ZhqVector2& position, float alpha, const AABB* clip)
{
    if (!stream)
        return;
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    Graphics::DrawState state;
    // Fields not set below stay zero, including the index buffer when there is no manager.
    std::memset(&state, 0, sizeof(state));
    state.shaderPackage = LineRecord::kShaderKind;
    // A segment is the unit quad stretched between its two points.
    state.primitiveType = QuadWord::kUnitQuadPrimitiveType;
    state.primitiveCount = QuadWord::kUnitQuadPrimitives;
    if (manager)
        state.indexBuffer = manager->GetQuadIndexBuffer();
    const uint32_t binding = stream->AddStateRecord(state);
    // Without a state record there is nothing to bind, so the line is skipped for this call.
    if (binding == 0 || binding == Graphics::kNoRecord)
        return;
    uint8_t* record =
        stream->AllocateConstantData(uint16_t(clip ? LineRecord::kClippedBytes : LineRecord::kPlainBytes));
    if (!record)
        return;
    // Applies to the line width and the clip box. The points and the position are written
    // unscaled.
    const float scale = GetScreenMetrics().GetScreenPixelMultiplier();
    const ZhqVector2 at = position + m_AnchoredOffset;
    for (uint32_t i = 0; i < 4; ++i)
        PutFloat(record, LineRecord::kColor + 4 * i, float((m_uLineColor >> (8 * i)) & 0xFFu) / 255.0f);
    PutFloat(record, LineRecord::kPosition, at.x);
    PutFloat(record, LineRecord::kPosition + 4, at.y);
    // The handed-down alpha stays apart from the colour's own alpha channel; they are not
    // multiplied here.
    PutFloat(record, LineRecord::kAlpha, alpha);
    for (uint32_t i = 0; i < 4; ++i)
        PutFloat(record, LineRecord::kConstants + 4 * i, m_ShaderConstants[i]);
    // The order is minX, maxX, minY, maxY, not corner by corner. A plain record leaves these 16
    // bytes unwritten.
    if (clip)
    {
        PutFloat(record, LineRecord::kClip, clip->minX * scale);
        PutFloat(record, LineRecord::kClip + 4, clip->maxX * scale);
        PutFloat(record, LineRecord::kClip + 8, clip->minY * scale);
        PutFloat(record, LineRecord::kClip + 12, clip->maxY * scale);
    }
    for (uint32_t row = 0; row < 4; ++row)
        for (uint32_t column = 0; column < 4; ++column)
            PutFloat(record, LineRecord::kMatrix + 16 * row + 4 * column, row == column ? 1.0f : 0.0f);
    const ZhqVector2* points[2] = {&m_Start, &m_End};
    const uint32_t offsets[2] = {LineRecord::kStart, LineRecord::kEnd};
    for (uint32_t i = 0; i < 2; ++i)
    {
        PutFloat(record, offsets[i], points[i]->x);
        PutFloat(record, offsets[i] + 4, points[i]->y);
        PutFloat(record, offsets[i] + 8, m_fWidth * scale);
        // Written as an integer word because this bit pattern is a NaN when read as a float.
        PutWord(record, offsets[i] + 12, 0xFFFFFFFFu);
    }
    const Graphics::ShaderSet* shaders = Graphics::ShaderSet::Find("UILineShader");
    // A shader set that is not found gives instance 0, and the draw is still issued.
    const uint16_t shader = shaders ? shaders->instance : 0;
    // The variant has to match the record size chosen above, as both depend on clip.
    if (clip)
        stream->Draw(binding, shader, LineRecord::kClippedVariant);
    else
        stream->DrawInstanced(binding, shader, LineRecord::kPlainVariant, 0, 1);
}
} // namespace KilnUI

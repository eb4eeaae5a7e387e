/*
 * Draws a rectangle of one packed colour as a single quad record, then lets the base class go on
 * with the rest of the pass. The colour word, set from XML, from a packed value or from four
 * floats, is unpacked again in DrawBox, which both Render and ClipRender go through. Create and
 * DestroyControl must name the same class cache, since the memory taken by one is handed back by
 * the other.
 */
#include "KilnUI/Controls/ColorBox/ColorBoxControl.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/Colors.h"
#include "KilnUI/Manager/ScreenMetrics.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Render/QuadDrawRecord.h"
#include "KilnUI/Render/RenderTypes.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "Platform/NumberConversion.h"
#include "XMLSerialization/Element.h"

#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
constexpr uint16_t kQuadShaderKind = 73;

void PutBoxFloat(uint8_t* record, uint32_t word, float value)
{
    std::memcpy(record + 4 * word, &value, sizeof(value));
}

uint32_t BoxChannel(float value)
{
    // In single precision, as scripts see it; NaN and huge values wrap instead of trapping.
    const float scaled = value * 255.0f;
    // 0.5 gives 127.5 and so 127; 2.0 gives 510, whose low byte is 254, so values above 1 wrap and
    // do not saturate.
    return Platform::WrapToUInt32(double(scaled)) & 0xFFu;
}
} // namespace

uint32_t PackColorChannels(float r, float g, float b, float a)
{
    // (1, 0.5, 0, 1) packs to 0xFF007FFF: red 0xFF lowest, then green 0x7F, blue 0 and alpha 0xFF
    // on top.
    return BoxChannel(r) | BoxChannel(g) << 8 | BoxChannel(b) << 16 | BoxChannel(a) << 24;
}

ColorBoxControl* ColorBoxControl::Create()
{
    void* memory = GetClassCache(CacheId::ColorBoxControl).Take(sizeof(ColorBoxControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) ColorBoxControl();
    // Set after the constructor has run, which does not set it itself: the flag marks an object
    // whose memory came from the cache.
    control->SetFlags(POOLED);
    return control;
}

ColorBoxControl::ColorBoxControl()
{
    m_eType = kTypeCode;
    LuaSystem::LiveObjects::Register(this, "ColorBoxControl");
}

void ColorBoxControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::ColorBoxControl));
}

void ColorBoxControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<ColorBoxControl>(state, this);
}

uint32_t ColorBoxControl::GetMemSize()
{
    return GetChildMemSize() + static_cast<uint32_t>(sizeof(ColorBoxControl));
}

void ColorBoxControl::BuildCoreFromXML(const XML::Element& element, ContextBase* context)
{
    // Style first: the element's own "Color" is applied after it and so has the last word.
    BuildFromStyle(element, context);
    char value[kMaxAttributeLength];
    if (ReadAttribute(element, "Color", value) && std::strlen(value) < kMaxBoxAttribute)
    {
        KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
        // Starts as the present colour, so text the reader rejects without writing to it leaves
        // the box as it was.
        uint32_t color = m_uColor;
        if (manager)
            manager->GetColors().GetColor(value, std::strlen(value), color);
        else
            ColorTables::ColorFromBytes(value, std::strlen(value), color);
        m_uColor = color;
    }
    // Only a true value changes the switch: nothing shows a hidden box again.
    if (ReadAttribute(element, "HideBox", value) && std::strlen(value) < kMaxBoxAttribute && ParseBool(value))
        m_uBoxFlags |= kHideBox;
}

void ColorBoxControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    BuildCoreFromXML(element, context);
    ControlBase::BuildFromXML(element, context);
}

void ColorBoxControl::SetColor(uint32_t color)
{
    m_uColor = color;
}

void ColorBoxControl::SetColorVal(float r, float g, float b, float a)
{
    m_uColor = PackColorChannels(r, g, b, a);
}

void ColorBoxControl::DrawBox(Graphics::CommandStream* stream, const ZhqVector2& origin, float alpha, float valueA,
                              float valueB, const AABB* clip)
{
    // Tests the colour's own alpha byte, not the `alpha` argument: 0x00FFFFFF draws nothing, while
    // 0x01FFFFFF still takes a record.
    if (!stream || (m_uBoxFlags & kHideBox) || (m_uColor >> 24) == 0)
        return;
    uint8_t* record = stream->AllocateConstantData(QuadWord::kBytes);
    if (!record)
        return;
    PutBoxFloat(record, QuadWord::kSize, m_Size.x);
    PutBoxFloat(record, QuadWord::kSize + 1, m_Size.y);
    PutBoxFloat(record, QuadWord::kPosition, origin.x);
    PutBoxFloat(record, QuadWord::kPosition + 1, origin.y);
    // Byte 0 is red, matching PackColorChannels: 0xFF007FFF becomes 1, about 0.498, 0 and 1.
    for (uint32_t i = 0; i < 4; ++i)
        PutBoxFloat(record, QuadWord::kColor + i, float((m_uColor >> (8 * i)) & 0xFFu) / 255.0f);
    PutBoxFloat(record, QuadWord::kOpacity, alpha);
    // The clip goes out as minX, maxX, minY, maxY, scaled by the screen pixel multiplier, unlike
    // position and size, which are written as they stand. These words go with the clipped variant
    // picked at the draw call.
    if (clip)
    {
        const float scale = GetScreenMetrics().GetScreenPixelMultiplier();
        PutBoxFloat(record, QuadWord::kClip, clip->minX * scale);
        PutBoxFloat(record, QuadWord::kClip + 1, clip->maxX * scale);
        PutBoxFloat(record, QuadWord::kClip + 2, clip->minY * scale);
        PutBoxFloat(record, QuadWord::kClip + 3, clip->maxY * scale);
    }
    PutBoxFloat(record, QuadWord::kValueB, valueB);
    PutBoxFloat(record, QuadWord::kValueA, valueA);

    Graphics::DrawState state;
    // Fields not set below stay 0, among them both buffers when there is no manager.
    std::memset(&state, 0, sizeof(state));
    state.shaderPackage = kQuadShaderKind;
    state.primitiveType = QuadWord::kUnitQuadPrimitiveType;
    state.primitiveCount = QuadWord::kUnitQuadPrimitives;
    if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
    {
        state.indexBuffer = manager->GetQuadIndexBuffer();
        state.vertexBuffer = manager->GetQuadVertexBuffer();
    }
    const uint32_t binding = stream->AddStateRecord(state);
    if (binding == 0 || binding == Graphics::kNoRecord)
        return;
    const Graphics::ShaderSet* shaders = Graphics::ShaderSet::Find("MenuShader");
    stream->Draw(binding, shaders ? shaders->instance : 0, clip ? kClippedVariant : kPlainVariant);
}

void ColorBoxControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                             const float& scaleX, const float& scaleY)
{
    // Box first, so that children drawn by the base class land on top. The control's own opacity
    // is multiplied in here for the box; the base gets the caller's alpha unchanged.
    DrawBox(stream, position + m_AnchoredOffset, m_fAlpha * alpha, scaleX, scaleY, nullptr);
    ControlBase::Render(stream, position, alpha, scaleX, scaleY);
}

void ColorBoxControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                                 const float& scaleX, const float& scaleY, const AABB& clip)
{
    DrawBox(stream, position + m_AnchoredOffset, m_fAlpha * alpha, scaleX, 0.0f, &clip);
    ControlBase::ClipRender(stream, position, alpha, scaleX, scaleY, clip);
}
} // namespace KilnUI

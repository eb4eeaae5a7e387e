#pragma once
// "Line": a straight segment of a width and a colour between two points relative to the
// control. Either point may follow the parent's size ("parent-n"), resolved once at
// Initialize. The control's size follows from the points; drawing is one line-shader record.
#include "KilnUI/Core/ControlBase.h"

struct lua_State;

namespace KilnUI
{
class LineControl : public ControlBase
{
public:
    static constexpr uint8_t kTypeCode = 27;
    // The line's own placement bits: a "full" or "parent" component of a point.
    static constexpr uint32_t kStartFullX = 0x1;
    static constexpr uint32_t kStartFullY = 0x2;
    static constexpr uint32_t kStartParentX = 0x4;
    static constexpr uint32_t kStartParentY = 0x8;
    static constexpr uint32_t kEndFullX = 0x10;
    static constexpr uint32_t kEndFullY = 0x20;
    static constexpr uint32_t kEndParentX = 0x40;
    static constexpr uint32_t kEndParentY = 0x80;
    static constexpr size_t kMaxLineAttribute = 128;

    static LineControl* Create();
    LineControl();

    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& scaleX,
                const float& scaleY) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                    const float& scaleX, const float& scaleY, const AABB& clip) override;
    uint32_t GetMemSize() override;
    void SetColor(uint32_t color) override;
    // Moves the end to start + (x, y); the size follows from the points.
    void SetSizeVal(float x, float y) override;

    void UpdateGeometry();
    void SetStartVal(float x, float y);
    void SetEndVal(float x, float y);
    void SetStartX(float x) { SetStartVal(x, m_Start.y); }
    void SetStartY(float y) { SetStartVal(m_Start.x, y); }
    void SetEndX(float x) { SetEndVal(x, m_End.y); }
    void SetEndY(float y) { SetEndVal(m_End.x, y); }
    void SetWidth(float width);
    void SetColorVal(float r, float g, float b, float a);
    float GetStartX() const { return m_Start.x; }
    float GetStartY() const { return m_Start.y; }
    float GetEndX() const { return m_End.x; }
    float GetEndY() const { return m_End.y; }
    float GetWidth() { return m_fWidth; }
    uint32_t GetLineColor() const { return m_uLineColor; }
    uint32_t GetPlacementFlags() const { return m_uPlacement; }

private:
    void Draw(Graphics::CommandStream* stream, const ZhqVector2& position, float alpha, const AABB* clip);

    float m_fWidth = 1.0f;
    uint32_t m_uLineColor = 0xFFFFFFFFu;
    ZhqVector2 m_Start{0.0f, 0.0f};
    ZhqVector2 m_End{0.0f, 0.0f};
    ZhqVector2 m_StartParentOffset{0.0f, 0.0f};
    ZhqVector2 m_EndParentOffset{0.0f, 0.0f};
    float m_ShaderConstants[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    uint32_t m_uPlacement = 0;
};

void RegisterLineControlLuaType();
} // namespace KilnUI

#pragma once
// "Meter": a radial meter. A round texture is drawn as a left and a right half whose sweep
// masks (render mode 9) uncover 2 pi x percent from the top seam, clockwise or not, with an
// optional shadow sweep of its own percent beneath. Percent changes move through a private
// animation like a bar's.
#include "KilnUI/Controls/Bar/AnimatedPercent.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Render/UIQuad.h"

namespace KilnUI
{
struct MeterSweep;

class MeterControl : public ControlBase
{
public:
    static constexpr uint8_t kTypeCode = 18;
    static constexpr size_t kMaxMeterAttribute = 260;
    static constexpr uint32_t kHasShadow = 0x10000;
    static constexpr uint32_t kCounterClockwise = 0x20000;
    static constexpr uint32_t kFollow = 0x40000;
    static constexpr uint16_t kSweepDrawMode = 9;
    static constexpr const char* kDefaultTexture = "../../Assets/UI/Art/Controls/MeterTest.dds";

    enum Quad : uint32_t
    {
        MAIN_LEFT = 0,
        MAIN_RIGHT = 1,
        SHADOW_LEFT = 2,
        SHADOW_RIGHT = 3,
    };

    static MeterControl* Create();
    MeterControl();
    ~MeterControl() override;

    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void Update(float dt) override;
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& scaleX,
                const float& scaleY) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                    const float& scaleX, const float& scaleY, const AABB& clip) override;
    uint32_t GetMemSize() override;
    // The main halves' colour; the shadow keeps its own.
    void SetColor(uint32_t color) override;

    virtual void SetAnimationSpeed(float speed) { m_Percent.Speed = speed; }
    virtual void SetPercent(float percent);
    virtual void SetShadowPercent(float percent);
    // Both at once, clamped; a running move goes on.
    virtual void SetPercents(float percent, float shadow);
    // The whole colour of the shadow halves, alpha included.
    virtual void SetShadowColor(uint32_t color);
    virtual void SetCounterClockwise(bool on);
    virtual void SetFollow(bool on);
    virtual void UpdateMeterQuads();
    // Clamped to [0, 1].
    virtual void ApplyPercent(float percent);
    virtual void OnAnimUpdate(const AnimProgressRecord* record);
    virtual void SetMaskRotation(UIMaskInfo* mask, float a, float b, float c, float d);

    // False, changing nothing, when the manager has no such texture.
    bool SetTexture(const char* name);
    // The private animation's script callbacks.
    void RegisterAnimCallback(Lua::Function callback);
    void RegisterEndCallback(Lua::Function callback);

    float GetShownPercent() const { return m_Percent.Shown; }
    float GetTargetPercent() const { return m_Percent.Target; }
    float GetShadowPercent() const { return m_fShadowPercent; }
    float GetAngle() const { return m_fAngle; }
    float GetShadowAngle() const { return m_fShadowAngle; }
    float GetHalfWidth() const { return m_fHalfWidth; }
    float GetShadowAlpha() const { return m_fShadowAlpha; }
    uint32_t GetMeterColor() const { return m_uMeterColor; }
    bool HasShadow() const { return (m_uFlags & kHasShadow) != 0; }
    bool IsCounterClockwise() const { return (m_uFlags & kCounterClockwise) != 0; }
    bool IsFollow() const { return (m_uFlags & kFollow) != 0; }
    const UIQuad& GetQuad(Quad which) const { return m_Quads[which]; }
    BarAnim* GetInternalAnim() const { return m_Percent.Anim; }

    static int lSetTexture(lua_State* state);

private:
    // Writes one sweep into the left and right quads starting at `left`.
    void ApplySweep(const MeterSweep& sweep, uint32_t left);
    void SetUpHalves(uint32_t left, uint32_t color);
    // Binds `texture` to `count` quads from `first`, each holding its own reference, and
    // gives back the reference the lookup took.
    void BindTexture(UITextureInfo* texture, uint32_t first, uint32_t count);
    // Appends the pair's drawn halves, in draw order, after `count` items; the new count.
    uint32_t AddPair(UIQuadRunItem* items, uint32_t count, uint32_t left, float angle, const ZhqVector2& origin);
    void DrawAll(Graphics::CommandStream* stream, const ZhqVector2& origin, float alpha, float scaleX, float scaleY,
                 const AABB* clip);

    uint32_t m_uMeterColor = 0xFFFFFFFFu;
    float m_fHalfWidth = 0.0f;
    float m_fHalfOffsetY = 0.0f;
    AnimatedPercent m_Percent;
    float m_fShadowAlpha = 0.5f;
    float m_fShadowPercent = 0.0f;
    float m_fAngle = 0.0f;
    float m_fShadowAngle = 0.0f;
    UIQuad m_Quads[4];
};

void RegisterMeterLuaTypes();
} // namespace KilnUI

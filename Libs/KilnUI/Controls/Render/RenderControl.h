#pragma once
// "Render": a window onto what an outside renderer draws. The control registers with the
// renderer named by "Renderer" for a view, creates an RGBA8 render texture at its pixel size
// and shows it on its display quad; each frame the UI manager hands the texture and the view
// to the renderer. At most eight such controls are registered at once.
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Render/UIQuad.h"
#include "KilnUI/Textures/UITextureInfo.h"

struct lua_State;

namespace KilnUI
{
class IExternalRenderer;

class RenderControl : public ControlBase
{
public:
    static constexpr uint8_t kTypeCode = 32;
    // Set at construction; read by nothing in the framework yet.
    static constexpr uint32_t kExternalRenderFlag = 0x1000;
    static constexpr size_t kMaxRenderAttribute = 128;
    static constexpr uint32_t kRenderTextureFormat = 28; // four 8-bit channels, red first
    static constexpr const char* kRenderTextureName = "UIRenderTexture";

    // The render target's description: width and height in pixels, three counts of 1, a zero
    // field and the format.
    struct TextureDesc
    {
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t counts[3] = {0, 0, 0};
        uint32_t zero = 0;
        uint32_t format = 0;
    };

    // Where render textures come from: the renderer's render textures by default. Tests hand
    // in recording functions (the UI tests run without the renderer's resource manager);
    // null restores the default.
    struct TargetCalls
    {
        uint16_t (*create)(const TextureDesc& desc, const char* name, uint32_t flags);
        bool (*recreate)(uint16_t texture, const TextureDesc& desc, const char* name, uint32_t flags);
        void (*release)(uint16_t texture);
    };
    static void SetTargetCalls(const TargetCalls* calls);

    static RenderControl* Create();
    RenderControl();
    ~RenderControl() override;

    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& depth,
                const float& depthAdjust) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& depth,
                    const float& depthAdjust, const AABB& clip) override;
    uint32_t GetMemSize() override;
    void SetColor(uint32_t color) override;
    void SetSizeVal(float x, float y) override;

    // The display quad's texture handle; 0 without a render texture.
    uint16_t GetTextureHandle() const;
    // Binds a raw texture handle to the display quad.
    void SetTextureHandle(uint16_t handle);

    IExternalRenderer* GetRenderer() const { return m_pRenderer; }
    uint64_t GetViewHandle() const { return m_uView; }
    // The render texture made at Initialize (0 when none).
    uint16_t GetRenderTexture() const { return uint16_t(m_RenderTexture.ownHandle); }
    const TextureDesc& GetTextureDesc() const { return m_TextureDesc; }
    const UITextureInfo& GetRenderTextureInfo() const { return m_RenderTexture; }
    // The quad named by "Texture"/"TextureOffset" for the renderer; null when not set.
    const UIQuad* GetSourceQuad() const { return m_bSourceTexture ? &m_SourceQuad : nullptr; }
    const UIQuad& GetDisplayQuad() const { return m_DisplayQuad; }

private:
    void UpdateDrawMode();
    // Registers, asks the renderer for a view and makes the texture; stops at the first refusal.
    void CreateRenderTarget();

    IExternalRenderer* m_pRenderer = nullptr;
    uint64_t m_uView = 0;
    TextureDesc m_TextureDesc;
    UITextureInfo m_RenderTexture;
    bool m_bSourceTexture = false;
    bool m_bRegistered = false;
    UIQuad m_SourceQuad;
    UIQuad m_DisplayQuad;
};

void RegisterRenderControlLuaType();
} // namespace KilnUI

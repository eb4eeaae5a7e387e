#pragma once
// "FlipAnim": a flip book. The texture holds the frames in a grid, each frame the size of the
// control; each run shows every frame for an equal share of the run.
#include "KilnUI/Controls/Anim/AnimControl.h"

namespace KilnUI
{
class UIQuad;
class UITextureInfo;

class FlipAnim : public AnimControl
{
public:
    static constexpr uint8_t kTypeCode = 5;
    static FlipAnim* Create();
    FlipAnim();
    ~FlipAnim() override;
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
    void ApplyProgress(float value) override;

    // Shows frame n (limited to the frames there are) without touching the run.
    void SetFrame(int32_t frame);
    // Binds the named texture (owned), sampling one control-sized frame; false when not found.
    bool SetTexture(const char* name);
    // Binds a texture record directly (the world cursor's frames, not owned).
    void BindTexture(UITextureInfo* texture, bool own);
    // The last frame index (frame count - 1) and the playback rate; Initialize turns them
    // into the speed.
    void SetFrames(int32_t lastFrame, float framesPerSecond)
    {
        m_iLastFrame = lastFrame, m_fFramesPerSecond = framesPerSecond;
    }
    // Frames per row of the texture (below 1 means one).
    void SetColumns(int32_t columns) { m_iColumns = columns > 0 ? columns : 1; }
    int32_t GetLastFrame() const { return m_iLastFrame; }
    int32_t GetCurrentFrame() const { return m_iCurrentFrame; }
    int32_t GetColumns() const { return m_iColumns; }
    float GetFramesPerSecond() const { return m_fFramesPerSecond; }
    float GetFrameRatio() const { return m_fFrameRatio; }
    UIQuad* GetQuad() const { return m_pQuad; }

    static int lSetTexture(lua_State* state);

private:
    void ShowFrame(int32_t frame);

    UIQuad* m_pQuad = nullptr;
    float m_fFrameRatio = 0.0f;
    float m_fFramesPerSecond = 30.0f;
    int32_t m_iLastFrame = 0;
    int32_t m_iCurrentFrame = 0;
    int32_t m_iColumns = 1;
};
} // namespace KilnUI

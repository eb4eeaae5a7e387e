/*
 * Forwards each call of the world view's ambient occlusion interface to one AOSystem held by
 * value. The face keeps no state of its own, so whatever one call leaves for the next lives in
 * that system. The factory hands the face out as its interface, which keeps the AOSystem header
 * out of the callers' includes.
 */
#include "Graphics/WorldView/Terrain/WorldViewAmbientOcclusion.h"

#include "Graphics/WorldView/Terrain/WorldView_AOSystem.h"

namespace
{
class AmbientOcclusionFace final : public WorldViewAmbientOcclusion
{
public:
    IArtDefConsumer& Art() override { return m_System; }
    void Init(const GraphicsOptions& options) override { m_System.Init(options); }
    void ResizeTargets() override { m_System.ResizeTargets(); }
    void SetHeightRange(float minZ, float maxZ) override { m_System.SetHeightRange(minZ, maxZ); }
    // An array parameter is a plain pointer in C++, so the 4 is not checked: the caller must pass
    // four readable floats.
    void SetBounds(float minZ, float maxZ, const float rect[4]) override { m_System.SetBounds(minZ, maxZ, rect); }
    void Render(uint32_t worker, const RenderView& view) override { m_System.Render(worker, view); }
    void Submit() override { m_System.Submit(); }
    void Shutdown() override { m_System.Shutdown(); }

    bool IsOn() const override { return m_System.IsOn(); }
    void SetOn(bool on) override { m_System.SetOn(on); }
    void SetResolutions(int32_t depth, int32_t render) override { m_System.SetResolutions(depth, render); }
    bool IsFilter() const override { return m_System.IsFilter(); }
    void SetFilter(bool filter) override { m_System.SetFilter(filter); }
    bool IsCompute() const override { return m_System.IsCompute(); }
    void SetCompute(bool compute) override { m_System.SetCompute(compute); }
    bool IsBlocks() const override { return m_System.IsBlocks(); }
    void SetBlocks(bool blocks) override { m_System.SetBlocks(blocks); }
    const AOTuning& GetTuning() const override { return m_System.GetTuning(); }
    void SetTweaks(float power, float scale, float bias, float min) override
    {
        // All four are floats, so a swapped pair would still compile; keep the order power, scale,
        // bias, min.
        m_System.SetTweaks(power, scale, bias, min);
    }

    AOParams GetParams() const override { return m_System.GetParams(); }
    const ZhqMatrixRow& GetView() const override { return m_System.GetView(); }
    const ZhqMatrixRow& GetProjection() const override { return m_System.GetProjection(); }
    const ZhqMatrixRow& GetViewProjection() const override { return m_System.GetViewProjection(); }
    uint32_t GetDepthResolution() const override { return m_System.GetDepthResolution(); }
    uint16_t GetOccluderDepthTarget() const override { return m_System.GetOccluderDepthTarget(); }
    uint16_t GetReceiverTarget() const override { return m_System.GetReceiverTarget(); }
    Graphics::CommandStream* GetCommandStream() const override { return m_System.GetCommandStream(); }

    // Hands out the same object the other calls forward to, so a change made through it shows in
    // the face's getters at once.
    AOSystem& System() override { return m_System; }

private:
    // Lives and dies with the face, so a reference to it must not outlast the face.
    AOSystem m_System;
};
} // namespace

std::unique_ptr<WorldViewAmbientOcclusion> MakeWorldViewAmbientOcclusion()
{
    return std::make_unique<AmbientOcclusionFace>();
}

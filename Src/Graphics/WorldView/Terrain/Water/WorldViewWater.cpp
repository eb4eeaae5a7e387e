/*
 * Forwards the world view's water calls to two process-wide objects, the context and its library.
 * The face holds only references, so a second face would drive the same water, and destroying one
 * releases nothing: Release and Unload have to be called for that. Calls that involve both objects
 * also fix the order between them.
 */
#include "Graphics/WorldView/Terrain/Water/WorldViewWater.h"

#include "Graphics/WorldView/Terrain/Water/WaterContext.h"
#include "Graphics/WorldView/Terrain/Water/WaterLibrary.h"

namespace
{
class WaterFace final : public WorldViewWater
{
public:
    IArtDefConsumer& Art() override { return m_Library; }
    IArtDefListener& ArtListener() override { return m_Context; }
    void Load(uint32_t worker, const std::vector<TerrainWaterTypeBinding>* bindings, int32_t reflectionPasses,
              bool dropTopMip) override
    {
        // Taken out first, so the context is not attached while the library loads again.
        m_Library.Detach(m_Context);
        m_Library.Load(worker, bindings, reflectionPasses, dropTopMip);
    }
    void Attach(uint32_t worker) override { m_Library.Attach(m_Context, worker); }
    void SetPlotVisible(int64_t x, int64_t y, bool visible, float duration, float delay) override
    {
        m_Context.SetPlotVisible(x, y, visible, duration, delay);
    }
    void SubmitMain() override { m_Context.SubmitMain(); }
    void SubmitOverlay() override { m_Context.SubmitOverlay(); }
    void SetLowQuality(bool on) override { m_Context.SetLowQuality(on); }
    void SetReflectionPasses(int32_t passes) override { m_Context.SetReflectionPasses(passes); }
    void SetReflectionPassCount(int32_t passes) override
    {
        // Unlike SetReflectionPasses, which reaches the context alone, this sets the library's
        // count too.
        m_Library.SetReflectionPasses(passes);
        m_Context.SetReflectionPassCount(passes);
    }
    void ToggleFlags(uint32_t bits) override { m_Context.ToggleFlags(bits); }
    void Release() override { m_Context.Release(); }
    void Unload() override
    {
        // The order matters: the context has to be out before the library's sets go.
        m_Library.Detach(m_Context);
        m_Library.Unload();
    }
    WaterContext& Context() override { return m_Context; }
    WaterLibrary& Library() override { return m_Library; }

private:
    // Process-wide: the face only reaches them.
    WaterContext& m_Context = WaterContext::Get();
    WaterLibrary& m_Library = WaterLibrary::Get();
};
} // namespace

std::unique_ptr<WorldViewWater> MakeWorldViewWater()
{
    return std::make_unique<WaterFace>();
}

/*
 * Drives one FalloutContext, held by value, through the fallout interface. Most calls pass
 * straight through, but loading and unloading both go through the context's Init.
 */
#include "Graphics/WorldView/Terrain/WorldViewFallout.h"

#include "Graphics/WorldView/Terrain/FalloutContext.h"

namespace WorldView
{
namespace
{
class FalloutFace final : public WorldViewFallout
{
public:
    void Load(Graphics::VisualEffectSystem* effects) override
    {
        // Init comes first because it also drops the effect system, as Unload relies on; after
        // SetEffectSystem it would discard the one just given.
        m_Context.Init();
        m_Context.SetEffectSystem(effects);
    }
    void Create(const WorldInfo& info, const Engine::TerrainHeightSampler* heights) override
    {
        m_Context.Create(info, heights);
    }
    // The key passes unchanged: x = 3, y = 2 arrives as 0x0000000200000003.
    void AddFallout(uint64_t plotKey) override { m_Context.AddFallout(plotKey); }
    void RemoveFallout(uint64_t plotKey) override { m_Context.RemoveFallout(plotKey); }
    void Update(uint32_t worker) override { m_Context.Update(worker); }
    void Shutdown() override { m_Context.Shutdown(); }
    void Unload() override { m_Context.Init(); }
    FalloutContext& Context() override { return m_Context; }

private:
    FalloutContext m_Context;
};
} // namespace

std::unique_ptr<WorldViewFallout> MakeWorldViewFallout()
{
    return std::make_unique<FalloutFace>();
}
} // namespace WorldView

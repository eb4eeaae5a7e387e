/*
 * Forwards the lights interface to one light context and the pair of handles stored beside it.
 * CreateResources has to run before Init, because Init gives the context its own copy of the
 * handles. Shutdown belongs before ReleaseResources, since it may still recreate both resources at
 * their smallest size through that copy.
 */
#include "Graphics/Scene/WorldViewLights.h"

#include "Graphics/Scene/WorldView_DynLightContext.h"

namespace
{
// The context and its handles, made in this order and destroyed in reverse.
class LightsFace final : public WorldViewLights
{
public:
    bool CreateResources() override { return DynLightContext_CreateResources(m_Resources); }
    void ReleaseResources() override { DynLightContext_ReleaseResources(m_Resources); }
    uint16_t GridTexture() const override { return m_Resources.gridTexture; }
    uint16_t LightBuffer() const override { return m_Resources.lightBuffer; }
    void Init(const DynLightDesc& desc, uint32_t enabled) override
    {
        DynLightContext_Init(m_Resources, &m_Context, desc, enabled);
    }
    void Shutdown() override { DynLightContext_Shutdown(&m_Context); }

    void SetEnabled(bool enabled) override { m_Context.SetEnabled(enabled); }
    void SetShown(bool shown) override { m_Context.SetShown(shown); }
    uint32_t GetFlags() const override { return m_Context.GetFlags(); }
    void Update(uint32_t worker, const RenderView& view) override { m_Context.Update(worker, view); }
    void GetGridConstants(float (*rows)[4]) const override { m_Context.GetGridConstants(rows); }

    DynLightContext& System() override { return m_Context; }

private:
    DynLightContext m_Context;
    // Plain handle numbers: destroying this object releases nothing, so ReleaseResources must be
    // called first.
    DynLightResources m_Resources;
};
} // namespace

std::unique_ptr<WorldViewLights> MakeWorldViewLights()
{
    return std::make_unique<LightsFace>();
}

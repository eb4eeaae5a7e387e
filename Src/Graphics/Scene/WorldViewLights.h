#pragma once
// The dynamic lights as the world view's core drives them: the core reaches the light context
// and its pair of handles only through this face (MakeWorldViewLights), in its load, create,
// frame, console, shutdown and unload steps. The records and flag bits stay in
// WorldView_DynLightContext.h.
#include <cstdint>
#include <memory>

class DynLightContext;
struct DynLightDesc;
struct RenderView;

class WorldViewLights
{
public:
    virtual ~WorldViewLights() = default;
    // The handles, made when a game loads and released at unload.
    virtual bool CreateResources() = 0;
    virtual void ReleaseResources() = 0;
    virtual uint16_t GridTexture() const = 0;
    virtual uint16_t LightBuffer() const = 0;
    // The context for a new map over the handles, and at its end.
    virtual void Init(const DynLightDesc& desc, uint32_t enabled) = 0;
    virtual void Shutdown() = 0;

    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetShown(bool shown) = 0;
    virtual uint32_t GetFlags() const = 0;
    virtual void Update(uint32_t worker, const RenderView& view) = 0;
    virtual void GetGridConstants(float (*rows)[4]) const = 0;

    // The context behind the face: the effect system adds its lights to it; tests.
    virtual DynLightContext& System() = 0;
};

std::unique_ptr<WorldViewLights> MakeWorldViewLights();

#pragma once
// The ambient occlusion as the world view's core drives it: the core reaches the AO system only
// through this face (MakeWorldViewAmbientOcclusion), in its art, load, create, frame, console and
// shutdown steps.
#include <cstdint>
#include <memory>

class AOSystem;
class IArtDefConsumer;
struct AOParams;
struct AOTuning;
struct GraphicsOptions;
struct RenderView;
struct ZhqMatrixRow;
namespace Graphics
{
class CommandStream;
}

class WorldViewAmbientOcclusion
{
public:
    virtual ~WorldViewAmbientOcclusion() = default;
    // The "AO Tweaks" art consumer.
    virtual IArtDefConsumer& Art() = 0;
    virtual void Init(const GraphicsOptions& options) = 0;
    virtual void ResizeTargets() = 0;
    virtual void SetHeightRange(float minZ, float maxZ) = 0;
    virtual void SetBounds(float minZ, float maxZ, const float rect[4]) = 0;
    virtual void Render(uint32_t worker, const RenderView& view) = 0;
    virtual void Submit() = 0;
    virtual void Shutdown() = 0;

    // The graphics options' and the console's switches.
    virtual bool IsOn() const = 0;
    virtual void SetOn(bool on) = 0;
    virtual void SetResolutions(int32_t depth, int32_t render) = 0;
    virtual bool IsFilter() const = 0;
    virtual void SetFilter(bool filter) = 0;
    virtual bool IsCompute() const = 0;
    virtual void SetCompute(bool compute) = 0;
    virtual bool IsBlocks() const = 0;
    virtual void SetBlocks(bool blocks) = 0;
    virtual const AOTuning& GetTuning() const = 0;
    virtual void SetTweaks(float power, float scale, float bias, float min) = 0;

    // What the frame's passes and the cascades' light records read.
    virtual AOParams GetParams() const = 0;
    virtual const ZhqMatrixRow& GetView() const = 0;
    virtual const ZhqMatrixRow& GetProjection() const = 0;
    // The occluder's view-projection, which the terrain's AO depth pass looks through.
    virtual const ZhqMatrixRow& GetViewProjection() const = 0;
    virtual uint32_t GetDepthResolution() const = 0;
    virtual uint16_t GetOccluderDepthTarget() const = 0;
    virtual uint16_t GetReceiverTarget() const = 0;
    virtual Graphics::CommandStream* GetCommandStream() const = 0;

    // The system behind the face: for tests.
    virtual AOSystem& System() = 0;
};

std::unique_ptr<WorldViewAmbientOcclusion> MakeWorldViewAmbientOcclusion();

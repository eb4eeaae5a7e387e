#pragma once
// The lens models as the world view's core drives them: the core reaches the "UILensAsset"
// consumer and the models' front object only through this face (MakeWorldViewLensModels), in its
// art, load, create, lens event, map event, render and shutdown steps.
#include <cstdint>

#include <memory>

class IArtDefConsumer;
struct RenderView;
namespace Graphics
{
class CommandStream;
}

namespace LensModels
{
class LensModelContext;
class LensModelSystem;
struct LensAdjacencyRecord;
struct LensAreaRecord;
struct LensClearRecord;
struct LensMapLayout;
struct LensModelDrawParts;
struct LensModelEntry;
struct LensPlotRecord;
struct PlotRef;

class WorldViewLensModels
{
public:
    using DrawPartsOf = LensModelDrawParts (*)(const LensModelEntry& model, void* user);
    using VisibilityOf = uint8_t (*)(void* user, int32_t x, int32_t y);

    virtual ~WorldViewLensModels() = default;
    // The "UILensAsset" consumer.
    virtual IArtDefConsumer& Art() = 0;
    // The system's steps: at start-up and on load, for a new map and at its end.
    virtual void InitSystem() = 0;
    virtual void LoadSystem() = 0;
    virtual void Create(const LensMapLayout& layout) = 0;
    virtual void ShutdownSystem() = 0;
    virtual void SetVisibilitySource(VisibilityOf source, void* user) = 0;
    virtual bool IsLayerOn(uint32_t layer) const = 0;
    // The front object's steps: at unload, and on load over the system.
    virtual void Init() = 0;
    virtual bool Load() = 0;
    virtual void SetDrawParts(DrawPartsOf partsOf, void* user) = 0;

    virtual void AddArea(const LensAreaRecord& record) = 0;
    virtual void AddInverseArea(const LensAreaRecord& record) = 0;
    virtual void AddPath(const LensAreaRecord& record) = 0;
    virtual void AddBonusDistrict(const LensPlotRecord& record) = 0;
    virtual void AddGrowthHex(const LensPlotRecord& record) = 0;
    virtual void AddAdjacencyArrows(const LensAdjacencyRecord& record) = 0;
    virtual void AddNumber(int32_t number, PlotRef plot) = 0;
    virtual void AddYieldIcons(const LensAreaRecord& record) = 0;
    virtual void ClearLayer(const LensClearRecord& record) = 0;
    virtual void MoveLayer(const PlotRef* plots, uint32_t count, uint32_t fromLayer, uint32_t toLayer) = 0;
    virtual void MoveWholeLayer(uint32_t fromLayer, uint32_t toLayer) = 0;
    virtual void SetPlotVisibility(PlotRef plot, uint32_t state, uint32_t layer) = 0;
    virtual void SetLayerVisibility(uint32_t state, uint32_t layer) = 0;
    virtual void LayerOn(uint32_t layer) = 0;
    virtual void LayerOff(uint32_t layer) = 0;
    virtual void FocusHex(const LensPlotRecord& record) = 0;
    virtual void UnfocusHex(const LensPlotRecord& record) = 0;

    virtual void RenderInstances(uint32_t worker, const RenderView& view) = 0;
    virtual void SubmitInstances(const RenderView& view, Graphics::CommandStream& stream, uint16_t colour,
                                 uint16_t depth) = 0;

    // The system and the front object behind the face: for tests.
    virtual LensModelSystem& System() = 0;
    virtual LensModelContext& Context() = 0;
};

std::unique_ptr<WorldViewLensModels> MakeWorldViewLensModels();
} // namespace LensModels

/*
 * Forwards the world view's lens calls to two objects held by value in one concrete class. Art,
 * per-map steps, the visibility source and the layer query go to the system; lens records, layer
 * changes, focus, draw parts and instance drawing go to the context. Load joins the two by handing
 * the context the address of the system. Arguments and results pass through unchanged, so ranges
 * and order are handled behind the face, not in it.
 */
#include "Graphics/WorldView/Overlays/LensModels/WorldViewLensModels.h"

#include "Graphics/WorldView/Overlays/LensModels/LensModelContext.h"
#include "Graphics/WorldView/Overlays/LensModels/LensModelSystem.h"

namespace LensModels
{
namespace
{
// The system and its front object, made in this order and destroyed in reverse.
class LensModelsFace final : public WorldViewLensModels
{
public:
    IArtDefConsumer& Art() override { return m_System; }
    void InitSystem() override { m_System.Init(); }
    void LoadSystem() override { m_System.Load(); }
    void Create(const LensMapLayout& layout) override { m_System.Create(layout); }
    void ShutdownSystem() override { m_System.Shutdown(); }
    void SetVisibilitySource(VisibilityOf source, void* user) override { m_System.SetVisibilitySource(source, user); }
    // Asked of the system, although LayerOn and LayerOff below are sent to the context.
    bool IsLayerOn(uint32_t layer) const override { return m_System.IsLayerOn(layer); }
    void Init() override { m_Context.Init(); }
    // The context gets a pointer to the member beside it, so the face must stay at one address
    // while the context uses it; the heap object from MakeWorldViewLensModels does.
    bool Load() override { return m_Context.Load(&m_System); }
    void SetDrawParts(DrawPartsOf partsOf, void* user) override { m_Context.SetDrawParts(partsOf, user); }

    void AddArea(const LensAreaRecord& record) override { m_Context.AddArea(record); }
    void AddInverseArea(const LensAreaRecord& record) override { m_Context.AddInverseArea(record); }
    void AddPath(const LensAreaRecord& record) override { m_Context.AddPath(record); }
    void AddBonusDistrict(const LensPlotRecord& record) override { m_Context.AddBonusDistrict(record); }
    void AddGrowthHex(const LensPlotRecord& record) override { m_Context.AddGrowthHex(record); }
    void AddAdjacencyArrows(const LensAdjacencyRecord& record) override { m_Context.AddAdjacencyArrows(record); }
    void AddNumber(int32_t number, PlotRef plot) override { m_Context.AddNumber(number, plot); }
    void AddYieldIcons(const LensAreaRecord& record) override { m_Context.AddYieldIcons(record); }
    void ClearLayer(const LensClearRecord& record) override { m_Context.ClearLayer(record); }
    void MoveLayer(const PlotRef* plots, uint32_t count, uint32_t fromLayer, uint32_t toLayer) override
    {
        m_Context.MoveLayer(plots, count, fromLayer, toLayer);
    }
    void MoveWholeLayer(uint32_t fromLayer, uint32_t toLayer) override { m_Context.MoveWholeLayer(fromLayer, toLayer); }
    void SetPlotVisibility(PlotRef plot, uint32_t state, uint32_t layer) override
    {
        m_Context.SetPlotVisibility(plot, state, layer);
    }
    void SetLayerVisibility(uint32_t state, uint32_t layer) override { m_Context.SetLayerVisibility(state, layer); }
    void LayerOn(uint32_t layer) override { m_Context.LayerOn(layer); }
    void LayerOff(uint32_t layer) override { m_Context.LayerOff(layer); }
    void FocusHex(const LensPlotRecord& record) override { m_Context.FocusHex(record); }
    void UnfocusHex(const LensPlotRecord& record) override { m_Context.UnfocusHex(record); }

    void RenderInstances(uint32_t worker, const RenderView& view) override { m_Context.RenderInstances(worker, view); }
    void SubmitInstances(const RenderView& view, Graphics::CommandStream& stream, uint16_t colour,
                         uint16_t depth) override
    {
        m_Context.SubmitInstances(view, stream, colour, depth);
    }

    // Both references point into this object and end with it.
    LensModelSystem& System() override { return m_System; }
    LensModelContext& Context() override { return m_Context; }

private:
    // Keep this above m_Context: the system then exists before the context is built and is still
    // there while the context's destructor runs, so a pointer taken in Load does not dangle.
    LensModelSystem m_System;
    LensModelContext m_Context;
};
} // namespace

std::unique_ptr<WorldViewLensModels> MakeWorldViewLensModels()
{
    // The caller holds the base type; its virtual destructor makes deletion through that pointer
    // destroy both members.
    return std::make_unique<LensModelsFace>();
}
} // namespace LensModels

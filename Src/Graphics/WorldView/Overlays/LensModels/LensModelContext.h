#pragma once
// The world view's front object for lens models: the lens records of the event handlers
// applied to the lens-model system (adding, removing, moving and showing instances, switching
// layers) and, per frame, the shown instances turned into draw records.
#include "Graphics/Common/ProgramHandleSet.h"
#include <cstdint>

#include "Graphics/WorldView/Overlays/LensModels/LensModelSystem.h"

namespace Graphics
{
class CommandStream;
class StateSort;
} // namespace Graphics
struct RenderView;

namespace LensModels
{
struct PlotRef
{
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const PlotRef&) const = default;
};
// A plot key: x in the low 32 bits, y in the high.
inline PlotRef PlotOfKey(uint64_t key)
{
    return {static_cast<int32_t>(static_cast<uint32_t>(key)), static_cast<int32_t>(static_cast<uint32_t>(key >> 32))};
}

inline constexpr uint32_t kMaxRecordPlots = 64;
inline constexpr uint32_t kMaxRecordLinks = 64;

struct LensLink
{
    uint32_t overlayHash = 0;
    PlotRef from;
    PlotRef to;
};

// An area or path record, counts already capped to the room the record has.
struct LensAreaRecord
{
    uint32_t styleHash = 0;
    uint32_t layer = 0;
    uint32_t plotCount = 0;
    PlotRef plots[kMaxRecordPlots];
    uint32_t linkCount = 0;
    LensLink links[kMaxRecordLinks];
};

struct LensClearRecord
{
    uint32_t layer = 0;
    uint32_t plotCount = 0;
    PlotRef plots[kMaxRecordPlots];
    bool clearAll = false;
};

// A model on one plot: bonus districts, growth hexes (with a value), focus and unfocus.
struct LensPlotRecord
{
    PlotRef plot;
    uint32_t overlayHash = 0;
    uint32_t layer = 0;
    float value = 0.0f;
};

struct LensAdjacencyRecord
{
    PlotRef plot;
    uint32_t overlayHash = 0;
    int32_t direction = 0;
    int32_t kind = 0;
    uint32_t layer = kAdjacencyLayer;
};

// How many draw parts a model has and the geometry id its draws name (the first part's).
struct LensModelDrawParts
{
    uint32_t count = 0;
    uint32_t geometryId = 0;
};
using DrawPartsOf = LensModelDrawParts (*)(const LensModelEntry& model, void* user);

inline constexpr uint32_t kMaxMapCopies = 4;
inline constexpr uint16_t kLensModelPass = 54;
inline constexpr uint16_t kLensHandleSetTag = 42;

class LensModelContext
{
public:
    ~LensModelContext();
    void Attach(LensModelSystem* target) { system = target; }
    LensModelSystem* System() const { return system; }

    // Releases what a previous game left (the state sort, the constant buffers).
    void Init();
    // The constant buffers and the state sort; false when either cannot be had.
    bool Load(LensModelSystem* target);
    void SetDrawParts(DrawPartsOf partsOf, void* user);
    // The shown instances in the view's ground window as draw records; animation advances.
    void RenderInstances(uint32_t worker, const RenderView& view);
    // Records the frame's draws for each map copy, pass 1 then pass 2, into the stream.
    void SubmitInstances(const RenderView& view, Graphics::CommandStream& stream, uint16_t colour, uint16_t depth);
    Graphics::StateSort* Sort() const { return stateSort; }
    uint16_t ConstantBuffer(uint32_t copy) const { return copy < kMaxMapCopies ? constantBuffers[copy] : 0; }
    uint16_t HandleSet() const { return program.handleSet; }
    // Draws appended by the last RenderInstances.
    uint32_t LastDrawCount() const { return lastDraws; }

    void AddArea(const LensAreaRecord& record);
    void AddInverseArea(const LensAreaRecord& record);
    void AddPath(const LensAreaRecord& record);
    void AddBonusDistrict(const LensPlotRecord& record);
    void AddGrowthHex(const LensPlotRecord& record);
    void AddAdjacencyArrows(const LensAdjacencyRecord& record);
    // The number's digits along a path, ones digit first; a negative number places nothing.
    void AddNumber(int32_t number, PlotRef plot);
    void AddYieldIcons(const LensAreaRecord& record);
    void ClearLayer(const LensClearRecord& record);
    void MoveLayer(const PlotRef* plots, uint32_t count, uint32_t fromLayer, uint32_t toLayer);
    // Every instance of fromLayer anywhere on the map.
    void MoveWholeLayer(uint32_t fromLayer, uint32_t toLayer);
    void SetPlotVisibility(PlotRef plot, uint32_t state, uint32_t layer);
    void SetLayerVisibility(uint32_t state, uint32_t layer);
    void LayerOn(uint32_t layer);
    void LayerOff(uint32_t layer);
    void FocusHex(const LensPlotRecord& record);
    void UnfocusHex(const LensPlotRecord& record);

    // The neighbour of a plot in a gameplay direction (0 north-east .. 5 north-west), unwrapped.
    static PlotRef Neighbour(PlotRef plot, int32_t direction);

private:
    // New instances from every definition of an overlay; false when it has none.
    bool AddFromDefs(uint32_t overlayHash, uint32_t layer, PlotRef holder, PlotRef target,
                     LensModelCell** touched = nullptr);
    LensModelSystem* system = nullptr;
    uint16_t constantBuffers[kMaxMapCopies] = {};
    Graphics::ProgramHandleSet program;
    Graphics::StateSort* stateSort = nullptr;
    DrawPartsOf m_PartsOf = nullptr;
    void* m_PartsUser = nullptr;
    uint32_t lastDraws = 0;
};

// The animation value of an instance for this frame; advances its time as the instance's type says.
float AdvanceAnimation(LensModelInstance& instance, float dt, uint32_t& variant);
} // namespace LensModels

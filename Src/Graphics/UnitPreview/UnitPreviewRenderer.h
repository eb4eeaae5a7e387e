#pragma once
// The unit previewer: the external renderer "UnitPreview" of render controls. It hands out
// four preview slots (a control's view is its slot index plus 1), keeps the unit each slot
// shows, and draws only while the game view has enabled it.
#include <atomic>
#include <cstdint>
#include <memory>

#include "Graphics/Scene/Effects/VisualEffectContext.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/Blitter.h"
#include "Graphics/UnitPreview/UnitPreviewCameras.h"
#include "Graphics/UnitPreview/UnitPreviewView.h"
#include "KilnUI/Render/RenderTypes.h"
#include "Types/Math/ZhqMatrixRow.h"

namespace Graphics
{
class CommandStream;
class UnitContext;

constexpr uint32_t kUnitPreviewSlotCount = 4;

// What the world view hands over when it has loaded.
struct UnitPreviewSetup
{
    VisualEffectSystem* effectSystem = nullptr;
    UnitContext* unitContext = nullptr;
    uint16_t shadowDepthTarget = 0;
    uint16_t shadowMap = 0;
    uint16_t shadowOsmTarget = 0;
    bool shadowsOn = false;
    // The world view's view-constant set; each slot makes its two sets alike (0: none).
    uint16_t viewConstants = 0;
};

// The world view's frame targets of the last captured frame.
struct UnitPreviewFrameTargets
{
    uint16_t colour = 0;
    uint16_t depth = 0;
    uint16_t third = 0;
};

// The world view's lighting constants of the last captured frame.
struct UnitPreviewLighting
{
    static constexpr uint32_t kVectors = 17;
    float vectors[kVectors][4] = {};
};

struct UnitPreviewSlot
{
    double time = 0.0; // captured time steps of the frames the slot was drawn in
    float bounds[4] = {-64.0f, -64.0f, 64.0f, 64.0f};
    uint32_t cameraNameHash = 0;  // set when the unit context builds the slot's unit
    DynLightGridRecord lightGrid; // the light grid of the slot's scene
    // Times the slot's unit was built (set, or rebuilt after a "Units" art change).
    uint32_t builds = 0;
    // The last drawing's view: its camera's matrices, shadow set-up and the region of the
    // frame targets it used, twice the render texture's width and height.
    UnitPreviewView renderView;
    // The slot's own commands; made when the slot is handed out, gone when it is freed.
    CommandStream* stream = nullptr;
    // Reduces the drawn region into the control's texture.
    ::Blitter blitter;
    // The previewed unit's models and effects; the effects are bound to the models, whose
    // triggers play into the effects' own system. Held by pointer: slots are assigned afresh,
    // a system is never moved.
    std::unique_ptr<ModelVisSystem> models = std::make_unique<ModelVisSystem>();
    VisualEffectContext effects;
    // The setup of the load the slot was handed out under.
    UnitPreviewSetup setup;
    // View constants of the main passes (A) and of the shadow passes (B).
    uint16_t constantsA = 0;
    uint16_t constantsB = 0;
};

class UnitPreviewRenderer final : public KilnUI::IExternalRenderer
{
public:
    // The program's one previewer.
    static UnitPreviewRenderer& Get();

    // The lowest free slot plus 1; 0 when all four are handed out.
    uint64_t RegisterView() override;
    // Frees the slot; its unit and state stay. Views not handed out are ignored.
    void ReleaseView(uint64_t view) override;
    void Render(const KilnUI::ExternalRenderRequest* requests, uint32_t count) override;

    void Enable() { m_bEnabled = true; }
    void Disable() { m_bEnabled = false; }
    bool IsEnabled() const { return m_bEnabled; }

    // The slot shows that unit (state 1) / nothing (state 0). Unknown views do nothing.
    void SetUnit(uint64_t view, uint64_t unitId);
    void ClearUnit(uint64_t view);
    // The light grid of a slot's scene, whose constants every drawing writes. Unknown views do
    // nothing.
    void SetLights(uint64_t view, const DynLightGridRecord& grid);
    // Unit 0, state 0 for a slot whether or not it is handed out (a new load).
    void ClearSlotUnit(uint32_t slot);
    uint64_t GetUnit(uint32_t slot) const { return slot < kUnitPreviewSlotCount ? m_Units[slot] : 0; }
    uint32_t GetUnitState(uint32_t slot) const { return slot < kUnitPreviewSlotCount ? m_UnitStates[slot] : 0; }
    bool IsSlotUsed(uint32_t slot) const { return slot < kUnitPreviewSlotCount && (m_UsedSlots >> slot & 1u) != 0; }
    const UnitPreviewSlot* GetSlot(uint32_t slot) const
    {
        return slot < kUnitPreviewSlotCount ? &m_Slots[slot] : nullptr;
    }

    // The "Units" art changed: the next captured frame rebuilds the units of the slots in use.
    // Any thread (art listeners run on job workers).
    void NotifyUnitsArtChanged() { m_bUnitsDirty.store(true, std::memory_order_release); }
    // Every world-view frame: keeps the time step (and the frame targets) and runs a pending
    // rebuild.
    void CaptureFrame(float timeStep);
    void CaptureFrame(float timeStep, const UnitPreviewFrameTargets& targets,
                      const UnitPreviewLighting& lighting = UnitPreviewLighting{});
    const UnitPreviewLighting& GetLighting() const { return m_Lighting; }

    // A world-view load: the setup is kept and the previewer's own command stream made.
    void Load(const UnitPreviewSetup& setup);
    // A world-view initialisation: the setup is forgotten and the own stream released.
    void Unload();
    const UnitPreviewSetup& GetSetup() const { return m_Setup; }
    CommandStream* GetCommandStream() const { return m_pStream; }

    UnitPreviewCameras& Cameras() { return m_Cameras; }
    // Back to the state at program start (no slot used, no unit, disabled).
    void Reset();

private:
    // The slot index of a view handed out, or -1.
    int32_t SlotOfView(uint64_t view) const;
    void BuildUnit(uint32_t slot);
    static void ResetSlotSets(UnitPreviewSlot& slot);
    // The slot's sets brought up to the frame before its passes are recorded.
    void DrawScene(UnitPreviewSlot& slot) const;
    // The slot's view for a render texture of width x height; writes its constant sets.
    void PrepareView(UnitPreviewSlot& slot, uint32_t width, uint32_t height) const;
    static void WriteConstants(const UnitPreviewSlot& slot);
    // Background and shadow clears of a slot on its stream, each submitted at once.
    void Compose(UnitPreviewSlot& slot, const KilnUI::ExternalRenderRequest& request) const;
    static void ReleaseSlotStream(UnitPreviewSlot& slot);

    UnitPreviewSlot m_Slots[kUnitPreviewSlotCount];
    uint64_t m_Units[kUnitPreviewSlotCount] = {};
    uint32_t m_UnitStates[kUnitPreviewSlotCount] = {};
    uint64_t m_UsedSlots = 0;
    float m_fTimeStep = 0.0f;
    bool m_bEnabled = false;
    std::atomic<bool> m_bUnitsDirty{false};
    UnitPreviewCameras m_Cameras;
    UnitPreviewSetup m_Setup;
    UnitPreviewFrameTargets m_Frame;
    UnitPreviewLighting m_Lighting;
    CommandStream* m_pStream = nullptr;
};
} // namespace Graphics

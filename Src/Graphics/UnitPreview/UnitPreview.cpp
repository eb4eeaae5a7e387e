/*
 * Passes the unit preview calls of the world view and the UI on to one shared renderer object.
 * Registration connects that renderer's cameras and a change listener to the art definitions, and
 * loading hands it the setup and offers it to the UI manager. Enabling, choosing units and
 * capturing frames then act on that same object.
 */
#include "Graphics/UnitPreview/UnitPreview.h"

#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/UnitPreview/UnitPreviewRenderer.h"
#include "KilnUI/Manager/UIManager.h"

namespace Graphics
{
namespace
{
// Told on a job worker: it only raises the renderer's flag, which the next captured frame
// takes on the main thread.
class UnitsArtListener final : public IArtDefListener
{
public:
    void OnArtDefsChanged(uint32_t) override { UnitPreviewRenderer::Get().NotifyUnitsArtChanged(); }
};
} // namespace

void UnitPreview_RegisterArtDefConsumers(ArtDefManager& manager)
{
    // The manager is given pointers to this and to the root names below, so both are static and
    // outlive the call.
    static UnitsArtListener unitsListener;
    static constexpr const char* kRoots[] = {"PreviewCams"};
    manager.RegisterConsumer("UIPreview", &UnitPreviewRenderer::Get().Cameras(), 1, kRoots);
    manager.RegisterListener("Units", &unitsListener);
}

void UnitPreview_Reset()
{
    UnitPreviewRenderer::Get().Disable();
    UnitPreviewRenderer::Get().Unload();
}

void UnitPreview_Load(const UnitPreviewSetup& setup)
{
    UnitPreviewRenderer& renderer = UnitPreviewRenderer::Get();
    // Disabled before the setup is replaced, so a loaded preview stays off until
    // UnitPreview_Enable is called.
    renderer.Disable();
    renderer.Load(setup);
    for (uint32_t slot = 0; slot < kUnitPreviewSlotCount; ++slot)
        renderer.ClearSlotUnit(slot);
    // Without a UI manager the registration is skipped and the rest of the load still holds.
    if (KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal())
        manager->RegisterExternalRenderer("UnitPreview", &renderer);
}

void UnitPreview_CaptureFrame(float timeStep, const UnitPreviewFrameTargets& targets,
                              const UnitPreviewLighting& lighting)
{
    UnitPreviewRenderer::Get().CaptureFrame(timeStep, targets, lighting);
}

void UnitPreview_Enable()
{
    UnitPreviewRenderer::Get().Enable();
}

void UnitPreview_Disable()
{
    UnitPreviewRenderer::Get().Disable();
}

void UnitPreview_SetUnit(uint64_t instance, uint64_t unitId)
{
    UnitPreviewRenderer::Get().SetUnit(instance, unitId);
}

void UnitPreview_ClearUnit(uint64_t instance)
{
    UnitPreviewRenderer::Get().ClearUnit(instance);
}

const UnitPreviewSetup& UnitPreview_GetSetup()
{
    return UnitPreviewRenderer::Get().GetSetup();
}
} // namespace Graphics

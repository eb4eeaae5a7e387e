#pragma once
// The unit previewer as the world view, the game view and the UI table drive it.
#include <cstdint>

#include "Graphics/UnitPreview/UnitPreviewRenderer.h"

class ArtDefManager;

namespace Graphics
{
// The camera consumer "UIPreview" (configured from its "PreviewCams") and the listener of the
// consumer "Units" (a change rebuilds the previewed units at the next captured frame).
void UnitPreview_RegisterArtDefConsumers(ArtDefManager& manager);
// World-view initialisation: disabled and the setup forgotten.
void UnitPreview_Reset();
// End of the world view's load: disabled, the setup kept, every slot's unit cleared, and the
// previewer registered with the UI manager as "UnitPreview" (once; later loads are ignored by
// the manager).
void UnitPreview_Load(const UnitPreviewSetup& setup);
// Every world-view frame.
void UnitPreview_CaptureFrame(float timeStep, const UnitPreviewFrameTargets& targets = {},
                              const UnitPreviewLighting& lighting = UnitPreviewLighting{});
void UnitPreview_Enable();
void UnitPreview_Disable();
// instance: the render control's view (slot + 1).
void UnitPreview_SetUnit(uint64_t instance, uint64_t unitId);
void UnitPreview_ClearUnit(uint64_t instance);
// The setup of the last load (zeros after a reset).
const UnitPreviewSetup& UnitPreview_GetSetup();
} // namespace Graphics

#pragma once
// The world-view state the UI's world anchors project with, published from the game view's
// 3D view each frame before the UI update.
struct RenderGlobalsShadowCascades;

namespace App
{
// From the frame's shadow cascades (RenderView::GetShadowCascades), one per visible wrapped
// copy of the map (at most four): per copy its offset (s, 0, 0) and Translation(s, 0, 0) x the
// camera's view; the camera's projection. One computation serves the render globals and the UI.
void PublishWorldAnchorState(const RenderGlobalsShadowCascades& cascades);
// Zero copies: every world anchor hides (the game view has ended).
void ClearWorldAnchorState();
} // namespace App

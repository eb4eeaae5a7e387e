#pragma once
// The world-view state the UI's world anchors project with, published from the game view's
// 3D view each frame before the UI update.
struct RenderView;

namespace App
{
// The view's visible wrapped copies (at most four): per copy its offset ((first + i) x the
// wrap width, 0, 0) and the translation to it times the camera's view; the camera's projection.
void PublishWorldAnchorState(const RenderView& view);
// Zero copies: every world anchor hides (the game view has ended).
void ClearWorldAnchorState();
} // namespace App

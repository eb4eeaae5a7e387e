#pragma once
// Stand-in for the UI previewer, replaced by the app UI layer: it keeps the game-view-active
// flag (the previewer draws only while it is set) and records each change in
// Platform::StandInTrace.
namespace App
{
namespace UIPreview
{
void SetGameViewActive(bool active);
bool IsGameViewActive();
} // namespace UIPreview
} // namespace App

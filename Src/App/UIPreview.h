#pragma once
// The game view's switch of the unit previewer: enables it while the game view runs and
// keeps the flag.
namespace App
{
namespace UIPreview
{
void SetGameViewActive(bool active);
bool IsGameViewActive();
} // namespace UIPreview
} // namespace App

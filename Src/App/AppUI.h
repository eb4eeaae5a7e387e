#pragma once
// The application's glue to the UI manager: the one place that knows the UI library, so the
// rest of the application stays the same when the UI is replaced.
#include <cstdint>

namespace AppHost
{
struct HostEvent;
}

namespace App
{
class Vlq6App;
struct RenderTargetBlock;

// Creates the UI manager with its layers at the given size and scale (the settings of
// SetupUI); false when it cannot start. The window (0: none) shows the UI's cursors.
bool CreateUI(int32_t width, int32_t height, float scale, int32_t maxTouch, uint32_t pointerFlags, uint64_t window = 0);
void DestroyUI();
bool HasUI();
void SetUICursorClip(bool on);
void SetUIResolution(int32_t width, int32_t height, float scale);
float GetUIPixelScale();
void SetUIPixelScale(float scale);
// Subscribes (or removes) the application's debug-console listener.
void ListenConsoleInput(Vlq6App* app, bool subscribe);
bool IsUIKeyDown(int32_t keyCode);
bool UITakesInput(AppHost::HostEvent& event);
// The UI update job, run inline: frame-globals notice, update, and render when rendering.
void UIUpdateJob(float frameTime, bool rendering, const RenderTargetBlock& targets);
void UIPostRender();
void UIDebugOverlays(float frameTime);
void UIWatcherUpdate();
void LoadDebugContext();
void UnloadDebugContext();
void ReleaseUITextures();
// Queues one debug-console command line, as typed.
void QueueConsoleCommand(const char* line, uint32_t length);
void PostUILogLine(const char* text);
void SetUIEventSystemId(uint32_t id);
// Prints the UI manager's texture table to the debug console, one line a texture, then the
// count and memory total.
void LogUITextures();
} // namespace App

#pragma once
// Outputs, display modes and the screen-mode step of start-up.
#include <cstdint>

class IDXGIOutput;
struct DXGI_MODE_DESC;

namespace Graphics::Internal
{
// The output the swap chain is on, or output 0 of slot 0's adapter before there is one: a new
// reference the caller releases; null (with a counted line) when there is none.
IDXGIOutput* GetCurrentDXGIOutput();
// 1 progressive when every mode of the format on the current output is (or there are none),
// 2 or 3 when every mode is upper- or lower-field-first, otherwise 0; 0 on any failure.
uint32_t GetDefaultDXGIScanlineOrder(uint32_t format);
// The output's mode nearest the request; a format without modes tries format 28 once.
bool GetNearestDXGIModeDesc(uint32_t width, uint32_t height, uint32_t refreshRate, uint32_t format,
                            DXGI_MODE_DESC* out);

// The back-buffer and depth formats start-up chose (the mode checks and the swap chain use
// the first).
void SetBackBufferFormat(uint32_t format, uint32_t depthFormat);
uint32_t GetBackBufferFormatSetting();
// The fullscreen flag of the last SetScreenMode.
bool GetWantFullscreen();

// Renderer::CheckScreenMode with the values given directly.
int32_t CheckScreenMode(uint32_t width, uint32_t height, int32_t sampleCount, int32_t quality, uint32_t refreshRate,
                        bool fullScreen, uint64_t window);
// Renderer::SetScreenMode with the values given directly.
int32_t SetScreenMode(uint32_t width, uint32_t height, int32_t sampleCount, int32_t quality, uint32_t refreshRate,
                      bool fullScreen, uint64_t window);
// Shut-down: the swap chain goes and the display state is forgotten.
void DestroySwapChain();
} // namespace Graphics::Internal

#pragma once
// What renderer start-up and shut-down share with the rest of the renderer.
#include <cstdint>

class ID3D12Device;
class IDXGIAdapter1;
class IDXGISwapChain3;

namespace Graphics::Internal
{
enum class StandInStart
{
    Go,
    AlreadyStarted,
    Refused, // a test asked for refusals
};
// Traces the start and answers the test refusals.
StandInStart BeginStandInStart(uint32_t width, uint32_t height, bool windowed);
// The device the texture and read-back helpers use (a new reference), with their own small
// direct list; false when those cannot be made.
bool AttachStandInDevice(ID3D12Device* device, IDXGIAdapter1* adapter);
// Takes over the reference.
void AttachSwapChain(IDXGISwapChain3* swapChain, bool fullScreen, bool vsync, uint32_t backBufferFormat);
void DestroySwapChain();
void MarkStandInStarted();
// Shader package, resource manager, transient pool, textures and the device reference.
void ReleaseStandInObjects();

// Screen-mode step (stand-in until screen modes are built): 0 valid, 2 no device, 4 invalid
// (no size, a size past 16384, or a sample count the format does not have).
int32_t CheckScreenMode(uint32_t width, uint32_t height, uint32_t sampleCount, uint32_t quality,
                        uint32_t refreshRate, bool fullScreen, uint64_t window, uint32_t backBufferFormat);
// Creates the swap chain of the mode on node 0's direct queue: 0 done; 1 no factory or no
// swap chain; otherwise CheckScreenMode's code.
int32_t SetScreenMode(uint32_t width, uint32_t height, uint32_t sampleCount, uint32_t quality,
                      uint32_t refreshRate, bool fullScreen, uint64_t window, bool vsync,
                      uint32_t backBufferFormat);

// Lists each node's direct and compute pools start with at the next start-up.
void SetPreallocatedListCounts(uint32_t direct, uint32_t compute);

// Whether the last shut-down's live-object report found device objects still alive.
bool ShutdownFoundLiveObjects();
} // namespace Graphics::Internal

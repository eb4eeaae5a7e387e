#pragma once
// What renderer start-up and shut-down share with the rest of the renderer.
#include <cstdint>

class ID3D12Device;
class IDXGIAdapter1;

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
void MarkStandInStarted();
// Shader package, resource manager, transient pool, textures and the device reference.
void ReleaseStandInObjects();

// Lists each node's direct and compute pools start with at the next start-up.
void SetPreallocatedListCounts(uint32_t direct, uint32_t compute);

// Whether the last shut-down's live-object report found device objects still alive.
bool ShutdownFoundLiveObjects();
} // namespace Graphics::Internal

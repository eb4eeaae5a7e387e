#pragma once
// What renderer start-up and shut-down share with the rest of the renderer.
#include <cstdint>

class ID3D12Device;

namespace Graphics::Internal
{
// The resource interface (texture slots, the shader package) starts last and goes first.
bool IsResourceInterfaceStarted();
// Takes a new reference to the device the shader package's pipelines are made on; false
// when there is none or one is attached already.
bool AttachResourceInterfaceDevice(ID3D12Device* device);
void MarkResourceInterfaceStarted();
// Shader package, resource manager, transient pool, textures and the device reference.
void ReleaseResourceInterface();

// The shared UI shader-set instances go with the resource lists they were taken from.
void ForgetUIShaderSets();

// Lists each node's direct and compute pools start with at the next start-up.
void SetPreallocatedListCounts(uint32_t direct, uint32_t compute);

// Whether the last shut-down's live-object report found device objects still alive.
bool ShutdownFoundLiveObjects();
} // namespace Graphics::Internal

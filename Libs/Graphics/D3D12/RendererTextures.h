#pragma once
// What the renderer's texture and depth-target calls ask of the resource manager, in plain
// arguments (the renderer's own records stay in Graphics/Renderer.h). Every call works at a
// handle the caller took from its resource list; false leaves the handle's records as they were.
#include "D3D12/D3D12.h"

#include <cstdint>

namespace Graphics::Internal
{
// Node 0's resource behind a texture or depth handle, with a new reference; null when the
// handle has none (or is a buffer texture).
ID3D12Resource* AcquireTextureResource(uint32_t handle);
ID3D12Resource* AcquireDepthResource(uint32_t handle);

struct RenderTextureShape
{
    uint32_t width;
    uint32_t height;
    uint32_t mipCount;  // resolved (no 0)
    uint32_t arraySize; // cubes for a cube texture
    uint32_t samples;
    uint32_t quality;
    uint32_t format;
    bool cube;
};
bool MakeRenderTextureAt(uint32_t handle, const RenderTextureShape& shape, const char* name, uint32_t flags);
bool MakeDepthTargetAt(uint32_t handle, uint32_t width, uint32_t height, uint32_t arraySize, uint32_t samples,
                       uint32_t quality, uint32_t format, uint32_t flags);
// Points a texture handle at a depth target's resource (a shader-resource view of it).
bool MakeDepthViewAt(uint32_t texture, uint32_t depth);
bool MakeTextureViewAt(uint32_t view, uint32_t source, uint32_t firstSlice, uint32_t sliceCount, uint32_t firstMip,
                       uint32_t mipCount, uint32_t flags);

// Empty textures with an upload space per frame (movie frames, lookup textures).
bool MakeDynamicTextureAt(uint32_t handle, uint32_t width, uint32_t height, uint32_t depth, uint32_t kind,
                          uint32_t format, uint32_t uploadSlices = 0);
// This frame's upload space of a dynamic texture with its row pitch and byte size; null
// ("Not a dynamic texture") otherwise.
uint8_t* MapDynamicTextureAt(uint32_t handle, uint64_t& rowPitch, uint64_t& byteSize);
// Queues the copy of this frame's upload space into the texture.
void UnmapDynamicTextureAt(uint32_t handle);
// Upload slice `slice` of a dynamic texture, and the copy of it into the texture.
uint8_t* MapDynamicTextureSliceAt(uint32_t handle, uint32_t slice, uint64_t& rowPitch, uint64_t& byteSize);
void UploadDynamicTextureSliceAt(uint32_t handle, uint32_t slice);

bool MakeStructuredBufferAt(uint32_t handle, uint32_t usage, uint32_t stride, uint32_t count, const void* data,
                            uint32_t flags);
bool MakeTypedBufferAt(uint32_t handle, uint32_t usage, uint32_t format, uint32_t count, const void* data,
                       uint32_t flags);
// A typed view of a vertex buffer's storage; false when the vertex buffer has none.
bool MakeVertexBufferTextureAt(uint32_t handle, uint32_t vertexBuffer, uint32_t format);
uint8_t* MapBufferTextureAt(uint32_t handle);
// Elements and bytes per element of a buffer texture; false for other handles.
bool GetBufferTextureShape(uint32_t handle, uint32_t& elements, uint32_t& elementBytes, uint32_t& format);

// Copies a rectangle (right/bottom exclusive, inside mip 0 of slice 0) into the texture's
// resource through a staging upload, recorded for the next upload flush. False when the
// handle has no texture resource or the rectangle lies outside it.
bool WriteTextureRegionAt(uint32_t handle, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom,
                          const uint8_t* data, uint32_t rowBytes);
} // namespace Graphics::Internal

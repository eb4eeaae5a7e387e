#pragma once
// What the recorders read of a texture or depth handle: the slot (which resource record backs
// the handle) and the texture record (shape, format, view descriptions). Handles index flat
// tables made once: 32,768 texture handles and 64 depth handles.
#include "Graphics/D3D12/BufferStorage.h"
#include "Graphics/D3D12/ResourceStates.h"

#include "D3D12/D3D12.h"

#include <cstdint>

namespace Graphics
{
constexpr uint32_t kTextureHandles = 32768;
constexpr uint32_t kDepthHandles = 64;

// Taken from the texture-record pool; one per texture or depth resource (all nodes).
struct TextureResourceRecord
{
    enum : uint32_t
    {
        kFrameSlotMask = 0x3F, // the staging slice of the last lock
        kDepthFormat = 0x40,
        kRenderTarget = 0x80,
    };
    TrackedResource tracked;
    ID3D12Resource* staging; // dynamic textures: three frame slices on an UPLOAD heap
    uint32_t flags;
    uint8_t free; // 1 while in the pool
};

struct TextureSlot
{
    enum : uint32_t
    {
        kBufferBlock = 0x1, // record is a buffer block (buffer textures)
    };
    TrackedResource* record; // a TextureResourceRecord, or a buffer block with kBufferBlock
    uint32_t flags;
};

// Sources of a texture handle's resource.
constexpr uint8_t kSourceCreated = 0;
constexpr uint8_t kSourceDynamic = 2;
constexpr uint8_t kSourceDepthView = 3;
// The view flags bit of a handle that shares another handle's resource (never releases it).
constexpr uint8_t kSharesResource = 0x1;

struct TextureViews
{
    D3D12_SHADER_RESOURCE_VIEW_DESC srv;
    D3D12_UNORDERED_ACCESS_VIEW_DESC uav;
    D3D12_RENDER_TARGET_VIEW_DESC rtv;
    TextureSlot* slot;
    uint32_t resourceFormat;
    uint32_t stagingSliceSize;
    uint16_t creationFlags;
    uint8_t source;
    uint8_t viewFlags;
    uint64_t sync[2]; // split-screen reconstruct
};

struct BufferTextureViews
{
    ResourceManager::BufferView view;
    ResourceManager::BufferAddress address;
};

// The device layer's record of a texture; callers of the renderer see its own TextureRecord.
struct DeviceTextureRecord
{
    uint8_t writable;
    uint8_t sampleCount;
    uint8_t sampleQuality;
    uint8_t mipCount;
    uint32_t width; // elements for buffer kinds
    uint16_t height;
    uint16_t depth;
    uint16_t arrayLayers;
    uint32_t byteSize;
    uint32_t sequence; // zeroed (release store) by every creation
    uint32_t bytesPerElement;
    uint32_t format; // 1,000: structured buffer
    uint32_t kind;   // TextureKind
    union
    {
        TextureViews texture;      // kinds 0-4
        BufferTextureViews buffer; // kinds 5-6
    };
};

constexpr uint32_t kStructuredFormat = 1000;

struct DepthSlot
{
    TrackedResource* record; // a TextureResourceRecord
    uint32_t flags;
    uint16_t requestedFormat;
};

struct DepthRecord
{
    DepthSlot* slot;
    uint32_t depthFormat;
    uint32_t stagingSliceSize; // 0
    uint8_t source;            // 0
    uint8_t viewFlags;
    D3D12_DEPTH_STENCIL_VIEW_DESC dsv;
    uint16_t shaderFormat;
    uint16_t width;
    uint16_t height;
    uint16_t arraySize;
    uint8_t sampleCount;
    uint8_t kind; // 0 2-D, 3 2-D array, 2 cube, 4 cube array
};

// The tables (made on first use, kept for the process). Handles are checked by callers.
TextureSlot& GetTextureSlot(uint32_t handle);
DeviceTextureRecord& GetTextureRecord(uint32_t handle);
DepthSlot& GetDepthSlot(uint32_t handle);
DepthRecord& GetDepthRecord(uint32_t handle);

inline TextureResourceRecord* AsTextureResource(TrackedResource* record)
{
    return reinterpret_cast<TextureResourceRecord*>(record);
}
} // namespace Graphics

#pragma once
// Slots in shared typed buffers that shaders read by element index: every wall run keeps its
// resampled curve here, so all pieces of all runs read their curve from a few buffers. Each
// buffer has a processor-side shadow; slots are written there and changed buffers are uploaded
// once per frame, whole. Main thread only.
#include <cstdint>
#include <vector>

namespace WorldView
{
// The renderer calls behind the buffers (tests record them instead).
struct TBufferDevice
{
    // A shader-readable typed buffer of `count` elements; 0 when refused.
    uint16_t (*create)(uint32_t kind, uint32_t format, uint32_t count, const char* name) = nullptr;
    // This frame's writable memory of the whole buffer, its shader view renewed; null when refused.
    uint8_t* (*renew)(uint16_t handle, uint32_t threadSlot) = nullptr;
    void (*release)(uint16_t handle) = nullptr;
};
// The program's renderer.
TBufferDevice RendererTBufferDevice();

struct TBufferSlot
{
    uint8_t startBlock = 0;
    uint16_t buffer = 0; // 0: no slot
    const uint8_t* shadow = nullptr;

    // The element index the shaders are given.
    uint32_t FirstElement() const { return startBlock * 16u; }
    bool IsValid() const { return shadow != nullptr; }
};

class TBufferManager
{
public:
    static constexpr uint32_t kElements = 512;
    static constexpr uint32_t kBlockElements = 16;
    static constexpr uint32_t kBlocks = kElements / kBlockElements;

    TBufferManager() = default;
    ~TBufferManager() { Shutdown(); }
    TBufferManager(const TBufferManager&) = delete;
    TBufferManager& operator=(const TBufferManager&) = delete;

    // Kind 1 and format 41 (one float) in the dynamic geometry.
    void Configure(uint32_t kind, uint32_t format, TBufferDevice device = RendererTBufferDevice());
    // First fit over blocks of 16 elements; a request above one buffer takes a whole new one and
    // keeps its first 512 elements. No slot for n <= 0 or when no buffer can be made.
    TBufferSlot Allocate(int32_t n, const void* data);
    // Clears only bits that are set, so a second release or a foreign slot harms nothing.
    void Release(const TBufferSlot& slot);
    void Upload(uint32_t threadSlot);
    // Releases every buffer and its shadow.
    void Shutdown();

    struct BufferInfo
    {
        uint16_t handle;
        uint32_t used;
        uint32_t continuation;
        bool dirty;
    };
    uint32_t GetBufferCount() const { return static_cast<uint32_t>(m_Buffers.size()); }
    BufferInfo GetBufferInfo(uint32_t index) const;
    uint32_t GetElementBytes() const { return m_ElementBytes; }

private:
    struct Buffer
    {
        bool dirty = false;
        uint8_t* shadow = nullptr;
        uint16_t handle = 0;
        uint32_t used = 0;
        uint32_t continuation = 0;
    };
    bool Fits(const Buffer& buffer, uint32_t start, uint32_t extra) const;
    Buffer* AddBuffer();

    uint32_t m_Kind = 1;
    uint32_t m_Format = 41;
    uint32_t m_ElementBytes = 4;
    TBufferDevice m_Device;
    std::vector<Buffer> m_Buffers;
};
} // namespace WorldView

/*
 * Packs many small runs of elements into a few shared buffers of 32 blocks each. Allocate marks
 * blocks in two bit masks, one for the first block of a slot and one for the blocks that follow
 * it, copies the data into the shadow and marks the buffer dirty. Upload later copies dirty
 * shadows to the device, and Release frees the blocks but keeps the buffer for reuse. Configure
 * comes first, since without a device no buffer can be made.
 */
#include "Graphics/WorldView/Landmarks/TBufferManager.h"

#include "Graphics/Renderer.h"
#include "Platform/Memory.h"
#include "Texture/Texture.h"

#include <algorithm>
#include <cstring>

namespace WorldView
{
namespace
{
uint16_t RendererCreate(uint32_t kind, uint32_t format, uint32_t count, const char*)
{
    return Graphics::Renderer::CreateTypedBuffer(kind, format, count, nullptr, 0);
}

uint8_t* RendererRenew(uint16_t handle, uint32_t)
{
    return Graphics::Renderer::MapBufferTexture(handle);
}

void RendererRelease(uint16_t handle)
{
    Graphics::Renderer::ReleaseTexture(handle);
}

// block must stay below 32, the width of the mask; kBlocks is exactly 32.
uint32_t Bit(uint32_t block)
{
    return 1u << block;
}
} // namespace

TBufferDevice RendererTBufferDevice()
{
    return {&RendererCreate, &RendererRenew, &RendererRelease};
}

void TBufferManager::Configure(uint32_t kind, uint32_t format, TBufferDevice device)
{
    m_Kind = kind;
    m_Format = format;
    const uint32_t bits = Texture::GetBitsPerPixel(format);
    // Formats under 8 bits per pixel, 0 included, count as 4 bytes. Shadows are sized and
    // addressed with this value, so it must not change while buffers exist.
    m_ElementBytes = bits >= 8 ? bits / 8 : 4;
    m_Device = device;
}

// Blocks start to start + extra must lie inside the buffer and be free in both masks.
bool TBufferManager::Fits(const Buffer& buffer, uint32_t start, uint32_t extra) const
{
    if (start + extra >= kBlocks)
        return false;
    const uint32_t taken = buffer.used | buffer.continuation;
    for (uint32_t b = start; b <= start + extra; ++b)
        if (taken & Bit(b))
            return false;
    return true;
}

TBufferManager::Buffer* TBufferManager::AddBuffer()
{
    if (!m_Device.create)
        return nullptr;
    const uint16_t handle = m_Device.create(m_Kind, m_Format, kElements, "TBufferManager");
    if (handle == 0)
        return nullptr;
    Buffer buffer;
    buffer.handle = handle;
    buffer.shadow = static_cast<uint8_t*>(Platform::AllocateAligned(size_t{kElements} * m_ElementBytes, 16));
    // The device buffer already exists, so it is given back before failing.
    if (!buffer.shadow)
    {
        if (m_Device.release)
            m_Device.release(handle);
        return nullptr;
    }
    // Uploads copy the whole shadow, so blocks not yet handed out need defined contents too.
    std::memset(buffer.shadow, 0, size_t{kElements} * m_ElementBytes);
    m_Buffers.push_back(buffer);
    return &m_Buffers.back();
}

TBufferSlot TBufferManager::Allocate(int32_t n, const void* data)
{
    if (n <= 0)
        return {};
    // 40 elements take 3 blocks: extra = 55 / 16 - 1 = 2.
    const uint32_t count = static_cast<uint32_t>(n);
    // Blocks beyond the first: ceil(n / 16) - 1.
    const uint32_t extra = count <= kBlockElements ? 0u : (count + kBlockElements - 1) / kBlockElements - 1;
    Buffer* chosen = nullptr;
    uint32_t start = 0;
    for (Buffer& buffer : m_Buffers)
    {
        for (uint32_t d = 0; d < kBlocks && !chosen; ++d)
            if (Fits(buffer, d, extra))
            {
                chosen = &buffer;
                start = d;
            }
        if (chosen)
            break;
    }
    if (!chosen)
    {
        chosen = AddBuffer();
        if (!chosen)
            return {};
        start = 0;
    }
    // 600 elements give extra = 37, which fits no buffer, so a new one is made; last is cut to 31
    // and 512 elements are copied.
    const uint32_t last = std::min(start + extra, kBlocks - 1);
    chosen->used |= Bit(start);
    for (uint32_t b = start + 1; b <= last; ++b)
        chosen->continuation |= Bit(b);
    chosen->dirty = true;
    const uint32_t first = start * kBlockElements;
    const uint32_t copied = std::min(count, kElements - first);
    // Without data the blocks keep what the shadow held before.
    if (data)
        std::memcpy(chosen->shadow + size_t{first} * m_ElementBytes, data, size_t{copied} * m_ElementBytes);
    return {static_cast<uint8_t>(start), chosen->handle, chosen->shadow};
}

void TBufferManager::Release(const TBufferSlot& slot)
{
    if (slot.buffer == 0 || slot.startBlock >= kBlocks)
        return;
    for (Buffer& buffer : m_Buffers)
    {
        if (buffer.handle != slot.buffer)
            continue;
        buffer.used &= ~Bit(slot.startBlock);
        // The run ends at the first block without a continuation bit. The next slot starts with a
        // used bit instead, so it is left alone.
        for (uint32_t b = slot.startBlock + 1u; b < kBlocks && (buffer.continuation & Bit(b)); ++b)
            buffer.continuation &= ~Bit(b);
        return;
    }
}

void TBufferManager::Upload(uint32_t threadSlot)
{
    for (Buffer& buffer : m_Buffers)
    {
        if (!buffer.dirty)
            continue;
        uint8_t* memory = m_Device.renew ? m_Device.renew(buffer.handle, threadSlot) : nullptr;
        // Refused: the buffer stays dirty and is tried again next frame.
        if (!memory)
            continue;
        std::memcpy(memory, buffer.shadow, size_t{kElements} * m_ElementBytes);
        buffer.dirty = false;
    }
}

// Runs from the destructor as well; a second call finds an empty list. Shadow pointers in slots
// still held end here.
void TBufferManager::Shutdown()
{
    for (Buffer& buffer : m_Buffers)
    {
        if (m_Device.release)
            m_Device.release(buffer.handle);
        Platform::Free(buffer.shadow);
    }
    m_Buffers.clear();
}

TBufferManager::BufferInfo TBufferManager::GetBufferInfo(uint32_t index) const
{
    if (index >= m_Buffers.size())
        return {0, 0, 0, false};
    const Buffer& buffer = m_Buffers[index];
    return {buffer.handle, buffer.used, buffer.continuation, buffer.dirty};
}
} // namespace WorldView

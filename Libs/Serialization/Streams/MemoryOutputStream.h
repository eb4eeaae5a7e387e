#pragma once
// Output stream into a growable memory buffer.
#include "Platform/MemoryBuffer.h"
#include "Serialization/Streams/OutputStream.h"

namespace Serialization
{
class MemoryOutputStream final : public OutputStream
{
public:
    MemoryOutputStream() = default;
    // Growth increment: extra bytes taken whenever the buffer must grow (0: just enough).
    MemoryOutputStream(Platform::Allocator* allocator, uint64_t capacity, uint64_t growth = 0);

    void Open(Platform::Allocator* allocator, uint64_t capacity);
    void SetGrowthIncrement(uint64_t growth) { m_uiGrowth = growth; }

    bool IsValid() const override { return m_Buffer.GetAllocator() != nullptr || m_Buffer.Data() != nullptr; }
    uint64_t GetPosition() const override { return m_Buffer.Size(); }
    // Sets the used size (never past the capacity).
    void SetPosition(uint64_t position) override { m_Buffer.SetSize(position); }
    // 0 on success, 1 when the buffer cannot grow.
    int Write(const Platform::MemoryBuffer& buffer) override;
    int Write(const void* data, uint64_t size) override;
    bool IsMemoryBacked() const override { return true; }

    const Platform::MemoryBuffer& GetBuffer() const { return m_Buffer; }
    Platform::MemoryBuffer& GetBuffer() { return m_Buffer; }
    const uint8_t* GetData() const { return m_Buffer.Data(); }
    uint64_t GetSize() const { return m_Buffer.Size(); }

private:
    Platform::MemoryBuffer m_Buffer;
    uint64_t m_uiGrowth = 0;
};
} // namespace Serialization

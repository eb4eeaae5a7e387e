#pragma once
// Input stream over memory it does not own. Aligned reads without forceCopy into an empty
// buffer only point the buffer at the stream's memory.
#include "Serialization/Streams/InputStream.h"

namespace Serialization
{
class PackageMemoryStream final : public InputStream
{
public:
    PackageMemoryStream() = default;
    PackageMemoryStream(const void* data, uint64_t size) { SetData(data, size); }

    // Points the stream at the buffer's data and used size, position 0.
    void SetBuffer(const Platform::MemoryBuffer& buffer);
    void SetData(const void* data, uint64_t size);

    bool IsValid() const override { return m_pData != nullptr; }
    uint64_t GetSize() const override { return m_uiSize; }
    uint64_t GetPosition() const override { return m_uiPosition; }
    void SetPosition(uint64_t position) override { m_uiPosition = position; }
    uint64_t Read(const ReadRequest& request, Platform::MemoryBuffer& buffer, bool forceCopy) override;
    bool IsMemoryBacked() const override { return true; }
    // The caller's bytes may be changed by the load and are not read after it.
    void LendWritable(void* data, uint64_t size)
    {
        SetData(data, size);
        m_bWritable = true;
    }
    bool LendsWritableMemory() const override { return m_bWritable; }

private:
    const uint8_t* m_pData = nullptr;
    uint64_t m_uiPosition = 0;
    uint64_t m_uiSize = 0;
    bool m_bWritable = false;
};
} // namespace Serialization

#pragma once
// The input stream every received packet and reassembled message is read from: memory it
// does not own, with the bytes in reach of NetWire's field readers without a virtual call
// per field.
#include "Serialization/Streams/InputStream.h"

#include <cstdint>
#include <memory>

class NetPacketStream final : public Serialization::InputStream
{
public:
    NetPacketStream() = default;
    NetPacketStream(const void* data, uint64_t size) { SetData(data, size); }

    void SetData(const void* data, uint64_t size)
    {
        m_pData = static_cast<const uint8_t*>(data);
        m_uiSize = data ? size : 0;
        m_uiPosition = 0;
    }
    const uint8_t* GetData() const { return m_pData; }
    // The buffer the bytes live in, when a reader may keep a view of them (a reassembled
    // message); null for a packet that is only lent for the call.
    void SetOwner(std::shared_ptr<const uint8_t[]> owner) { m_owner = std::move(owner); }
    const std::shared_ptr<const uint8_t[]>& GetOwner() const { return m_owner; }
    // The bytes from the position on (0 past the end).
    uint64_t GetLeft() const { return m_uiPosition < m_uiSize ? m_uiSize - m_uiPosition : 0; }
    const uint8_t* GetCursor() const { return m_pData + m_uiPosition; }
    void Advance(uint64_t count) { m_uiPosition += count; }

    bool IsValid() const override { return m_pData != nullptr; }
    uint64_t GetSize() const override { return m_uiSize; }
    uint64_t GetPosition() const override { return m_uiPosition; }
    void SetPosition(uint64_t position) override { m_uiPosition = position; }
    uint64_t Read(const Serialization::ReadRequest& request, Platform::MemoryBuffer& buffer, bool forceCopy) override;
    uint64_t ReadInto(const Serialization::ReadRequest& request, void* destination, uint64_t size) override;
    bool IsMemoryBacked() const override { return true; }

private:
    const uint8_t* m_pData = nullptr;
    std::shared_ptr<const uint8_t[]> m_owner;
    uint64_t m_uiPosition = 0;
    uint64_t m_uiSize = 0;
};

#pragma once
// The byte payload of a large message (a bundle, a snapshot): its own copy, or a view of
// the reassembly buffer the message was read from, which it then keeps alive. A received
// snapshot of megabytes is thus not copied once more out of its reassembly.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class NetBytes
{
public:
    NetBytes() = default;
    NetBytes(NetBytes&&) = default;
    NetBytes& operator=(NetBytes&&) = default;
    NetBytes(const NetBytes&) = delete;
    NetBytes& operator=(const NetBytes&) = delete;

    const uint8_t* data() const { return m_pData; }
    size_t size() const { return m_uiSize; }
    bool empty() const { return m_uiSize == 0; }
    const uint8_t* begin() const { return m_pData; }
    const uint8_t* end() const { return m_pData + m_uiSize; }

    void clear();
    void assign(const uint8_t* first, const uint8_t* last);
    void assign(size_t count, uint8_t value);
    void Append(const uint8_t* bytes, size_t count);
    // A view of bytes inside the owner's buffer.
    void Adopt(std::shared_ptr<const uint8_t[]> owner, const uint8_t* data, size_t size);
    bool IsAdopted() const { return m_owner != nullptr; }

private:
    void MakeOwn();

    std::shared_ptr<const uint8_t[]> m_owner;
    std::vector<uint8_t> m_own;
    const uint8_t* m_pData = nullptr;
    size_t m_uiSize = 0;
};

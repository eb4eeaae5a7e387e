#pragma once
// An owned byte buffer with one zero byte after its contents. Sizes whose Base64 text would
// not fit 2 MiB (more than 1,572,861 bytes) are refused.
#include <cstdint>

namespace tamber {

class binary {
public:
    static constexpr uint64_t kMaxEncodedBytes = 0x200000;

    binary() = default;
    binary(const binary& other);
    binary& operator=(const binary& other);
    virtual ~binary() { clear(); }

    // A null source leaves the buffer as it is (true). Otherwise the buffer is emptied and
    // takes a copy; false when the size is refused or no memory could be had (left empty).
    bool Assign(const void* source, uint64_t size);
    void clear();
    static bool acceptsSize(uint64_t size);

    const uint8_t* data() const { return m_buffer; }
    uint64_t size() const { return length; }

private:
    uint8_t* m_buffer = const_cast<uint8_t*>(kEmptyBytes);
    uint64_t length = 0;

    static const uint8_t kEmptyBytes[1];
};

} // namespace tamber

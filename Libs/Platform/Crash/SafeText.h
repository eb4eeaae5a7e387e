#pragma once
// A tiny text builder for signal handlers: no allocation, no locale, no libc formatting.
// Appends are cut at the capacity; the text always stays zero-terminated.
#include <cstddef>
#include <cstdint>

namespace Platform
{
class SafeText
{
public:
    SafeText(char* buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity)
    {
        if (m_capacity != 0)
            m_buffer[0] = 0;
    }

    SafeText& Append(const char* text);
    SafeText& Append(const char* text, size_t length);
    SafeText& AppendChar(char c);
    // Upper-case hexadecimal without leading zeros ("0" for 0), no prefix.
    SafeText& AppendHex(uint64_t value);
    // Exactly digits hexadecimal digits, lower case (for dumps of bytes and addresses).
    SafeText& AppendHexFixed(uint64_t value, int digits);
    SafeText& AppendDecimal(int64_t value);
    SafeText& AppendUnsigned(uint64_t value);

    const char* Text() const { return m_buffer; }
    size_t Length() const { return m_length; }
    bool Truncated() const { return m_truncated; }
    void Clear();

private:
    char* m_buffer;
    size_t m_capacity;
    size_t m_length = 0;
    bool m_truncated = false;
};

// strlen without libc, for handler code.
size_t SafeLength(const char* text);

// Writes all bytes to a descriptor, resuming after EINTR and short writes. True when all
// were written.
bool SafeWriteAll(int descriptor, const void* data, size_t size);
} // namespace Platform

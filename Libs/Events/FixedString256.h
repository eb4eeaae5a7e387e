#pragma once
// A text of at most 255 characters in place, with its length: field names and log lines are
// formatted into it without touching the heap.
#include <cstdint>

class FixedString256
{
public:
    static constexpr uint32_t kCapacity = 256;

    FixedString256() { m_szText[0] = 0; }

    // printf-style. False, with the text left empty, when the result would not fit in 255
    // characters (or the format fails); nothing is ever written past the buffer.
    bool Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const char* c_str() const { return m_szText; }
    uint32_t Length() const { return m_nLength; }
    bool IsEmpty() const { return m_nLength == 0; }

private:
    char m_szText[kCapacity];
    uint32_t m_nLength = 0;
};

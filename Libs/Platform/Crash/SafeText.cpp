#include "Platform/Crash/SafeText.h"

#include <cerrno>
#include <unistd.h>

namespace Platform
{
size_t SafeLength(const char* text)
{
    if (text == nullptr)
        return 0;
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

void SafeText::Clear()
{
    m_length = 0;
    m_truncated = false;
    if (m_capacity != 0)
        m_buffer[0] = 0;
}

SafeText& SafeText::Append(const char* text, size_t length)
{
    if (text == nullptr || m_capacity == 0)
        return *this;
    for (size_t i = 0; i < length; ++i)
    {
        if (m_length + 1 >= m_capacity)
        {
            m_truncated = true;
            break;
        }
        m_buffer[m_length++] = text[i];
    }
    m_buffer[m_length] = 0;
    return *this;
}

SafeText& SafeText::Append(const char* text)
{
    return Append(text, SafeLength(text));
}

SafeText& SafeText::AppendChar(char c)
{
    return Append(&c, 1);
}

SafeText& SafeText::AppendHex(uint64_t value)
{
    char digits[16];
    int count = 0;
    do
    {
        digits[count++] = "0123456789ABCDEF"[value & 15];
        value >>= 4;
    } while (value != 0);
    char text[16];
    for (int i = 0; i < count; ++i)
        text[i] = digits[count - 1 - i];
    return Append(text, static_cast<size_t>(count));
}

SafeText& SafeText::AppendHexFixed(uint64_t value, int digits)
{
    if (digits < 1)
        return *this;
    if (digits > 16)
        digits = 16;
    char text[16];
    for (int i = digits - 1; i >= 0; --i)
    {
        text[i] = "0123456789abcdef"[value & 15];
        value >>= 4;
    }
    return Append(text, static_cast<size_t>(digits));
}

SafeText& SafeText::AppendUnsigned(uint64_t value)
{
    char digits[20];
    int count = 0;
    do
    {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    char text[20];
    for (int i = 0; i < count; ++i)
        text[i] = digits[count - 1 - i];
    return Append(text, static_cast<size_t>(count));
}

SafeText& SafeText::AppendDecimal(int64_t value)
{
    if (value < 0)
    {
        AppendChar('-');
        // Negate in unsigned arithmetic so INT64_MIN stays defined.
        return AppendUnsigned(0 - static_cast<uint64_t>(value));
    }
    return AppendUnsigned(static_cast<uint64_t>(value));
}

bool SafeWriteAll(int descriptor, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size != 0)
    {
        ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}
} // namespace Platform

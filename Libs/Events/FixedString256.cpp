#include "Events/FixedString256.h"

#include <cstdarg>
#include <cstdio>

bool FixedString256::Format(const char* format, ...)
{
    m_szText[0] = 0;
    m_nLength = 0;
    if (format == nullptr)
        return false;
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(m_szText, kCapacity, format, args);
    va_end(args);
    // vsnprintf reports the full length it wanted: a cut text is refused whole, not kept short.
    if (written < 0 || written >= static_cast<int>(kCapacity))
    {
        m_szText[0] = 0;
        return false;
    }
    m_nLength = static_cast<uint32_t>(written);
    return true;
}

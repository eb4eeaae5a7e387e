#include "OmbrelLive/Core/CFormat.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

namespace OmbrelLive
{
namespace
{
locale_t CLocale()
{
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}
} // namespace

int FormatInCLocale(char* buffer, size_t size, const char* format, va_list args)
{
    if (size == 0)
        return 0;
    buffer[0] = '\0';
    const locale_t c = CLocale();
    const locale_t previous = c ? ::uselocale(c) : static_cast<locale_t>(nullptr);
    const int written = std::vsnprintf(buffer, size, format, args);
    if (c)
        ::uselocale(previous);
    if (written < 0)
        buffer[0] = '\0';
    return written;
}
} // namespace OmbrelLive

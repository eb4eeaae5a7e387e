#include "KilnUI/Managers/UILog.h"

#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Managers/DebugContext.h"
#include "Platform/Format.h"

#include <cstring>

namespace KilnUI
{
void UILogV(const char* format, va_list args)
{
    if (!format)
        return;
    // One byte more than the line keeps, so the cut can see whether a sequence was split.
    char text[DebugContext::kLineBytes + 4] = {};
    // A line that does not fit comes back cut and terminated; that is the line we post.
    (void)Platform::vsnprintf(text, sizeof text, format, args);
    auto output = Events::Queue<UIEvent::DebugConsoleOutput>();
    if (!output)
        return;
    const size_t length = Utf8CutLength(text, sizeof output->m_szText - 1);
    std::memcpy(output->m_szText, text, length);
    output->m_szText[length] = 0;
}

void UILogF(void*, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    UILogV(format, args);
    va_end(args);
}
} // namespace KilnUI

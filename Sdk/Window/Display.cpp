// The display the window layer follows (none: headless) and the display's log lines.
#include "Window/Display.h"
#include "Window/WindowState.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace Window
{
namespace
{
// Set and cleared on the main thread; read by the layer's calls.
std::atomic<Detail::DisplayBackend*> g_backend{nullptr};
std::atomic<DisplayLogSink> g_sink{nullptr};
std::atomic<bool> g_logMessages{false};
} // namespace

namespace Detail
{
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const char16_t* path)
{
    std::string out;
    for (size_t i = 0; path[i]; ++i)
    {
        uint32_t c = path[i];
        // Reading path[i + 1] stays inside the string: at the last unit it is the terminating 0,
        // which is no low surrogate.
        if (c >= 0xD800 && c <= 0xDBFF && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF)
        {
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The extra step of i passes the low half, or the next turn would take it as unpaired.
            c = 0x10000 + ((c - 0xD800) << 10) + (path[i + 1] - 0xDC00);
            ++i;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        // The value picks a length of one to four bytes: the lead byte holds the top bits, each
        // later byte six more. U+20AC becomes E2 82 AC, U+1F600 becomes F0 9F 98 80.
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
        {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

DisplayBackend* GetDisplayBackend()
{
    // Pairs with the release store in SetDisplayBackend: a thread that sees the pointer also sees
    // what was written before it was set.
    return g_backend.load(std::memory_order_acquire);
}

void SetDisplayBackend(DisplayBackend* backend)
{
    g_backend.store(backend, std::memory_order_release);
}
} // namespace Detail

DisplayKind GetDisplayKind()
{
    return Detail::GetDisplayBackend() ? DisplayKind::Sdl : DisplayKind::Headless;
}

bool ShowFrame(Handle window, const Frame& frame, uint32_t syncInterval)
{
    // Loaded once into a local, so the null test and the call use the same pointer even if
    // g_backend changes in between.
    Detail::DisplayBackend* display = Detail::GetDisplayBackend();
    return display ? display->ShowFrame(window, frame, syncInterval) : true;
}

float GetDrawableScale(Handle window)
{
    Detail::DisplayBackend* display = Detail::GetDisplayBackend();
    return display ? display->DrawableScale(window) : 1.0f;
}

bool SetWindowFullscreen(Handle window, bool fullscreen)
{
    Detail::DisplayBackend* display = Detail::GetDisplayBackend();
    return display ? display->SetFullscreen(window, fullscreen) : true;
}

void SetDisplayLogSink(DisplayLogSink sink)
{
    g_sink.store(sink);
}

void SetMessageLogging(bool on)
{
    g_logMessages.store(on);
}

bool IsMessageLogging()
{
    return g_logMessages.load();
}

void DisplayLog(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    // A longer line is cut at 511 characters and still ends with a 0.
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    // The sink gets the line without a newline; the stderr path adds one.
    if (DisplayLogSink sink = g_sink.load())
        sink(line);
    else
        std::fprintf(stderr, "%s\n", line);
}
} // namespace Window

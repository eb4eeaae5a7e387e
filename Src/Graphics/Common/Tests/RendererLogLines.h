/*
 * Captures renderer log lines for tests by swapping in a log callback and putting the previous one
 * back on destruction. The callback is a plain function, so the lines and their lock are static,
 * which is why two objects cannot live at once.
 */
#pragma once
// The lines sent to "Renderer.log" while an object of this class lives (one at a time).
#include "Platform/Log.h"

#include <mutex>
#include <string>
#include <vector>

namespace CommonTest
{
class RendererLogLines
{
public:
    RendererLogLines()
    {
        std::lock_guard<std::mutex> guard(s_lock);
        s_lines.clear();
        m_previous = EXP_SetLogEventCallback(&Capture);
    }
    ~RendererLogLines() { EXP_SetLogEventCallback(m_previous); }
    RendererLogLines(const RendererLogLines&) = delete;
    RendererLogLines& operator=(const RendererLogLines&) = delete;

    // Returns a copy taken under the lock, so lines logged later do not change it.
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> guard(s_lock);
        return s_lines;
    }

private:
    static void Capture(const char16_t* name, const void* text, uint32_t length, uint32_t)
    {
        if (name == nullptr || std::u16string(name) != u"Renderer.log")
            return;
        std::lock_guard<std::mutex> guard(s_lock);
        // The length bounds the text; no terminator is relied on.
        s_lines.emplace_back(static_cast<const char*>(text), length);
    }

    static inline std::mutex s_lock;
    static inline std::vector<std::string> s_lines;
    Platform::LogEventCallback m_previous = nullptr;
};
} // namespace CommonTest

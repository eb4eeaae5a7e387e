#pragma once
// Scripted input for headless runs: a text file of lines "<tick> <message> [wParam [lParam]]"
// ("3 WM_KEYDOWN VK_T", "10 WM_CLOSE", "12 WM_ENDSESSION 1"), posted to the main window
// at the start of that tick. Arguments are numbers (decimal or 0x hex) or message and
// virtual-key names. Blank lines and lines starting with '#' are skipped.
#include "Window/Window.h"

#include <string>
#include <vector>

namespace Window
{
class HostScript
{
public:
    struct Line
    {
        uint64_t tick;
        uint32_t message;
        uint64_t wParam;
        int64_t lParam;
    };

    // Parses the whole text; on the first malformed line it reports "<name>:<line>: ..."
    // in error, keeps nothing and returns false.
    bool Parse(const std::string& text, const std::string& name, std::string& error);
    // Reads and parses a file; an unreadable file is an error too.
    bool Load(const char* path, std::string& error);
    // Posts every line of this tick to the window; returns how many were posted.
    size_t PostTick(uint64_t tick, Handle window);
    const std::vector<Line>& GetLines() const { return m_lines; }
    bool Empty() const { return m_lines.empty(); }

private:
    std::vector<Line> m_lines;
    size_t m_next = 0;
};
} // namespace Window

/*
 * Turns a text script into messages sorted by tick and posts them to a window as the ticks pass.
 * Load reads the whole file and hands it to Parse, which checks the lines and replaces the held
 * list only when none is malformed. PostTick walks that list forward with m_next, so a line is
 * posted once until the next successful Parse rewinds it.
 */
#include "Window/HostScript.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace Window
{
namespace
{
bool ParseValue(const std::string& word, int64_t& out)
{
    uint32_t named = 0;
    // Names are tried first, virtual keys before messages; a word neither lookup knows must be a
    // number.
    if (FindVirtualKey(word.c_str(), named) || FindMessageId(word.c_str(), named))
    {
        out = named;
        return true;
    }
    // strtoll on an empty word would leave end at the terminator, and the word would pass as 0.
    if (word.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix choose: 0x1B gives 27. strtoll sets errno on overflow but does not
    // clear it, hence the reset above; the test of *end refuses 12abc.
    const long long value = std::strtoll(word.c_str(), &end, 0);
    if (errno != 0 || !end || *end != '\0')
        return false;
    out = value;
    return true;
}
} // namespace

bool HostScript::Parse(const std::string& text, const std::string& name, std::string& error)
{
    std::vector<Line> lines;
    std::istringstream input(text);
    std::string raw;
    size_t number = 0;
    while (std::getline(input, raw))
    {
        ++number;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        std::istringstream words(raw);
        std::vector<std::string> parts;
        std::string word;
        while (words >> word)
            parts.push_back(word);
        // The >> split yields no empty words, so parts[0][0] exists.
        if (parts.empty() || parts[0][0] == '#')
            continue;
        auto fail = [&](const char* why) {
            error = name + ":" + std::to_string(number) + ": " + why + ": " + raw;
            return false;
        };
        if (parts.size() < 2 || parts.size() > 4)
            return fail("expected <tick> <message> [wParam [lParam]]");
        int64_t tick = 0;
        errno = 0;
        char* end = nullptr;
        tick = std::strtoll(parts[0].c_str(), &end, 10);
        if (errno != 0 || *end != '\0' || tick < 1)
            return fail("bad tick");
        Line line{static_cast<uint64_t>(tick), 0, 0, 0};
        if (!FindMessageId(parts[1].c_str(), line.message))
            return fail("unknown message");
        // These carry pointers to records a script cannot provide.
        if (line.message == WM_WINDOWPOSCHANGED || line.message == WM_POWERBROADCAST || line.message == WM_MOVING ||
            line.message == WM_APP_ARX)
            return fail("message cannot be scripted");
        int64_t value = 0;
        if (parts.size() > 2)
        {
            if (!ParseValue(parts[2], value))
                return fail("bad wParam");
            // A negative number wraps: -1 becomes 0xFFFFFFFFFFFFFFFF.
            line.wParam = static_cast<uint64_t>(value);
        }
        if (parts.size() > 3)
        {
            if (!ParseValue(parts[3], value))
                return fail("bad lParam");
            line.lParam = value;
        }
        lines.push_back(line);
    }
    // Stable, so lines of one tick keep their file order. PostTick needs the sort, as it stops at
    // the first line of a later tick.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.tick < b.tick; });
    m_lines = std::move(lines);
    m_next = 0;
    return true;
}

bool HostScript::Load(const char* path, std::string& error)
{
    const std::string name = path ? path : "(null)";
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
    {
        error = name + ": cannot be read";
        return false;
    }
    // A folder opens as a file does; only the read fails.
    std::string text;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
    // before fclose.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
    {
        error = name + ": cannot be read";
        return false;
    }
    return Parse(text, name, error);
}

size_t HostScript::PostTick(uint64_t tick, Handle window)
{
    size_t posted = 0;
    // The <= also sends lines of ticks the caller skipped: after tick 3, a call with 6 posts those
    // of 4, 5 and 6.
    while (m_next < m_lines.size() && m_lines[m_next].tick <= tick)
    {
        const Line& line = m_lines[m_next++];
        PostMessage(window, line.message, line.wParam, line.lParam);
        ++posted;
    }
    return posted;
}
} // namespace Window

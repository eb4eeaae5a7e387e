/*
 * Feeds a script file to the console when the state begins: each line short enough goes, in file
 * order, to the queueCommand callback of a sink shared by all ViewState objects. The script name
 * and the sink must both be set before Begin, because lines read without a sink are dropped, not
 * kept for later. Begin reads the file afresh on every call.
 */
#include "App/ViewState.h"

#include "Platform/Allocator.h"
#include "Platform/Log.h"
#include "Platform/TextFile.h"
#include "Platform/Utf.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace App
{
namespace
{
ViewState::ConsoleSink g_sink{};
bool g_sinkSet = false;

// Cut at capacity - 1 units, never inside a surrogate pair; returns the length.
uint32_t NarrowToWide(const char* text, char16_t* out, uint32_t capacity)
{
    const std::u16string wide = Platform::Utf8ToUtf16(text);
    uint32_t n = static_cast<uint32_t>(wide.size() < capacity - 1 ? wide.size() : capacity - 1);
    // A cut right after a high surrogate gives up that unit too: with capacity 8 and a pair at
    // units 6 and 7, n drops from 7 to 6.
    if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] < 0xDC00)
        --n;
    wide.copy(out, n);
    out[n] = u'\0';
    return n;
}
} // namespace

ViewState::ViewState() : m_uState(2), m_pScriptName(m_ScriptName), m_uScriptLength(0), m_ScriptName{}, m_uFlags(0)
{
}

ViewState::~ViewState() = default;

void ViewState::Begin()
{
    RunScript();
}

void ViewState::End()
{
}

bool ViewState::HandleEvent(AppHost::HostEvent& event)
{
    (void)event;
    return false;
}

bool ViewState::IsBusy()
{
    return false;
}

void ViewState::SetScriptFile(const char* name)
{
    m_uScriptLength = NarrowToWide(name ? name : "", m_ScriptName, kScriptNameCapacity);
}

void ViewState::SetConsoleSink(const ConsoleSink* sink)
{
    g_sinkSet = sink != nullptr;
    // The struct is copied, so the caller's may go away, but whatever user points to must stay
    // valid while the sink is set.
    g_sink = sink ? *sink : ConsoleSink{};
}

void ViewState::RunScript()
{
    if (m_uScriptLength == 0)
        return;
    Platform::TextFile file;
    // An unreadable script behaves as an empty one.
    if (!file.ReadAll(Platform::Utf16ToUtf8(std::u16string(m_ScriptName, m_uScriptLength)).c_str()))
        return;
    const char* line = nullptr;
    uint64_t length = 0;
    std::string copy;
    while (file.NextLine(line, length))
    {
        if (length >= kMaxCommandLength)
        {
            char head[65];
            // Relies on kMaxCommandLength being at least 64; otherwise this could read past the
            // line.
            std::memcpy(head, line, 64);
            head[64] = '\0';
            char text[160];
            std::snprintf(text, sizeof text, "  Script error: Command exceeds max length: %s...", head);
            if (g_sinkSet && g_sink.logLine)
                g_sink.logLine(text, g_sink.user);
            continue;
        }
        copy.assign(line, static_cast<size_t>(length));
        if (g_sinkSet && g_sink.queueCommand)
            g_sink.queueCommand(copy.c_str(), static_cast<uint32_t>(length), g_sink.user);
    }
}

void ViewState::WriteProfileMark(const char* stateName, const char* what)
{
    Platform::LogLinePrintf(u"Profile.csv", " , ****%s %s****\r\n", stateName, what);
}
} // namespace App

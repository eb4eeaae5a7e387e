#include "KilnUI/Managers/DebugContext.h"

#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Core/HashName.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Managers/Diagnostics.h"
#include "KilnUI/Managers/UILog.h"
#include "Platform/Log.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>

namespace KilnUI
{
namespace
{
constexpr uint32_t kKeyNumpad0 = 37;
constexpr uint32_t kKeyUp = 84;
constexpr uint32_t kKeyDown = 86;
constexpr uint32_t kKeyReturn = 102;
constexpr uint32_t kGraveAccent = 96;
constexpr uint8_t kTypeKeyUp = 1;
constexpr uint8_t kTypeCharacter = 2;
constexpr char16_t kDefaultLayout[] = u"../../Assets/KilnUI_Assets/DebugContext";

std::atomic<bool> g_consoleEnabled{false};
std::mutex g_pathLock;

std::u16string& PathOverride()
{
    static std::u16string path;
    return path;
}

bool SameWord(const char* text, const char* word)
{
    for (; *text && *word; ++text, ++word)
        if (std::tolower(static_cast<unsigned char>(*text)) != *word)
            return false;
    return *text == 0 && *word == 0;
}
} // namespace

size_t Utf8CutLength(const char* text, size_t maxBytes)
{
    if (!text)
        return 0;
    size_t length = strnlen(text, maxBytes + 1);
    if (length <= maxBytes)
        return length;
    length = maxBytes;
    // Step back over continuation bytes to the start of the cut sequence.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

void DebugContext::SetConsoleEnabled(bool enabled)
{
    g_consoleEnabled = enabled;
}

bool DebugContext::IsConsoleEnabled()
{
    return g_consoleEnabled;
}

void DebugContext::SetDebugContextPath(const char16_t* path)
{
    std::lock_guard<std::mutex> guard(g_pathLock);
    PathOverride().clear();
    if (!path)
        return;
    for (size_t i = 0; path[i] && i < kMaxPathCharacters; ++i)
        PathOverride().push_back(path[i]);
}

std::u16string DebugContext::GetLayoutPath()
{
    std::lock_guard<std::mutex> guard(g_pathLock);
    return PathOverride().empty() ? std::u16string(kDefaultLayout) : PathOverride();
}

DebugContext::DebugContext()
{
    std::memset(m_History, 0, sizeof m_History);
    std::memset(m_EditBuffer, 0, sizeof m_EditBuffer);
    m_pHistoryCursor = m_EditBuffer;
    m_pHistoryEnd = m_History;
}

DebugContext::~DebugContext()
{
    Shutdown();
}

void DebugContext::Initialize(int32_t layer)
{
    if (m_bInitialized)
        return;
    Events::Subscribe<UIEvent::ToggleDebugUI, &DebugContext::OnToggleEvent>(this);
    Events::Subscribe<UIEvent::DebugConsoleOutput, &DebugContext::OnOutputEvent>(this);
    Events::Subscribe<UIEvent::DebugConsoleInput, &DebugContext::OnInputEvent>(this);
    std::memset(m_History, 0, sizeof m_History);
    std::memset(m_EditBuffer, 0, sizeof m_EditBuffer);
    m_pHistoryCursor = m_EditBuffer;
    m_pHistoryEnd = m_History;
    m_iLayer = layer;
    m_bInitialized = true;
}

void DebugContext::Shutdown()
{
    DestroyDebugLabels();
    if (!m_bInitialized)
        return;
    Events::Unsubscribe<UIEvent::ToggleDebugUI>(Events::ListenerDelegate::Bind<&DebugContext::OnToggleEvent>(this));
    Events::Unsubscribe<UIEvent::DebugConsoleOutput>(
        Events::ListenerDelegate::Bind<&DebugContext::OnOutputEvent>(this));
    Events::Unsubscribe<UIEvent::DebugConsoleInput>(Events::ListenerDelegate::Bind<&DebugContext::OnInputEvent>(this));
    m_bInitialized = false;
    m_bShown = false;
    m_iLayer = -1;
}

uint32_t DebugContext::LabelKey(const ContextBase* context)
{
    const char* id = context ? context->GetID() : nullptr;
    return HashName(id ? id : "");
}

void DebugContext::AddDebugLabel(uint32_t contextKey, TextControl* label)
{
    if (!label)
        return;
    for (auto& [key, labels] : m_DebugLabels)
        if (key == contextKey)
        {
            labels.push_back(label);
            return;
        }
    m_DebugLabels.push_back({contextKey, {label}});
}

void DebugContext::RemoveDebugLabels(uint32_t contextKey)
{
    for (auto it = m_DebugLabels.begin(); it != m_DebugLabels.end(); ++it)
        if (it->first == contextKey)
        {
            for (TextControl* label : it->second)
                label->DestroyControl();
            m_DebugLabels.erase(it);
            return;
        }
}

size_t DebugContext::GetDebugLabelCount(uint32_t contextKey) const
{
    for (const auto& [key, labels] : m_DebugLabels)
        if (key == contextKey)
            return labels.size();
    return 0;
}

void DebugContext::DestroyDebugLabels()
{
    for (auto& entry : m_DebugLabels)
        for (TextControl* label : entry.second)
            label->DestroyControl();
    m_DebugLabels.clear();
}

void DebugContext::OnToggleDebugUI()
{
    if (!IsConsoleEnabled())
        return;
    m_bShown = !m_bShown;
    m_bEditFocused = m_bShown;
}

bool DebugContext::FilterInput(const InputStruct& input)
{
    if (!IsConsoleEnabled() || !m_bInitialized)
        return false;
    if (input.m_uMessageType == kTypeCharacter && input.GetKey() == kGraveAccent)
    {
        m_bShown = !m_bShown;
        m_bEditFocused = m_bShown;
        return true;
    }
    if (input.m_uMessageType == kTypeKeyUp && input.GetKey() == kKeyReturn && m_bShown)
    {
        m_bEditFocused = true;
        return true;
    }
    return false;
}

void DebugContext::OnOutputEvent(const void* payload)
{
    const auto* output = static_cast<const UIEvent::UIE_DebugConsoleOutputData*>(payload);
    // The record's text may fill its field without a terminator.
    char line[kLineBytes + 1] = {};
    std::memcpy(line, output->m_szText, sizeof output->m_szText);
    AddLogLine(line);
}

void DebugContext::OnInputEvent(const void* payload)
{
    const auto* input = static_cast<const UIEvent::UIE_DebugConsoleInputData*>(payload);
    char line[kLineBytes + 1] = {};
    std::memcpy(line, input->m_szText, sizeof input->m_szText);
    RunCommand(line);
}

void DebugContext::SetEditText(const char* text)
{
    m_EditLine = text ? text : "";
}

void DebugContext::OnCommit(const char* text)
{
    if (!text || !*text)
        return;
    // One bound for what is posted, stored and copied back: a line keeps its first 255 bytes.
    const size_t length = Utf8CutLength(text, kLineBytes - 1);
    char line[kLineBytes] = {};
    std::memcpy(line, text, length);

    if (auto input = Events::Queue<UIEvent::DebugConsoleInput>())
        SplitWords(input->m_uWordCount, input->m_szText, sizeof input->m_szText, line);

    // Newest first; whole entries only, the oldest that no longer fit are dropped.
    const size_t entry = length + 1;
    size_t kept = 0;
    const size_t used = GetHistoryUsed();
    while (kept < used)
    {
        const size_t next = kept + std::strlen(m_History + kept) + 1;
        if (next + entry > kHistoryBytes)
            break;
        kept = next;
    }
    std::memmove(m_History + entry, m_History, kept);
    std::memcpy(m_History, line, entry);
    std::memset(m_History + entry + kept, 0, kHistoryBytes - entry - kept);
    m_pHistoryEnd = m_History + entry + kept;

    std::memset(m_EditBuffer, 0, sizeof m_EditBuffer);
    m_pHistoryCursor = m_EditBuffer;
    m_EditLine.clear();
}

void DebugContext::HistoryOlder()
{
    if (m_pHistoryEnd == m_History)
        return;
    if (m_pHistoryCursor == m_EditBuffer)
    {
        const size_t length = Utf8CutLength(m_EditLine.c_str(), kLineBytes - 1);
        std::memset(m_EditBuffer, 0, sizeof m_EditBuffer);
        std::memcpy(m_EditBuffer, m_EditLine.data(), length);
        m_pHistoryCursor = m_History;
    }
    else
    {
        const char* next = m_pHistoryCursor + std::strlen(m_pHistoryCursor) + 1;
        if (next < m_pHistoryEnd)
            m_pHistoryCursor = next;
    }
    m_EditLine = m_pHistoryCursor;
}

void DebugContext::HistoryNewer()
{
    if (m_pHistoryCursor == m_EditBuffer)
    {
        m_EditLine.clear();
        return;
    }
    if (m_pHistoryCursor == m_History)
    {
        m_pHistoryCursor = m_EditBuffer;
    }
    else
    {
        // Back over the previous entry's NUL to its start.
        const char* start = m_pHistoryCursor - 1;
        while (start > m_History && start[-1] != 0)
            --start;
        m_pHistoryCursor = start;
    }
    m_EditLine = m_pHistoryCursor;
}

bool DebugContext::OnKey(uint32_t keyCode)
{
    switch (keyCode)
    {
    case kKeyNumpad0:
        m_bEditFocused = false;
        m_bShown = false;
        return true;
    case kKeyUp:
        HistoryOlder();
        return true;
    case kKeyDown:
        HistoryNewer();
        return true;
    default:
        return false;
    }
}

void DebugContext::AddLogLine(const char* text)
{
    std::string line(text ? text : "", Utf8CutLength(text, kLineBytes - 1));
    if (m_LogLines.size() < kMaxLogLines)
    {
        m_LogLines.push_back(std::move(line));
        return;
    }
    // The oldest line is reused for the newest.
    m_LogLines[m_uLogStart] = std::move(line);
    m_uLogStart = (m_uLogStart + 1) % kMaxLogLines;
}

std::string DebugContext::GetLogLine(size_t index) const
{
    if (index >= m_LogLines.size())
        return {};
    return m_LogLines[(m_uLogStart + index) % m_LogLines.size()];
}

void DebugContext::RunCommand(const char* command)
{
    if (!command)
        return;
    char echo[kLineBytes] = "> ";
    std::memcpy(echo + 2, command, Utf8CutLength(command, 253));
    AddLogLine(echo);

    if (SameWord(command, "help"))
    {
        static constexpr const char* kHelp[] = {
            "----------------------------------------------------------------------",
            " KilnUI CONSOLE COMMANDS",
            "----------------------------------------------------------------------",
            "run <filename> - !DISABLED! Run the commands from the script <filename>",
            "log            - Toggle the console output log.",
            "panel          - Toggle the sub-panels.",
            "stats          - Output UI statistics.",
        };
        for (const char* line : kHelp)
            UILogF(nullptr, "%s", line);
    }
    else if (SameWord(command, "log"))
    {
        m_bLogShown = !m_bLogShown;
    }
    else if (SameWord(command, "panel"))
    {
        m_bSubPanelShown = !m_bSubPanelShown;
    }
    else if (SameWord(command, "stats"))
    {
        Platform::LogWrite(
            u"UserInterface.log",
            "----- KilnUI STATS requested via console -----------------------------------------\r\n");
        Diagnostics::PrintAllocationInfo();
        Diagnostics::PrintControlInfo();
    }
    // "run <file>" stays disabled: its echo is all it gives.
}
} // namespace KilnUI

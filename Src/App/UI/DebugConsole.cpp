// The debug console: the line's commit, history browsing, execution of the built-in
// commands and the context's own keys.
#include "App/AppUIManager.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/UI/DebugContext.h"
#include "App/UI/DebugContextState.h"
#include "App/Vlq6App.h"
#include "KilnUI/Context.h"
#include "KilnUI/Controls/EditBox/EditBoxControl.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/UILog.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace App::DebugUI
{
namespace
{
constexpr uint32_t kKeyRelease = 1;
constexpr uint32_t kKeyReturn = 102;
constexpr uint32_t kKeyEscape = 103;
constexpr int32_t kKeyUp = 84;
constexpr int32_t kKeyDown = 86;
// The echo keeps what fits the output record after the prompt.
constexpr size_t kEchoChars = 253;

bool IsNetworkGame()
{
    const GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    return configuration && configuration->IsNetworkMultiplayer();
}

// The words are split straight into the queued record. When the queue gives no record the line is
// not posted, but CommitLine still adds it to the history.
void PostConsoleInput(const char* line)
{
    if (auto record = Events::Queue<UIEvent::DebugConsoleInput>())
        KilnUI::SplitWords(record->m_uWordCount, record->m_szText, sizeof record->m_szText, line);
}

// Puts the line at the front of the history; the oldest bytes fall off the end, and the last
// byte always stays a terminator, so an entry cut there still ends inside the buffer.
void PushHistory(const char* line)
{
    // Entries lie packed with the newest at offset 0. Pushing "log" (shift 4) onto "help" moves
    // "help" to offset 4 and raises used from 5 to 9.
    DebugState& state = State();
    const size_t length = std::min<size_t>(std::strlen(line), kHistoryBytes - 1);
    const size_t shift = length + 1;
    // A line that fills the whole buffer leaves nothing to move; the check also keeps the move's
    // count above zero.
    if (shift < kHistoryBytes)
        std::memmove(state.history + shift, state.history, kHistoryBytes - shift);
    std::memcpy(state.history, line, length);
    state.history[length] = '\0';
    state.history[kHistoryBytes - 1] = '\0';
    state.used = static_cast<uint32_t>(std::min<size_t>(state.used + shift, kHistoryBytes));
}

// A cursor of -1 stands for the line being typed; any other value is the byte offset of an entry's
// first character in the history.
const char* CursorText()
{
    const DebugState& state = State();
    return state.cursor < 0 ? state.line : state.history + state.cursor;
}

void ToggleAndRelayout(Slot slot)
{
    if (KilnUI::ControlBase* panel = Handle(slot))
        panel->SetHide(!panel->IsHidden());
    if (KilnUI::ControlBase* stack = Handle(Slot::DebugStack))
    {
        stack->CalculateSize();
        stack->ReprocessAnchoring();
    }
}
} // namespace

void ResetConsole()
{
    DebugState& state = State();
    std::memset(state.line, 0, sizeof state.line);
    std::memset(state.history, 0, sizeof state.history);
    state.cursor = -1;
    state.used = 0;
}

// In a network game the line is neither posted nor stored, yet the box is still cleared and the
// result is true. False means only a null or empty line.
bool CommitLine(const char* line)
{
    if (!line || !*line)
        return false;
    if (!IsNetworkGame())
    {
        PostConsoleInput(line);
        PushHistory(line);
        DebugState& state = State();
        std::memset(state.line, 0, sizeof state.line);
        // The push has shifted every entry, so an old offset would no longer point at the same
        // text; browsing starts over from the typed line.
        state.cursor = -1;
    }
    if (auto* edit = static_cast<KilnUI::EditBoxControl*>(Handle(Slot::ConsoleEdit)))
        edit->SetText("");
    return true;
}

// The first step saves the text in the box and shows the newest entry; later steps skip one entry
// and its terminator. With "log" and "help" stored, used is 9: the cursor goes from 0 to 4, and
// the next candidate, 9, is not below used, so it stays on "help".
const char* HistoryOlder(const char* current)
{
    DebugState& state = State();
    if (state.cursor < 0)
    {
        if (current && *current)
        {
            std::strncpy(state.line, current, kLineBytes - 1);
            state.line[kLineBytes - 1] = '\0';
        }
        state.cursor = 0;
    }
    else
    {
        const size_t next = static_cast<size_t>(state.cursor) + std::strlen(state.history + state.cursor) + 1;
        if (next < state.used)
            state.cursor = static_cast<int32_t>(next);
    }
    return CursorText();
}

const char* HistoryNewer()
{
    DebugState& state = State();
    if (state.cursor < 0)
        return "";
    if (state.cursor == 0)
    {
        // Leaving the newest entry returns to the line HistoryOlder saved.
        state.cursor = -1;
        return state.line;
    }
    // The entry before this one starts after the terminator that precedes its own.
    int32_t start = state.cursor - 1;
    // From "help" at 4, start begins at 3, the terminator of "log", and walks back to 0. With
    // another entry in front it stops just after that entry's terminator.
    while (start > 0 && state.history[start - 1] != '\0')
        --start;
    state.cursor = start;
    return CursorText();
}

// Echoes the line to the log, then runs it if it is a built-in command. Commands other than "echo
// " must match the whole line, ignoring case; an unknown line is only echoed.
void ExecuteLine(const char* line)
{
    if (!line || !IsPanelReady())
        return;
    // Two characters of prompt, up to 253 of the line and the NUL make 256 bytes; the precision in
    // the format cuts longer lines.
    char echo[kEchoChars + 3];
    std::snprintf(echo, sizeof echo, "> %.*s", static_cast<int>(kEchoChars), line);
    AppendLog(echo);
    if (strcasecmp(line, "help") == 0)
    {
        static constexpr const char* kHelp[] = {
            "----------------------------------------------------------------------",
            "AppUIDebug CONSOLE COMMANDS",
            "----------------------------------------------------------------------",
            "run <filename> - Run the commands from the script <filename>",
            "continue - Wait a frame before processing next command.  Useful only in batch scripts",
        };
        for (const char* text : kHelp)
            KilnUI::UILogF(nullptr, "%s", text);
    }
    // This match is case-sensitive and includes the space. "echo hi" logs "> echo hi" and then
    // "hi".
    if (std::strncmp(line, "echo ", 5) == 0)
    {
        AppendLog(line + 5);
        return;
    }
    if (strcasecmp(line, "log") == 0)
        ToggleAndRelayout(Slot::LogPanel);
    else if (strcasecmp(line, "Panel") == 0)
        ToggleAndRelayout(Slot::DebugPanel);
    else if (strcasecmp(line, "Show UI Bounds") == 0)
    {
        if (KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal())
            manager->flags ^= KilnUI::KilnUI_UIManager::kFlagDrawControlBounds;
    }
}

bool DebugInputHandler(const KilnUI::InputStruct& input)
{
    if (!IsPanelReady() || input.m_uMessageType != kKeyRelease)
        return false;
    if (input.GetKey() == kKeyEscape)
    {
        Vlq6App* app = Vlq6App::Get();
        // Escape is claimed only while rendering is suspended, when it resumes it; otherwise false
        // leaves the key to others.
        if (!app || !app->IsRenderingSuspended())
            return false;
        app->SetRenderingSuspended(false);
        return true;
    }
    if (input.GetKey() == kKeyReturn)
    {
        if (KilnUI::ControlBase* edit = Handle(Slot::ConsoleEdit))
            edit->TakeFocus();
        // Return is claimed even when the edit box has no handle.
        return true;
    }
    return false;
}

namespace
{
void OnConsoleCommit(void*, const KilnUI::EditBoxControl::CommitRecord* record)
{
    if (record && record->m_pText)
        CommitLine(record->m_pText);
}

// Claims only the up and down keys; for any other key it returns false and leaves the box
// untouched.
bool OnConsoleKey(void*, const KilnUI::EditBoxControl::KeyRecord* record)
{
    if (!record || !record->m_pControl)
        return false;
    KilnUI::EditBoxControl& edit = *record->m_pControl;
    const char* text = nullptr;
    if (record->m_iKey == kKeyUp)
        text = HistoryOlder(edit.GetText().c_str());
    else if (record->m_iKey == kKeyDown)
        text = HistoryNewer();
    else
        return false;
    // The text lives in the console's own buffers, never in the box's.
    edit.SetText(text);
    return true;
}
} // namespace

void WireConsoleEdit(KilnUI::ControlBase* control)
{
    if (auto* edit = static_cast<KilnUI::EditBoxControl*>(control))
    {
        // The handlers need no context pointer, since they reach the console through State().
        edit->SetCommitHandler(nullptr, &OnConsoleCommit);
        edit->SetKeyHandler(nullptr, &OnConsoleKey);
    }
}

// Counts bytes, terminators included, and never exceeds kHistoryBytes.
uint32_t GetHistoryUsed()
{
    return State().used;
}

// NUL-separated entries, newest first, to be walked up to GetHistoryUsed bytes. The next commit
// shifts them in place, so offsets into the buffer do not last.
const char* GetHistory()
{
    return State().history;
}
} // namespace App::DebugUI

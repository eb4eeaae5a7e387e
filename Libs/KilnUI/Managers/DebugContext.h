#pragma once
// The in-game console's command side: the command line with its history, the scrolling log
// (at most 256 lines, the oldest reused), the framework's own commands and the process-wide
// switches (console enabled, layout path). Committed lines become UIEvent::DebugConsoleInput.
// Initialize loads the console layout into its own context; when the layout gives controls the
// console subscribes to the console events: every UIEvent::DebugConsoleOutput line (the console
// print, UILogF) joins the log as a "LogText" instance, every UIEvent::DebugConsoleInput line runs
// as a command, UIEvent::ToggleDebugUI shows or hides it while the console is enabled. A layout
// that cannot be read, has no controls or none of the named ones of their kind leaves the
// console inert, with one "UserInterface.log" line. The named controls are looked up again on every
// load of the layout; a missing or wrongly typed one is null and every step using it is skipped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace KilnUI
{
class CheckBoxControl;
class ContextBase;
class ControlBase;
class EditBoxControl;
class ScrollPanelControl;
class TextControl;
struct InputStruct;

// The length of text cut to at most maxBytes without splitting a UTF-8 sequence.
size_t Utf8CutLength(const char* text, size_t maxBytes);

class DebugContext
{
public:
    static constexpr size_t kHistoryBytes = 1024;
    static constexpr size_t kLineBytes = 256; // a command line keeps at most 255 bytes
    static constexpr size_t kMaxLogLines = 256;
    static constexpr size_t kMaxPathCharacters = 259;

    // Off at start; nothing in the program switches it on (tests and tools do).
    static void SetConsoleEnabled(bool enabled);
    static bool IsConsoleEnabled();
    // The layout path override; empty or null clears it.
    static void SetDebugContextPath(const char16_t* path);
    // The override, or the default layout path.
    static std::u16string GetLayoutPath();

    DebugContext();
    ~DebugContext();
    DebugContext(const DebugContext&) = delete;
    DebugContext& operator=(const DebugContext&) = delete;

    // From the UI manager's Initialize with its debug layer: loads the layout; with controls, adds
    // its context to the root contexts, subscribes to the console events and resets the history.
    // Shutdown unsubscribes and unloads (also done by the destructor).
    void Initialize(int32_t layer);
    void Shutdown();
    bool IsInitialized() const { return m_bInitialized; }
    // The console's layout context; null when not initialised.
    ContextBase* GetContext() const { return m_pContext; }
    // UIEvent::ContextLoaded: the console's own context (re)wires its named controls.
    void OnContextLoaded(const void* payload);
    // The layer the console draws into; -1 when not initialised.
    int32_t GetLayer() const { return m_iLayer; }
    // UIEvent::ToggleDebugUI: shows or hides the console, only while the console is enabled.
    void OnToggleDebugUI();
    // The context and the panel ("MainStack") are both visible.
    bool IsShown() const;
    // Input nothing else took (from the UI manager): the grave accent shows or hides the panel,
    // Return focuses the command line while it is shown. Nothing while the console is disabled
    // or not initialised.
    bool FilterInput(const InputStruct& input);
    bool IsCommandLineFocused() const;

    // Identifier labels of the debug drawing, kept per owning context (the key is the hash of
    // the context's identifier, LabelKey). The console owns them: RemoveDebugLabels and
    // Shutdown destroy them.
    static uint32_t LabelKey(const ContextBase* context);
    void AddDebugLabel(uint32_t contextKey, TextControl* label);
    void RemoveDebugLabels(uint32_t contextKey);
    size_t GetDebugLabelCount(uint32_t contextKey) const;

    // The command line ("ConsoleEdit"; empty without it).
    void SetEditText(const char* text);
    const char* GetEditText() const;
    // Posts, stores and clears the line (cut to 255 bytes); an empty line does nothing.
    void OnCommit(const char* text);
    void HistoryOlder();
    void HistoryNewer();
    // The key callback of the command line: true when the key was handled.
    bool OnKey(uint32_t keyCode);

    // The log.
    void AddLogLine(const char* text);
    // Oldest line first: the text of its label.
    std::string GetLogLine(size_t index) const;
    TextControl* GetLogLabel(size_t index) const { return index < m_LogLines.size() ? m_LogLines[index] : nullptr; }
    size_t GetLogLineCount() const { return m_LogLines.size(); }

    // A command from UIEvent::DebugConsoleInput.
    void RunCommand(const char* command);
    // "LogGrid" / "RadioGrid" visible (false without them).
    bool IsLogShown() const;
    bool IsSubPanelShown() const;
    // The check-changed handlers of "LogCheck" and "SubPanelCheck".
    void OnLogCheck();
    void OnSubPanelCheck();

    // The history bytes (entries newest first, each NUL-terminated).
    const char* GetHistory() const { return m_History; }
    size_t GetHistoryUsed() const { return static_cast<size_t>(m_pHistoryEnd - m_History); }

private:
    char m_History[kHistoryBytes];
    char m_EditBuffer[kLineBytes];
    std::vector<TextControl*> m_LogLines; // oldest first
    ContextBase* m_pContext = nullptr;
    ControlBase* m_pMainStack = nullptr;
    ControlBase* m_pLogGrid = nullptr;
    ScrollPanelControl* m_pLogScroll = nullptr;
    ControlBase* m_pLogStack = nullptr;
    EditBoxControl* m_pConsoleEdit = nullptr;
    CheckBoxControl* m_pLogCheck = nullptr;
    CheckBoxControl* m_pSubPanelCheck = nullptr;
    ControlBase* m_pConsoleGrid = nullptr;
    ControlBase* m_pRadioGrid = nullptr;
    ControlBase* m_pRadioStack = nullptr;
    ControlBase* m_pPanelMux = nullptr;
    const char* m_pHistoryCursor;
    char* m_pHistoryEnd;
    bool m_bInitialized = false;
    bool m_bLoadSeen = false; // the first load event follows Initialize; later ones are reloads
    int32_t m_iLayer = -1;
    std::vector<std::pair<uint32_t, std::vector<TextControl*>>> m_DebugLabels;

    void DestroyDebugLabels();
    void LookUpControls();
    bool HasAnyControl() const; // any named control found, of its kind
    void UnloadContext();
    void Unsubscribe();
    void ShowPanel(bool show);

    void OnToggleEvent(const void*) { OnToggleDebugUI(); }
    void OnOutputEvent(const void* payload);
    void OnInputEvent(const void* payload);
};
} // namespace KilnUI

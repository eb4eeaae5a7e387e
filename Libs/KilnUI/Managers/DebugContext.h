#pragma once
// The in-game console's command side: the command line with its history, the scrolling log
// (at most 256 lines, the oldest reused), the framework's own commands and the process-wide
// switches (console enabled, layout path). Committed lines become UIEvent::DebugConsoleInput.
// Initialize subscribes it to the console events: every UIEvent::DebugConsoleOutput line (the
// console print, UILogF) joins the log, every UIEvent::DebugConsoleInput line runs as a command,
// UIEvent::ToggleDebugUI shows or hides it while the console is enabled. The command line and the
// two panel switches are kept here until the console's own layout is loaded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace KilnUI
{
class ContextBase;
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

    // From the UI manager's Initialize with its debug layer: subscribes to the console events and
    // resets the history. Shutdown unsubscribes (also done by the destructor).
    void Initialize(int32_t layer);
    void Shutdown();
    bool IsInitialized() const { return m_bInitialized; }
    // The layer the console draws into; -1 when not initialised.
    int32_t GetLayer() const { return m_iLayer; }
    // UIEvent::ToggleDebugUI: shows or hides the console, only while the console is enabled.
    void OnToggleDebugUI();
    bool IsShown() const { return m_bShown; }
    // Input nothing else took (from the UI manager): the grave accent shows or hides the panel,
    // Return focuses the command line while it is shown. Nothing while the console is disabled
    // or not initialised.
    bool FilterInput(const InputStruct& input);
    bool IsCommandLineFocused() const { return m_bEditFocused; }

    // Identifier labels of the debug drawing, kept per owning context (the key is the hash of
    // the context's identifier, LabelKey). The console owns them: RemoveDebugLabels and
    // Shutdown destroy them.
    static uint32_t LabelKey(const ContextBase* context);
    void AddDebugLabel(uint32_t contextKey, TextControl* label);
    void RemoveDebugLabels(uint32_t contextKey);
    size_t GetDebugLabelCount(uint32_t contextKey) const;

    // The command line.
    void SetEditText(const char* text);
    const char* GetEditText() const { return m_EditLine.c_str(); }
    // Posts, stores and clears the line (cut to 255 bytes); an empty line does nothing.
    void OnCommit(const char* text);
    void HistoryOlder();
    void HistoryNewer();
    // The key callback of the command line: true when the key was handled.
    bool OnKey(uint32_t keyCode);

    // The log.
    void AddLogLine(const char* text);
    const std::vector<std::string>& GetLogLines() const { return m_LogLines; }
    // Oldest line first.
    std::string GetLogLine(size_t index) const;
    size_t GetLogLineCount() const { return m_LogLines.size(); }

    // A command from UIEvent::DebugConsoleInput.
    void RunCommand(const char* command);
    bool IsLogShown() const { return m_bLogShown; }
    bool IsSubPanelShown() const { return m_bSubPanelShown; }

    // The history bytes (entries newest first, each NUL-terminated).
    const char* GetHistory() const { return m_History; }
    size_t GetHistoryUsed() const { return static_cast<size_t>(m_pHistoryEnd - m_History); }

private:
    char m_History[kHistoryBytes];
    char m_EditBuffer[kLineBytes];
    std::vector<std::string> m_LogLines; // a ring once full
    size_t m_uLogStart = 0;
    const char* m_pHistoryCursor;
    char* m_pHistoryEnd;
    std::string m_EditLine;
    bool m_bLogShown = true;
    bool m_bSubPanelShown = true;
    bool m_bInitialized = false;
    bool m_bShown = false;
    bool m_bEditFocused = false;
    int32_t m_iLayer = -1;
    std::vector<std::pair<uint32_t, std::vector<TextControl*>>> m_DebugLabels;

    void DestroyDebugLabels();

    void OnToggleEvent(const void*) { OnToggleDebugUI(); }
    void OnOutputEvent(const void* payload);
    void OnInputEvent(const void* payload);
};
} // namespace KilnUI

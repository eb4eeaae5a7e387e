#pragma once
// The application's own debug UI: a hidden context in the "Debug" layer with a statistics
// panel of collapsible sections, a log of the UI's log lines and a console line with history.
// Process-wide state; loaded by the start-up job, driven on the main thread.
#include <cstdint>

namespace KilnUI
{
class ContextBase;
class ControlBase;
} // namespace KilnUI

namespace App::DebugUI
{
inline constexpr const char16_t* kLayout = u"../../Assets/UI/DebugContext/Vlq6_DebugContext";
inline constexpr uint32_t kDebugLayer = 7;
inline constexpr uint32_t kMaxLogLines = 256;
inline constexpr uint32_t kHistoryBytes = 1024;
inline constexpr uint32_t kLineBytes = 256;
inline constexpr uint32_t kRingSamples = 512;

// Adds the six listeners and creates the hidden context (start-up job's thread).
void Load();
// Removes the listeners and destroys the context (UI shut-down).
void Unload();
// Per-frame statistics; nothing until the panel is wired.
void UpdateOverlays(float dt);

KilnUI::ContextBase* GetContext();
bool IsPanelReady();
// Looks the controls up and wires them; run when the context reports it has loaded.
void SetupDebugPanel();

// ---- Console.
// A committed console line: posted as a console-input event and put at the front of the
// history (dropped in a network game). False when nothing was done (an empty line).
bool CommitLine(const char* line);
// History browsing: `current` is the edit box's text; returns the text it should show.
const char* HistoryOlder(const char* current);
const char* HistoryNewer();
// Executes a console line (the console-input listener's work).
void ExecuteLine(const char* line);
// Appends one line to the log panel.
void AppendLog(const char* line);

// ---- Texts.
// Formats into the label's 1024-byte buffer; a text that does not fit leaves the label empty.
void SetDebugText(KilnUI::ControlBase* label, const char* format, ...) __attribute__((format(printf, 2, 3)));
void OnTimeOfDay(float value);
void OnTurnTimings(int32_t endTurnMs, int32_t aiMs);

// Tests.
uint32_t GetHistoryUsed();
const char* GetHistory();
uint32_t GetLogLineCount();
KilnUI::ControlBase* GetLogLabel(uint32_t index);
void ResetForTests();
} // namespace App::DebugUI

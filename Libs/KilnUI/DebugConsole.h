#pragma once
// Stand-in for the debug console, replaced by the UI framework: a queue of typed command
// lines (288-byte records) that the UI manager's update posts as UIEvent::DebugConsoleInput,
// a token table of 256-byte tokens, and UILogF's output.
#include <cstdint>
#include <string>
#include <vector>

namespace UIEvent
{
struct UIE_DebugConsoleInputData;
}

namespace KilnUI
{
struct ConsoleCommandRecord
{
    char text[256];
    uint32_t length;
    uint8_t reserved[28];
};
static_assert(sizeof(ConsoleCommandRecord) == 288, "the console queue's record");

namespace DebugConsole
{
constexpr uint32_t kMaxTokens = 32;
constexpr uint32_t kTokenSize = 256;

// False (and nothing queued) for a null line or one of 255 characters or more.
bool QueueCommand(const char* line);
// Turns queued lines into DebugConsoleInput events (called by the UI manager's update).
void PostQueued();
// The tokens of the line being delivered.
const char* GetToken(uint32_t index);
// Builds the record of a line run at once (not queued), filling the token table as a typed
// line would; the line is cut to 255 characters.
void ParseCommand(const char* line, UIEvent::UIE_DebugConsoleInputData& record);
// The lines UILogF posted.
std::vector<std::string> TakeLog();
void ResetForTests();
// The UI manager's start-up and shut-down of the console: the layer it would draw into
// (-1 when shut down). The console's own context comes with the real console.
void Initialize(int32_t layer);
void Shutdown();
int32_t GetLayer();
} // namespace DebugConsole

// Formats at most 255 characters and posts them to the debug console.
void UILogF(void* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
} // namespace KilnUI

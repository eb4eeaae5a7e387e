#pragma once
// Stand-in for the UI event system, replaced by the UI framework's events: listeners by
// event number, events queued from any thread and delivered on the main thread when the UI
// manager updates.
#include <cstddef>
#include <cstdint>

namespace UIEvent
{
enum : uint32_t
{
    DebugConsoleInput = 12,
};

// The payload of DebugConsoleInput: the typed line and its token count; the tokens are in
// the console's token table (KilnUI::DebugConsole::GetToken).
struct DebugConsoleInputRecord
{
    uint32_t tokenCount;
    char line[256];
};

using Listener = void (*)(void* object, const void* payload);
void Subscribe(uint32_t event, void* object, Listener listener);
void Unsubscribe(uint32_t event, void* object, Listener listener);
// Copies the payload; false when the event number is out of range.
bool Queue(uint32_t event, const void* payload, size_t size);
// Delivers everything queued so far, in order (the UI manager's update calls it).
void Publish();
void ResetForTests();
} // namespace UIEvent

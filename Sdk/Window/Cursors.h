#pragma once
// Cursors of the window layer. A cursor is the parsed content of a cursor file: a plain
// cursor (".cur") or an animated one (RIFF "ACON": an "anih" header, a "fram" list of icon
// frames, each a 32-bit image, and optionally a "seq " order of steps and a "rate" time a step).
// The frames below are the steps shown in turn: with a "seq " chunk a file frame may be shown
// at several steps. Files are outside input: every size is checked against
// the bytes left and frame counts and sizes are capped; a file that fails a check loads as
// null, with one line on stderr naming it. The window records the class cursor and the
// current cursor (tests read them); the frames' images are there for a display to show.
#include "Window/Window.h"

#include <cstddef>
#include <cstdint>

namespace Window
{
constexpr int32_t GCLP_HCURSOR = -12;
constexpr uint32_t HTCLIENT = 1;

struct CursorFrame
{
    uint32_t width;
    uint32_t height;
    uint16_t hotspotX;
    uint16_t hotspotY;
};

struct Cursor;
using CursorHandle = Cursor*;

// Limits on what a cursor file may declare.
constexpr uint32_t kMaxCursorFrames = 256;
constexpr uint32_t kMaxCursorImagesPerFrame = 16;
constexpr uint32_t kMaxCursorFileBytes = 16u * 1024 * 1024;

// Null when the file cannot be read or is not a well-formed cursor.
CursorHandle LoadCursorFromFile(const char16_t* path);
CursorHandle LoadCursorFromMemory(const uint8_t* bytes, size_t size);
// A cursor still set as a class cursor or the current cursor is unset first.
void DestroyCursor(CursorHandle cursor);
bool IsAnimatedCursor(CursorHandle cursor);
uint32_t GetCursorFrameCount(CursorHandle cursor);
// False outside 0 to count - 1.
bool GetCursorFrame(CursorHandle cursor, uint32_t index, CursorFrame& out);
// A frame's image: width x height RGBA pixels, rows top first; null outside 0 to count - 1.
const uint8_t* GetCursorFramePixels(CursorHandle cursor, uint32_t index);
// The header's rate: how long an animated cursor shows a frame its rate table does not time;
// 0 for a plain one.
uint32_t GetCursorFrameMilliseconds(CursorHandle cursor);
// How long the frame shows: its entry of the file's rate table, else the header's rate; 0 for a
// plain cursor or outside 0 to count - 1.
uint32_t GetCursorFrameMilliseconds(CursorHandle cursor, uint32_t index);
// Moves an animated cursor's frame on to the time now, each frame shown for its own time
// (times: one a frame, in milliseconds). frameStart is when the current frame began; a long
// gap skips whole cycles. True when the frame changed.
bool AdvanceCursorFrame(const uint32_t* times, size_t count, uint32_t now, uint32_t& frame, uint32_t& frameStart);

// SetClassLongPtr(window, GCLP_HCURSOR, ...): returns the previous class cursor.
CursorHandle SetClassCursor(Handle window, CursorHandle cursor);
CursorHandle GetClassCursor(Handle window);
// Returns the previous cursor.
CursorHandle SetCursor(CursorHandle cursor);
CursorHandle GetCursor();
// The default window procedure's answer to WM_SETCURSOR over the client area: the class
// cursor becomes current. True when it set one.
bool DefaultSetCursor(Handle window, int64_t lParam);
// Tests: drops every class cursor and the current one (the cursors are not destroyed).
void ResetCursorsForTests();
} // namespace Window

#pragma once
// The window layer's current cursor shown as an SDL colour cursor: one SDL cursor a frame,
// made when the cursor is first shown, an animated one stepped by each frame's own time. SDL's cursors
// belong to the video thread: they are made, set and freed there only, and all are freed
// before the display closes. A cursor destroyed on another thread leaves its SDL cursors
// to be freed on the video thread's next step.
#include "Window/Cursors.h"

#include <SDL.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace Window::Sdl
{
class CursorShower
{
public:
    // Call on the video thread: shows the layer's current cursor, or the next frame of it.
    void Step(uint32_t nowMilliseconds);
    // Any thread, before the cursor is deleted.
    void Forget(CursorHandle cursor, bool onVideoThread);
    // On the video thread, before the display closes; displayGone: the connection is lost
    // and SDL's cursors are left as they are (freeing them would ask the display).
    void FreeAll(bool displayGone);

private:
    struct Made
    {
        std::vector<SDL_Cursor*> frames;  // empty: could not be made, the system arrow stays
        std::vector<uint32_t> frameTimes; // milliseconds, one a frame
    };
    Made MakeFrom(CursorHandle cursor);
    void FreeStale();

    std::mutex m_lock;
    std::map<CursorHandle, Made> m_made;
    std::vector<SDL_Cursor*> m_stale;
    CursorHandle m_shown = nullptr;
    uint32_t m_frame = 0;
    uint32_t m_frameStart = 0;
};
} // namespace Window::Sdl

/*
 * Builds SDL cursors from the layer's cursor frames and keeps the picture on screen in step with
 * GetCursor. Step compares the wanted cursor with m_shown; a change looks it up in m_made, filling
 * the entry through MakeFrom at first sight, and otherwise the animation may advance. Cursors to
 * be given back pass through m_stale, which FreeStale empties. Step, Forget and FreeAll take
 * m_lock themselves, while MakeFrom and FreeStale run under the caller's lock and must not take it
 * again.
 */
#include "Window/SdlCursors.h"

#include "Window/Display.h"

namespace Window::Sdl
{
// A frame that cannot be read ends the loop and keeps the frames before it; a frame SDL refuses
// discards them all.
CursorShower::Made CursorShower::MakeFrom(CursorHandle cursor)
{
    Made made;
    const uint32_t count = GetCursorFrameCount(cursor);
    for (uint32_t index = 0; index < count; ++index)
    {
        CursorFrame frame{};
        const uint8_t* pixels = GetCursorFramePixels(cursor, index);
        if (!GetCursorFrame(cursor, index, frame) || !pixels)
            break;
        // The surface borrows the pixels instead of copying them, so it is freed as soon as the
        // cursor is made from it. A row is width * 4 bytes: 128 for a cursor 32 wide.
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pixels), int(frame.width), int(frame.height), 32,
                                               int(frame.width * 4), SDL_PIXELFORMAT_RGBA32);
        SDL_Cursor* shown = surface ? SDL_CreateColorCursor(surface, frame.hotspotX, frame.hotspotY) : nullptr;
        if (surface)
            SDL_FreeSurface(surface);
        if (!shown)
        {
            DisplayLog("The cursor could not be shown: %s", SDL_GetError());
            for (SDL_Cursor* done : made.frames)
                SDL_FreeCursor(done);
            made.frames.clear();
            return made;
        }
        made.frames.push_back(shown);
        made.frameTimes.push_back(GetCursorFrameMilliseconds(cursor, index));
    }
    return made;
}

void CursorShower::Step(uint32_t nowMilliseconds)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Picks up what Forget left behind when it ran on another thread.
    FreeStale();
    const CursorHandle wanted = GetCursor();
    if (wanted != m_shown)
    {
        // Noted before the cursor is made, so a cursor that fails is logged once and not again at
        // the next step.
        m_shown = wanted;
        m_frame = 0;
        m_frameStart = nowMilliseconds;
        if (!wanted)
        {
            SDL_SetCursor(SDL_GetDefaultCursor());
            return;
        }
        auto found = m_made.find(wanted);
        // An empty result is stored too, which spares a refused cursor a new conversion whenever
        // it is wanted again.
        if (found == m_made.end())
            found = m_made.emplace(wanted, MakeFrom(wanted)).first;
        const Made& made = found->second;
        if (made.frames.empty())
        {
            SDL_SetCursor(SDL_GetDefaultCursor());
            return;
        }
        SDL_SetCursor(made.frames[0]);
        CursorFrame frame{};
        GetCursorFrame(wanted, 0, frame);
        DisplayLog("Cursor shown: %ux%u, hot spot %u,%u, frames %zu at %u ms first; SDL's current cursor is %s",
                   frame.width, frame.height, frame.hotspotX, frame.hotspotY, made.frames.size(), made.frameTimes[0],
                   SDL_GetCursor() == made.frames[0] ? "the one made from it" : "another");
        return;
    }
    if (!m_shown)
        return;
    const Made& made = m_made[m_shown];
    if (AdvanceCursorFrame(made.frameTimes.data(), made.frameTimes.size(), nowMilliseconds, m_frame, m_frameStart))
        SDL_SetCursor(made.frames[m_frame]);
}

// The entry has to go with the cursor: if a later cursor got the same handle value, Step would
// find the old pictures under it.
void CursorShower::Forget(CursorHandle cursor, bool onVideoThread)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_made.find(cursor);
    if (found == m_made.end())
        return;
    if (m_shown == cursor)
    {
        // With nothing marked as shown, the next Step treats whatever non-null cursor it finds as
        // new.
        m_shown = nullptr;
        if (onVideoThread)
            SDL_SetCursor(SDL_GetDefaultCursor());
    }
    // SDL sets its default cursor when the one it shows is freed.
    m_stale.insert(m_stale.end(), found->second.frames.begin(), found->second.frames.end());
    m_made.erase(found);
    if (onVideoThread)
        FreeStale();
}

void CursorShower::FreeStale()
{
    for (SDL_Cursor* cursor : m_stale)
        SDL_FreeCursor(cursor);
    m_stale.clear();
}

void CursorShower::FreeAll(bool displayGone)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!displayGone)
    {
        // The default goes up first, so none of the cursors freed below is the one on screen.
        SDL_SetCursor(SDL_GetDefaultCursor());
        for (auto& entry : m_made)
            m_stale.insert(m_stale.end(), entry.second.frames.begin(), entry.second.frames.end());
        FreeStale();
    }
    // When the display is gone, these clears drop the pointers without a call to SDL.
    m_stale.clear();
    m_made.clear();
    m_shown = nullptr;
}
} // namespace Window::Sdl

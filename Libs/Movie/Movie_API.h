#pragma once
// Movie playback: every open movie lives in one table of kMaxOpenMovies slots. The decoder
// (MovieCodec) decodes each movie's next frame in the background; Movie_Tick, first in every
// frame, uploads each due frame's Y, Cr, Cb (and alpha) planes to single-channel textures and
// records their conversion into the movie's RGBA texture, posts MovieEvent::ClipFrame every
// n-th frame and MovieEvent::ClipFinished at the end, and shows subtitles frame by frame.
// A movie is named by the handle Movie_Open returns. Every call may come from any thread;
// event listeners run on the thread of Movie_Tick, after the table lock is released, so they
// may call any of these.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Movie/MovieEvents.h"
#include "Movie/MovieSubtitles.h"

namespace Graphics
{
class CommandStream;
}

constexpr uint32_t kMaxOpenMovies = 256;
// MovieOpenOptions flags.
constexpr uint8_t kMovieOpenNoSound = 1;
constexpr uint8_t kMovieOpenLoop = 2;
// Longest path, in UTF-16 units and in UTF-8 bytes, terminator included.
constexpr uint32_t kMaxMoviePath = 260;

struct MovieAllocator
{
    void* (*allocate)(void* context, size_t size, size_t alignment) = nullptr;
    void (*free)(void* context, void* memory) = nullptr;
    void* context = nullptr;
};

struct MovieOpenOptions
{
    static constexpr uint32_t kLanguageCapacity = 32;
    uint32_t frameEventInterval = 0; // ClipFrame on every multiple; 0 never
    uint8_t flags = 0;               // kMovieOpenNoSound, kMovieOpenLoop
    // Movies have no sound tracks; the fields are kept so callers state what they would play.
    uint32_t soundTrackCount = 0;
    const uint32_t* soundTrackIndices = nullptr;
    const uint32_t* soundTrackVolumes = nullptr;
    char16_t subtitleLanguage[kLanguageCapacity] = {};
    uint32_t subtitleLanguageLength = 0;
    MovieSubtitleListener subtitleListener;

    // Cut to the capacity (less the terminator).
    void SetSubtitleLanguage(std::u16string_view language);
};

struct MovieInfo
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frameCount = 0;
    uint32_t frameRateNumerator = 0;
    uint32_t frameRateDivisor = 0;
    uint16_t texture = 0; // the RGBA output texture
};

// invoker(resolve, source, out, capacity) writes at most capacity units, terminator included.
struct MoviePathResolver
{
    void* resolve = nullptr;
    bool (*invoker)(void* resolve, const char16_t* source, char16_t* out, uint32_t capacity) = nullptr;
};

// Once; later calls return at once (null allocators: the aligned heap). The decoder writes the
// planes straight into the plane textures' upload memory, which the renderer owns: movies are
// closed (or the module shut down) before the renderer shuts down.
void Movie_Init(const MovieAllocator* movieAllocator = nullptr, const MovieAllocator* transientAllocator = nullptr);
// Closes every movie and stops the decode threads; a later Movie_Init starts afresh.
void Movie_Shutdown();
bool Movie_IsInitialized();
// Both null: paths are used as they are.
void Movie_SetPathResolver(MoviePathResolver resolver);
// Null when the table is full, the path does not fit, the file is no movie or its texture
// cannot be made; the table is then as before. Null options: all fields zero.
MovieHandle* Movie_Open(MovieInfo& info, const char16_t* path, const MovieOpenOptions* options, uint32_t workerIndex);
// The slot goes at the next Movie_Tick. Null and unknown handles are ignored, as by every call.
void Movie_Close(MovieHandle* movie);
void Movie_Tick();
// From `frame` (at most the last); the next due tick shows it.
void Movie_Play(MovieHandle* movie, uint32_t frame);
void Movie_Pause(MovieHandle* movie);
// Looks the movie up and changes nothing.
void Movie_Stop(MovieHandle* movie);
// Takes effect when the clip next reaches its end.
void Movie_SetLoop(MovieHandle* movie, bool loop);
bool Movie_IsPlaying(MovieHandle* movie);
// A frame was converted since the open or the last Movie_Play.
bool Movie_HasFrame(MovieHandle* movie);

// ---- What tests and tools read of the table.
struct MovieSlotView
{
    uint32_t index = 0;
    uint32_t frame = 0; // 1-based, the frame decoded last
    uint32_t frameCount = 0;
    uint32_t stateFlags = 0;        // bit 0 loop, bit 1 stopped, bit 31 close requested
    uint32_t planeMask = 0;         // bit 0 Y, 1 Cr, 2 Cb, 3 A
    uint16_t planeTextures[4] = {}; // Y, Cr, Cb, A
    uint16_t output = 0;
    uint16_t colourBlock = 0;
    uint32_t stateBlock = 0;
    Graphics::CommandStream* stream = nullptr;
    const MovieSubtitleTrack* subtitles = nullptr;
};
constexpr uint32_t kMovieLoopFlag = 1u;
constexpr uint32_t kMovieStoppedFlag = 2u;
constexpr uint32_t kMovieCloseFlag = 0x80000000u;

// False for handles not in the table.
bool Movie_Describe(MovieHandle* movie, MovieSlotView& view);
// Live slots (closing ones included) and fake movies.
uint32_t Movie_GetOpenCount();
// The colour block of the studio-range or the full-range matrix (0 before the first open).
uint16_t Movie_GetColourBlock(bool studioRange);
// The last lines the module wrote to its debug output (at most 64), oldest first; taken.
std::vector<std::string> Movie_TakeDebugOutput();

#pragma once
// Stand-in for the movie system, replaced by it. Movies are YUV4MPEG2 files
// (MovieCodec); each movie tick advances every playing movie by one frame and converts it to
// RGBA8 (the frame a texture would be uploaded from), raises MovieEvent::ClipFrame on every
// multiple of the movie's frame-event interval and MovieEvent::ClipFinished at the end of a
// movie that does not loop. At most kMaxOpenMovies are open. The blitter only records its
// calls. Tests also install fake movies that "play" for a number of movie ticks, show
// scripted subtitles and then raise MovieEvent::ClipFinished with their handle.
#include <cstdint>
#include <string>
#include <vector>

namespace Movie
{
struct Handle;

struct OpenInfo
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frameCount = 0;
    uint32_t frameRateNumerator = 0;
    uint32_t frameRateDenominator = 0;
    uint16_t texture = 0; // the output texture's renderer handle
};

// Called with a subtitle's text to show it and with null to hide it.
struct SubtitleCallback
{
    void* object = nullptr;
    void (*function)(void* object, const char* text) = nullptr;
};

constexpr uint32_t kMaxOpenMovies = 256;

struct OpenOptions
{
    static constexpr uint32_t kLanguageCapacity = 32;
    uint32_t frameEventInterval = 0; // 0: no frame events
    uint32_t flags = 0;
    char16_t subtitleLanguage[kLanguageCapacity] = {};
    uint32_t subtitleLanguageLength = 0; // 0: no subtitles
    SubtitleCallback subtitles;
};

// What Find reports of an open movie.
struct MovieState
{
    uint32_t currentFrame = 0; // 1-based; 0 before the first frame
    uint32_t frameCount = 0;
    bool paused = false;
    bool loop = false;
    bool frameReady = false;
};

// Once; later calls return at once.
void Initialize();
// Null when the file cannot be opened or is not a valid movie (logged), or when
// kMaxOpenMovies are open.
Handle* Open(OpenInfo& info, const char16_t* path, const OpenOptions& options, uint32_t workerIndex);
// Marks the movie for release; the next movie tick closes it. Unknown handles are ignored.
void Close(Handle* movie);
// A frame was converted since the open or the last PlayFromFrame; false for unknown handles.
bool IsFrameReady(Handle* movie);
bool IsPlaying(Handle* movie);
void Pause(Handle* movie);
// Unpauses; the next tick shows `frame` (1-based, at most the last).
void PlayFromFrame(Handle* movie, uint32_t frame);
void SetLoop(Handle* movie, bool loop);
// False for unknown handles; changes nothing.
bool Find(Handle* movie, MovieState& state);
// The last converted frame (RGBA8, width x height); null before the first or for unknown
// handles. Valid until the next movie tick.
const uint8_t* GetFramePixels(Handle* movie);
// Movies open (or marked for release but not yet freed).
uint32_t GetOpenMovieCount();

class MovieBlitter
{
public:
    void Init(uint32_t count, uint32_t workerIndex);
    // Mode 0 keeps the aspect ratio (black bars), 1 stretches; nothing for texture 0.
    void Blit(uint64_t target, uint16_t texture, int32_t mode);
    void Release();
    bool IsInitialized() const { return m_bInitialized; }

private:
    bool m_bInitialized = false;
};

namespace Test
{
struct Subtitle
{
    uint32_t tick; // movie ticks after the open
    bool show;     // false: hide
    std::string text;
};
struct FakeMovie
{
    std::u16string path;
    uint32_t ticks = 1; // the clip ends at this movie tick after the open
    std::vector<Subtitle> subtitles;
};
// The paths that open as fakes from now on (replacing earlier ones); Clear removes them and
// frees every fake still open.
void SetFakeMovies(std::vector<FakeMovie> movies);
void Clear();
uint32_t GetOpenCount();
} // namespace Test
} // namespace Movie

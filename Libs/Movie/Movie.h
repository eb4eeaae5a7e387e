#pragma once
// Stand-in for opening and drawing movies, replaced by the movie system: there is no movie
// decoder, so Open answers null (callers treat the movie as skipped); the blitter only
// records its calls. Tests install fake movies that "play" for a number of movie ticks,
// show scripted subtitles and then raise MovieEvent::ClipFinished with their handle.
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

struct OpenOptions
{
    static constexpr uint32_t kLanguageCapacity = 32;
    char16_t subtitleLanguage[kLanguageCapacity] = {};
    uint32_t subtitleLanguageLength = 0; // 0: no subtitles
    SubtitleCallback subtitles;
};

// Null when the movie cannot be opened (always, without a decoder).
Handle* Open(OpenInfo& info, const char16_t* path, const OpenOptions& options, uint32_t workerIndex);
// Marks the movie for release; the next movie tick closes it.
void Close(Handle* movie);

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

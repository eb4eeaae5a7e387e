#pragma once
// Subtitles of one movie, read from a SubRip (".srt") file: each cue's times become frame
// numbers of the movie, and each converted frame tells the listener which cue text to show
// (null: none). Line breaks inside a cue are written as "[NEWLINE]".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class MovieSubtitleTrack;

// Called as (object, text or null, track, frame number).
struct MovieSubtitleListener
{
    void* object = nullptr;
    void (*function)(void* object, const char* text, MovieSubtitleTrack* track, uint32_t frame) = nullptr;
    bool IsSet() const { return object != nullptr || function != nullptr; }
};

struct MovieSubtitleCue
{
    uint32_t firstFrame = 0;
    uint32_t endFrame = 0; // the first frame no longer covered
    std::string text;      // UTF-8
};

class MovieSubtitleTrack
{
public:
    // Files larger than this are refused, lines longer than this drop their cue.
    static constexpr size_t kMaxFileBytes = 8u << 20;
    static constexpr size_t kMaxLineBytes = 4096;

    // Builds the track from the file; false (and an empty track) when it cannot be read.
    bool Load(const char* path, float millisecondsPerFrame, MovieSubtitleListener listener);
    // The same over text already in memory.
    void LoadText(std::string_view text, float millisecondsPerFrame, MovieSubtitleListener listener);
    // Called for each converted frame with its 1-based number.
    void Update(uint32_t frame);
    // The movie wrapped to its first frame: the next update announces the covering cue again.
    void Reset();

    const std::vector<MovieSubtitleCue>& GetCues() const { return m_Cues; }
    const MovieSubtitleCue* GetCurrent() const { return m_pCurrent; }

private:
    std::vector<MovieSubtitleCue> m_Cues;
    MovieSubtitleListener m_Listener;
    uint64_t m_uLastFound = 0;
    const MovieSubtitleCue* m_pCurrent = nullptr;
};

#pragma once
// A test hook of movie playback: paths named here open as fake movies that "play" for a number
// of Movie_Tick calls, show scripted subtitles and then post MovieEvent::ClipFinished, so the
// front end's movie phases can be driven without files or a renderer. Calls of the module on
// fakes act as on movies; nothing here runs unless a test names fakes.
#include <cstdint>
#include <string>
#include <vector>

#include "Movie/MovieEvents.h"

struct MovieInfo;
struct MovieOpenOptions;

namespace MovieTest
{
struct Subtitle
{
    uint32_t tick; // Movie_Tick calls after the open
    bool show;     // false: hide
    std::string text;
};
struct FakeMovie
{
    std::u16string path;
    uint32_t ticks = 1; // the clip ends at this Movie_Tick after the open
    std::vector<Subtitle> subtitles;
};
// The paths that open as fakes from now on (replacing earlier ones).
void SetFakeMovies(std::vector<FakeMovie> movies);
// Removes the fakes, frees every fake still open and releases every movie of the table.
void Clear();
// Movies open: the table's and the fakes.
uint32_t GetOpenCount();
} // namespace MovieTest

// The module's side of the hook.
namespace MovieFakes
{
// Null when the path names no fake.
MovieHandle* Open(const std::u16string& path, const MovieOpenOptions& options, MovieInfo& info);
bool IsFake(MovieHandle* movie);
void Close(MovieHandle* movie);
void Play(MovieHandle* movie);
void Pause(MovieHandle* movie);
void SetLoop(MovieHandle* movie, bool loop);
bool IsPlaying(MovieHandle* movie);
bool HasFrame(MovieHandle* movie);
// Frees the closed fakes, advances the others and shows their subtitles (on the caller's
// thread, no lock held); the fakes that ended go to `finished`.
void Tick(std::vector<MovieHandle*>& finished);
uint32_t Count();
void FreeAll();
} // namespace MovieFakes

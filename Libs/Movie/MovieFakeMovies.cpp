/*
 * Plays scripted movies for tests: Open matches a path against the scripts and hands out the
 * address of the handle inside a new OpenFake, and the later calls find the fake again by that
 * address. Each Tick frees the closed fakes, advances the running ones, notes those that ended and
 * then calls the subtitle listeners. g_fakeLock guards both the scripts and the open fakes; the
 * listeners run after it is released.
 */
#include "Movie/MovieFakeMovies.h"

#include "Movie/Movie_API.h"
#include "MovieCodec/MovieDecoder.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace
{
struct OpenFake
{
    MovieCodec::Movie handle; // never given to the decoder
    MovieTest::FakeMovie script;
    MovieSubtitleListener listener;
    uint32_t ticks = 0;
    bool closing = false;
    bool finished = false;
    bool paused = false;
};

std::mutex g_fakeLock;

std::vector<MovieTest::FakeMovie>& Scripts()
{
    static std::vector<MovieTest::FakeMovie> scripts;
    return scripts;
}

// Each fake has its own allocation, so the handle address given out by Open stays the same while
// the vector grows or drops other fakes.
std::vector<std::unique_ptr<OpenFake>>& OpenFakes()
{
    static std::vector<std::unique_ptr<OpenFake>> open;
    return open;
}

// Caller holds g_fakeLock.
OpenFake* Find(MovieHandle* movie)
{
    // Compares addresses without reading through the pointer, so null or a movie that is no fake
    // simply finds nothing. A closed fake is passed over although it is still in the list.
    for (auto& fake : OpenFakes())
        if (&fake->handle == movie && !fake->closing)
            return fake.get();
    return nullptr;
}
} // namespace

namespace MovieTest
{
void SetFakeMovies(std::vector<FakeMovie> movies)
{
    std::lock_guard<std::mutex> guard(g_fakeLock);
    Scripts() = std::move(movies);
}

void Clear()
{
    {
        // The inner scope ends the lock before FreeAll, which takes the same non-recursive mutex
        // and would otherwise deadlock.
        std::lock_guard<std::mutex> guard(g_fakeLock);
        Scripts().clear();
    }
    MovieFakes::FreeAll();
    Movie_Shutdown();
}

uint32_t GetOpenCount()
{
    return Movie_GetOpenCount();
}
} // namespace MovieTest

namespace MovieFakes
{
MovieHandle* Open(const std::u16string& path, const MovieOpenOptions& options, MovieInfo& info)
{
    std::lock_guard<std::mutex> guard(g_fakeLock);
    auto script =
        std::find_if(Scripts().begin(), Scripts().end(), [&](const MovieTest::FakeMovie& m) { return m.path == path; });
    if (script == Scripts().end())
        return nullptr;
    auto fake = std::make_unique<OpenFake>();
    fake->script = *script;
    fake->listener = options.subtitleListener;
    fake->handle.frames = script->ticks;
    info.width = 1280;
    info.height = 720;
    info.frameCount = script->ticks;
    info.frameRateNumerator = 30;
    info.frameRateDivisor = 1;
    info.texture = static_cast<uint16_t>(100 + OpenFakes().size());
    OpenFakes().push_back(std::move(fake));
    return &OpenFakes().back()->handle;
}

bool IsFake(MovieHandle* movie)
{
    std::lock_guard<std::mutex> guard(g_fakeLock);
    return Find(movie) != nullptr;
}

// Only marks the fake; its memory stays until the next Tick or FreeAll.
void Close(MovieHandle* movie)
{
    std::lock_guard<std::mutex> guard(g_fakeLock);
    if (OpenFake* fake = Find(movie))
        fake->closing = true;
}

// Restarts the script from tick 0 even after a pause, so HasFrame is false again until the next
// Tick.
void Play(MovieHandle* movie)
{
    std::lock_guard<std::mutex> guard(g_fakeLock);
    if (OpenFake* fake = Find(movie))
    {
        fake->paused = false;
        fake->finished = false;
        fake->ticks = 0;
    }
}

void Pause(MovieHandle* movie)
{
    std::lock_guard<std::mutex> guard(g_fakeLock);
    if (OpenFake* fake = Find(movie))
        fake->paused = true;
}

void SetLoop(MovieHandle*, bool)
{
}

bool IsPlaying(MovieHandle* movie)
{
    std::lock_guard<std::mutex> guard(g_fakeLock);
    const OpenFake* fake = Find(movie);
    return fake && !fake->paused && !fake->finished;
}

bool HasFrame(MovieHandle* movie)
{
    std::lock_guard<std::mutex> guard(g_fakeLock);
    const OpenFake* fake = Find(movie);
    return fake && fake->ticks > 0;
}

void Tick(std::vector<MovieHandle*>& finished)
{
    std::vector<std::pair<MovieSubtitleListener, const MovieTest::Subtitle*>> shown;
    std::vector<uint32_t> frames;
    std::unique_lock<std::mutex> guard(g_fakeLock);
    if (OpenFakes().empty())
        return;
    OpenFakes().erase(
        std::remove_if(OpenFakes().begin(), OpenFakes().end(), [](const auto& fake) { return fake->closing; }),
        OpenFakes().end());
    for (auto& fake : OpenFakes())
    {
        if (fake->finished || fake->paused)
            continue;
        // Counting comes first, so the first Tick after Open is tick 1 and a subtitle scripted for
        // tick 0 is not shown.
        ++fake->ticks;
        for (const MovieTest::Subtitle& subtitle : fake->script.subtitles)
            if (subtitle.tick == fake->ticks && fake->listener.function)
            {
                shown.push_back({fake->listener, &subtitle});
                frames.push_back(fake->ticks);
            }
        // Tested after the subtitles, so one due on the last tick is still sent. With script.ticks
        // at 3 the third Tick ends the fake, and the finished flag keeps it from being reported
        // again until Play.
        if (fake->ticks >= fake->script.ticks)
        {
            fake->finished = true;
            finished.push_back(&fake->handle);
        }
    }
    // The scripts stay while the listeners run: only Clear and SetFakeMovies replace them,
    // and the open fakes hold copies.
    guard.unlock();
    for (size_t i = 0; i < shown.size(); ++i)
        shown[i].first.function(shown[i].first.object, shown[i].second->show ? shown[i].second->text.c_str() : nullptr,
                                nullptr, frames[i]);
}

// Closed fakes count until a Tick frees them.
uint32_t Count()
{
    std::lock_guard<std::mutex> guard(g_fakeLock);
    return static_cast<uint32_t>(OpenFakes().size());
}

void FreeAll()
{
    std::lock_guard<std::mutex> guard(g_fakeLock);
    OpenFakes().clear();
}
} // namespace MovieFakes

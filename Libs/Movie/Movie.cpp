#include "Movie/Movie.h"

#include "Movie/MovieEvents.h"
#include "Movie/MovieSystem.h"
#include "Platform/StandInTrace.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace Movie
{
struct Handle
{
    Test::FakeMovie fake;
    OpenOptions options;
    uint32_t ticks = 0;
    bool closing = false;
    bool finished = false;
};

namespace
{
std::mutex g_lock;

// Built on first use, not at load.
std::vector<Test::FakeMovie>& Fakes()
{
    static std::vector<Test::FakeMovie> fakes;
    return fakes;
}

std::vector<std::unique_ptr<Handle>>& OpenHandles()
{
    static std::vector<std::unique_ptr<Handle>> open;
    return open;
}

void Trace(const std::string& what)
{
    Platform::StandInTrace::Record("Movie", what.c_str());
}
} // namespace

Handle* Open(OpenInfo& info, const char16_t* path, const OpenOptions& options, uint32_t workerIndex)
{
    (void)workerIndex;
    info = OpenInfo{};
    const std::u16string name = path ? path : u"";
    std::string line = "Open " + Platform::Utf16ToUtf8(name);
    if (options.subtitleLanguageLength > 0)
        line += " subtitles " + Platform::Utf16ToUtf8(std::u16string_view(
                                    options.subtitleLanguage, std::min(options.subtitleLanguageLength,
                                                                       OpenOptions::kLanguageCapacity)));
    std::lock_guard<std::mutex> guard(g_lock);
    auto fake = std::find_if(Fakes().begin(), Fakes().end(),
                             [&](const Test::FakeMovie& m) { return m.path == name; });
    if (fake == Fakes().end())
    {
        Trace(line + " failed");
        return nullptr;
    }
    Trace(line);
    auto handle = std::make_unique<Handle>();
    handle->fake = *fake;
    handle->options = options;
    info.width = 1280;
    info.height = 720;
    info.frameCount = fake->ticks;
    info.frameRateNumerator = 30;
    info.frameRateDenominator = 1;
    info.texture = static_cast<uint16_t>(100 + OpenHandles().size());
    OpenHandles().push_back(std::move(handle));
    return OpenHandles().back().get();
}

void Close(Handle* movie)
{
    std::lock_guard<std::mutex> guard(g_lock);
    for (auto& open : OpenHandles())
    {
        if (open.get() == movie)
        {
            Trace("Close");
            open->closing = true;
        }
    }
}

// The movie tick: closes the movies marked for release, advances the fakes, shows their
// subtitles and raises the end of each clip (outside the lock: listeners may close movies).
void TickFakes()
{
    std::vector<std::pair<SubtitleCallback, std::pair<bool, std::string>>> subtitles;
    std::vector<Handle*> finished;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        OpenHandles().erase(std::remove_if(OpenHandles().begin(), OpenHandles().end(), [](const auto& h) { return h->closing; }),
                     OpenHandles().end());
        for (auto& open : OpenHandles())
        {
            if (open->finished)
                continue;
            ++open->ticks;
            for (const Test::Subtitle& subtitle : open->fake.subtitles)
            {
                if (subtitle.tick == open->ticks && open->options.subtitles.function)
                    subtitles.push_back({open->options.subtitles, {subtitle.show, subtitle.text}});
            }
            if (open->ticks >= open->fake.ticks)
            {
                open->finished = true;
                finished.push_back(open.get());
            }
        }
    }
    for (const auto& [callback, subtitle] : subtitles)
        callback.function(callback.object, subtitle.first ? subtitle.second.c_str() : nullptr);
    for (Handle* movie : finished)
    {
        Trace("ClipFinished");
        MovieEvent::ClipFinishedData data{movie};
        Events::Raise<MovieEvent::ClipFinished>(data);
    }
}

void MovieBlitter::Init(uint32_t count, uint32_t workerIndex)
{
    (void)workerIndex;
    Platform::StandInTrace::Record("MovieBlitter", ("Init " + std::to_string(count)).c_str());
    m_bInitialized = true;
}

void MovieBlitter::Blit(uint64_t target, uint16_t texture, int32_t mode)
{
    (void)target;
    if (texture == 0)
        return;
    Platform::StandInTrace::Record(
        "MovieBlitter", ("Blit " + std::to_string(texture) + " mode " + std::to_string(mode)).c_str());
}

void MovieBlitter::Release()
{
    if (!m_bInitialized)
        return;
    Platform::StandInTrace::Record("MovieBlitter", "Release");
    m_bInitialized = false;
}

namespace Test
{
void SetFakeMovies(std::vector<FakeMovie> movies)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Fakes() = std::move(movies);
}

void Clear()
{
    std::lock_guard<std::mutex> guard(g_lock);
    Fakes().clear();
    OpenHandles().clear();
}

uint32_t GetOpenCount()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return static_cast<uint32_t>(OpenHandles().size());
}
} // namespace Test
} // namespace Movie

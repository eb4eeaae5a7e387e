/*
 * Plays movies one frame per tick: files are read into an RGBA buffer, while scripted fakes only
 * count ticks. Open puts a handle in a shared list, the control calls change its flags, and
 * TickFakes does the work of freeing, advancing and reporting. One mutex guards the list, the
 * fakes and the handles in use. Close only marks a handle, so a caller's pointer outlives the call
 * until a later tick. Events and subtitle callbacks are gathered under the mutex and sent after it
 * is released, because listeners may call back in here.
 */
#include "Movie/Movie.h"

#include "Graphics/D3D12/ResourceManagerStartup.h"
#include "Graphics/Renderer.h"
#include "Movie/MovieEvents.h"
#include "Movie/MovieSystem.h"
#include "MovieCodec/Y4mReader.h"
#include "Platform/Log.h"
#include "Platform/StandInTrace.h"
#include "Platform/Utf.h"
#include "Texture/Texture.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace Movie
{
// One open movie of either kind: a fake runs on `fake`, `ticks` and `finished`, while a file movie
// has `reader` set and runs on the frame fields below it. The code tells them apart by testing
// `reader`.
struct Handle
{
    Test::FakeMovie fake;
    OpenOptions options;
    uint32_t ticks = 0;
    // Set by Close. FindOpen stops finding the handle at once, but it stays in the list, and
    // counts toward the limit, until a tick erases it.
    bool closing = false;
    bool finished = false;
    // A movie read from a file (fakes have none).
    std::unique_ptr<MovieCodec::Y4mReader> reader;
    std::vector<uint8_t> pixels;
    uint32_t currentFrame = 0;
    uint32_t nextFrame = 1;
    bool paused = false;
    bool loop = false;
    bool frameReady = false;
    // The renderer's texture the frames are written to (0: the layer's own handle only).
    Graphics::TextureHandle texture = 0;

    Handle() = default;
    // The destructor releases the texture, so a copy would release it a second time.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        // A renderer shut down meanwhile has dropped its textures with it.
        if (texture != 0 && Graphics::IsResourceManagerStarted())
            Graphics::Renderer::ReleaseTexture(texture);
    }
};

namespace
{
// Guards both lists, the handles and g_uNextTexture. It is not recursive: code running with it
// held must not call a function here that locks it.
std::mutex g_lock;

// Built on first use, not at load.
std::vector<Test::FakeMovie>& Fakes()
{
    static std::vector<Test::FakeMovie> fakes;
    return fakes;
}

// Kept in opening order, which is also the order movies advance in. Each handle is allocated on
// its own so that its address, which callers keep, does not move when the list grows or shrinks.
std::vector<std::unique_ptr<Handle>>& OpenHandles()
{
    static std::vector<std::unique_ptr<Handle>> open;
    return open;
}

void Trace(const std::string& what)
{
    Platform::StandInTrace::Record("Movie", what.c_str());
}

std::once_flag g_initialized;
uint16_t g_uNextTexture = 0;

// Caller holds g_lock. Null for handles the layer does not know (or that are closing).
Handle* FindOpen(Handle* movie)
{
    if (!movie)
        return nullptr;
    // The given pointer is compared and not followed; what gets used is the entry from the list,
    // so a pointer to a freed movie is not read through.
    for (auto& open : OpenHandles())
        if (open.get() == movie && !open->closing)
            return open.get();
    return nullptr;
}

// Caller holds g_lock. While a renderer runs, the frames go to a texture of its own: an RGBA8
// image the size of the movie, black until the first frame. False when none could be made.
bool MakeFrameTexture(Handle& movie, uint32_t width, uint32_t height, const std::string& path)
{
    if (!Graphics::IsResourceManagerStarted())
        return false;
    Texture::ImageDesc image{};
    if (Texture::CanDescribe(0, 28, width, height, 1, 1))
    {
        // Init takes the address of the pixel buffer, so the caller must have sized it first;
        // resize fills it with zeros, which makes the starting image black.
        image.Init(movie.pixels.data(), 0, 28, width, height, 1, 1);
        movie.texture = Graphics::Renderer::CreateTextureFromImage(image, "Movie");
    }
    if (movie.texture == 0)
        Platform::LogLinePrintf(u"Movie.log", " No renderer texture for movie %s; frames are not drawn\r\n",
                                path.c_str());
    return movie.texture != 0;
}

// Caller holds g_lock.
Handle* OpenFile(OpenInfo& info, const std::string& name, const OpenOptions& options)
{
    std::string path = name;
    // The resolver runs with g_lock held, so it must not call back into this layer. If it returns
    // false, the name is used as given.
    if (FileResolver resolver = GetFileResolver())
    {
        char resolved[1024];
        if (resolver(name.c_str(), resolved, sizeof(resolved)))
            path = resolved;
    }
    auto reader = std::make_unique<MovieCodec::Y4mReader>();
    std::string error;
    if (!reader->Open(path.c_str(), error))
    {
        Platform::LogLinePrintf(u"Movie.log", " Cannot open movie %s: %s\r\n", path.c_str(), error.c_str());
        return nullptr;
    }
    const MovieCodec::StreamInfo& stream = reader->GetInfo();
    auto handle = std::make_unique<Handle>();
    handle->options = options;
    handle->pixels.resize(reader->GetRgbaSize());
    // Filled in only after the reader has opened, so a failed open leaves the zeros that Open put
    // there.
    info.width = stream.width;
    info.height = stream.height;
    info.frameCount = stream.frameCount;
    info.frameRateNumerator = stream.rateNumerator;
    info.frameRateDenominator = stream.rateDenominator;
    if (MakeFrameTexture(*handle, stream.width, stream.height, path))
        info.texture = handle->texture;
    else
    {
        // Layer-owned texture handles, never 0.
        g_uNextTexture = static_cast<uint16_t>(g_uNextTexture % 0x7FFF + 1);
        // The counter runs from 1 to 0x7FFF and wraps to 1 (0x7FFF % 0x7FFF + 1). With the top bit
        // set, the handles go 0x8001, 0x8002, up to 0xFFFF, then 0x8001 again.
        info.texture = static_cast<uint16_t>(0x8000u | g_uNextTexture);
    }
    handle->reader = std::move(reader);
    OpenHandles().push_back(std::move(handle));
    return OpenHandles().back().get();
}
} // namespace

void Initialize()
{
    std::call_once(g_initialized, [] { Trace("Initialize"); });
    EventSystem_Movie::RegisterEvents();
}

Handle* Open(OpenInfo& info, const char16_t* path, const OpenOptions& options, uint32_t workerIndex)
{
    (void)workerIndex;
    info = OpenInfo{};
    const std::u16string name = path ? path : u"";
    std::string line = "Open " + Platform::Utf16ToUtf8(name);
    // The language is cut to the array's capacity: a length of 40 reads 32 units and not past the
    // end.
    if (options.subtitleLanguageLength > 0)
        line += " subtitles " + Platform::Utf16ToUtf8(std::u16string_view(
                                    options.subtitleLanguage, std::min(options.subtitleLanguageLength,
                                                                       OpenOptions::kLanguageCapacity)));
    std::lock_guard<std::mutex> guard(g_lock);
    // Movies marked by Close still count until a tick erases them, so closing one at the limit
    // does not make room at once.
    if (OpenHandles().size() >= kMaxOpenMovies)
    {
        Trace(line + " failed");
        Platform::LogLinePrintf(u"Movie.log", " Cannot open movie %s: %u movies are open\r\n",
                                Platform::Utf16ToUtf8(name).c_str(), kMaxOpenMovies);
        return nullptr;
    }
    // Fakes win over files: the name is compared exactly, before the resolver sees it.
    auto fake = std::find_if(Fakes().begin(), Fakes().end(),
                             [&](const Test::FakeMovie& m) { return m.path == name; });
    if (fake == Fakes().end())
    {
        Handle* movie = name.empty() ? nullptr : OpenFile(info, Platform::Utf16ToUtf8(name), options);
        Trace(line + (movie ? "" : " failed"));
        return movie;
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
    if (Handle* open = FindOpen(movie))
    {
        Trace("Close");
        open->closing = true;
    }
}

bool IsFrameReady(Handle* movie)
{
    std::lock_guard<std::mutex> guard(g_lock);
    const Handle* open = FindOpen(movie);
    return open && open->frameReady;
}

bool IsPlaying(Handle* movie)
{
    std::lock_guard<std::mutex> guard(g_lock);
    const Handle* open = FindOpen(movie);
    return open && !open->paused;
}

void Pause(Handle* movie)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (Handle* open = FindOpen(movie))
        open->paused = true;
}

void PlayFromFrame(Handle* movie, uint32_t frame)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Handle* open = FindOpen(movie);
    if (!open || !open->reader)
        return;
    const uint32_t last = open->reader->GetInfo().frameCount;
    // In a 90-frame movie 0 becomes 1 and 200 becomes 90. Nothing is read here: the pixels keep
    // the old frame until the next tick, and clearing frameReady hides them meanwhile.
    open->nextFrame = std::clamp(frame, 1u, last);
    open->paused = false;
    open->frameReady = false;
}

void SetLoop(Handle* movie, bool loop)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (Handle* open = FindOpen(movie))
        open->loop = loop;
}

bool Find(Handle* movie, MovieState& state)
{
    std::lock_guard<std::mutex> guard(g_lock);
    const Handle* open = FindOpen(movie);
    if (!open)
        return false;
    state.currentFrame = open->currentFrame;
    state.frameCount = open->reader ? open->reader->GetInfo().frameCount : open->fake.ticks;
    state.paused = open->paused;
    state.loop = open->loop;
    state.frameReady = open->frameReady;
    return true;
}

const uint8_t* GetFramePixels(Handle* movie)
{
    std::lock_guard<std::mutex> guard(g_lock);
    const Handle* open = FindOpen(movie);
    return open && open->frameReady ? open->pixels.data() : nullptr;
}

uint32_t GetOpenMovieCount()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return static_cast<uint32_t>(OpenHandles().size());
}

namespace
{
struct FrameEvent
{
    Handle* movie;
    uint32_t frame;
    uint32_t count;
};

// Caller holds g_lock. Shows the next frame of a playing file movie; at the end of a movie
// that does not loop, pauses it and reports it finished.
void AdvanceFile(Handle& movie, std::vector<FrameEvent>& frames, std::vector<Handle*>& finished)
{
    const uint32_t count = movie.reader->GetInfo().frameCount;
    if (movie.paused)
        return;
    // Reached one tick after the last frame: a 3-frame movie shows 1, 2 and 3, and the fourth tick
    // finds nextFrame at 4. A looping movie shows frame 1 in that same tick; another one pauses,
    // which also keeps it from being reported again.
    if (movie.nextFrame > count)
    {
        if (!movie.loop)
        {
            movie.paused = true;
            finished.push_back(&movie);
            return;
        }
        movie.nextFrame = 1;
    }
    const uint32_t frame = movie.nextFrame++;
    // The reader counts frames from 0, nextFrame from 1. A failed read ends the movie as its
    // natural end does, looping or not: it pauses and ClipFinished follows.
    if (!movie.reader->ReadFrame(frame - 1, movie.pixels.data()))
    {
        Platform::LogLinePrintf(u"Movie.log", " Movie frame %u could not be read\r\n", frame);
        movie.paused = true;
        finished.push_back(&movie);
        return;
    }
    movie.currentFrame = frame;
    movie.frameReady = true;
    if (movie.texture != 0)
    {
        const MovieCodec::StreamInfo& stream = movie.reader->GetInfo();
        if (!Graphics::Renderer::WriteTextureRegion(movie.texture, 0, 0, stream.width, stream.height,
                                                    movie.pixels.data(), stream.width * 4))
            Platform::LogLinePrintf(u"Movie.log", " Movie frame %u could not be uploaded\r\n", frame);
    }
    // Zero is tested first, as a remainder by 0 is undefined. An interval of 30 picks frames 30,
    // 60 and 90, and picks them again on each loop.
    const uint32_t interval = movie.options.frameEventInterval;
    if (interval != 0 && frame % interval == 0)
        frames.push_back({&movie, frame, count});
}
} // namespace

// The movie tick: closes the movies marked for release, advances the fakes, shows their
// subtitles and raises the end of each clip (outside the lock: listeners may close movies).
void TickFakes()
{
    std::vector<std::pair<SubtitleCallback, std::pair<bool, std::string>>> subtitles;
    std::vector<Handle*> finished;
    std::vector<FrameEvent> frames;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // Erased before anything advances, so a movie closed since the last tick shows no further
        // frame and reports nothing.
        OpenHandles().erase(std::remove_if(OpenHandles().begin(), OpenHandles().end(), [](const auto& h) { return h->closing; }),
                     OpenHandles().end());
        for (auto& open : OpenHandles())
        {
            if (open->reader)
            {
                AdvanceFile(*open, frames, finished);
                continue;
            }
            if (open->finished)
                continue;
            // Counted up before the comparisons, so the first tick after the open is 1. A fake of
            // 3 ticks finishes on its third, and a subtitle due on that tick is still sent, ahead
            // of ClipFinished.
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
    // A listener may close any movie: handles are only freed by the next tick.
    for (const FrameEvent& frame : frames)
    {
        MovieEvent::ClipFrameData data{frame.movie, frame.frame, frame.count};
        Events::Raise<MovieEvent::ClipFrame>(data);
    }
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
    // Frees the handles at once, file movies included, without waiting for a tick; pointers that
    // Open returned are dead afterwards.
    OpenHandles().clear();
}

uint32_t GetOpenCount()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return static_cast<uint32_t>(OpenHandles().size());
}
} // namespace Test
} // namespace Movie

// The movie table over the decoder: one spin lock guards the table and every decoder call.
#include "Movie/Movie_API.h"

#include "Movie/MovieFakeMovies.h"
#include "Movie/MovieModuleState.h"
#include "MovieCodec/MovieDecoder.h"
#include "Platform/Log.h"
#include "Platform/ProfileScope.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <thread>

using namespace MovieModule;

namespace
{
const char16_t kSubtitleFolder[] = u"../../Assets/UI/Subtitles/";

// The default resolver. With capacity 260 a path of 259 units is copied whole and accepted; of a
// 300-unit path 259 units are written, source[259] is not 0 and the answer is false. A null source
// gives an empty path and true. Capacity must be at least 1, as the terminator is written in any
// case.
bool CopyPath(void*, const char16_t* source, char16_t* out, uint32_t capacity)
{
    uint32_t i = 0;
    for (; source && i + 1 < capacity && source[i]; ++i)
        out[i] = source[i];
    out[i] = 0;
    // A path that does not fit is refused, never cut.
    return !source || source[i] == 0;
}

// Caller holds the lock. Null for handles not in the table.
MovieSlot* FindSlot(MovieHandle* movie)
{
    ModuleState& module = Module();
    if (!movie)
        return nullptr;
    // Live slots fill the table from 0 to count - 1 without holes. Only pointer values are
    // compared, so the search never dereferences a handle that was closed earlier.
    for (uint32_t i = 0; i < module.count; ++i)
        if (module.slots[i].handle == movie)
            return &module.slots[i];
    return nullptr;
}

std::string AfterLastSeparator(const std::string& path)
{
    size_t at = path.rfind('/');
    if (at == std::string::npos)
        at = path.rfind('\\');
    return at == std::string::npos ? path : path.substr(at + 1);
}

// Caller holds the lock. The subtitle file beside the movie's assets, when the options ask.
void LoadSubtitles(MovieSlot& slot, const std::u16string& callerPath, const MovieOpenOptions& options)
{
    ModuleState& module = Module();
    const uint32_t length = std::min(options.subtitleLanguageLength, MovieOpenOptions::kLanguageCapacity - 1);
    if (!options.subtitleListener.IsSet() || length == 0)
        return;
    // With language en, the caller path video/intro.y4m loses its folder, then its extension, and
    // becomes ../../Assets/UI/Subtitles/en/intro.srt. The name comes from the caller's path, not
    // the resolved one; the subtitle path goes through the resolver by itself below.
    std::u16string name = callerPath;
    const size_t slash = name.find_last_of(u"/\\");
    if (slash != std::u16string::npos)
        name.erase(0, slash + 1);
    if (const size_t dot = name.rfind(u'.'); dot != std::u16string::npos)
        name.erase(dot);
    std::u16string path = kSubtitleFolder;
    path.append(options.subtitleLanguage, length).append(u"/").append(name).append(u".srt");
    if (path.size() >= kMaxMoviePath)
        path.resize(kMaxMoviePath - 1);
    char16_t resolved[kMaxMoviePath] = {};
    std::string utf8;
    if (module.resolver.invoker(module.resolver.resolve, path.c_str(), resolved, kMaxMoviePath))
        utf8 = Platform::Utf16ToUtf8(resolved);
    else
        utf8 = Platform::Utf16ToUtf8(path);
    auto track = std::make_unique<MovieSubtitleTrack>();
    // Numerator over denominator is frames per second: 30 / 1 gives 33.33 ms per frame, 30000 /
    // 1001 gives 33.37.
    const float millisecondsPerFrame =
        float(slot.handle->rateDenominator) * 1000.0f / float(slot.handle->rateNumerator);
    if (!track->Load(utf8.c_str(), millisecondsPerFrame, options.subtitleListener))
    {
        DebugOutput("Subtitle file not found: %s\n", utf8.c_str());
        return;
    }
    slot.subtitles = std::move(track);
}

// Caller holds the lock. A frame that could not be read ends the movie where it is.
void EndOnReadError(MovieSlot& slot)
{
    if (slot.readErrorReported || !MovieCodec::HasReadError(slot.handle))
        return;
    // The tick comes here for every slot each time; without this flag the finished event would be
    // posted again while the decoder reports the error. Movie_Play reads it too and then starts no
    // decode.
    slot.readErrorReported = true;
    DebugOutput("Movie %s: frame %u could not be read; the movie ends there\n", slot.debugName.c_str(),
                slot.handle->frameNum);
    // Loop goes and stopped comes, flags 1 becoming 2, so ShowFrame neither restarts the clip nor
    // posts a second finish should its last frame still come due.
    slot.flags = (slot.flags & ~kMovieLoopFlag) | kMovieStoppedFlag;
    Module().events.push_back({slot.handle, 0, 0});
}

// Caller holds the lock. Step 4 of the tick for one due movie.
void ShowFrame(MovieSlot& slot)
{
    MovieCodec::Movie* movie = slot.handle;
    UploadPlanes(slot);
    RecordConversion(slot);
    // Taken before NextFrame moves frameNum on. Frames count from 1, which leaves 0 free to mark a
    // finished clip in PendingEvent.
    const uint32_t frame = movie->frameNum;
    if (slot.interval != 0 && frame % slot.interval == 0)
        Module().events.push_back({movie, frame, movie->frames});
    if (slot.subtitles)
        slot.subtitles->Update(frame);
    if (frame == movie->frames)
    {
        if (slot.flags & kMovieLoopFlag)
        {
            // NextFrame stays on the last frame unless the decoder was told to loop, so this comes
            // first; frame 1 follows and the subtitles start over.
            MovieCodec::SetWillLoop(movie, 1);
            MovieCodec::NextFrame(movie);
            StartDecode(slot);
            if (slot.subtitles)
                slot.subtitles->Reset();
        }
        else if (slot.flags & kMovieStoppedFlag)
            MovieCodec::Pause(movie, 1);
        else
        {
            // Posted once per run: the stopped flag set next sends a later showing of this frame
            // into the branch above, which pauses without an event.
            Module().events.push_back({movie, 0, 0});
            slot.flags |= kMovieStoppedFlag;
        }
    }
    else
    {
        MovieCodec::NextFrame(movie);
        StartDecode(slot);
    }
    slot.hasFrame = true;
}

void RaiseEvents(const std::vector<PendingEvent>& events)
{
    for (const PendingEvent& event : events)
    {
        if (event.frame == 0)
        {
            Platform::LogLinePrintf(u"Movie.log", " Movie clip finished\r\n");
            MovieEvent::ClipFinishedData data{event.movie};
            Events::Raise<MovieEvent::ClipFinished>(data);
        }
        else
        {
            MovieEvent::ClipFrameData data{event.movie, event.frame, event.count};
            Events::Raise<MovieEvent::ClipFrame>(data);
        }
    }
}
} // namespace

void MovieOpenOptions::SetSubtitleLanguage(std::u16string_view language)
{
    // The smaller size is chosen before the cast, so a huge length cannot wrap to a small one. Of
    // 40 units 31 are kept, and the terminator lands at index 31 at most.
    subtitleLanguageLength = static_cast<uint32_t>(std::min<size_t>(language.size(), kLanguageCapacity - 1));
    std::copy_n(language.data(), subtitleLanguageLength, subtitleLanguage);
    subtitleLanguage[subtitleLanguageLength] = 0;
}

void Movie_Init(const MovieAllocator* movieAllocator, const MovieAllocator* transientAllocator)
{
    ModuleState& module = Module();
    // A quick way out without the lock, as Movie_Open comes through here for every table movie.
    // The acquire load pairs with the release store at the end, so a caller seeing true also sees
    // the allocators, thread count and resolver.
    if (module.initialized.load(std::memory_order_acquire))
        return;
    TableLock lock;
    if (module.initialized.load(std::memory_order_relaxed))
        return;
    EventSystem_Movie::RegisterEvents();
    const MovieAllocator heap{&HeapAllocate, &HeapFree, nullptr};
    module.movieAllocator = movieAllocator && movieAllocator->allocate ? *movieAllocator : heap;
    module.transientAllocator = transientAllocator && transientAllocator->allocate ? *transientAllocator : heap;
    // hardware_concurrency may return 0 when the number is unknown; the clamp turns that into one
    // thread.
    module.threadCount = std::clamp(std::thread::hardware_concurrency(), 1u, MovieCodec::kMaxDecodeThreads);
    uint32_t started = 0;
    for (uint32_t i = 0; i < module.threadCount; ++i)
        started += MovieCodec::StartAsyncThread(i) ? 1 : 0;
    if (!module.resolver.invoker)
        module.resolver = {nullptr, &CopyPath};
    module.initialized.store(true, std::memory_order_release);
    Platform::LogLinePrintf(u"Movie.log", " Movie playback started: %u decode threads\r\n", started);
}

void Movie_Shutdown()
{
    ModuleState& module = Module();
    Platform::LogLinePrintf(u"Movie.log", " Movie playback stopped\r\n");
    {
        TableLock lock;
        for (uint32_t i = 0; i < module.count; ++i)
            ReleaseSlot(module.slots[i]);
        module.count = 0;
        // All threads are asked to stop before the first is waited for, so they wind down side by
        // side. The loops cover kMaxDecodeThreads, not threadCount, and so do not depend on how
        // many were started.
        for (uint32_t i = 0; i < MovieCodec::kMaxDecodeThreads; ++i)
            MovieCodec::RequestStopAsyncThread(i);
        for (uint32_t i = 0; i < MovieCodec::kMaxDecodeThreads; ++i)
            MovieCodec::WaitStopAsyncThread(i);
        ReleaseSharedResources();
        module.events.clear();
        module.initialized.store(false, std::memory_order_release);
    }
    MovieFakes::FreeAll();
}

bool Movie_IsInitialized()
{
    return Module().initialized.load(std::memory_order_acquire);
}

void Movie_SetPathResolver(MoviePathResolver resolver)
{
    TableLock lock;
    // Movie_Open and LoadSubtitles call the invoker without a null test, so a resolver without one
    // is replaced by the default.
    Module().resolver = resolver.invoker ? resolver : MoviePathResolver{nullptr, &CopyPath};
}

MovieHandle* Movie_Open(MovieInfo& info, const char16_t* path, const MovieOpenOptions* options, uint32_t workerIndex)
{
    static const MovieOpenOptions kNoOptions{};
    const MovieOpenOptions& open = options ? *options : kNoOptions;
    info = MovieInfo{};
    const std::u16string callerPath = path ? path : u"";
    // The movie as the log names it: its path and the subtitles asked for.
    std::string line = Platform::Utf16ToUtf8(callerPath);
    if (open.subtitleLanguageLength > 0)
        line += " subtitles " +
                Platform::Utf16ToUtf8(std::u16string_view(
                    open.subtitleLanguage, std::min(open.subtitleLanguageLength, MovieOpenOptions::kLanguageCapacity)));
    // Fakes are asked first, before Movie_Init and the lock: such a movie takes no slot and starts
    // no decode threads.
    if (MovieHandle* fake = MovieFakes::Open(callerPath, open, info))
    {
        Platform::LogLinePrintf(u"Movie.log", " Movie opened: %s\r\n", line.c_str());
        return fake;
    }
    // Must come before the lock, as Movie_Init takes the same one.
    Movie_Init();
    ModuleState& module = Module();
    TableLock lock;
    if (module.count >= kMaxOpenMovies || callerPath.empty())
    {
        Platform::LogLinePrintf(u"Movie.log", " Movie not opened: %s\r\n", line.c_str());
        if (!callerPath.empty())
            DebugOutput("Cannot open movie %s: %u movies are open\n", Platform::Utf16ToUtf8(callerPath).c_str(),
                        kMaxOpenMovies);
        return nullptr;
    }
    // The slot is claimed up front and filled in place. The lock is held to the end, so no other
    // thread that takes it sees the slot half made, and a failure hands it back by lowering count.
    MovieSlot& slot = module.slots[module.count++];
    slot = MovieSlot{};
    slot.interval = open.frameEventInterval;
    if (open.flags & kMovieOpenLoop)
        slot.flags = kMovieLoopFlag;
    char16_t resolved[kMaxMoviePath] = {};
    std::string utf8;
    bool good = module.resolver.invoker(module.resolver.resolve, callerPath.c_str(), resolved, kMaxMoviePath);
    resolved[kMaxMoviePath - 1] = 0;
    if (good)
    {
        utf8 = Platform::Utf16ToUtf8(resolved);
        // UTF-8 can be longer than UTF-16: 100 units of a three-byte character fit the buffer
        // above but make 300 bytes and are refused.
        good = utf8.size() < kMaxMoviePath;
    }
    std::string error = "the path does not fit";
    if (good)
        slot.handle = MovieCodec::Open(utf8.c_str(), error);
    good = slot.handle != nullptr;
    if (good)
    {
        slot.debugName = AfterLastSeparator(utf8);
        DescribePlanes(slot);
        // Each step runs only if the one before worked: planes are described, textures made, then
        // upload memory mapped. The first failure keeps its reason in error.
        if (!(good = MakeRendererResources(slot, workerIndex)))
            error = "no renderer texture for it";
    }
    if (good && !(good = MapPlanes(slot)))
        error = "no upload memory for its frames";
    if (!good)
    {
        DebugOutput("Cannot open movie %s: %s\n",
                    utf8.empty() ? Platform::Utf16ToUtf8(callerPath).c_str() : utf8.c_str(), error.c_str());
        // Undoes whatever was done so far, so ReleaseSlot is handed slots filled to different
        // degrees, a null handle included.
        ReleaseSlot(slot);
        --module.count;
        Platform::LogLinePrintf(u"Movie.log", " Movie not opened: %s\r\n", line.c_str());
        return nullptr;
    }
    StartDecode(slot);
    // The first frame is waited for before the caller gets the handle. hasFrame is still false
    // below, because nothing has been converted into the output texture yet.
    MovieCodec::DoFrameAsyncWait(slot.handle, -1);
    LoadSubtitles(slot, callerPath, open);
    slot.hasFrame = false;
    info.width = slot.handle->width;
    info.height = slot.handle->height;
    info.frameCount = slot.handle->frames;
    info.frameRateNumerator = slot.handle->rateNumerator;
    info.frameRateDivisor = slot.handle->rateDenominator;
    info.texture = slot.output;
    Platform::LogLinePrintf(u"Movie.log", " Movie opened: %s\r\n", line.c_str());
    return slot.handle;
}

void Movie_Close(MovieHandle* movie)
{
    if (MovieFakes::IsFake(movie))
    {
        Platform::LogLinePrintf(u"Movie.log", " Movie closed\r\n");
        MovieFakes::Close(movie);
        return;
    }
    TableLock lock;
    // Only marks the slot; Movie_Tick releases it, and until then the movie is still found and
    // counted. A second close sees the mark and does nothing.
    if (MovieSlot* slot = FindSlot(movie); slot && !(slot->flags & kMovieCloseFlag))
    {
        Platform::LogLinePrintf(u"Movie.log", " Movie closed\r\n");
        slot->flags |= kMovieCloseFlag;
    }
}

void Movie_Tick()
{
    PLATFORM_PROFILE_SCOPE("Movie_Tick", 0.03);
    ModuleState& module = Module();
    std::vector<PendingEvent> events;
    {
        TableLock lock;
        // Closed movies go; the last live slot moves into the hole (its buffers registered again).
        for (uint32_t i = 0; i < module.count;)
        {
            MovieSlot& slot = module.slots[i];
            if (!(slot.flags & kMovieCloseFlag))
            {
                ++i;
                continue;
            }
            ReleaseSlot(slot);
            // i stays put after a removal, because the slot moved in may be closing as well. With
            // 3 slots, 0 and 2 closing: slot 2 moves into 0 and is released on the next pass, then
            // slot 1 moves into 0 and count ends at 1.
            const uint32_t last = module.count - 1;
            if (i != last)
            {
                // The decoder writes into the buffer description it was given: no decode may
                // run while the description moves.
                MovieCodec::DoFrameAsyncWait(module.slots[last].handle, -1);
                slot = std::move(module.slots[last]);
                // The decoder holds the address of slot.buffers, which is part of the slot, so the
                // move gave it a new one.
                MovieCodec::RegisterFrameBuffers(slot.handle, &slot.buffers);
                module.slots[last] = MovieSlot{};
            }
            --module.count;
        }
        // Pointers into the table stay good here, as no slot moves again before the lock is
        // released.
        MovieSlot* due[kMaxOpenMovies];
        uint32_t dueCount = 0;
        {
            PLATFORM_PROFILE_SCOPE("MovieTick_DoFrame", 0.02);
            for (uint32_t i = 0; i < module.count; ++i)
            {
                MovieSlot& slot = module.slots[i];
                EndOnReadError(slot);
                if (!slot.handle)
                    continue;
                if (slot.decodeDeferred)
                    StartDecode(slot);
                // Not 0 means nothing to show now, for instance a paused movie or a frame whose
                // time has not come.
                if (MovieCodec::Wait(slot.handle) != 0)
                    continue;
                MovieCodec::DoFrameAsyncWait(slot.handle, -1);
                due[dueCount++] = &slot;
                // A skipped frame is decoded into a free set and never shown.
                while (HasFreeFrameSet(slot) && MovieCodec::ShouldSkip(slot.handle))
                {
                    // Skipped frames never reach ShowFrame, so they post no ClipFrame even on a
                    // multiple of the interval. The loop ends when the decoder wants no more
                    // skipped or no set is free, and the frame reached last is the one shown.
                    MovieCodec::NextFrame(slot.handle);
                    StartDecode(slot);
                    MovieCodec::DoFrameAsyncWait(slot.handle, -1);
                }
            }
        }
        if (dueCount > 0)
        {
            PLATFORM_PROFILE_SCOPE("MovieTick_Upload", 0.02);
            for (uint32_t i = 0; i < dueCount; ++i)
                ShowFrame(*due[i]);
        }
        events.swap(module.events);
    }
    std::vector<MovieHandle*> finished;
    MovieFakes::Tick(finished);
    for (MovieHandle* movie : finished)
        events.push_back({movie, 0, 0});
    RaiseEvents(events);
}

void Movie_Play(MovieHandle* movie, uint32_t frame)
{
    if (MovieFakes::IsFake(movie))
        return MovieFakes::Play(movie);
    TableLock lock;
    MovieSlot* slot = FindSlot(movie);
    if (!slot)
        return;
    // Undoes Movie_Pause and the stop at the end of a clip, then seeks; with 60 frames, 500
    // becomes 60.
    MovieCodec::Pause(movie, 0);
    slot->flags &= ~kMovieStoppedFlag;
    MovieCodec::Goto(movie, std::min(frame, movie->frames));
    // A decode put off earlier belongs to the old position; left set, the flag would make the next
    // tick start one more.
    slot->decodeDeferred = false;
    if (!slot->readErrorReported)
    {
        StartDecode(*slot);
        MovieCodec::DoFrameAsyncWait(movie, -1);
    }
    slot->hasFrame = false;
}

void Movie_Pause(MovieHandle* movie)
{
    if (MovieFakes::IsFake(movie))
        return MovieFakes::Pause(movie);
    TableLock lock;
    if (MovieSlot* slot = FindSlot(movie))
    {
        MovieCodec::Pause(movie, 1);
        slot->flags |= kMovieStoppedFlag;
    }
}

void Movie_Stop(MovieHandle* movie)
{
    TableLock lock;
    FindSlot(movie);
}

void Movie_SetLoop(MovieHandle* movie, bool loop)
{
    if (MovieFakes::IsFake(movie))
        return MovieFakes::SetLoop(movie, loop);
    TableLock lock;
    if (MovieSlot* slot = FindSlot(movie))
        slot->flags = loop ? (slot->flags | kMovieLoopFlag) : (slot->flags & ~kMovieLoopFlag);
}

bool Movie_IsPlaying(MovieHandle* movie)
{
    if (MovieFakes::IsFake(movie))
        return MovieFakes::IsPlaying(movie);
    TableLock lock;
    const MovieSlot* slot = FindSlot(movie);
    // The close mark is not looked at: a closed movie can still count as playing until the next
    // tick.
    return slot && !(slot->flags & kMovieStoppedFlag);
}

bool Movie_HasFrame(MovieHandle* movie)
{
    if (MovieFakes::IsFake(movie))
        return MovieFakes::HasFrame(movie);
    TableLock lock;
    const MovieSlot* slot = FindSlot(movie);
    return slot && slot->hasFrame;
}

bool Movie_Describe(MovieHandle* movie, MovieSlotView& view)
{
    TableLock lock;
    const MovieSlot* slot = FindSlot(movie);
    if (!slot)
        return false;
    view = MovieSlotView{};
    // Holds until the next tick, which may move the slot to fill a hole. The subtitle track below
    // stays owned by the slot; the view only points to it.
    view.index = static_cast<uint32_t>(slot - Module().slots);
    view.frame = movie->frameNum;
    view.frameCount = movie->frames;
    view.stateFlags = slot->flags;
    view.planeMask = slot->planeMask;
    std::copy_n(slot->planeTextures, MovieCodec::kPlaneCount, view.planeTextures);
    view.output = slot->output;
    view.colourBlock = slot->colourBlock;
    view.stateBlock = slot->stateBlock;
    view.stream = slot->stream;
    view.subtitles = slot->subtitles.get();
    return true;
}

uint32_t Movie_GetOpenCount()
{
    uint32_t count = MovieFakes::Count();
    TableLock lock;
    return count + Module().count;
}

uint16_t Movie_GetColourBlock(bool studioRange)
{
    TableLock lock;
    return Module().colourBlocks[studioRange ? 0 : 1];
}

std::vector<std::string> Movie_TakeDebugOutput()
{
    return TakeDebugOutput();
}

#include "MovieCodec/MovieDecoder.h"

#include "MovieCodec/Y4mReader.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace MovieCodec
{
struct MovieState
{
    Y4mReader reader;
    FrameBuffers* buffers = nullptr;
    std::mutex lock;
    std::condition_variable done;
    bool decoding = false;   // a decode was asked for and has not finished
    bool pendingShow = false; // a decoded frame waits for its time
    bool readError = false;
    bool paused = false;
    bool willLoop = false;
    uint32_t decodeFrame = 1;
    uint64_t nextDueUs = 0; // 0: the next frame is due at once
    uint64_t periodUs = 33333;
};

namespace
{
std::atomic<bool> g_stepMode{false};

uint64_t NowUs()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// Reads the frame asked for into the frame set after the current one; on success that set
// becomes current.
void Decode(Movie& movie)
{
    MovieState& state = *movie.state;
    bool good = false;
    FrameBuffers* buffers = state.buffers;
    if (buffers && buffers->frameSetCount > 0)
    {
        const uint32_t next = (buffers->current + 1) % std::min(buffers->frameSetCount, kMaxFrameSets);
        const FrameSet& set = buffers->sets[next];
        PlaneTargets targets;
        // The file holds Y, Cb, Cr, A.
        const Plane order[4] = {kPlaneY, kPlaneCb, kPlaneCr, kPlaneA};
        for (int p = 0; p < 4; ++p)
        {
            targets.planes[p] = set.planes[order[p]].buffer;
            targets.pitches[p] = set.planes[order[p]].pitch;
        }
        good = state.reader.ReadPlanes(state.decodeFrame - 1, targets);
        if (good)
            buffers->current = next;
    }
    std::lock_guard<std::mutex> guard(state.lock);
    state.decoding = false;
    state.pendingShow = good;
    state.readError |= !good;
    state.done.notify_all();
}

struct DecodeThread
{
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Movie*> requests;
    bool stop = false;
    bool running = false;

    void Run()
    {
        // Decoding is background work: a woken decode thread waits for the caller's time slice
        // to end instead of preempting the main loop mid-frame (nothing changes on idle cores).
        const sched_param batch{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
        for (;;)
        {
            Movie* movie = nullptr;
            {
                std::unique_lock<std::mutex> guard(lock);
                wake.wait(guard, [this] { return stop || !requests.empty(); });
                if (requests.empty())
                    return;
                movie = requests.front();
                requests.pop_front();
            }
            Decode(*movie);
        }
    }
};

// Made on first use and never destroyed: a thread still running at exit is left alone
// instead of ending the process.
DecodeThread* Threads()
{
    static DecodeThread* threads = new DecodeThread[kMaxDecodeThreads];
    return threads;
}
std::mutex g_threadsLock;
} // namespace

Movie* Open(const char* path, std::string& error)
{
    auto* state = new MovieState;
    if (!state->reader.Open(path, error))
    {
        delete state;
        return nullptr;
    }
    const StreamInfo& info = state->reader.GetInfo();
    auto* movie = new Movie;
    movie->width = info.width;
    movie->height = info.height;
    movie->frames = info.frameCount;
    movie->rateNumerator = info.rateNumerator;
    movie->rateDenominator = info.rateDenominator;
    movie->flags = info.fullRange ? 0 : kStudioRangeFlag;
    movie->state = state;
    state->periodUs = std::max<uint64_t>(1, uint64_t(info.rateDenominator) * 1000000u / info.rateNumerator);
    return movie;
}

void Close(Movie* movie)
{
    if (!movie)
        return;
    DoFrameAsyncWait(movie, -1);
    delete movie->state;
    delete movie;
}

void GetFrameBuffersInfo(const Movie* movie, FrameBuffers* buffers)
{
    if (!movie || !buffers)
        return;
    const StreamInfo& info = movie->state->reader.GetInfo();
    *buffers = FrameBuffers{};
    buffers->frameSetCount = kMaxFrameSets;
    buffers->lumaWidth = info.width;
    buffers->lumaHeight = info.height;
    buffers->chromaWidth = info.ChromaWidth();
    buffers->chromaHeight = info.ChromaHeight();
    for (FrameSet& set : buffers->sets)
    {
        set.planes[kPlaneY].allocate = set.planes[kPlaneCr].allocate = set.planes[kPlaneCb].allocate = 1;
        set.planes[kPlaneA].allocate = info.HasAlpha() ? 1 : 0;
    }
}

void RegisterFrameBuffers(Movie* movie, FrameBuffers* buffers)
{
    if (!movie)
        return;
    DoFrameAsyncWait(movie, -1);
    movie->state->buffers = buffers;
}

bool StartAsyncThread(uint32_t thread)
{
    if (thread >= kMaxDecodeThreads)
        return false;
    std::lock_guard<std::mutex> guard(g_threadsLock);
    DecodeThread& worker = Threads()[thread];
    if (worker.running)
        return true;
    worker.stop = false;
    worker.thread = std::thread([&worker] { worker.Run(); });
    const char* names[kMaxDecodeThreads] = {"MovieDecode0", "MovieDecode1"};
    pthread_setname_np(worker.thread.native_handle(), names[thread]);
    worker.running = true;
    return true;
}

void RequestStopAsyncThread(uint32_t thread)
{
    if (thread >= kMaxDecodeThreads)
        return;
    DecodeThread& worker = Threads()[thread];
    std::lock_guard<std::mutex> guard(worker.lock);
    worker.stop = true;
    worker.wake.notify_all();
}

void WaitStopAsyncThread(uint32_t thread)
{
    if (thread >= kMaxDecodeThreads)
        return;
    std::lock_guard<std::mutex> guard(g_threadsLock);
    DecodeThread& worker = Threads()[thread];
    if (!worker.running)
        return;
    RequestStopAsyncThread(thread);
    // Requests still queued are decoded before the thread ends, so no waiter is left behind.
    worker.thread.join();
    worker.running = false;
}

bool DoFrameAsyncMulti(Movie* movie, const uint32_t* threads, uint32_t count)
{
    if (!movie)
        return false;
    DoFrameAsyncWait(movie, -1);
    MovieState& state = *movie->state;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        state.decoding = true;
        state.pendingShow = false;
        state.decodeFrame = movie->frameNum;
    }
    DecodeThread* worker = nullptr;
    if (threads && count > 0)
    {
        const uint32_t thread = threads[movie->frameNum % count];
        std::lock_guard<std::mutex> guard(g_threadsLock);
        if (thread < kMaxDecodeThreads && Threads()[thread].running)
            worker = &Threads()[thread];
    }
    if (!worker)
    {
        Decode(*movie);
        return true;
    }
    std::lock_guard<std::mutex> guard(worker->lock);
    worker->requests.push_back(movie);
    worker->wake.notify_one();
    return true;
}

bool DoFrameAsyncWait(Movie* movie, int32_t microseconds)
{
    if (!movie)
        return true;
    MovieState& state = *movie->state;
    std::unique_lock<std::mutex> guard(state.lock);
    if (microseconds < 0)
    {
        state.done.wait(guard, [&state] { return !state.decoding; });
        return true;
    }
    return state.done.wait_for(guard, std::chrono::microseconds(microseconds), [&state] { return !state.decoding; });
}

int32_t Wait(Movie* movie)
{
    if (!movie)
        return 1;
    MovieState& state = *movie->state;
    std::unique_lock<std::mutex> guard(state.lock);
    // Stepped movies show every frame, so they wait for a decode still running.
    if (g_stepMode)
        state.done.wait(guard, [&state] { return !state.decoding; });
    if (state.paused || state.decoding || !state.pendingShow)
        return 1;
    if (!g_stepMode)
    {
        const uint64_t now = NowUs();
        if (state.nextDueUs == 0)
            state.nextDueUs = now;
        if (now < state.nextDueUs)
            return 1;
        state.nextDueUs += state.periodUs;
    }
    state.pendingShow = false;
    return 0;
}

void NextFrame(Movie* movie)
{
    if (!movie)
        return;
    DoFrameAsyncWait(movie, -1);
    if (movie->frameNum < movie->frames)
        ++movie->frameNum;
    else if (movie->state->willLoop)
        movie->frameNum = 1;
}

bool ShouldSkip(Movie* movie)
{
    if (!movie || g_stepMode || movie->frameNum >= movie->frames)
        return false;
    MovieState& state = *movie->state;
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.paused || state.nextDueUs == 0 || NowUs() <= state.nextDueUs + state.periodUs)
        return false;
    state.nextDueUs += state.periodUs;
    return true;
}

void Goto(Movie* movie, uint32_t frame)
{
    if (!movie)
        return;
    DoFrameAsyncWait(movie, -1);
    movie->frameNum = std::clamp(frame, 1u, std::max(movie->frames, 1u));
    std::lock_guard<std::mutex> guard(movie->state->lock);
    movie->state->pendingShow = false;
    movie->state->nextDueUs = 0;
}

void Pause(Movie* movie, int32_t pause)
{
    if (!movie)
        return;
    std::lock_guard<std::mutex> guard(movie->state->lock);
    movie->state->paused = pause != 0;
    // Resumed movies start their clock afresh instead of skipping the paused time.
    movie->state->nextDueUs = 0;
}

void SetWillLoop(Movie* movie, int32_t loop)
{
    if (!movie)
        return;
    std::lock_guard<std::mutex> guard(movie->state->lock);
    movie->state->willLoop = loop != 0;
}

bool HasReadError(const Movie* movie)
{
    if (!movie)
        return false;
    std::lock_guard<std::mutex> guard(movie->state->lock);
    return movie->state->readError;
}

void SetStepMode(bool step)
{
    g_stepMode = step;
}

bool IsStepMode()
{
    return g_stepMode;
}
} // namespace MovieCodec

#include "MovieCodec/MovieDecoder.h"

#include "MovieCodec/Y4mReader.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>

namespace MovieCodec
{
namespace
{
// Futex calls on a word of our own: a wait returns at once when the word no longer holds the
// value; a wake finds the sleepers by the word's address alone (it reads no memory).
void FutexWait(std::atomic<uint32_t>& word, uint32_t value, const timespec* timeout)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, value, timeout, nullptr, 0);
}

void FutexWakeAll(std::atomic<uint32_t>* word)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}

// One set the caller shows while the decoder writes the other.
constexpr uint32_t kNeededFrameSets = 2;

// A decode's state word.
constexpr uint32_t kIdle = 0;
constexpr uint32_t kBusy = 1;
constexpr uint32_t kBusyWatched = 2; // busy, and someone sleeps until it is done
} // namespace

struct MovieState
{
    Y4mReader reader;
    FrameBuffers* buffers = nullptr;
    // kIdle, kBusy or kBusyWatched. The decoder's last touch of the state is the exchange that
    // makes it kIdle: a waiter that sees kIdle may close the movie at once.
    std::atomic<uint32_t> decode{kIdle};
    bool pendingShow = false; // a decoded frame waits for its time (written by a decode)
    std::atomic<bool> readError{false};
    // The rest belongs to the callers, under the lock.
    std::mutex lock;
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
    return uint64_t(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Reads the frame asked for into the frame set the caller named (else the one after the
// current); on success that set becomes current.
void Decode(Movie& movie)
{
    MovieState& state = *movie.state;
    bool good = false;
    FrameBuffers* buffers = state.buffers;
    if (buffers && buffers->frameSetCount > 0)
    {
        const uint32_t count = std::min(buffers->frameSetCount, kMaxFrameSets);
        const uint32_t next = buffers->next < count ? buffers->next : (buffers->current + 1) % count;
        const FrameSet& set = buffers->sets[next];
        PlaneTargets targets;
        // The file holds Y, Cb, Cr, A.
        const Plane order[4] = {kPlaneY, kPlaneCb, kPlaneCr, kPlaneA};
        for (int p = 0; p < 4; ++p)
        {
            const PlaneBuffer& plane = set.planes[order[p]];
            targets.planes[p] = plane.buffer;
            targets.pitches[p] = plane.pitch;
            targets.rowBytes[p] = plane.rowBytes;
            targets.rows[p] = plane.rows;
        }
        good = state.reader.ReadPlanes(state.decodeFrame - 1, targets);
        if (good)
            buffers->current = next;
    }
    state.pendingShow = good;
    if (!good)
        state.readError.store(true, std::memory_order_relaxed);
    std::atomic<uint32_t>* word = &state.decode;
    if (word->exchange(kIdle, std::memory_order_acq_rel) == kBusyWatched)
        FutexWakeAll(word);
}

// True when the decode is done; false when the time (microseconds, negative: none) ran out.
bool WaitForDecode(MovieState& state, int64_t microseconds)
{
    uint32_t value = state.decode.load(std::memory_order_acquire);
    if (value == kIdle)
        return true;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::microseconds(std::max<int64_t>(microseconds, 0));
    while (value != kIdle)
    {
        if (value == kBusy && !state.decode.compare_exchange_weak(value, kBusyWatched, std::memory_order_acquire))
            continue;
        timespec left{};
        if (microseconds >= 0)
        {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                return false;
            const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count();
            left.tv_sec = time_t(nanoseconds / 1000000000);
            left.tv_nsec = long(nanoseconds % 1000000000);
        }
        FutexWait(state.decode, kBusyWatched, microseconds >= 0 ? &left : nullptr);
        value = state.decode.load(std::memory_order_acquire);
    }
    return true;
}

struct DecodeThread
{
    // While requests came within this span the thread polls its queue at the interval below;
    // after it, it sleeps until a request wakes it.
    static constexpr auto kPollingSpan = std::chrono::milliseconds(250);
    static constexpr auto kPollInterval = std::chrono::microseconds(100);

    std::thread thread;
    std::mutex lock; // the queue; never held over a decode or a system call
    std::deque<Movie*> requests;
    std::atomic<uint32_t> signal{0}; // stepped by every request and by a stop: the futex word
    std::atomic<bool> sleeping{false};
    std::atomic<bool> stop{false};
    bool running = false;

    Movie* Take()
    {
        std::lock_guard<std::mutex> guard(lock);
        if (requests.empty())
            return nullptr;
        Movie* movie = requests.front();
        requests.pop_front();
        return movie;
    }

    void Push(Movie* movie)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            requests.push_back(movie);
        }
        Signal();
    }

    void Signal()
    {
        signal.fetch_add(1, std::memory_order_seq_cst);
        // Only a thread that went to sleep costs the caller a system call.
        if (sleeping.load(std::memory_order_seq_cst))
            FutexWakeAll(&signal);
    }

    void Run()
    {
        // Decoding is background work: a woken decode thread waits for the caller's time slice
        // to end instead of preempting the main loop mid-frame (nothing changes on idle cores).
        const sched_param batch{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
        auto lastRequest = std::chrono::steady_clock::now();
        for (;;)
        {
            const uint32_t seen = signal.load(std::memory_order_seq_cst);
            if (Movie* movie = Take())
            {
                Decode(*movie);
                lastRequest = std::chrono::steady_clock::now();
                continue;
            }
            // Requests still queued are decoded before the thread ends, so no waiter is left
            // behind.
            if (stop.load(std::memory_order_acquire))
                return;
            if (std::chrono::steady_clock::now() - lastRequest < kPollingSpan)
            {
                std::this_thread::sleep_for(kPollInterval);
                continue;
            }
            sleeping.store(true, std::memory_order_seq_cst);
            if (signal.load(std::memory_order_seq_cst) == seen)
                FutexWait(signal, seen, nullptr);
            sleeping.store(false, std::memory_order_relaxed);
            lastRequest = std::chrono::steady_clock::now();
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
    buffers->frameSetCount = kNeededFrameSets;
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
    worker.stop.store(false, std::memory_order_relaxed);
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
    worker.stop.store(true, std::memory_order_release);
    worker.Signal();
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
        state.decodeFrame = movie->frameNum;
    }
    state.pendingShow = false;
    state.decode.store(kBusy, std::memory_order_relaxed);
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
    worker->Push(movie);
    return true;
}

bool DoFrameAsyncWait(Movie* movie, int32_t microseconds)
{
    return !movie || WaitForDecode(*movie->state, microseconds);
}

int32_t Wait(Movie* movie)
{
    if (!movie)
        return 1;
    MovieState& state = *movie->state;
    // Stepped movies show every frame, so they wait for a decode still running.
    if (g_stepMode)
        WaitForDecode(state, -1);
    // A decode's results are read only once it is done.
    if (state.decode.load(std::memory_order_acquire) != kIdle)
        return 1;
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.paused || !state.pendingShow)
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
    movie->state->pendingShow = false;
    std::lock_guard<std::mutex> guard(movie->state->lock);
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
    return movie && movie->state->readError.load(std::memory_order_relaxed);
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

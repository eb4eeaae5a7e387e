#pragma once
// The decoder calls movie playback makes: a movie opened from a YUV4MPEG2 file decodes its
// frames on up to two background threads into plane buffers its caller allocates and
// registers; the caller asks whether a frame is due, waits for the decode, and starts the
// next. Movies have no sound. Frame numbers are 1-based.
//
// Timing: a frame is due when a decoded frame waits to be shown and its time has come at the
// movie's frame rate; a movie more than one frame behind should skip. In step mode (tests,
// benchmarks) every decoded frame is due at once and nothing is ever skipped.
//
// Hand-off: starting a decode queues it for a thread that polls its queue while movies play
// (the caller makes no system call); a thread left idle for a while sleeps and is woken by
// the next request. Waiting for a decode blocks only when it has not finished yet.
#include <cstdint>
#include <string>

namespace MovieCodec
{
constexpr uint32_t kMaxDecodeThreads = 2;
// The decoder needs two frame sets; a caller may register up to kMaxFrameSets.
constexpr uint32_t kMaxFrameSets = 4;
constexpr uint32_t kAnyFrameSet = 0xFFFFFFFFu;
// Bit of Movie::flags: the stream is studio range (the default), not full range.
constexpr uint32_t kStudioRangeFlag = 0x10;

enum Plane : uint32_t
{
    kPlaneY = 0,
    kPlaneCr = 1,
    kPlaneCb = 2,
    kPlaneA = 3,
    kPlaneCount = 4,
};

struct PlaneBuffer
{
    uint32_t allocate = 0; // the decoder needs this plane
    uint8_t* buffer = nullptr;
    uint32_t pitch = 0;
    // Bytes of each row and rows the buffer holds, when fewer than the plane's (0: all of it);
    // the decoder writes no more.
    uint32_t rowBytes = 0;
    uint32_t rows = 0;
};

struct FrameSet
{
    PlaneBuffer planes[kPlaneCount];
};

// Y and A are luma width x height, Cr and Cb chroma width x height.
struct FrameBuffers
{
    uint32_t frameSetCount = 0;
    uint32_t lumaWidth = 0;
    uint32_t lumaHeight = 0;
    uint32_t chromaWidth = 0;
    uint32_t chromaHeight = 0;
    uint32_t current = 0; // the frame set holding the frame last decoded
    // The frame set the next decode writes, set by the caller before it starts the decode
    // (for sets the caller must keep, for example ones still being read); kAnyFrameSet: the
    // one after current.
    uint32_t next = kAnyFrameSet;
    FrameSet sets[kMaxFrameSets];
};

struct MovieState;

struct Movie
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frames = 0;
    uint32_t frameNum = 1; // the frame decoded last (or being decoded)
    uint32_t rateNumerator = 0;
    uint32_t rateDenominator = 0;
    uint32_t flags = 0;
    MovieState* state = nullptr;
};

// Null, with the reason in `error`, when the file is missing or not a movie the reader takes.
Movie* Open(const char* path, std::string& error);
// Waits for a running decode first.
void Close(Movie* movie);
// frameSetCount is what the decoder needs (2); the caller may raise it to kMaxFrameSets.
void GetFrameBuffersInfo(const Movie* movie, FrameBuffers* buffers);
// The decoder writes frames into the buffers the description names (it keeps the pointer).
void RegisterFrameBuffers(Movie* movie, FrameBuffers* buffers);

bool StartAsyncThread(uint32_t thread);
void RequestStopAsyncThread(uint32_t thread);
void WaitStopAsyncThread(uint32_t thread);
// Starts the decode of frame frameNum on one of the threads (on the caller's thread when none
// of them runs); false when nothing could be started.
bool DoFrameAsyncMulti(Movie* movie, const uint32_t* threads, uint32_t count);
// Waits (microseconds; negative: as long as it takes) for the decode started last; true when
// none is running any more.
bool DoFrameAsyncWait(Movie* movie, int32_t microseconds);
// 0 when a frame is due.
int32_t Wait(Movie* movie);
// Moves to the next frame (to frame 1 after the last when the movie will loop).
void NextFrame(Movie* movie);
bool ShouldSkip(Movie* movie);
void Goto(Movie* movie, uint32_t frame);
void Pause(Movie* movie, int32_t pause);
void SetWillLoop(Movie* movie, int32_t loop);
// True after a frame could not be read (a file cut short or changed since it was opened); the
// buffers keep the last frame read.
bool HasReadError(const Movie* movie);

// Step mode on or off (off: frames follow the clock).
void SetStepMode(bool step);
bool IsStepMode();
} // namespace MovieCodec

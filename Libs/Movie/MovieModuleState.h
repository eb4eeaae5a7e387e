#pragma once
// Inside the movie module: the table of slots, its spin lock and the work on one slot's plane
// buffers and renderer resources. Callers hold the table lock unless a function says otherwise.
#include "Graphics/Renderer.h"
#include "Movie/Movie_API.h"
#include "MovieCodec/MovieDecoder.h"

#include <immintrin.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Graphics
{
class CommandStream;
}

namespace MovieModule
{
constexpr uint16_t kConvertShaderSet = 71;
constexpr uint16_t kConvertPipeline = 91;
constexpr uint16_t kMissingPlaneTexture = 1;
constexpr uint16_t kMissingAlphaTexture = 4;
constexpr uint32_t kMaxDebugLines = 64;
// Frame sets per movie: each is an upload slice of the plane textures the decoder writes
// straight into. One frame shown per frame leaves one set free for the next decode while the
// GPU still copies from the sets of the frames in flight.
constexpr uint32_t kFrameSets = MovieCodec::kMaxFrameSets;
static_assert(kFrameSets > Graphics::Renderer::kUploadSliceFrames, "a set must stay free for the decoder");

struct MovieSlot
{
    MovieCodec::Movie* handle = nullptr;
    MovieCodec::FrameBuffers buffers;
    uint32_t stateBlock = 0;
    uint16_t colourBlock = 0;
    uint16_t planeTextures[MovieCodec::kPlaneCount] = {}; // Y, Cr, Cb, A
    uint16_t output = 0;
    Graphics::CommandStream* stream = nullptr;
    std::unique_ptr<MovieSubtitleTrack> subtitles;
    uint32_t flags = 0;
    uint32_t interval = 0;
    uint32_t planeMask = 0;
    bool hasFrame = false;
    bool readErrorReported = false;
    // No frame set was free for the next decode: the tick starts it once one is.
    bool decodeDeferred = false;
    // The frame counter when each set's copy into the textures was queued.
    uint32_t uploadFrame[kFrameSets] = {};
    bool uploaded[kFrameSets] = {};
    std::string debugName;
};

struct PendingEvent
{
    MovieHandle* movie;
    uint32_t frame; // 0: ClipFinished
    uint32_t count;
};

struct ModuleState
{
    MovieSlot slots[kMaxOpenMovies];
    uint32_t count = 0;
    std::atomic<uint32_t> lock{0};
    std::atomic<bool> initialized{false};
    MovieAllocator movieAllocator;
    MovieAllocator transientAllocator;
    uint32_t threadCount = 1;
    uint32_t threadNumbers[MovieCodec::kMaxDecodeThreads] = {0, 1};
    uint16_t conversionSet = 0;    // the conversion shader set's instance
    uint16_t colourBlocks[2] = {}; // studio, full
    MoviePathResolver resolver;
    std::vector<PendingEvent> events; // queued under the lock, raised after it
};

ModuleState& Module();

class TableLock
{
public:
    TableLock()
    {
        while (Module().lock.exchange(1, std::memory_order_acquire) != 0)
            _mm_pause();
    }
    ~TableLock() { Module().lock.store(0, std::memory_order_release); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
};

// Lock-free helpers (no table lock needed).
void* HeapAllocate(void* context, size_t size, size_t alignment);
void HeapFree(void* context, void* memory);
// The module's debug output: "Movie.log", and the last lines for Movie_TakeDebugOutput.
void DebugOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::vector<std::string> TakeDebugOutput();

bool RendererRunning();
// The conversion set and colour blocks, made with the first movie that finds a renderer.
bool PrepareSharedResources();
void ReleaseSharedResources();
// Everything made for a slot; the decoder's movie is closed first.
void ReleaseSlot(MovieSlot& slot);
// The planes the decoder asks for (the slot's plane mask).
void DescribePlanes(MovieSlot& slot);
// Plane textures, the output texture, the stream and the state block.
bool MakeRendererResources(MovieSlot& slot, uint32_t workerIndex);
// Points every frame set's planes at an upload slice of their textures and registers them
// with the decoder; false when a slice cannot be mapped.
bool MapPlanes(MovieSlot& slot);
// Starts the decode of the movie's frame into a frame set the GPU no longer reads; defers it
// (false) while none is free.
bool StartDecode(MovieSlot& slot);
bool HasFreeFrameSet(const MovieSlot& slot);
// The due frame's planes into their textures (the copies of its frame set queued), then the
// conversion pass into the output.
void UploadPlanes(MovieSlot& slot);
void RecordConversion(MovieSlot& slot);
} // namespace MovieModule

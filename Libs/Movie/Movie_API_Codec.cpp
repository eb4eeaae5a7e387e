// The movie table over the decoder: one spin lock guards the table and every decoder call.
#include "Movie/Movie_API.h"

#include "Graphics/CommandStream.h"
#include "Graphics/D3D12/ResourceManagerStartup.h"
#include "Graphics/Renderer.h"
#include "Movie/MovieColourRows.h"
#include "Movie/MovieFakeMovies.h"
#include "MovieCodec/MovieDecoder.h"
#include "Platform/Log.h"
#include "Platform/ProfileScope.h"
#include "Platform/StandInTrace.h"
#include "Platform/Utf.h"
#include "Texture/Texture.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
constexpr uint16_t kConvertShaderSet = 71;
constexpr uint16_t kConvertPipeline = 91;
constexpr uint16_t kMissingPlaneTexture = 1;
constexpr uint16_t kMissingAlphaTexture = 4;
constexpr uint32_t kMaxDebugLines = 64;
const char16_t kSubtitleFolder[] = u"../../Assets/UI/Subtitles/";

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
    uint16_t conversionSet = 0; // the conversion shader set's instance
    uint16_t colourBlocks[2] = {}; // studio, full
    MoviePathResolver resolver;
    std::vector<PendingEvent> events; // queued under the lock, raised after it
    std::deque<std::string> debugLines;
};

ModuleState& Module()
{
    static ModuleState* state = new ModuleState; // outlives every static that may close movies
    return *state;
}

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

void* HeapAllocate(void*, size_t size, size_t alignment)
{
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void HeapFree(void*, void* memory)
{
    std::free(memory);
}

// Calls are traced while a test records (Platform::StandInTrace); nothing otherwise.
void Trace(const char* who, const std::string& what)
{
    if (Platform::StandInTrace::IsEnabled())
        Platform::StandInTrace::Record(who, what.c_str());
}

std::mutex& DebugLinesLock()
{
    static std::mutex lock;
    return lock;
}

// The module's debug output: "Movie.log", and the last lines for Movie_TakeDebugOutput.
void DebugOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugOutput(const char* format, ...)
{
    char line[768];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    Platform::LogLinePrintf(u"Movie.log", "%s", line);
    std::lock_guard<std::mutex> guard(DebugLinesLock());
    std::deque<std::string>& lines = Module().debugLines;
    lines.emplace_back(line);
    if (lines.size() > kMaxDebugLines)
        lines.pop_front();
}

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
    for (uint32_t i = 0; i < module.count; ++i)
        if (module.slots[i].handle == movie)
            return &module.slots[i];
    return nullptr;
}

bool RendererRunning()
{
    return Graphics::IsResourceManagerStarted();
}

// Caller holds the lock. The conversion set and colour blocks, made with the first movie
// that finds a renderer running.
bool PrepareSharedResources()
{
    ModuleState& module = Module();
    if (!RendererRunning())
        return false;
    if (!module.conversionSet)
        module.conversionSet = Graphics::Renderer::CreateShaderPackageInstance(nullptr, 0, kConvertShaderSet);
    const float* rows[2] = {MovieColourRows::kStudioRange, MovieColourRows::kFullRange};
    const uint32_t size = sizeof(MovieColourRows::kStudioRange);
    for (int i = 0; i < 2; ++i)
        if (!module.colourBlocks[i])
            module.colourBlocks[i] = Graphics::Renderer::CreateConstantSetWithData(2, &size, rows[i]);
    return module.conversionSet && module.colourBlocks[0] && module.colourBlocks[1];
}

void ReleaseSharedResources()
{
    ModuleState& module = Module();
    if (RendererRunning())
    {
        if (module.conversionSet)
            Graphics::Renderer::ReleaseShaderPackageInstance(module.conversionSet);
        for (uint16_t block : module.colourBlocks)
            if (block)
                Graphics::Renderer::ReleaseConstantSet(block);
    }
    module.conversionSet = 0;
    module.colourBlocks[0] = module.colourBlocks[1] = 0;
}

// Everything made for a slot: plane buffers, textures, state block, stream, subtitles; the
// decoder's movie is closed first, so no decode writes into freed buffers.
void ReleaseSlot(MovieSlot& slot)
{
    ModuleState& module = Module();
    if (slot.handle)
        MovieCodec::Close(slot.handle);
    for (MovieCodec::FrameSet& set : slot.buffers.sets)
        for (MovieCodec::PlaneBuffer& plane : set.planes)
            if (plane.buffer)
                module.movieAllocator.free(module.movieAllocator.context, plane.buffer);
    if (RendererRunning())
    {
        for (uint16_t texture : slot.planeTextures)
            if (texture)
                Graphics::Renderer::ReleaseTexture(texture);
        if (slot.output)
            Graphics::Renderer::ReleaseTexture(slot.output);
        if (slot.stateBlock)
            Graphics::Renderer::ReleaseStateBlock(slot.stateBlock);
        if (slot.stream)
            Graphics::CommandStream::Destroy(slot.stream);
    }
    slot = MovieSlot{};
}

std::string AfterLastSeparator(const std::string& path)
{
    size_t at = path.rfind('/');
    if (at == std::string::npos)
        at = path.rfind('\\');
    return at == std::string::npos ? path : path.substr(at + 1);
}

// Caller holds the lock. Allocates every plane the decoder asks for (pitch a multiple of 16,
// filled with 0x7F) and registers them.
bool AllocatePlanes(MovieSlot& slot)
{
    ModuleState& module = Module();
    MovieCodec::GetFrameBuffersInfo(slot.handle, &slot.buffers);
    for (uint32_t s = 0; s < std::min(slot.buffers.frameSetCount, MovieCodec::kMaxFrameSets); ++s)
        for (uint32_t p = 0; p < MovieCodec::kPlaneCount; ++p)
        {
            MovieCodec::PlaneBuffer& plane = slot.buffers.sets[s].planes[p];
            if (!plane.allocate)
            {
                plane.buffer = nullptr;
                plane.pitch = 0;
                continue;
            }
            const bool luma = p == MovieCodec::kPlaneY || p == MovieCodec::kPlaneA;
            const uint32_t width = luma ? slot.buffers.lumaWidth : slot.buffers.chromaWidth;
            const uint32_t height = luma ? slot.buffers.lumaHeight : slot.buffers.chromaHeight;
            plane.pitch = (width + 15) & ~15u;
            const size_t bytes = size_t(plane.pitch) * height;
            plane.buffer = static_cast<uint8_t*>(module.movieAllocator.allocate(module.movieAllocator.context, bytes, 16));
            if (!plane.buffer)
                return false;
            std::memset(plane.buffer, 0x7F, bytes);
            slot.planeMask |= 1u << p;
        }
    MovieCodec::RegisterFrameBuffers(slot.handle, &slot.buffers);
    return true;
}

// A plane texture's size: the movie's for Y and A; for Cr and Cb half of it, rounded down, for
// 4:2:0 streams, and all of it for 4:4:4 ones (whose chroma buffers are full size).
void PlaneSize(const MovieSlot& slot, uint32_t plane, uint32_t& width, uint32_t& height)
{
    width = slot.handle->width;
    height = slot.handle->height;
    const bool luma = plane == MovieCodec::kPlaneY || plane == MovieCodec::kPlaneA;
    if (!luma && slot.buffers.chromaWidth < width)
    {
        width /= 2;
        height /= 2;
    }
}

// Caller holds the lock. Plane textures, the output texture, the stream and the state block.
bool MakeRendererResources(MovieSlot& slot, uint32_t workerIndex)
{
    ModuleState& module = Module();
    if (!PrepareSharedResources())
        return false;
    const uint32_t width = slot.handle->width, height = slot.handle->height;
    for (uint32_t p = 0; p < MovieCodec::kPlaneCount; ++p)
    {
        if (!(slot.planeMask & (1u << p)))
            continue;
        uint32_t planeWidth = 0, planeHeight = 0;
        PlaneSize(slot, p, planeWidth, planeHeight);
        Graphics::TextureResourceDesc desc;
        desc.width = planeWidth;
        desc.height = static_cast<uint16_t>(planeHeight);
        desc.format = 61;
        slot.planeTextures[p] = Graphics::Renderer::CreateTextureFromDesc(desc);
        if (!slot.planeTextures[p])
            return false;
    }
    Graphics::RenderTextureDesc output;
    output.width = width;
    output.height = height;
    output.format = 28;
    slot.output = Graphics::Renderer::CreateRenderTexture(output, slot.debugName.c_str(), 0);
    if (!slot.output)
        return false;
    Graphics::CommandStreamDesc streamDesc{};
    streamDesc.nodeDraws = 1;
    streamDesc.commandSets = 1;
    slot.stream = Graphics::CommandStream::Create(streamDesc, workerIndex);
    if (!slot.stream)
        return false;
    Graphics::DrawState state{};
    state.shaderPackage = kConvertShaderSet;
    state.primitiveType = 0;
    state.primitiveCount = 2;
    state.indexBuffer = 1; // the full-screen quad's buffers
    state.vertexBuffer = 1;
    state.textureCount = 4;
    const uint16_t missing[4] = {kMissingPlaneTexture, kMissingPlaneTexture, kMissingPlaneTexture,
                                 kMissingAlphaTexture};
    for (uint32_t p = 0; p < MovieCodec::kPlaneCount; ++p)
        state.textures[p] = slot.planeTextures[p] ? slot.planeTextures[p] : missing[p];
    slot.stateBlock = Graphics::Renderer::CreateStateBlock(state);
    slot.colourBlock = module.colourBlocks[(slot.handle->flags & MovieCodec::kStudioRangeFlag) ? 0 : 1];
    return slot.stateBlock != 0;
}

// Caller holds the lock. The subtitle file beside the movie's assets, when the options ask.
void LoadSubtitles(MovieSlot& slot, const std::u16string& callerPath, const MovieOpenOptions& options)
{
    ModuleState& module = Module();
    const uint32_t length = std::min(options.subtitleLanguageLength, MovieOpenOptions::kLanguageCapacity - 1);
    if (!options.subtitleListener.IsSet() || length == 0)
        return;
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
    const float millisecondsPerFrame =
        float(slot.handle->rateDenominator) * 1000.0f / float(slot.handle->rateNumerator);
    if (!track->Load(utf8.c_str(), millisecondsPerFrame, options.subtitleListener))
    {
        DebugOutput("Subtitle file not found: %s\n", utf8.c_str());
        return;
    }
    slot.subtitles = std::move(track);
}

// Caller holds the lock. Copies each plane in the mask into its texture's upload space.
void UploadPlanes(MovieSlot& slot)
{
    const MovieCodec::FrameSet& set = slot.buffers.sets[slot.buffers.current % MovieCodec::kMaxFrameSets];
    for (uint32_t p = 0; p < MovieCodec::kPlaneCount; ++p)
    {
        const uint16_t texture = slot.planeTextures[p];
        const MovieCodec::PlaneBuffer& plane = set.planes[p];
        if (!texture || !plane.buffer)
            continue;
        uint64_t rowPitch = 0, byteSize = 0;
        Texture::ImageDesc image{};
        uint8_t* target = Graphics::Renderer::MapDynamicTexture(texture, rowPitch, byteSize, image);
        if (!target)
            continue;
        uint32_t width = 0, height = 0;
        PlaneSize(slot, p, width, height);
        const size_t rowBytes = std::min<size_t>({width, plane.pitch, size_t(rowPitch)});
        const uint64_t rows = rowPitch ? std::min<uint64_t>(height, byteSize / rowPitch) : 0;
        for (uint64_t row = 0; row < rows; ++row)
            std::memcpy(target + row * rowPitch, plane.buffer + row * plane.pitch, rowBytes);
        Graphics::Renderer::UnmapDynamicTexture(texture);
    }
}

// Caller holds the lock. The conversion pass into the output texture.
void RecordConversion(MovieSlot& slot)
{
    Graphics::CommandStream* stream = slot.stream;
    if (!stream)
        return;
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const uint32_t set = stream->BeginCommandSet(kConvertPipeline, 1, &slot.output, 0, nullptr, 0, "ConvertFrame",
                                                 Graphics::kSetClearTargets);
    if (set == Graphics::kNoRecord)
        return;
    stream->SetClearValues(Graphics::kSetClearTargets, black, 1.0f, 0);
    stream->SetResource(0, slot.colourBlock);
    stream->Draw(slot.stateBlock, Module().conversionSet, 0);
    const uint32_t ended = stream->EndCommandSet();
    if (ended != Graphics::kNoRecord)
        stream->Submit(ended);
}

// Caller holds the lock. A frame that could not be read ends the movie where it is.
void EndOnReadError(MovieSlot& slot)
{
    if (slot.readErrorReported || !MovieCodec::HasReadError(slot.handle))
        return;
    slot.readErrorReported = true;
    DebugOutput("Movie %s: frame %u could not be read; the movie ends there\n", slot.debugName.c_str(),
                slot.handle->frameNum);
    slot.flags = (slot.flags & ~kMovieLoopFlag) | kMovieStoppedFlag;
    Module().events.push_back({slot.handle, 0, 0});
}

// Caller holds the lock. Step 4 of the tick for one due movie.
void ShowFrame(MovieSlot& slot)
{
    MovieCodec::Movie* movie = slot.handle;
    UploadPlanes(slot);
    RecordConversion(slot);
    const uint32_t frame = movie->frameNum;
    if (slot.interval != 0 && frame % slot.interval == 0)
        Module().events.push_back({movie, frame, movie->frames});
    if (slot.subtitles)
        slot.subtitles->Update(frame);
    if (frame == movie->frames)
    {
        if (slot.flags & kMovieLoopFlag)
        {
            MovieCodec::SetWillLoop(movie, 1);
            MovieCodec::NextFrame(movie);
            MovieCodec::DoFrameAsyncMulti(movie, Module().threadNumbers, Module().threadCount);
            if (slot.subtitles)
                slot.subtitles->Reset();
        }
        else if (slot.flags & kMovieStoppedFlag)
            MovieCodec::Pause(movie, 1);
        else
        {
            Module().events.push_back({movie, 0, 0});
            slot.flags |= kMovieStoppedFlag;
        }
    }
    else
    {
        MovieCodec::NextFrame(movie);
        MovieCodec::DoFrameAsyncMulti(movie, Module().threadNumbers, Module().threadCount);
    }
    slot.hasFrame = true;
}

void RaiseEvents(const std::vector<PendingEvent>& events)
{
    for (const PendingEvent& event : events)
    {
        if (event.frame == 0)
        {
            Trace("Movie", "ClipFinished");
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
    subtitleLanguageLength = static_cast<uint32_t>(std::min<size_t>(language.size(), kLanguageCapacity - 1));
    std::copy_n(language.data(), subtitleLanguageLength, subtitleLanguage);
    subtitleLanguage[subtitleLanguageLength] = 0;
}

void Movie_Init(const MovieAllocator* movieAllocator, const MovieAllocator* transientAllocator)
{
    ModuleState& module = Module();
    if (module.initialized.load(std::memory_order_acquire))
        return;
    TableLock lock;
    if (module.initialized.load(std::memory_order_relaxed))
        return;
    EventSystem_Movie::RegisterEvents();
    const MovieAllocator heap{&HeapAllocate, &HeapFree, nullptr};
    module.movieAllocator = movieAllocator && movieAllocator->allocate ? *movieAllocator : heap;
    module.transientAllocator = transientAllocator && transientAllocator->allocate ? *transientAllocator : heap;
    module.threadCount = std::clamp(std::thread::hardware_concurrency(), 1u, MovieCodec::kMaxDecodeThreads);
    uint32_t started = 0;
    for (uint32_t i = 0; i < module.threadCount; ++i)
        started += MovieCodec::StartAsyncThread(i) ? 1 : 0;
    if (!module.resolver.invoker)
        module.resolver = {nullptr, &CopyPath};
    module.initialized.store(true, std::memory_order_release);
    Platform::LogLinePrintf(u"Movie.log", " Movie playback started: %u decode threads\r\n", started);
    Trace("Movie", "Init");
}

void Movie_Shutdown()
{
    ModuleState& module = Module();
    Trace("Movie", "Shutdown");
    {
        TableLock lock;
        for (uint32_t i = 0; i < module.count; ++i)
            ReleaseSlot(module.slots[i]);
        module.count = 0;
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
    Module().resolver = resolver.invoker ? resolver : MoviePathResolver{nullptr, &CopyPath};
}

MovieHandle* Movie_Open(MovieInfo& info, const char16_t* path, const MovieOpenOptions* options, uint32_t workerIndex)
{
    static const MovieOpenOptions kNoOptions{};
    const MovieOpenOptions& open = options ? *options : kNoOptions;
    info = MovieInfo{};
    const std::u16string callerPath = path ? path : u"";
    std::string line = "Open " + Platform::Utf16ToUtf8(callerPath);
    if (open.subtitleLanguageLength > 0)
        line += " subtitles " + Platform::Utf16ToUtf8(std::u16string_view(
                                    open.subtitleLanguage,
                                    std::min(open.subtitleLanguageLength, MovieOpenOptions::kLanguageCapacity)));
    if (MovieHandle* fake = MovieFakes::Open(callerPath, open, info))
    {
        Trace("Movie", line);
        return fake;
    }
    Movie_Init();
    ModuleState& module = Module();
    TableLock lock;
    if (module.count >= kMaxOpenMovies || callerPath.empty())
    {
        Trace("Movie", line + " failed");
        if (!callerPath.empty())
            DebugOutput("Cannot open movie %s: %u movies are open\n", Platform::Utf16ToUtf8(callerPath).c_str(),
                        kMaxOpenMovies);
        return nullptr;
    }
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
        good = utf8.size() < kMaxMoviePath;
    }
    std::string error = "the path does not fit";
    if (good)
        slot.handle = MovieCodec::Open(utf8.c_str(), error);
    good = slot.handle != nullptr;
    if (good)
    {
        slot.debugName = AfterLastSeparator(utf8);
        good = AllocatePlanes(slot);
        error = "no memory for its frames";
    }
    if (good && !(good = MakeRendererResources(slot, workerIndex)))
        error = "no renderer texture for it";
    if (!good)
    {
        DebugOutput("Cannot open movie %s: %s\n", utf8.empty() ? Platform::Utf16ToUtf8(callerPath).c_str() : utf8.c_str(),
                    error.c_str());
        ReleaseSlot(slot);
        --module.count;
        Trace("Movie", line + " failed");
        return nullptr;
    }
    MovieCodec::DoFrameAsyncMulti(slot.handle, module.threadNumbers, module.threadCount);
    MovieCodec::DoFrameAsyncWait(slot.handle, -1);
    LoadSubtitles(slot, callerPath, open);
    slot.hasFrame = false;
    info.width = slot.handle->width;
    info.height = slot.handle->height;
    info.frameCount = slot.handle->frames;
    info.frameRateNumerator = slot.handle->rateNumerator;
    info.frameRateDivisor = slot.handle->rateDenominator;
    info.texture = slot.output;
    Trace("Movie", line);
    return slot.handle;
}

void Movie_Close(MovieHandle* movie)
{
    if (MovieFakes::IsFake(movie))
    {
        Trace("Movie", "Close");
        MovieFakes::Close(movie);
        return;
    }
    TableLock lock;
    if (MovieSlot* slot = FindSlot(movie); slot && !(slot->flags & kMovieCloseFlag))
    {
        Trace("Movie", "Close");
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
            const uint32_t last = module.count - 1;
            if (i != last)
            {
                // The decoder writes into the buffer description it was given: no decode may
                // run while the description moves.
                MovieCodec::DoFrameAsyncWait(module.slots[last].handle, -1);
                slot = std::move(module.slots[last]);
                MovieCodec::RegisterFrameBuffers(slot.handle, &slot.buffers);
                module.slots[last] = MovieSlot{};
            }
            --module.count;
        }
        MovieSlot* due[kMaxOpenMovies];
        uint32_t dueCount = 0;
        {
            PLATFORM_PROFILE_SCOPE("MovieTick_DoFrame", 0.02);
            for (uint32_t i = 0; i < module.count; ++i)
            {
                MovieSlot& slot = module.slots[i];
                EndOnReadError(slot);
                if (!slot.handle || MovieCodec::Wait(slot.handle) != 0)
                    continue;
                MovieCodec::DoFrameAsyncWait(slot.handle, -1);
                due[dueCount++] = &slot;
                while (MovieCodec::ShouldSkip(slot.handle))
                {
                    MovieCodec::NextFrame(slot.handle);
                    MovieCodec::DoFrameAsyncMulti(slot.handle, module.threadNumbers, module.threadCount);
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
    MovieCodec::Pause(movie, 0);
    slot->flags &= ~kMovieStoppedFlag;
    MovieCodec::Goto(movie, std::min(frame, movie->frames));
    if (!slot->readErrorReported)
    {
        MovieCodec::DoFrameAsyncMulti(movie, Module().threadNumbers, Module().threadCount);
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
    std::lock_guard<std::mutex> guard(DebugLinesLock());
    std::vector<std::string> lines(Module().debugLines.begin(), Module().debugLines.end());
    Module().debugLines.clear();
    return lines;
}

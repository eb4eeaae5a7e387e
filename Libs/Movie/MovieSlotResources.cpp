// One slot's plane buffers and renderer resources, and the shared conversion resources.
#include "Movie/MovieModuleState.h"

#include "Graphics/CommandStream.h"
#include "Graphics/D3D12/ResourceManagerStartup.h"
#include "Graphics/Renderer.h"
#include "Movie/MovieColourRows.h"
#include "Texture/Texture.h"

#include <algorithm>
#include <cstring>

namespace MovieModule
{
bool RendererRunning()
{
    return Graphics::IsResourceManagerStarted();
}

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

// Everything made for a slot: textures (whose upload slices hold the planes), state block,
// stream, subtitles; the decoder's movie is closed first, so no decode writes into freed
// buffers.
void ReleaseSlot(MovieSlot& slot)
{
    if (slot.handle)
        MovieCodec::Close(slot.handle);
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

// Caller holds the lock.
void DescribePlanes(MovieSlot& slot)
{
    MovieCodec::GetFrameBuffersInfo(slot.handle, &slot.buffers);
    slot.buffers.frameSetCount = kFrameSets;
    slot.planeMask = 0;
    for (uint32_t p = 0; p < MovieCodec::kPlaneCount; ++p)
        if (slot.buffers.sets[0].planes[p].allocate)
            slot.planeMask |= 1u << p;
}

namespace
{
// The screen passes' record the conversion's shader reads its four rows from.
constexpr uint16_t kConversionRecordBytes = 96;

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
} // namespace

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
        desc.uploadSlices = kFrameSets;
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
    // The conversion's record: the rows again, where the pass's shader reads them.
    streamDesc.nodeConstantBudget = kConversionRecordBytes;
    streamDesc.uploadSpace = kConversionRecordBytes;
    slot.stream = Graphics::CommandStream::Create(streamDesc, workerIndex);
    if (!slot.stream)
        return false;
    Graphics::DrawState state{};
    state.shaderPackage = kConvertShaderSet;
    state.primitiveType = 0;
    state.primitiveCount = 2;
    // The full-screen quad's indices; the pass's vertex shader makes its corners without a
    // vertex buffer, as the screen passes' do.
    state.indexBuffer = 1;
    state.textureCount = 4;
    const uint16_t missing[4] = {kMissingPlaneTexture, kMissingPlaneTexture, kMissingPlaneTexture,
                                 kMissingAlphaTexture};
    for (uint32_t p = 0; p < MovieCodec::kPlaneCount; ++p)
        state.textures[p] = slot.planeTextures[p] ? slot.planeTextures[p] : missing[p];
    slot.stateBlock = Graphics::Renderer::CreateStateBlock(state);
    slot.colourBlock = module.colourBlocks[(slot.handle->flags & MovieCodec::kStudioRangeFlag) ? 0 : 1];
    return slot.stateBlock != 0;
}

// Caller holds the lock. Frame set s of every plane is upload slice s of its texture, filled
// with 0x7F; the decoder writes no more of a row, nor more rows, than the texture holds.
bool MapPlanes(MovieSlot& slot)
{
    for (uint32_t s = 0; s < kFrameSets; ++s)
        for (uint32_t p = 0; p < MovieCodec::kPlaneCount; ++p)
        {
            MovieCodec::PlaneBuffer& plane = slot.buffers.sets[s].planes[p];
            plane.buffer = nullptr;
            plane.pitch = plane.rowBytes = plane.rows = 0;
            if (!(slot.planeMask & (1u << p)))
                continue;
            uint64_t rowPitch = 0, byteSize = 0;
            uint8_t* slice = Graphics::Renderer::MapDynamicTextureSlice(slot.planeTextures[p], s, rowPitch, byteSize);
            uint32_t width = 0, height = 0;
            PlaneSize(slot, p, width, height);
            if (!slice || rowPitch < width || rowPitch > UINT32_MAX || byteSize < width)
                return false;
            // The upload space ends with the last row's bytes, not a whole pitch: a row fits when
            // its own bytes do.
            plane.buffer = slice;
            plane.pitch = uint32_t(rowPitch);
            plane.rowBytes = width;
            plane.rows = uint32_t(std::min<uint64_t>(height, (byteSize - width) / rowPitch + 1));
            std::memset(slice, 0x7F, byteSize);
        }
    slot.buffers.current = 0;
    slot.buffers.next = MovieCodec::kAnyFrameSet;
    MovieCodec::RegisterFrameBuffers(slot.handle, &slot.buffers);
    return true;
}

namespace
{
// A set the decoder may write: not the one holding the frame decoded last, and not one whose
// copy the GPU may still run. The oldest such set; kAnyFrameSet when there is none.
uint32_t FreeFrameSet(const MovieSlot& slot)
{
    const uint32_t now = Graphics::Renderer::GetFrameCounter();
    uint32_t best = MovieCodec::kAnyFrameSet;
    uint32_t bestAge = 0;
    for (uint32_t s = 0; s < kFrameSets; ++s)
    {
        if (s == slot.buffers.current)
            continue;
        const uint32_t age = slot.uploaded[s] ? now - slot.uploadFrame[s] : UINT32_MAX;
        if (age >= Graphics::Renderer::kUploadSliceFrames && (best == MovieCodec::kAnyFrameSet || age > bestAge))
        {
            best = s;
            bestAge = age;
        }
    }
    return best;
}
} // namespace

bool HasFreeFrameSet(const MovieSlot& slot)
{
    return FreeFrameSet(slot) != MovieCodec::kAnyFrameSet;
}

// Caller holds the lock.
bool StartDecode(MovieSlot& slot)
{
    MovieCodec::DoFrameAsyncWait(slot.handle, -1);
    // Without a renderer the upload slices are gone: nothing may be written into them.
    const uint32_t set = RendererRunning() ? FreeFrameSet(slot) : MovieCodec::kAnyFrameSet;
    slot.decodeDeferred = set == MovieCodec::kAnyFrameSet;
    if (slot.decodeDeferred)
        return false;
    slot.buffers.next = set;
    return MovieCodec::DoFrameAsyncMulti(slot.handle, Module().threadNumbers, Module().threadCount);
}

// Caller holds the lock. The decoder wrote the due frame into the textures' upload slices of
// its frame set: only the copies are queued.
void UploadPlanes(MovieSlot& slot)
{
    const uint32_t set = slot.buffers.current % kFrameSets;
    for (uint32_t p = 0; p < MovieCodec::kPlaneCount; ++p)
        if (slot.planeTextures[p] && (slot.planeMask & (1u << p)))
            Graphics::Renderer::UploadDynamicTextureSlice(slot.planeTextures[p], set);
    slot.uploaded[set] = true;
    slot.uploadFrame[set] = Graphics::Renderer::GetFrameCounter();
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
    const bool studio = slot.colourBlock == Module().colourBlocks[0];
    if (uint8_t* record = stream->AllocateConstantData(kConversionRecordBytes))
    {
        std::memset(record, 0, kConversionRecordBytes);
        std::memcpy(record, studio ? MovieColourRows::kStudioRange : MovieColourRows::kFullRange,
                    sizeof(MovieColourRows::kStudioRange));
    }
    stream->Draw(slot.stateBlock, Module().conversionSet, 0);
    const uint32_t ended = stream->EndCommandSet();
    if (ended != Graphics::kNoRecord)
        stream->Submit(ended);
}

} // namespace MovieModule

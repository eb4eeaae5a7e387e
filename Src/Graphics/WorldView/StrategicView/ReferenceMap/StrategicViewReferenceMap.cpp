/*
 * Shows a PNG file as a textured quad over a rectangle of the world. Create makes the quad's
 * buffers and resource set and must succeed before Render can draw; SetImage or Load then turns a
 * file into the texture, and Load also sets the rectangle. Render adds a single draw to its bucket
 * and flushes it, and does nothing while there is no texture. The texture handle is the shared
 * state: zero means no map, and a new image replaces the old one only after it has decoded.
 */
#include "Graphics/WorldView/StrategicView/ReferenceMap/StrategicViewReferenceMap.h"

#include "Graphics/CommandStreamNode.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/VertexFormatStrides.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewDrawCommon.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewRenderContext.h"
#include "Platform/Log.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/TempHeap.h"
#include "Platform/WholeFile.h"
#include "Texture/ImageDesc.h"

#include <png.h>

#include <cstring>

namespace StrategicView
{
namespace
{
constexpr uint32_t kQuadVertexFormat = 0;
constexpr uint32_t kStaticUsage = 0;
// Has to agree with PNG_FORMAT_RGBA in the decoder: four bytes per pixel, red first.
constexpr uint32_t kFormatRGBA8 = 28;
constexpr const char16_t* kLog = u"StrategicView.log";

// Its size is registered as the stride of the vertex format, so the fields must match that
// format's layout.
struct QuadVertex
{
    float position[3];
    float uv[2];
};
// A unit square whose v runs against y, so the first row of the image lies along the edge y = 1.
constexpr QuadVertex kQuad[4] = {
    {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f}},
    {{1.0f, 1.0f, 0.0f}, {1.0f, 0.0f}},
    {{1.0f, 0.0f, 0.0f}, {1.0f, 1.0f}},
    {{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f}},
};
constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};

// The decoder's state and the pixels, freed on every path.
struct Decode
{
    // The empty braces matter: libpng requires a zeroed png_image, and png_image_free does nothing
    // on one that was never opened, which covers an early return.
    png_image image{};
    void* pixels = nullptr;
    ~Decode()
    {
        png_image_free(&image);
        StrategicView_FreeRecords(pixels);
    }
};

// The texture of the PNG bytes, or 0.
uint16_t DecodeToTexture(const uint8_t* bytes, uint64_t size)
{
    Decode decode;
    decode.image.version = PNG_IMAGE_VERSION;
    // Only the header is read here, so the size can be checked before any pixel memory is
    // requested. For an empty file the library is not called and the logged message is blank.
    if (size == 0 || png_image_begin_read_from_memory(&decode.image, bytes, size_t(size)) == 0)
    {
        Platform::LogLinePrintf(kLog, " Reference map: not a PNG (%s)\r\n", decode.image.message);
        return 0;
    }
    const uint64_t width = decode.image.width;
    const uint64_t height = decode.image.height;
    // PNG sides are below 2^31, so the product fits in 64 bits; in 32 bits, 65536 x 65536 would
    // wrap to 0 and pass the byte limit.
    const uint64_t pixelBytes = width * height * 4;
    if (width == 0 || height == 0 || width > kReferenceMapMaxSide || height > kReferenceMapMaxSide ||
        pixelBytes > kReferenceMapMaxBytes)
    {
        Platform::LogLinePrintf(kLog, " Reference map: %llu x %llu pixels refused (sides 1 to %u)\r\n",
                                static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                                kReferenceMapMaxSide);
        return 0;
    }
    decode.image.format = PNG_FORMAT_RGBA;
    decode.pixels = StrategicView_AllocateRecords(size_t(pixelBytes));
    if (decode.pixels == nullptr)
        return 0;
    // The null background is allowed because the output keeps its alpha, and a row stride of 0
    // means tightly packed rows, which is what pixelBytes was computed for.
    if (png_image_finish_read(&decode.image, nullptr, decode.pixels, 0, nullptr) == 0)
    {
        Platform::LogLinePrintf(kLog, " Reference map: the image does not decode (%s)\r\n", decode.image.message);
        return 0;
    }
    Texture::ImageDesc image;
    image.Init(decode.pixels, Texture::kImage2D, kFormatRGBA8, uint32_t(width), uint32_t(height), 1, 1);
    return Graphics::Renderer::CreateTextureFromImage(image, "Reference Map");
}
} // namespace

bool StrategicViewReferenceMap::Create(uint32_t)
{
    // A stride that is already registered for this format is left as it is.
    if (Graphics::GetVertexFormatStride(kQuadVertexFormat) == 0)
        Graphics::RegisterVertexFormatStride(kQuadVertexFormat, sizeof(QuadVertex));
    m_hResourceSet = Graphics::Renderer::CreateHandleSet(kTagReferenceMap, 1, nullptr, 0);
    m_hVertexBuffer = Graphics::Renderer::CreateVertexBuffer(kStaticUsage, kQuadVertexFormat, 4, kQuad, 0, 0);
    m_hIndexBuffer = Graphics::Renderer::CreateIndexBuffer(kStaticUsage, 0, 6, kQuadIndices, 0, 0);
    // On failure the handles that were created stay in the members, and Destroy releases them.
    return m_hResourceSet && m_hVertexBuffer && m_hIndexBuffer;
}

bool StrategicViewReferenceMap::SetImage(const char16_t* path)
{
    if (path == nullptr)
        return false;
    Platform::TempHeapAllocator allocator;
    Platform::MemoryBuffer file(&allocator, 0);
    if (Platform::ReadCompleteFile(path, file) != 0)
    {
        Platform::LogLinePrintf(kLog, " Reference map: the file could not be read\r\n");
        return false;
    }
    const uint16_t texture = DecodeToTexture(file.Data(), file.Size());
    if (texture == 0)
        return false;
    // Released only now that the new texture exists, so an unreadable or refused file leaves the
    // current map on screen.
    if (m_hTexture)
        Graphics::Renderer::ReleaseTexture(m_hTexture);
    m_hTexture = texture;
    return true;
}

bool StrategicViewReferenceMap::Load(const char16_t* path, const float worldBounds[4])
{
    if (!SetImage(path))
        return false;
    // The bounds change only with the image, so a failed Load keeps the old map in its old place.
    // The size is taken from the member because worldBounds is a pointer here, in spite of the
    // [4].
    std::memcpy(m_Rect, worldBounds, sizeof m_Rect);
    return true;
}

int StrategicViewReferenceMap::Clear()
{
    Graphics::Renderer::ReleaseTexture(m_hTexture);
    // Render tests this zero, and Destroy relies on it to avoid a second release. The rectangle
    // keeps its values.
    m_hTexture = 0;
    return 0;
}

uint32_t StrategicViewReferenceMap::Render(const RenderView& view, StrategicViewRenderContext& context)
{
    if (m_hTexture == 0 || context.m_nMode != 0 || !context.HasBucket(kBucketReferenceMap))
        return 0;
    Graphics::DrawState state = StrategicView_HexDrawState(kProgramReferenceMap, 2, m_hIndexBuffer, m_hVertexBuffer, 1);
    state.textures[0] = m_hTexture;
    const uint32_t added = context.AddDrawState(kBucketReferenceMap, state);
    Graphics::CommandStreamNode* node =
        context.NodeWithRoom(kBucketReferenceMap, 1, sizeof(StrategicViewReferenceMapConstants));
    // Either the node or its constant block may be missing; the draw is then skipped and 0 is
    // returned, but the bucket is still flushed.
    auto* block = node ? reinterpret_cast<StrategicViewReferenceMapConstants*>(
                             node->AllocateConstantData(sizeof(StrategicViewReferenceMapConstants)))
                       : nullptr;
    uint32_t draws = 0;
    if (block)
    {
        std::memcpy(block->rect, m_Rect, sizeof m_Rect);
        block->alpha = m_fAlpha;
        const uint16_t instance =
            m_Instances.For(context.m_hViewConstantsB, context.m_hViewConstantsB, kProgramReferenceMap);
        // Falls back to the plain resource set when no instance could be had for the current view
        // constants.
        if (node->AddDraw(added, instance ? instance : m_hResourceSet, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0))
            draws = 1;
    }
    context.Flush(view, kPassReferenceMap, "Strategic View Reference Map", {kBucketReferenceMap});
    return draws;
}

// Each handle is tested and then zeroed, so this also works after a Create that failed halfway,
// and a second call releases none of them twice.
void StrategicViewReferenceMap::Destroy()
{
    m_Instances.Release();
    if (m_hIndexBuffer)
        Graphics::Renderer::ReleaseIndexBuffer(m_hIndexBuffer);
    if (m_hVertexBuffer)
        Graphics::Renderer::ReleaseVertexBuffer(m_hVertexBuffer);
    if (m_hResourceSet)
        Graphics::Renderer::ReleaseHandleSet(m_hResourceSet);
    if (m_hTexture)
        Graphics::Renderer::ReleaseTexture(m_hTexture);
    m_hIndexBuffer = m_hVertexBuffer = 0;
    m_hResourceSet = m_hTexture = 0;
}
} // namespace StrategicView

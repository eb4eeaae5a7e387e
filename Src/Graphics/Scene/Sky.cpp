/*
 * Draws the sky over the part of the screen that the map's rectangle leaves open. Sky::Render
 * works out that rectangle from the view, SkyRenderer::BuildFrame projects it and lays a ring of
 * triangles round it, and Record writes the ring, or a full-screen quad, into a command set and
 * submits it. The texture arrives separately through OnArtLoaded, which asks the current loader
 * for it and owns it until it is replaced or Shutdown releases it. Setup must come before Render,
 * since it creates the command stream and switches drawing on.
 */
#include "Graphics/Scene/Sky.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/AssetObjects/ValueSet.h"
#include "BLP/AssetObjects/Values.h"
#include "BLP/Package/ResourceEntries.h"
#include "Graphics/ArtDefs/ArtDefQueries.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/ArtDefs/NamedObjectRegistry.h"
#include "Graphics/ArtDefs/PackageResourceItems.h"
#include "Graphics/ArtDefs/PackageResources.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Libraries/LeaderScreenLibraries.h"
#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"
#include "Graphics/Scene/RenderView.h"
#include "Platform/TempHeap.h"

#include <cmath>
#include <cstring>

// The sixteen vertices form a 4 x 4 grid, and each group of six indices covers one cell with two
// triangles. Eight of the nine cells appear; the middle one, between 5, 6, 9 and 10, is left out
// as the hole for the map.
const uint16_t SkyRenderer::kFrameIndices[kFrameIndexCount] = {
    0, 1,  5,  5,  4,  0, 1,  2,  6,  6,  5,  1,  2, 3, 7, 7, 6, 2, 8, 9, 13, 13, 12, 8,
    9, 10, 14, 14, 13, 9, 10, 11, 15, 15, 14, 10, 4, 5, 9, 9, 8, 4, 6, 7, 11, 11, 10, 6};

namespace
{
// Both forms are triangles three indices each (the frame 16 of 48 indices, the quad 2 of 6): on
// this renderer that is topology 0; its topology 3 takes four indices a primitive.
constexpr uint16_t kTopology = 0;
constexpr uint16_t kFrameDrawCode = 3;
constexpr uint16_t kFullScreenDrawCode = 2;
constexpr uint32_t kQuadIndexBuffer = 1;
constexpr float kSliverLengthSquared = 0.001f;

struct Point
{
    float x, y;
};

Point Sub(Point a, Point b)
{
    return {a.x - b.x, a.y - b.y};
}
Point Add(Point a, Point b)
{
    return {a.x + b.x, a.y + b.y};
}
float LengthSquared(Point a)
{
    return a.x * a.x + a.y * a.y;
}
// Scaled to length 4: far enough that the outer rows lie past any screen edge.
Point Outward(Point d)
{
    const float length = std::sqrt(LengthSquared(d));
    return length > 0.0f ? Point{4.0f * d.x / length, 4.0f * d.y / length} : Point{0.0f, 0.0f};
}

// Divided by |w| so points behind the camera do not flip.
Point Project(const ZhqMatrixRow& m, float x, float y)
{
    // The rectangle lies in the plane z = 0. A w of 0 gives infinity or not-a-number, which
    // BuildFrame's finite test turns into the full-screen form.
    const ZhqVector4 p = ZhqMatrixRow::TransformVector4(ZhqVector3{x, y, 0.0f}, m);
    const float w = std::fabs(p.w);
    return {p.x / w, p.y / w};
}

bool Outside(Point a, Point b, Point p)
{
    // A positive cross product puts p to the left of the edge from a to b, which is outside for a
    // clockwise polygon: for the edge from (-1, -1) to (-1, 1), the point (-3, 0) gives 4.
    const Point e = Sub(b, a), q = Sub(p, a);
    return e.x * q.y - e.y * q.x > 0.0f;
}

// Some edge of the polygon has all four points outside it.
bool Separated(const Point (&edges)[4], const Point (&points)[4])
{
    for (int i = 0; i < 4; ++i)
    {
        bool all = true;
        for (const Point& p : points)
            all = all && Outside(edges[i], edges[(i + 1) % 4], p);
        if (all)
            return true;
    }
    return false;
}

uint16_t TakeEntryTexture(const BLP::PackageEntryRef* entry)
{
    BLP::TextureEntry* texture = GetEntryTextureRecord(entry);
    if (texture == nullptr)
        return 0;
    if (texture->m_hGraphicsHandle == 0)
    {
        // Made now, on this thread: read through the staged reader unless the bytes are in memory.
        Platform::TempHeapAllocator temp;
        PackageResourceItems::ItemBlock items(temp, 1);
        if (items.Append(&CreateTextureResource, *texture, entry->m_pRecord))
            items.Run(temp);
    }
    const auto handle = static_cast<uint16_t>(texture->m_hGraphicsHandle);
    // Clearing the record keeps the handle to one owner; taking the same entry again makes a new
    // texture.
    texture->m_hGraphicsHandle = 0; // the sky owns it now
    return handle;
}

// The sky later releases whatever the loader returns, so a replacement must hand over ownership as
// TakeEntryTexture does; 0 means no texture.
SkyTextureLoader g_TextureLoader = &TakeEntryTexture;

float AspectFactor(uint16_t texture, uint16_t colourTarget)
{
    Graphics::TextureRecord sky, target;
    if (!Graphics::Renderer::GetTextureRecord(texture, sky) ||
        !Graphics::Renderer::GetTextureRecord(colourTarget, target))
        return 1.0f;
    if (sky.height == 0 || target.width == 0 || target.height == 0)
        return 1.0f;
    // This equals the texture's aspect ratio over the target's: 2048 x 1024 on 1920 x 1080 gives 2
    // / 1.78, about 1.125.
    return (float(sky.width) / float(target.width)) / (float(sky.height) / float(target.height));
}
} // namespace

SkyFrame SkyRenderer::BuildFrame(const ZhqMatrixRow& viewProjection, float cx, float cy, float w, float h)
{
    SkyFrame frame;
    const Point tr = Project(viewProjection, cx + w / 2, cy + h / 2);
    const Point tl = Project(viewProjection, cx - w / 2, cy + h / 2);
    const Point br = Project(viewProjection, cx + w / 2, cy - h / 2);
    const Point bl = Project(viewProjection, cx - w / 2, cy - h / 2);

    // Both lists run clockwise for an upright rectangle, as Outside expects. The frame is given up
    // only when each shape has an edge with the other entirely beyond it.
    const Point rectangle[4] = {tr, br, bl, tl};
    const Point screen[4] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    const bool screenOutside = Separated(rectangle, screen);
    const bool rectOutside = Separated(screen, rectangle);

    const float shortest = std::fmin(std::fmin(LengthSquared(Sub(tl, tr)), LengthSquared(Sub(bl, br))),
                                     std::fmin(LengthSquared(Sub(bl, tl)), LengthSquared(Sub(br, tr))));
    // Any not-a-number corner makes the rectangle unusable.
    const bool finite = std::isfinite(tr.x + tr.y + tl.x + tl.y + br.x + br.y + bl.x + bl.y);
    if (!finite || !(shortest >= kSliverLengthSquared) || (screenOutside && rectOutside))
    {
        frame.fullScreen = true;
        return frame;
    }

    // t and bo run from right to left, r and l from top to bottom, so adding or subtracting them
    // moves a corner outwards. The rows go from below the rectangle to above it, each from right
    // to left, which puts br, bl, tr and tl at 5, 6, 9 and 10, the corners of the hole in
    // kFrameIndices. Reordering them would move the hole.
    const Point t = Outward(Sub(tl, tr)), bo = Outward(Sub(bl, br));
    const Point r = Outward(Sub(br, tr)), l = Outward(Sub(bl, tl));
    const Point rows[16] = {Add(Sub(br, bo), r), Add(br, r), Add(bl, l), Add(Add(bl, bo), l),
                            Sub(br, bo),         br,         bl,         Add(bl, bo),
                            Sub(tr, t),          tr,         tl,         Add(tl, t),
                            Sub(Sub(tr, t), r),  Sub(tr, r), Sub(tl, l), Sub(Add(tl, t), l)};
    for (int i = 0; i < 16; ++i)
    {
        frame.vertices[i][0] = rows[i].x;
        frame.vertices[i][1] = rows[i].y;
    }
    return frame;
}

bool SkyRenderer::Create(uint32_t count)
{
    // Releasing first lets Create be called again without leaking. On failure, the parts that were
    // made stay until Release.
    Release();
    Graphics::CommandStreamDesc desc = {};
    desc.extraRanges = count;
    desc.nodeDraws = count;
    desc.nodeConstantBudget = count * kConstantBytes;
    desc.uploadSpace = count * kConstantBytes;
    desc.commandSets = count;
    desc.dispatchRecords = count;
    desc.stateRecords = count;
    desc.dispatchDescs = count;
    m_pStream = Graphics::CommandStream::Create(desc, 0);
    m_uInstance = Graphics::Renderer::CreateShaderPackageInstance(nullptr, 0, kHandleSetTag);
    m_uHandleSet = m_uInstance != 0 ? Graphics::Renderer::CreateHandleSet(kHandleSetTag, m_uInstance, nullptr, 0) : 0;
    m_uIndexBuffer = Graphics::Renderer::CreateIndexBuffer(0, 0, kFrameIndexCount, kFrameIndices, 0, 0);
    return m_pStream != nullptr && m_uHandleSet != 0 && m_uIndexBuffer != 0;
}

void SkyRenderer::Release()
{
    // The handle set goes before the instance it was created from, and the cleared fields make a
    // second call do nothing.
    if (m_uHandleSet != 0)
        Graphics::Renderer::ReleaseHandleSet(m_uHandleSet);
    if (m_uInstance != 0)
        Graphics::Renderer::ReleaseShaderPackageInstance(m_uInstance);
    if (m_pStream != nullptr)
        Graphics::CommandStream::Destroy(m_pStream);
    if (m_uIndexBuffer != 0)
        Graphics::Renderer::ReleaseIndexBuffer(m_uIndexBuffer);
    m_uHandleSet = m_uInstance = 0;
    m_pStream = nullptr;
    m_uIndexBuffer = 0;
}

void SkyRenderer::Draw(const ZhqMatrixRow& view, const ZhqMatrixRow& projection, const float centre[3],
                       const float size[2], uint16_t colourTarget, uint16_t depthTarget, uint16_t texture,
                       uint16_t viewResource, uint32_t drawKey)
{
    const SkyFrame frame = BuildFrame(view * projection, centre[0], centre[1], size[0], size[1]);
    Record(view, projection, frame.fullScreen ? nullptr : &frame, colourTarget, depthTarget, texture, viewResource,
           drawKey);
}

void SkyRenderer::DrawFullScreen(const ZhqMatrixRow& view, const ZhqMatrixRow& projection, uint16_t colourTarget,
                                 uint16_t depthTarget, uint16_t texture, uint16_t viewResource, uint32_t drawKey)
{
    Record(view, projection, nullptr, colourTarget, depthTarget, texture, viewResource, drawKey);
}

void SkyRenderer::Record(const ZhqMatrixRow& view, const ZhqMatrixRow& projection, const SkyFrame* frame,
                         uint16_t colourTarget, uint16_t depthTarget, uint16_t texture, uint16_t viewResource,
                         uint32_t drawKey)
{
    if (m_pStream == nullptr)
        return;
    Graphics::DrawState draw = {};
    draw.shaderPackage = kShaderSet;
    draw.primitiveType = kTopology;
    draw.primitiveCount = frame ? 16 : 2;
    draw.indexBuffer = frame ? m_uIndexBuffer : kQuadIndexBuffer;
    draw.textureCount = 1;
    draw.textures[0] = texture;
    const uint32_t state = m_pStream->AddStateRecord(draw);

    Graphics::CommandSetDesc desc = {};
    desc.pipelineTemplate = kPipelineKind;
    desc.targetCount = 1;
    desc.targets = &colourTarget;
    desc.depthTarget = depthTarget;
    // The key carries two values: the low 16 bits are the multi-GPU word and the next eight the
    // view index, so view 2 is stored as 2 << 16. Render packs it this way, and kDrawKeyBase has
    // to stay within the low 16 bits.
    desc.multiGpu = static_cast<Graphics::MultiGpuWord>(drawKey & 0xFFFF);
    desc.viewIndex = static_cast<uint8_t>(drawKey >> 16);
    if (m_pStream->BeginCommandSet(desc, "SkyPlane") == Graphics::kNoRecord)
        return;
    m_pStream->SetResource(Sky::kViewResourceSlot, viewResource);
    if (uint8_t* block = m_pStream->AllocateConstantData(kConstantBytes))
    {
        // Clip space to world directions: the camera's translation does not move the sky.
        ZhqMatrixRow camera, inverseProjection;
        ZhqMatrixRow::Inverse(camera, view);
        camera.mRow3 = ZhqVector4{0.0f, 0.0f, 0.0f, camera.mRow3.w};
        ZhqMatrixRow::Inverse(inverseProjection, projection);
        // Row vectors meet the left matrix first, so a clip position goes to camera space and then
        // to world axes.
        const ZhqMatrixRow toWorld = inverseProjection * camera;
        // Counted in floats, the matrix takes 0 to 15, the aspect factor 18, and the vertices four
        // each from 20. Sixteen vertices end at 20 + 64 = 84 floats, so kConstantBytes must be at
        // least 336.
        float* f = reinterpret_cast<float*>(block);
        std::memcpy(f, &toWorld, 16 * sizeof(float));
        f[16] = 0.0f;
        f[18] = AspectFactor(texture, colourTarget);
        if (frame != nullptr)
            for (int i = 0; i < 16; ++i)
            {
                f[20 + 4 * i] = frame->vertices[i][0];
                f[21 + 4 * i] = frame->vertices[i][1];
                f[22 + 4 * i] = 1.0f;
                f[23 + 4 * i] = 1.0f;
            }
    }
    // The renderer finds a draw's package through its shader package instance.
    m_pStream->Draw(state, m_uInstance, frame ? kFrameDrawCode : kFullScreenDrawCode);
    const uint32_t set = m_pStream->EndCommandSet();
    if (set != Graphics::kNoRecord)
        m_pStream->Submit(set);
}

Sky& Sky::Get()
{
    static Sky s_Sky;
    return s_Sky;
}

void Sky::SetTextureLoader(SkyTextureLoader loader)
{
    g_TextureLoader = loader ? loader : &TakeEntryTexture;
}

void Sky::Setup()
{
    m_bEnabled = 1;
    AssetLibraryRegistry::Get().RegisterLibrary("SkyBoxTexture", &m_Library);
    NamedObjectRegistry::Get().Register("SkyBoxTexture", &m_Library);
    m_Renderer.Create(2);
}

void Sky::Shutdown()
{
    m_bEnabled = 0;
    m_Renderer.Release();
    if (m_uTexture != 0)
        Graphics::Renderer::ReleaseTexture(m_uTexture);
    m_uTexture = 0;
}

void Sky::OnArtLoaded(const AssetObjects::ArtDefSet& set)
{
    const AssetObjects::ArtDefCollection* root = FindRootCollection(set, "SkyBox");
    const AssetObjects::ArtDefElement* element = root ? root->FindElement("SkyPlane") : nullptr;
    const AssetObjects::Value* value = element ? element->m_Fields.FindValue("SkyBoxTexture") : nullptr;
    if (value == nullptr || value->m_eType != AssetObjects::ValueType::BLP_ENTRY)
        return; // the sky keeps its texture
    // From here on the old texture is gone even if the new one fails: a null entry or a loader
    // returning 0 leaves m_uTexture at 0.
    if (m_uTexture != 0)
        Graphics::Renderer::ReleaseTexture(m_uTexture);
    m_uTexture = 0;
    const auto* entry = static_cast<const AssetObjects::BLPEntryValue*>(value);
    if (entry->m_pEntry != nullptr)
        m_uTexture = g_TextureLoader(static_cast<const BLP::PackageEntryRef*>(entry->m_pEntry));
    // One line of what the sky shows; a failed entry says nothing.
    Graphics::TextureRecord record;
    if (m_uTexture != 0 && Graphics::Renderer::GetTextureRecord(m_uTexture, record))
        Graphics::RendererLog::Info("Sky: texture %u x %u of the entry \"%s\"", unsigned(record.width),
                                    unsigned(record.height), entry->m_EntryName.c_str());
}

void Sky::Render(const RenderView& view, const uint16_t* viewResource)
{
    if (!m_bEnabled)
        return;
    const ViewRegion& visible = view.visibleRegion;
    // When the map wraps, the visible x range may run past the scene, so it is cut only under
    // kFlagNoWrap; y is cut either way. Visible x from -20 to 60 in an unwrapped scene from 0 to
    // 100 becomes 0 to 60, giving centre 30 and size 60.
    float minX = visible.minX, maxX = visible.maxX;
    if (view.flags & RenderView::kFlagNoWrap)
    {
        minX = std::fmax(minX, view.sceneMin.x);
        maxX = std::fmin(maxX, view.sceneMax.x);
    }
    const float minY = std::fmax(visible.minY, view.sceneMin.y);
    const float maxY = std::fmin(visible.maxY, view.sceneMax.y);
    const float centre[3] = {(minX + maxX) / 2, (minY + maxY) / 2, 0.0f};
    const float size[2] = {maxX - minX, maxY - minY};
    const uint32_t drawKey = kDrawKeyBase | (uint32_t(view.viewId) << 16);
    m_Renderer.Draw(view.view, view.projection, centre, size, view.target.colorTarget, view.target.depthTarget,
                    m_uTexture, viewResource ? *viewResource : 0, drawKey);
}

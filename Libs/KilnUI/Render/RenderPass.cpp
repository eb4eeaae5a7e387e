// The UI manager's drawing pass: frame constants, one command set per layer stream, the
// top-level pieces of the UI drawn under the lock, external renderers and the layer
// submissions, direct rendering of one control, and the shared unit quad.
#include "KilnUI/Manager/UIManager.h"

#include "Font/FontSystem.h"
#include "Font/TextRenderer.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Graphics/VertexFormatStrides.h"
#include "KilnUI/Controls/Grid/GridMesh.h"
#include "KilnUI/Context.h"
#include "KilnUI/Controls/Anim/FlipAnim.h"
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Controls/Render/RenderControl.h"
#include "KilnUI/Manager/CursorImages.h"
#include "KilnUI/Manager/TreeWalks.h"
#include "KilnUI/Managers/Diagnostics.h"
#include "KilnUI/Managers/ToolTipManager.h"
#include "KilnUI/Managers/TutorialManager.h"
#include "KilnUI/Render/RenderTypes.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/StandInTrace.h"
#include "Platform/TextHash.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

namespace KilnUI
{
namespace
{
constexpr uint16_t kUIPipelineTemplate = 73;
constexpr uint8_t kUITargetCount = 1;
constexpr uint32_t kClearTargets = 4;
// Bounds both the list that RegisterForExternalRendering fills and the stack array of requests in
// SubmitCommandSets, so a registered control always has room there.
constexpr uint32_t kMaxRenderControls = 8;
constexpr float kWorldCursorConstant = 0.15f;
constexpr uint32_t kFrameConstantBytes = 240;
constexpr uint32_t kScreenMatrixBytes = 64;

// Vertex layout shared with the GPU: 12 bytes of position, two 8-byte coordinate pairs and a
// 4-byte colour give 32 with no padding. A new or reordered member has to be matched by the vertex
// format and by the stride that BuildUIQuad registers.
struct QuadVertex
{
    float position[3];
    float uv[2];
    float uv2[2];
    uint32_t color;
};
static_assert(sizeof(QuadVertex) == 32, "vertex format 10 is 32 bytes");

// A unit square with both coordinate pairs equal to the position. It holds no size or place of its
// own: UIQuad writes those into the constant record of each draw, which is why one buffer can
// serve all quads.
constexpr QuadVertex kQuadVertices[4] = {
    {{1, 1, 0}, {1, 1}, {1, 1}, 0xFFFFFFFFu},
    {{0, 1, 0}, {0, 1}, {0, 1}, 0xFFFFFFFFu},
    {{1, 0, 0}, {1, 0}, {1, 0}, 0xFFFFFFFFu},
    {{0, 0, 0}, {0, 0}, {0, 0}, 0xFFFFFFFFu},
};
// Two triangles sharing the edge between vertices 1 and 2: (1,0) (0,1) (1,1), then (0,0) (0,1)
// (1,0). Both wind the same way, so a change of order in one has to be made in the other.
constexpr uint16_t kQuadIndices[6] = {2, 1, 0, 3, 1, 2};
constexpr uint32_t kQuadVertexFormat = 10;

// Slot number for the text and font locks. A negative index, as well as worker 0, gives slot 0, so
// the result can be used as an unsigned slot.
uint32_t Worker()
{
    const int32_t worker = Platform::JobManager::GetWorkerIndex();
    return worker > 0 ? uint32_t(worker) : 0u;
}

// Opens a command set with one target and returns its id. The id has to be kept until
// EndCommandSet has run, because Submit takes it.
uint32_t BeginUISet(Graphics::CommandStream* stream, uint16_t view, const char* name)
{
    const uint16_t targets[1] = {view};
    return stream->BeginCommandSet(kUIPipelineTemplate, kUITargetCount, targets, 0, nullptr, 0, name, 0);
}
} // namespace

// Goes through two range checks: the name must be inside m_iLayerIndex, and the layer number found
// there must be a real layer. An unmapped name (-1) gives null, as does a layer without a stream,
// so callers test the result or pass the null on.
Graphics::CommandStream* KilnUI_UIManager::GetNamedLayerStream(LayerIndex which) const
{
    const int32_t layer = which < kNumLayerIndices ? m_iLayerIndex[which] : -1;
    return layer >= 0 && layer < int32_t(StartupDesc::kNumLayers) ? m_Layers[layer].stream : nullptr;
}

// Only stores the colour. It reaches the stream in the next Render that runs with
// kFlagClearPrimaryTarget set.
void KilnUI_UIManager::SetClearColor(const float color[4])
{
    std::memcpy(m_ClearColor, color, sizeof(m_ClearColor));
}

void KilnUI_UIManager::Render(uint16_t view)
{
    uint16_t views[StartupDesc::kNumLayers];
    std::fill(views, views + StartupDesc::kNumLayers, view);
    Render(views);
}

// Records the frame but submits nothing: the set ids stay in m_uLayerSets until SubmitCommandSets
// is called. Every layer's set is opened before any control draws, since one control tree may
// write to several layers.
void KilnUI_UIManager::Render(const uint16_t views[StartupDesc::kNumLayers])
{
    Diagnostics::ResetAutoColors();
    Process3DCursor();
    WriteFrameConstants();
    // A layer without a stream keeps id 0 instead of one left from an earlier frame.
    std::fill(m_uLayerSets, m_uLayerSets + StartupDesc::kNumLayers, 0u);
    // The text renderer is held across the tree; text controls lock it again to submit.
    const uint32_t slot = Worker();
    Font::TextRenderer* text = m_pTextRenderer.get();
    float projection[16];
    std::memcpy(projection, &m_Screen.GetScreenMatrix(), sizeof(projection));
    if (text)
        text->Lock(slot);
    for (uint32_t layer = 0; layer < StartupDesc::kNumLayers; ++layer)
    {
        if (m_Layers[layer].stream)
            m_uLayerSets[layer] = BeginUISet(m_Layers[layer].stream, views[layer], "UI");
        if (text)
            text->BeginLayer(m_Layers[layer].stream, projection);
    }
    // Comes after the sets are opened, so the clear values land in the default layer's open set.
    // It does not depend on kFlagHideAll: a hidden UI still clears its target.
    if (flags & kFlagClearPrimaryTarget)
    {
        if (Graphics::CommandStream* stream = GetNamedLayerStream(kDefaultLayer))
            stream->SetClearValues(kClearTargets, m_ClearColor, 0.0f, 0);
    }
    // Hiding skips only the controls. The sets are still opened, closed and later submitted, just
    // without their drawing.
    if (!(flags & kFlagHideAll))
    {
        GetLock();
        RenderPasses();
        ReleaseLock();
    }
    for (LayerEntry& layer : m_Layers)
    {
        if (layer.stream)
            layer.stream->EndCommandSet();
    }
    // Every glyph quad of the frame, then the glyphs this frame did not draw go.
    if (text)
    {
        // The font lock is taken inside the text lock and released before it; other code that
        // needs both should keep that order. PurgeUnused has to follow EndFrame, or glyphs still
        // wanted by this frame's quads could be dropped.
        if (m_pFonts)
        {
            m_pFonts->Lock(slot);
            text->EndFrame(slot);
            m_pFonts->PurgeUnused();
            m_pFonts->Unlock(slot);
        }
        text->Unlock(slot);
    }
}

// Runs with the manager's lock held by Render. The order of the blocks is the drawing order within
// a shared layer: tutorial, root contexts, popup, modals, tooltip, world cursor, number pad.
void KilnUI_UIManager::RenderPasses()
{
    static const float kOne = 1.0f;
    static const float kZero = 0.0f;
    // The tutorial overlay first: highlighted controls draw above it in the same layer.
    if (GetTutorialManager().IsActive())
        GetTutorialManager().RenderOverlay(GetNamedLayerStream(kTutorialLayer));
    for (ContextBase* context : m_roots)
    {
        if (context && !context->IsHidden())
            context->Render(nullptr, ControlBase::NO_OFFSET, kOne, kOne, kZero);
    }
    ContextBase* popup = GetCurrentPopup();
    if (popup && !popup->IsHidden() && !IsPopupQueueDisabled())
        popup->Render(nullptr, ControlBase::NO_OFFSET, kOne, kOne, kZero);
    Graphics::CommandStream* modal = GetNamedLayerStream(kModalLayer);
    // By index: a render callback may change the stack.
    for (size_t i = 0; i < m_ModalStack.size(); ++i)
    {
        // Entries are drawn from the bottom of the stack up. The entry is read again on each pass,
        // and null, hidden, skipped or no longer modal ones are passed over without being removed.
        ControlBase* control = m_ModalStack[i];
        if (control && (control->GetFlags() & ControlBase::MODAL) && !control->IsHidden() &&
            !ShouldSkipModalUpdate(control))
            control->Render(modal, ControlBase::NO_OFFSET, kOne, kOne, kZero);
    }
    // The tooltip above everything else, then the shown world cursor.
    const bool cursorShown =
        (flags & kFlagWorldCursor) && m_bWorldCursorShown && m_pWorldCursor && !m_pWorldCursor->IsHidden();
    if (m_pToolTips && cursorShown)
    {
        // The tooltip's quads carry the cursor's screen position as their pass-through values.
        const ZhqVector2 cursor = GetPositionRelativeToScreen(m_pWorldCursor);
        m_pToolTips->Render(nullptr, cursor.x, cursor.y);
    }
    else if (m_pToolTips)
        m_pToolTips->Render(nullptr);
    if (cursorShown)
        m_pWorldCursor->Render(GetNamedLayerStream(kDefaultLayer), ControlBase::NO_OFFSET, kOne, kOne, kZero);
    // Looked up each frame: the deferred pad's layout loads at its first show and a reload
    // rebuilds its controls. Drawn where the pad context sits, as its input is hit-tested.
    ContextBase* pad = m_pNumpadContext;
    // The tests run left to right, so the look-up by name is made only in a context that is shown
    // and initialised.
    ControlBase* numpad =
        pad && !pad->IsHidden() && pad->IsInitialized() ? pad->InternalLookUpControl("NumberPad") : nullptr;
    if (numpad && !numpad->IsHidden())
    {
        const ControlBase* parent = numpad->GetParent();
        // The pad is drawn directly and not through its parent, so the parent's screen position
        // has to be passed in as the offset. Without a parent the offset is zero.
        const ZhqVector2 origin = parent ? GetPositionRelativeToScreen(parent) : ControlBase::NO_OFFSET;
        numpad->Render(GetNamedLayerStream(kNumpadLayer), origin, kOne, kOne, kZero);
    }
}

// Fills the frame constants, the separate screen matrix buffer and the grid's block from the same
// values, so all three agree within a frame. Called at the start of Render, before any set is
// opened.
void KilnUI_UIManager::WriteFrameConstants()
{
    ZhqMatrixRow matrixA = ZhqMatrixRow::Identity();
    ZhqMatrixRow matrixB = ZhqMatrixRow::Identity();
    if (m_pCameraSource)
        m_pCameraSource->GetCameraMatrices(matrixA, matrixB);
    // Turns the X and Y unit axes back through the inverse of matrixA times matrixB. They are
    // normalised because the inverse may scale them. Without a camera source both matrices are
    // identity and the axes stay (1,0,0) and (0,1,0).
    ZhqMatrixRow inverse;
    ZhqMatrixRow::Inverse(inverse, ZhqMatrixRow::Multiply(matrixA, matrixB));
    const ZhqVector3 axisX = ZhqMatrixRow::TransformNormal(ZhqVector3{1, 0, 0}, inverse).Normalized();
    const ZhqVector3 axisY = ZhqMatrixRow::TransformNormal(ZhqVector3{0, 1, 0}, inverse).Normalized();
    const ZhqMatrixRow& screen = m_Screen.GetScreenMatrix();
    // Byte offsets are fixed by the shader's block: three 64-byte matrices at 0, 64 and 128, with
    // matrixB before matrixA, then vectors at 192 and 208. Each vector fills 12 bytes of a 16-byte
    // slot, so the first ends at 204 and the next starts at 208.
    if (uint8_t* constants = Graphics::Renderer::MapBuffer(m_uFrameConstants))
    {
        std::memcpy(constants, &screen, 64);
        std::memcpy(constants + 64, &matrixB, 64);
        std::memcpy(constants + 128, &matrixA, 64);
        std::memcpy(constants + 192, &axisX, 12);
        std::memcpy(constants + 208, &axisY, 12);
        std::memcpy(constants + 224, &kWorldCursorConstant, 4);
    }
    if (uint8_t* constants = Graphics::Renderer::MapBuffer(m_uScreenMatrixConstants))
        std::memcpy(constants, &screen, 64);
    // The grid shader reads the same frame values from its own block.
    GridMesh::FrameInputs grid;
    std::memcpy(grid.transform, &screen, 64);
    std::memcpy(grid.matrixB, &matrixB, 64);
    std::memcpy(grid.matrixA, &matrixA, 64);
    std::memcpy(grid.pointA, &axisX, 12);
    std::memcpy(grid.pointB, &axisY, 12);
    grid.value = kWorldCursorConstant;
    GridMesh::UpdateFrameConstants(grid);
}

// Meant to follow Render, which sets the ids used here. External renderers are called first, then
// the layers are submitted in index order.
void KilnUI_UIManager::SubmitCommandSets()
{
    ExternalRenderRequest requests[kMaxRenderControls];
    uint32_t count = 0;
    for (RenderControl* control : m_RenderControls)
    {
        // A control needs a texture, a renderer and a view, and must not be hidden. One that fails
        // takes no place in the request array.
        if (control->GetRenderTexture() == 0 || !control->GetRenderer() || control->GetViewHandle() == 0 ||
            control->IsHidden())
            continue;
        if (count == kMaxRenderControls)
            break;
        requests[count++] = ExternalRenderRequest{control->GetRenderTexture(), control->GetViewHandle(),
                                                  control->GetRenderer(), control->GetSourceQuad()};
    }
    // At most kMaxRenderControls requests, grouped by renderer: an insertion sort is enough.
    for (uint32_t i = 1; i < count; ++i)
        for (uint32_t j = i; j > 0 && std::less<>()(requests[j].renderer, requests[j - 1].renderer); --j)
            std::swap(requests[j], requests[j - 1]);
    // Each pass finds the end of a stretch with one renderer and hands it over in a single call.
    // With renderers A, A, B the first call gets two requests from index 0, the second gets one
    // from index 2.
    for (uint32_t first = 0; first < count;)
    {
        uint32_t end = first + 1;
        while (end < count && requests[end].renderer == requests[first].renderer)
            ++end;
        requests[first].renderer->Render(requests + first, end - first);
        first = end;
    }
    for (uint32_t layer = 0; layer < StartupDesc::kNumLayers; ++layer)
        SubmitCommandSetToStream(int32_t(layer));
}

// A layer out of range or without a stream is ignored, so the caller can loop over all layers
// unchecked.
void KilnUI_UIManager::SubmitCommandSetToStream(int32_t layer)
{
    if (layer < 0 || layer >= int32_t(StartupDesc::kNumLayers) || !m_Layers[layer].stream)
        return;
    m_Layers[layer].stream->Submit(m_uLayerSets[layer]);
}

// Opens, fills, closes and submits its own set at once, independent of Render and m_uLayerSets.
// The control draws at zero offset with full opacity.
void KilnUI_UIManager::DirectRenderControl(ControlBase* control, const DirectRenderData& data)
{
    if (!control || !data.stream)
        return;
    static const float kOne = 1.0f;
    static const float kZero = 0.0f;
    const uint32_t set = data.stream->BeginCommandSet(kUIPipelineTemplate, kUITargetCount, data.views, 0, nullptr, 0,
                                                      "UI Direct Render", 0);
    // Bound inside the new set and before the control draws, so its draws read the caller's
    // buffers in slots 0 to 3.
    for (uint16_t slot = 0; slot < 4; ++slot)
        data.stream->SetResource(slot, data.resources[slot]);
    control->Render(data.stream, ControlBase::NO_OFFSET, kOne, kOne, kZero);
    data.stream->EndCommandSet();
    data.stream->Submit(set);
}

// Entries are matched by hash alone. The first registration of a name stays: a second one with the
// same hash is ignored, even with another renderer. A null name counts as the empty name, here and
// in FindExternalRendererByName.
void KilnUI_UIManager::RegisterExternalRenderer(const char* name, IExternalRenderer* renderer)
{
    const uint32_t hash = Platform::HashString(name ? name : "");
    for (const ExternalRendererEntry& entry : m_ExternalRenderers)
    {
        if (entry.hash == hash)
            return;
    }
    m_ExternalRenderers.push_back(ExternalRendererEntry{hash, renderer});
}

IExternalRenderer* KilnUI_UIManager::FindExternalRendererByName(const char* name) const
{
    const uint32_t hash = Platform::HashString(name ? name : "");
    for (const ExternalRendererEntry& entry : m_ExternalRenderers)
    {
        if (entry.hash == hash)
            return entry.renderer;
    }
    return nullptr;
}

bool KilnUI_UIManager::RegisterForExternalRendering(RenderControl* control)
{
    if (!control || m_RenderControls.size() >= kMaxRenderControls)
        return false;
    m_RenderControls.push_back(control);
    return true;
}

// The last entry fills the gap, so the list's order is not kept: removing a from [a, b, c] leaves
// [c, b]. SubmitCommandSets sorts by renderer and needs no order here. An unknown control is
// ignored.
void KilnUI_UIManager::UnregisterForExternalRendering(RenderControl* control)
{
    auto found = std::find(m_RenderControls.begin(), m_RenderControls.end(), control);
    if (found == m_RenderControls.end())
        return;
    *found = m_RenderControls.back();
    m_RenderControls.pop_back();
}

bool KilnUI_UIManager::IsInVisibleHierarchy(const ControlBase* control) const
{
    // Popups are queued by the modal stack work; until then the plain hierarchy walk.
    if (!control)
        return false;
    VisibilityVisitor visitor;
    TreeWalks::WalkParents(control, visitor);
    return visitor.visible;
}

void KilnUI_UIManager::RenderDebug(Graphics::CommandStream* stream, const ZhqVector2& position, const ZhqVector2& size,
                                   const ControlBase& control)
{
    ++m_uRenderDebugCalls;
    Diagnostics::DrawDebugBoxes(stream, position, size, control, (flags & kFlagDrawControlBounds) != 0);
    ShowDebugLabel(position, size, control);
}

void KilnUI_UIManager::Set3DCursorCurrentAnim()
{
    if (!m_pWorldCursor)
        return;
    // The old animation goes before the new cursor is examined, so a still cursor or a failed
    // creation leaves the world cursor with no animation child.
    if (m_pWorldCursorAnim)
        m_pWorldCursor->DestroyChild(m_pWorldCursorAnim);
    m_pWorldCursorAnim = nullptr;
    const CursorEntry* entry = m_uCurrentCursor < kNumCursorEntries ? &m_Cursors[m_uCurrentCursor] : nullptr;
    if (!entry || !entry->animated)
        return;
    FlipAnim* anim = FlipAnim::Create();
    if (!anim)
        return;
    SetUpCursorImage(*entry, *anim);
    // Ownership is flagged before the child is attached. m_pWorldCursorAnim is kept only so that
    // the next call can destroy the child through its parent.
    anim->SetFlags(ControlBase::OWNED_BY_PARENT);
    m_pWorldCursor->AddChild(anim);
    anim->Initialize();
    m_pWorldCursorAnim = anim;
}

// Repeated calls cost nothing once the index buffer exists, as its handle marks the quad as built.
// UIQuad fetches both handles from the manager when it makes a binding.
bool KilnUI_UIManager::BuildUIQuad()
{
    if (m_uQuadIndexBuffer != 0)
        return true;
    // Position, two coordinate pairs and a colour.
    Graphics::RegisterVertexFormatStride(kQuadVertexFormat, 32);
    m_uQuadVertexBuffer = Graphics::Renderer::CreateVertexBuffer(0, kQuadVertexFormat, 4, kQuadVertices, 0, 0);
    m_uQuadIndexBuffer = Graphics::Renderer::CreateIndexBuffer(0, 0, 6, kQuadIndices, 0, 0);
    return m_uQuadVertexBuffer != 0 && m_uQuadIndexBuffer != 0;
}

void KilnUI_UIManager::ReleaseRenderResources()
{
    Graphics::Renderer::ReleaseVertexBuffer(m_uQuadVertexBuffer);
    Graphics::Renderer::ReleaseIndexBuffer(m_uQuadIndexBuffer);
    Graphics::Renderer::ReleaseConstantSet(m_uFrameConstants);
    Graphics::Renderer::ReleaseConstantSet(m_uScreenMatrixConstants);
    // Zeroed handles let BuildUIQuad create the buffers again; a stale index handle would make it
    // return early.
    m_uQuadVertexBuffer = m_uQuadIndexBuffer = m_uFrameConstants = m_uScreenMatrixConstants = 0;
    GridMesh::ReleaseRenderResources();
}
} // namespace KilnUI

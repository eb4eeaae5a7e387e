/*
 * Draws each previewed unit as an isolated little scene and reduces it into its control's texture.
 * RegisterView equips a free slot with its own models, effects, blitter, command stream and
 * constant sets, and SetUnit has the unit context fill it. For each request Render advances the
 * slot's clock, PrepareView derives camera and constants, DrawScene updates the scene and Compose
 * records the passes. Load belongs before RegisterView, since a slot copies the setup current at
 * that moment, and CaptureFrame before Render, which draws into the captured targets. The slots
 * share those targets, so requests are handled one after another.
 */
#include "Graphics/UnitPreview/UnitPreviewRenderer.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "KilnUI/Render/UIQuad.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Log.h"

#include <cmath>
#include <initializer_list>

namespace Graphics
{
namespace
{
// The previewer's own stream holds the frame's first clear; a slot's stream its passes.
constexpr CommandStreamDesc kOwnStreamDesc = {0, 0, 0, 0, 8, 0, 0, 0, 0};
constexpr CommandStreamDesc kSlotStreamDesc = {1, 8, 4096, 0, 32, 0, 8, 0, 0};
constexpr uint32_t kBlitsPerFrame = 2;
constexpr uint16_t kQuadPipeline = 74;
// A preview holds one unit: its sets are far smaller than the world view's.
constexpr ModelVisSystemDesc kSlotModels = {{32, 32, 16384, 1, 1, 0, 131072, 256}};
constexpr VisualEffectConfig kSlotEffects = {{32, 64, 1500, 64}, false};
// The calling worker's share of the sets (0 on the main thread and outside the job pool).
uint32_t CurrentWorker()
{
    // Zero and negative indices both map to share 0; casting a negative index straight to unsigned
    // would give a huge worker number.
    const int32_t worker = Platform::JobManager::GetWorkerIndex();
    return worker > 0 ? static_cast<uint32_t>(worker) : 0u;
}
} // namespace

UnitPreviewRenderer& UnitPreviewRenderer::Get()
{
    static UnitPreviewRenderer renderer;
    return renderer;
}

uint64_t UnitPreviewRenderer::RegisterView()
{
    for (uint32_t slot = 0; slot < kUnitPreviewSlotCount; ++slot)
    {
        if (IsSlotUsed(slot))
            continue;
        // The assignment below overwrites the stream pointer and the constant set handles without
        // freeing them, so whatever the slot still holds has to go first.
        ReleaseSlotStream(m_Slots[slot]);
        UnitPreviewSlot& made = m_Slots[slot];
        // This also makes a new model vis system, so the effects context, which is bound to the
        // models by reference, must be created after it and not before.
        made = UnitPreviewSlot{};
        made.setup = m_Setup;
        if (made.setup.effectSystem)
            made.setup.effectSystem->CreateContext(made.effects, *made.models);
        // The models' triggers play into the slot's own effects, drawn only in its passes.
        if (!made.models->Init(made.effects.GetSystem(), nullptr, &kSlotModels))
            Platform::LogLinePrintf(u"Renderer.log", "Unit previewer: slot %u has no model vis system\r\n", slot);
        // One reduction a frame, on the blitter's own stream.
        made.blitter.Create(kBlitsPerFrame, CurrentWorker());
        if (made.setup.viewConstants != 0)
        {
            made.constantsA = Renderer::DuplicateConstantSet(made.setup.viewConstants);
            made.constantsB = Renderer::DuplicateConstantSet(made.setup.viewConstants);
        }
        made.stream = CommandStream::Create(kSlotStreamDesc, CurrentWorker());
        // The slot's passes take their places among its own sets.
        made.models->SetPassStream(made.stream);
        made.effects.Configure(kSlotEffects);
        // Marked as used only once everything is in place. Slot 2 sets bit 2 (value 4) and is
        // handed out as view 3, which leaves 0 free to mean that no slot was available.
        m_UsedSlots |= uint64_t{1} << slot;
        return uint64_t{slot} + 1;
    }
    return 0;
}

void UnitPreviewRenderer::ReleaseView(uint64_t view)
{
    const int32_t slot = SlotOfView(view);
    if (slot < 0)
        return;
    // The resources go at once, but m_Units and m_UnitStates lie outside the slot and are not
    // touched.
    ReleaseSlotStream(m_Slots[slot]);
    m_UsedSlots &= ~(uint64_t{1} << slot);
}

void UnitPreviewRenderer::Render(const KilnUI::ExternalRenderRequest* requests, uint32_t count)
{
    if (!m_bEnabled || count == 0 || !requests)
        return;
    if (m_pStream)
        m_pStream->Submit(m_pStream->ClearDS(m_Frame.depth, 1.0f, 0));
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t slot = SlotOfView(requests[i].view);
        if (slot < 0)
            continue;
        // Advanced before the texture is looked up, so the clock runs on even while the texture is
        // unknown, and before PrepareView, which copies the time into the view.
        m_Slots[slot].time += m_fTimeStep;
        // A texture the renderer does not know has no size to draw at.
        TextureRecord record;
        // Only the low 16 bits of the request's texture are the handle: 0x10005 would look up
        // texture 5. Compose masks it the same way.
        if (Renderer::GetTextureRecord(static_cast<TextureHandle>(requests[i].texture & 0xFFFFu), record) &&
            record.width > 0 && record.height > 0)
        {
            // The order matters: PrepareView fills the scene view and constants that DrawScene
            // builds commands from, and Compose records the passes over both. Compose also reduces
            // the picture into the texture before the next request reuses the shared targets.
            PrepareView(m_Slots[slot], record.width, record.height);
            DrawScene(m_Slots[slot]);
            Compose(m_Slots[slot], requests[i]);
        }
    }
}

void UnitPreviewRenderer::Compose(UnitPreviewSlot& slot, const KilnUI::ExternalRenderRequest& request) const
{
    const uint32_t worker = CurrentWorker();
    CommandStream* stream = slot.stream;
    if (!stream)
        return;
    const UnitPreviewSetup& setup = slot.setup;
    if (setup.shadowsOn)
    {
        constexpr float kNoShadow[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        VisualEffectTargets shadow;
        shadow.depth = setup.shadowDepthTarget;
        stream->Submit(stream->ClearDS(setup.shadowDepthTarget, 1.0f, 0));
        // The shadow passes read constant set B, whose first rows hold the light's matrices; the
        // main passes further down read set A with the camera's. Depth is laid down first, and the
        // OSM passes then use it together with the cleared colour target.
        slot.models->RenderShadow(worker, {0, shadow.depth}, 1, &slot.constantsB);
        stream->Submit(stream->ClearRT(setup.shadowOsmTarget, kNoShadow));
        shadow.colour = setup.shadowOsmTarget;
        slot.effects.RenderShadow(worker, shadow);
        slot.models->RenderOSM(worker, {shadow.colour, shadow.depth}, 1, &slot.constantsB);
    }
    if (request.sourceQuad)
    {
        // The control's "Texture" fills the region behind the unit. The quad is the control's
        // own, kept only as the source of its previews, so it is sized for the region here.
        KilnUI::UIQuad* quad = const_cast<KilnUI::UIQuad*>(request.sourceQuad);
        const uint16_t target = m_Frame.colour;
        // The viewport starts at the origin and is already doubled, so the quad covers exactly the
        // region reduced at the end: 512 x 256 for a 256 x 128 texture.
        const float viewport[6] = {0.0f, 0.0f, slot.renderView.viewport[2], slot.renderView.viewport[3], 0.0f, 1.0f};
        stream->BeginCommandSet(kQuadPipeline, 1, &target, 0, viewport, 0, "Previewer UIQuad", 0);
        quad->SetTiling(true);
        quad->SetSizeVal(slot.renderView.viewport[2], slot.renderView.viewport[3]);
        quad->Render(stream, ZhqVector2(0.0f, 0.0f), 1.0f, 1.0f, 0.0f);
        stream->Submit(stream->EndCommandSet());
    }
    else
    {
        constexpr float kNoBackground[4] = {1.0f, 1.0f, 0.0f, 1.0f};
        stream->Submit(stream->ClearRT(m_Frame.colour, kNoBackground));
    }
    // The unit over its background, within the region drawn at twice the texture's size.
    VisualEffectTargets scene;
    scene.colour = m_Frame.colour;
    scene.depth = m_Frame.depth;
    for (int i = 0; i < 4; ++i)
        scene.rect[i] = slot.renderView.viewport[i];
    // The rectangle holds left, top, right and bottom while the pass viewport wants x, y, width,
    // height and a depth range, hence the subtractions.
    const float viewport[6] = {
        scene.rect[0], scene.rect[1], scene.rect[2] - scene.rect[0], scene.rect[3] - scene.rect[1], 0.0f, 1.0f};
    // Both visual passes come before either blend pass, so that blended surfaces are laid over
    // models and effects already drawn.
    slot.models->RenderVisual(worker, {scene.colour, scene.depth}, 1, &slot.constantsA, viewport, 0);
    slot.effects.RenderVisual(worker, scene);
    slot.models->RenderBlend(worker, {scene.colour, scene.depth}, 1, &slot.constantsA, viewport, 0);
    slot.effects.RenderBlend(worker, scene);
    // Drawn at twice the size, reduced onto the whole texture.
    float sourceRect[4];
    for (int i = 0; i < 4; ++i)
        sourceRect[i] = slot.renderView.viewport[i];
    // Halving the doubled viewport gives back the texture's own size: a 512 x 256 source region
    // lands on 256 x 128.
    const float destinationRect[4] = {0.0f, 0.0f, slot.renderView.viewport[2] * 0.5f,
                                      slot.renderView.viewport[3] * 0.5f};
    slot.blitter.SubrectBlitUnitExposure(static_cast<uint16_t>(request.texture & 0xFFFFu), m_Frame.colour,
                                         destinationRect, sourceRect);
}

void UnitPreviewRenderer::ReleaseSlotStream(UnitPreviewSlot& slot)
{
    // The teardown order follows the ties between the members: the effects are cleared while their
    // models and stream still exist, and the models, which were initialised with the effects'
    // system, are reset before the effects' context is destroyed.
    slot.effects.Clear();
    if (slot.stream)
        CommandStream::Destroy(slot.stream);
    slot.stream = nullptr;
    for (uint16_t* constants : {&slot.constantsA, &slot.constantsB})
    {
        if (*constants != 0)
            Renderer::ReleaseConstantSet(*constants);
        *constants = 0;
    }
    slot.models->Reset();
    // The slot's own copy of the setup is used because Unload may have emptied m_Setup since; the
    // context must go back to the system that created it. Emptying the copy afterwards keeps a
    // second release from destroying the context again.
    if (slot.setup.effectSystem)
        slot.setup.effectSystem->DestroyContext(slot.effects);
    slot.blitter.Destroy();
    slot.setup = UnitPreviewSetup{};
}

void UnitPreviewRenderer::DrawScene(UnitPreviewSlot& slot) const
{
    const uint32_t worker = CurrentWorker();
    // The models are updated on both sides of the effects' work: first so the effects run against
    // current models, then again so that changes made meanwhile are in place before
    // BuildCommandStreams reads them.
    slot.models->UpdateVises();
    slot.effects.Update(worker, slot.renderView.scene);
    VisualEffectFrame frame;
    frame.constantsA = slot.constantsA;
    frame.constantsB = slot.constantsB;
    frame.thirdTarget = m_Frame.third;
    frame.shadowMap = slot.setup.shadowMap;
    slot.effects.PrepareFrame(worker, slot.renderView.scene, frame);
    slot.models->UpdateVises();
    slot.models->BuildCommandStreams(worker, slot.time, slot.renderView.scene, 0);
}

void UnitPreviewRenderer::Load(const UnitPreviewSetup& setup)
{
    m_Setup = setup;
    // A repeated Load replaces the setup but keeps the existing stream.
    if (!m_pStream)
        m_pStream = CommandStream::Create(kOwnStreamDesc, 0);
}

// Slots already handed out keep their resources and their copy of the setup; only new slots and
// BuildUnit, which read m_Setup, are affected.
void UnitPreviewRenderer::Unload()
{
    m_Setup = UnitPreviewSetup{};
    if (m_pStream)
        CommandStream::Destroy(m_pStream);
    m_pStream = nullptr;
}

void UnitPreviewRenderer::CaptureFrame(float timeStep, const UnitPreviewFrameTargets& targets,
                                       const UnitPreviewLighting& lighting)
{
    // Stored before the time step overload runs its pending rebuild. Calling that overload
    // directly leaves the earlier targets and lighting in force.
    m_Frame = targets;
    m_Lighting = lighting;
    CaptureFrame(timeStep);
}

void UnitPreviewRenderer::PrepareView(UnitPreviewSlot& slot, uint32_t width, uint32_t height) const
{
    constexpr float kNearPlane = 10.0f;
    constexpr float kFarPlane = 1000.0f;
    UnitPreviewView& view = slot.renderView;
    const PreviewCamera& camera = m_Cameras.Select(slot.cameraNameHash);
    // Taken from the undoubled size, since doubling both sides leaves the ratio unchanged.
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    RenderViewCamera free;
    ZhqMatrixRow::PerspectiveFov(free.projection, camera.fieldOfView * static_cast<float>(M_PI / 180.0), aspect,
                                 kNearPlane, kFarPlane);
    ZhqMatrixRow::LookAt(free.view, ZhqVector3(camera.eye[0], camera.eye[1], camera.eye[2]),
                         ZhqVector3(camera.at[0], camera.at[1], camera.at[2]), ZhqVector3(0.0f, 0.0f, 1.0f));
    free.nearValue = kNearPlane;
    free.farValue = kFarPlane;
    // Drawn at twice the texture's resolution, then reduced into it.
    view.viewport[0] = 0.0f;
    view.viewport[1] = 0.0f;
    view.viewport[2] = 2.0f * static_cast<float>(width);
    view.viewport[3] = 2.0f * static_cast<float>(height);
    view.scale = 1.0f;
    view.time = slot.time;
    view.timeStep = m_fTimeStep;
    // The sun is the fourth to sixth floats of the captured lighting, read as one run.
    const float* lightingFloats = &m_Lighting.vectors[0][0];
    // Counted from the first float, index 3 is vectors[0][3], and 4 and 5 are vectors[1][0] and
    // vectors[1][1].
    for (int axis = 0; axis < 3; ++axis)
        view.sun[axis] = lightingFloats[3 + axis];
    for (int i = 0; i < 4; ++i)
        view.bounds[i] = slot.bounds[i];
    // A pointer, not a copy: WriteConstants below reads the lighting through it, and the next
    // capture changes what it shows.
    view.lighting = &m_Lighting;
    ViewTargetDesc target;
    target.width = 2 * width;
    target.height = 2 * height;
    RenderView::InitFromCamera(view.scene, target, free, slot.time, m_fTimeStep,
                               {slot.bounds[0], slot.bounds[1], slot.bounds[2], slot.bounds[3]},
                               {view.sun[0], view.sun[1], view.sun[2]});
    // Needs the sun and bounds set above, and must precede WriteConstants, which copies the shadow
    // matrices and the light grid out of the view.
    UnitPreviewView_DeriveShadows(view);
    view.lightGrid = slot.lightGrid;
    WriteConstants(slot);
}

void UnitPreviewRenderer::WriteConstants(const UnitPreviewSlot& slot)
{
    // A set too small for the whole block takes what fits; one that cannot be mapped is left.
    const struct
    {
        uint16_t set;
        bool shadowPasses;
    } sets[] = {{slot.constantsA, false}, {slot.constantsB, true}};
    for (const auto& target : sets)
    {
        BufferRecord record;
        if (target.set == 0 || !Renderer::GetConstantSetInfo(target.set, record))
            continue;
        uint8_t* bytes = Renderer::MapBuffer(target.set);
        UnitPreviewView_WriteConstants(slot.renderView, target.shadowPasses, bytes, record.words[1]);
    }
}

void UnitPreviewRenderer::SetUnit(uint64_t view, uint64_t unitId)
{
    const int32_t slot = SlotOfView(view);
    if (slot < 0)
        return;
    // Emptied first so the previous unit does not stay beside the new one. The id is stored before
    // BuildUnit because that reads it from m_Units. Setting the same unit again rebuilds it.
    ResetSlotSets(m_Slots[slot]);
    m_Units[slot] = unitId;
    m_UnitStates[slot] = 1;
    BuildUnit(static_cast<uint32_t>(slot));
}

void UnitPreviewRenderer::ClearUnit(uint64_t view)
{
    const int32_t slot = SlotOfView(view);
    if (slot < 0)
        return;
    ResetSlotSets(m_Slots[slot]);
    m_Units[slot] = 0;
    m_UnitStates[slot] = 0;
}

void UnitPreviewRenderer::SetLights(uint64_t view, const DynLightGridRecord& grid)
{
    const int32_t slot = SlotOfView(view);
    if (slot >= 0)
        m_Slots[slot].lightGrid = grid;
}

// Takes a slot index, not a view, and changes only the records; unlike ClearUnit it leaves the
// slot's models and effects as they are.
void UnitPreviewRenderer::ClearSlotUnit(uint32_t slot)
{
    if (slot >= kUnitPreviewSlotCount)
        return;
    m_Units[slot] = 0;
    m_UnitStates[slot] = 0;
}

void UnitPreviewRenderer::CaptureFrame(float timeStep)
{
    m_fTimeStep = timeStep;
    // Taken before the rebuild: a change told meanwhile is kept for the next frame.
    if (!m_bUnitsDirty.exchange(false, std::memory_order_acq_rel))
        return;
    // Slots not handed out hold no resources to rebuild into.
    for (uint32_t slot = 0; slot < kUnitPreviewSlotCount; ++slot)
    {
        if (!IsSlotUsed(slot))
            continue;
        ResetSlotSets(m_Slots[slot]);
        if (m_UnitStates[slot] == 1)
            BuildUnit(slot);
    }
}

void UnitPreviewRenderer::Reset()
{
    Unload();
    m_Frame = UnitPreviewFrameTargets{};
    m_Lighting = UnitPreviewLighting{};
    for (uint32_t slot = 0; slot < kUnitPreviewSlotCount; ++slot)
    {
        ReleaseSlotStream(m_Slots[slot]);
        m_Slots[slot] = UnitPreviewSlot{};
        m_Units[slot] = 0;
        m_UnitStates[slot] = 0;
    }
    m_UsedSlots = 0;
    m_fTimeStep = 0.0f;
    m_bEnabled = false;
    m_bUnitsDirty.store(false, std::memory_order_relaxed);
    m_Cameras.Clear();
}

int32_t UnitPreviewRenderer::SlotOfView(uint64_t view) const
{
    // Checked in 64 bits before the cast; otherwise a view of 2^32 + 1 would be cut down to slot
    // 0. Views 1 to 4 map to slots 0 to 3.
    if (view == 0 || view > kUnitPreviewSlotCount)
        return -1;
    const uint32_t slot = static_cast<uint32_t>(view - 1);
    return IsSlotUsed(slot) ? static_cast<int32_t>(slot) : -1;
}

void UnitPreviewRenderer::ResetSlotSets(UnitPreviewSlot& slot)
{
    slot.effects.Reset(CurrentWorker());
    slot.models->DestroyAll();
}

void UnitPreviewRenderer::BuildUnit(uint32_t slot)
{
    UnitPreviewSlot& built = m_Slots[slot];
    ++built.builds;
    // A unit the unit context does not hold leaves the slot empty.
    if (m_Setup.unitContext)
        m_Setup.unitContext->AddUnitToPreview(CurrentWorker(), *built.models, built.cameraNameHash, m_Units[slot]);
}
} // namespace Graphics

#include "Graphics/UnitPreview/UnitPreviewRenderer.h"

#include "Graphics/Renderer.h"

#include <cmath>

namespace Graphics
{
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
        m_Slots[slot] = UnitPreviewSlot{};
        m_UsedSlots |= uint64_t{1} << slot;
        return uint64_t{slot} + 1;
    }
    return 0;
}

void UnitPreviewRenderer::ReleaseView(uint64_t view)
{
    const int32_t slot = SlotOfView(view);
    if (slot >= 0)
        m_UsedSlots &= ~(uint64_t{1} << slot);
}

void UnitPreviewRenderer::Render(const KilnUI::ExternalRenderRequest* requests, uint32_t count)
{
    if (!m_bEnabled || count == 0 || !requests)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t slot = SlotOfView(requests[i].view);
        if (slot < 0)
            continue;
        m_Slots[slot].time += m_fTimeStep;
        // A texture the renderer does not know has no size to draw at.
        TextureRecord record;
        if (Renderer::GetTextureRecord(static_cast<TextureHandle>(requests[i].texture & 0xFFFFu), record) &&
            record.width > 0 && record.height > 0)
            PrepareView(m_Slots[slot], record.width, record.height);
    }
}

void UnitPreviewRenderer::PrepareView(UnitPreviewSlot& slot, uint32_t width, uint32_t height) const
{
    constexpr float kNearPlane = 10.0f;
    constexpr float kFarPlane = 1000.0f;
    const PreviewCamera& camera = m_Cameras.Select(slot.cameraNameHash);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    ZhqMatrixRow::PerspectiveFov(slot.projection, camera.fieldOfView * static_cast<float>(M_PI / 180.0),
                                 aspect, kNearPlane, kFarPlane);
    ZhqMatrixRow::LookAt(slot.view, ZhqVector3(camera.eye[0], camera.eye[1], camera.eye[2]),
                         ZhqVector3(camera.at[0], camera.at[1], camera.at[2]), ZhqVector3(0.0f, 0.0f, 1.0f));
    // Drawn at twice the texture's resolution, then reduced into it.
    slot.viewport[0] = 0.0f;
    slot.viewport[1] = 0.0f;
    slot.viewport[2] = 2.0f * static_cast<float>(width);
    slot.viewport[3] = 2.0f * static_cast<float>(height);
}

void UnitPreviewRenderer::SetUnit(uint64_t view, uint64_t unitId)
{
    const int32_t slot = SlotOfView(view);
    if (slot < 0)
        return;
    m_Units[slot] = unitId;
    m_UnitStates[slot] = 1;
    BuildUnit(static_cast<uint32_t>(slot));
}

void UnitPreviewRenderer::ClearUnit(uint64_t view)
{
    const int32_t slot = SlotOfView(view);
    if (slot < 0)
        return;
    m_Units[slot] = 0;
    m_UnitStates[slot] = 0;
}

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
    if (!m_bUnitsDirty)
        return;
    // Slots not handed out hold no resources to rebuild into.
    for (uint32_t slot = 0; slot < kUnitPreviewSlotCount; ++slot)
        if (IsSlotUsed(slot) && m_UnitStates[slot] == 1)
            BuildUnit(slot);
    m_bUnitsDirty = false;
}

void UnitPreviewRenderer::Reset()
{
    for (uint32_t slot = 0; slot < kUnitPreviewSlotCount; ++slot)
    {
        m_Slots[slot] = UnitPreviewSlot{};
        m_Units[slot] = 0;
        m_UnitStates[slot] = 0;
    }
    m_UsedSlots = 0;
    m_fTimeStep = 0.0f;
    m_bEnabled = false;
    m_bUnitsDirty = false;
    m_Cameras.Clear();
}

int32_t UnitPreviewRenderer::SlotOfView(uint64_t view) const
{
    if (view == 0 || view > kUnitPreviewSlotCount)
        return -1;
    const uint32_t slot = static_cast<uint32_t>(view - 1);
    return IsSlotUsed(slot) ? static_cast<int32_t>(slot) : -1;
}

void UnitPreviewRenderer::BuildUnit(uint32_t slot)
{
    ++m_Slots[slot].builds;
}
} // namespace Graphics

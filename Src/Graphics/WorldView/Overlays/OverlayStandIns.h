#pragma once
// Stand-ins for the map overlays not built yet (the lens path and area overlay) and for the
// effect system's overlay drawing: they record their calls (see StandInSystem.h).
#include "Graphics/WorldView/Map/StandInSystem.h"
#include "Graphics/WorldView/Overlays/Overlay.h"
#include "Graphics/WorldView/Overlays/VisualEffectOverlay.h"

#include <cstdint>

namespace WorldViewStandIn
{
// A lens or highlight record as the overlays take it: its layer, its plot count (already
// capped to what the record holds) and the record itself, which only the overlay reads.
struct LensRecordView
{
    uint32_t layer = 0;
    uint32_t count = 0;
    const void* record = nullptr;
};

// The other overlay objects: load, create, update, flush, release and unload.
class OverlayObject : public System
{
public:
    using System::System;
    void Load() { Record("Load"); }
    void Create() { Record("Create"); }
    bool Update(uint32_t) { Record("Update"); return pending; }
    void Link() { Record("Link"); }
    void Flush(uint32_t) { Record("Flush"); }
    void Release() { Record("Release"); }
    void Unload() { Record("Unload"); }
};

// The record-taking overlays: each call is traced with the record's layer and count.
class RecordOverlay : public OverlayObject
{
public:
    using OverlayObject::OverlayObject;
    void Take(const char* what, const LensRecordView& record) const { Trace(what, {record.layer, record.count}); }
};

class LensPathAreaOverlay : public RecordOverlay
{
public:
    using RecordOverlay::RecordOverlay;
    void SetArea(const LensRecordView& record) const { Take("SetArea", record); }
    void SetAttackArea(const LensRecordView& record) const { Take("SetAttackArea", record); }
    void SetPath(const LensRecordView& record) const { Take("SetPath", record); }
    void SetRoutePath(const LensRecordView& record) const { Take("SetRoutePath", record); }
    void SetSelection(const LensRecordView& record) const { Take("SetSelection", record); }
    void Clear(const LensRecordView& record) const { Take("Clear", record); }
    void ClearSelection() const { Record("ClearSelection"); }
};

// The effect system's drawing in the overlay pass, until the effect system has one: each call
// is traced with its view.
class EffectOverlayDrawing final : public VisualEffectOverlay::System
{
public:
    void DrawOverlay(uint32_t viewIndex, uint16_t, const float*, Graphics::CommandStream&) override
    {
        Trace("VisualEffectSystem", "DrawOverlay", {viewIndex});
    }
};

// A stand-in as the overlay list holds it: it asks for no stream, so it is never drawn.
class ListedOverlay final : public ::Overlay
{
public:
    explicit ListedOverlay(const System& system) : m_System(system) {}
    const char* GetName() const override { return m_System.GetName(); }
    Graphics::CommandStream* CreateCommandStream() override { return nullptr; }
    uint32_t Render(const OverlayRenderContext&) override { return 0; }
    void ConfigureArt(const AssetObjects::ArtDefCollection&) override {}

private:
    const System& m_System;
};

} // namespace WorldViewStandIn

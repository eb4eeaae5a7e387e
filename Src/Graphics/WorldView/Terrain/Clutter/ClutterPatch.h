#pragma once
// One clutter patch: the clutter of one foliage set on one plot, or along one explicit point
// set, with the visuals of its last generation and its two visibility fades. Pooled by the
// clutter system; a patch job writes only its own patch.
#include "Graphics/Scene/VisManager/VisManager.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterGenerator.h"
#include "Graphics/WorldView/Terrain/FadeValue.h"

#include <cstdint>

struct DecalSet;
namespace Graphics
{
struct VisHandle;
}

enum ClutterPatchFlag : uint8_t
{
    kClutterPatchEnabled = 0x1,
    kClutterPatchPending = 0x2, // a job is scheduled or its fades run on
    kClutterPatchRemoved = 0x4,
    kClutterPatchDirty = 0x8, // must be generated again
};

struct ClutterPatch
{
    uint8_t flags = 0;
    ClutterMode mode = ClutterMode::None;
    ClutterPatchShape shape;
    uint32_t seed = 0;
    uint32_t setId = 0;
    uint16_t instanceCount = 0;
    uint16_t decalCount = 0;
    uint16_t plotX = 0;
    uint16_t plotY = 0;
    float bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // the last generation's candidates: min x, min y, max x, max y
    Graphics::VisRef modelVis;                  // with its generation
    Graphics::VisRef fowVis;
    DecalSet* decals = nullptr;
    const FoliageSet* set = nullptr;
    WorldView::FadeValue modelFade;
    WorldView::FadeValue fowFade;
    bool inPool = true;

    bool Has(uint8_t flag) const { return (flags & flag) != 0; }
    void Set(uint8_t flag, bool on) { flags = static_cast<uint8_t>(on ? flags | flag : flags & ~flag); }
};

// The tower build: the model for the tower's wall set, era and kind (a tower-set slot, or the
// era's gate), its footprint as a placement blocker, its model visual with the plot state as
// its animation state, its fog mesh and its decals.
#include "Graphics/WorldView/Landmarks/DynGeoModelVisType.h"
#include "Graphics/WorldView/Landmarks/DynamicSystem.h"

#include "Graphics/Scene/ModelVisSystem/ModelVis.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace WorldView
{
namespace
{
// Given as the file in each source location built below.
constexpr const char* kSourceFile = "Src/Graphics/WorldView/WorldView_DynamicSystem";
constexpr uint32_t kTowerBlockerKind = 64;
// Paired with the hash of the tower's state in the material parameter set on the model visual.
constexpr uint32_t kAnyState = Platform::HashStringConstexpr("ANY");

Graphics::VisSourceLocation TowerSource(uint32_t line)
{
    return {kSourceFile, line, 0};
}
// This has to be a macro: __LINE__ expands where it is written, so inside TowerSource it would
// give one line for every caller.
#define TOWER_SOURCE TowerSource(static_cast<uint32_t>(__LINE__))

// The footprint arrays stay the asset's.
void KeepFootprint(void*, void*)
{
}

// The box around the model bounds turned by (c, s), scaled and moved to the position.
void TransformBounds(const float bounds[6], float c, float s, float scale, const ZhqVector3& at, float outMin[3],
                     float outMax[3])
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // Inverted limits, so the first corner replaces both whatever its sign.
        outMin[axis] = INFINITY;
        outMax[axis] = -INFINITY;
    }
    for (int corner = 0; corner < 8; ++corner)
    {
        // Each bit of corner picks the low or high bound of one axis: corner 5 (binary 101) takes
        // high x, low y and high z, which are bounds[3], bounds[1] and bounds[5]. All eight are
        // needed because after a turn any of them can be the extreme one.
        const float x = bounds[(corner & 1) ? 3 : 0], y = bounds[(corner & 2) ? 4 : 1],
                    z = bounds[(corner & 4) ? 5 : 2];
        // Turn about z, then scale, then move. With c = 0, s = 1, scale 2 and a position at the
        // origin, the corner (2, 0, 1) lands on (0, 4, 2).
        const float p[3] = {(c * x - s * y) * scale + at.x, (s * x + c * y) * scale + at.y, z * scale + at.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            outMin[axis] = std::min(outMin[axis], p[axis]);
            outMax[axis] = std::max(outMax[axis], p[axis]);
        }
    }
}
} // namespace

// Either refreshes the fade values of the standing visuals or tears everything down and builds it
// anew; nothing is patched in between. The teardown comes before any check that can return, so a
// build that stops early leaves no handle to a destroyed object in the tower.
void DynamicSystem::BuildTower(Tower& tower, uint32_t threadSlot)
{
    FadePair* fade = tower.fade;
    const uint32_t visibility = tower.flags & kDynGeoVisibilityMask;
    // The queued flag is cleared and then set again while a ramp is still running on a tower with
    // non-zero visibility.
    tower.flags &= static_cast<uint8_t>(~kDynGeoQueued);
    if (fade && (fade->model.active || fade->fog.active) && visibility != 0)
        tower.flags |= kDynGeoQueued;
    // A finished ramp forces a rebuild even without the dirty flag, because the ramp may be the
    // only reason a visual exists. At visibility 2 the fog mesh stands only while the fog ramp is
    // active, and the rebuild after it drops the mesh.
    const bool finished = fade && (fade->model.finished || fade->fog.finished);
    if (!(tower.flags & kDynGeoDirty) && !finished)
    {
        // Nothing but the ramps moved, so just the scalars of the existing visuals are written;
        // blocker and decals stay.
        if (fade && tower.modelVis && m_Services.models)
            m_Services.models->SetInstanceScalar(threadSlot, tower.modelVis, fade->model.value, TOWER_SOURCE);
        if (fade && tower.fogVis && m_Services.fogMeshes)
            m_Services.fogMeshes->SetInstanceScalar(threadSlot, tower.fogVis, fade->fog.value, TOWER_SOURCE);
        return;
    }
    if (tower.modelVis && m_Services.models)
        m_Services.models->DestroyVis(threadSlot, tower.modelVis, TOWER_SOURCE);
    // The fog system takes the visual before the thread slot, the reverse of the model system's
    // call above.
    if (tower.fogVis && m_Services.fogMeshes)
        m_Services.fogMeshes->DestroyVis(tower.fogVis, threadSlot, TOWER_SOURCE);
    if (tower.decals && m_Services.decals)
        m_Services.decals->RemoveDecalSet(threadSlot, tower.decals);
    if (tower.blocker && m_Services.blockers)
        m_Services.blockers->DisableBlocker(tower.blocker);
    tower.modelVis = tower.fogVis = nullptr;
    tower.decals = nullptr;
    tower.blocker = nullptr;
    // Stays 0 when the build stops before an asset is chosen.
    tower.scale = 0.0f;
    // Wall set 0 means no tower. The flag is set after the release above, so nothing of the tower
    // still stands when it is marked for deletion.
    if (tower.wallSet == 0)
    {
        tower.flags |= kDynGeoDelete;
        return;
    }

    // Missing art ends the build with nothing standing, but unlike wall set 0 it does not mark the
    // tower for deletion.
    const EraArtSet* art = FindEraArtSet(tower.wallSet, tower.era);
    if (!art)
        return;
    const DynGeoAsset* asset = nullptr;
    float scale = 0.0f;
    if (tower.kind == kTowerKindGate)
    {
        // A gate needs no tower set: it takes the era's first asset at its own size.
        asset = art->assets[0];
        scale = 1.0f;
    }
    else if (art->towerSet)
    {
        // Kinds above 3 share the last slot, so kind 7 uses slot 3.
        const TowerSlot& slot = art->towerSet->slots[std::min<uint32_t>(tower.kind, 3)];
        asset = slot.asset;
        scale = slot.scale;
    }
    // A slot may be empty or carry a zero, infinite or NaN scale; none of these can be placed.
    if (!asset || scale == 0.0f || !std::isfinite(scale))
        return;
    tower.scale = scale;

    float length = std::sqrt(tower.facing.x * tower.facing.x + tower.facing.y * tower.facing.y);
    // The facing need not be unit length: (3, 4) has length 5 and gives c = 0.6, s = 0.8. A zero,
    // infinite or NaN facing leaves the model unturned with c = 1, s = 0.
    const bool facing = length > 0.0f && std::isfinite(length);
    const float c = facing ? tower.facing.x / length : 1.0f, s = facing ? tower.facing.y / length : 0.0f;
    // Visibility is not tested here, so the footprint blocks placement even while the tower is not
    // drawn.
    if (!asset->outline.empty() && asset->outlineIndices.size() >= 3 && m_Services.blockers)
    {
        // The footprint turns with the model: its x axis onto the facing.
        const float transform[6] = {tower.position.x, tower.position.y, c, s, -s, c};
        // The count passed is triangles, not indices: 12 indices make 4.
        tower.blocker = m_Services.blockers->AddBlocker(
            asset->outline.data(), static_cast<uint32_t>(asset->outline.size()), asset->outlineIndices.data(),
            static_cast<uint32_t>(asset->outlineIndices.size() / 3), transform, kTowerBlockerKind, &KeepFootprint);
    }

    // An active ramp keeps its visual alive whatever the visibility says, so during a cross-fade
    // the model and the fog mesh can both stand.
    const bool modelRamp = fade && fade->model.active, fogRamp = fade && fade->fog.active;
    if ((visibility == 2 || modelRamp) && m_Services.models)
    {
        DynGeoVisRecord payload{};
        std::memcpy(payload.position, &tower.position, sizeof payload.position);
        payload.scale = scale;
        payload.sine = s;
        payload.cosine = c;
        payload.pieceCount = 1;
        TransformBounds(asset->bounds, c, s, scale, tower.position, payload.boundsMin, payload.boundsMax);
        // One piece, hence a single offset, at zero.
        const float offset = 0.0f;
        tower.modelVis = CreateDynGeoVis(*m_Services.models, threadSlot, payload, &offset);
        if (!tower.modelVis)
            return; // no fog mesh or decals this build either
        // A model without a draw record still gets its instance, with null model and binding.
        const Graphics::ModelVisDrawDataModel* drawn =
            asset->drawData ? m_DrawRecords.Find(static_cast<const ZhqModel::ModelDrawData*>(asset->drawData))
                            : nullptr;
        if (Graphics::ModelVisInstanceInput* input =
                m_Services.models->AddInstances(threadSlot, tower.modelVis, 1, TOWER_SOURCE))
        {
            *input = {};
            input->model = drawn ? &drawn->model : nullptr;
            input->binding = drawn ? &drawn->binding : nullptr;
            input->meshMask = ~0u;
        }
        m_Services.models->SetMaterialParameter(threadSlot, tower.modelVis, 0,
                                                {DynGeoStateHash(tower.state), kAnyState, 0.0f, 1u}, TOWER_SOURCE);
        const bool plotFlag = (tower.flags & kDynGeoPlotFlag) != 0;
        // Two floats, passed on as eight raw bytes: (0, 0) with the plot flag, (2, 3) without it.
        const float data[2] = {plotFlag ? 0.0f : 2.0f, plotFlag ? 0.0f : 3.0f};
        uint8_t bytes[8];
        std::memcpy(bytes, data, sizeof bytes);
        m_Services.models->SetInstanceData(threadSlot, tower.modelVis, bytes, TOWER_SOURCE);
        m_Services.models->SetInstanceState(threadSlot, tower.modelVis, tower.state, TOWER_SOURCE);
        // The new visual needs the ramp's current value at once, since this pass does not go
        // through the refresh branch at the top.
        if (modelRamp)
            m_Services.models->SetInstanceScalar(threadSlot, tower.modelVis, fade->model.value, TOWER_SOURCE);
    }
    if ((visibility == 1 || fogRamp) && m_Services.fogMeshes)
    {
        tower.fogVis = m_Services.fogMeshes->CreateVis(threadSlot, TOWER_SOURCE);
        if (Graphics::FOWMeshInstance* instance =
                tower.fogVis ? m_Services.fogMeshes->SetInstances(threadSlot, tower.fogVis, 1, TOWER_SOURCE) : nullptr)
        {
            *instance = {};
            // Same position, scale and turn as the model's record, so the fog mesh lines up with
            // the model it stands in for.
            DynGeoVisRecord placement{};
            std::memcpy(placement.position, &tower.position, sizeof placement.position);
            placement.scale = scale;
            placement.sine = s;
            placement.cosine = c;
            placement.WorldMatrix(instance->matrix);
            instance->mesh = asset->fogMesh;
            instance->batchCount = asset->modelCount;
            // Here the state itself is the mask of batches; the material parameter and the decal
            // layer take its hash.
            instance->batchMask = tower.state;
        }
        if (tower.fogVis && fogRamp)
            m_Services.fogMeshes->SetInstanceScalar(threadSlot, tower.fogVis, fade->fog.value, TOWER_SOURCE);
    }
    // Decals are made for visibility 1 and 2 alike, but not for a tower at 0 whose ramp is still
    // running.
    if (!asset->decals.empty() && visibility != 0 && m_Services.decals)
    {
        tower.decals =
            m_Services.decals->CreateDecalSet(threadSlot, static_cast<uint32_t>(asset->decals.size()), 0xFFFFFFFFu);
        if (!tower.decals)
            return;
        DecalPlacement placement{};
        placement.offset[0] = tower.position.x;
        placement.offset[1] = tower.position.y;
        placement.sine = s;
        placement.cosine = c;
        placement.scale = scale;
        // The pointers lead into the asset's own decal list; the array holding them lives only
        // until this function returns.
        std::vector<const DecalTemplate*> templates;
        for (const DecalTemplate& decal : asset->decals)
            templates.push_back(&decal);
        m_Services.decals->SetDecals(threadSlot, tower.decals, placement, templates.data(),
                                     static_cast<uint32_t>(templates.size()));
        m_Services.decals->SetDecalSetLayer(threadSlot, tower.decals, DynGeoStateHash(tower.state));
    }
}
} // namespace WorldView

#pragma once
// The doodads of a rebuilt route plot as the renderer shows them: one model vis for the
// pieces in view, one fog-of-war mesh vis for those only revealed, cross-faded by the plot's
// visibility fade. The model vis record is the landmarks' parameter record, which this library
// cannot include: the world view hands over its maker and the doodads' model entries.
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"

#include <cstdint>

class DecalManager;
class FOWVisibilityGrid;
class LandmarkEntry;
struct CullingVolumeSet;
struct DecalTemplate;

namespace Graphics
{
class FOWMeshVisSystem;
class ModelVisDrawDataModels;
} // namespace Graphics

namespace WorldView
{
// The record's parameter block: nine 32-bit values (1, 1, 1, then the box of every instance);
// one 4 x 4 float transform per instance follows it.
inline constexpr uint32_t kRouteDoodadParamCount = 9;
inline constexpr uint32_t kRouteDoodadRecordBytes = kRouteDoodadParamCount * sizeof(uint32_t);

struct RouteDoodadServices
{
    Graphics::ModelVisSystem* models = nullptr;
    Graphics::FOWMeshVisSystem* fogMeshes = nullptr;
    Graphics::ModelVisDrawDataModels* visModels = nullptr;
    // Null: every doodad is in view.
    const FOWVisibilityGrid* visibility = nullptr;
    // A vis of the parameter record with room behind it; null when refused.
    Graphics::VisRef (*createParamVis)(Graphics::ModelVisSystem& models, uint32_t worker,
                                       const uint32_t params[kRouteDoodadParamCount],
                                       const Graphics::ModelVisDefinition* definition, uint32_t extraBytes) = nullptr;
    // The doodad asset's model entry; null for an asset that is none.
    const LandmarkEntry* (*modelOf)(const void* asset) = nullptr;
    // The route decal manager the pieces' ground decals go to, and the decal templates of a
    // model (count of them in count; null when it has none). Null: no decals.
    DecalManager* decals = nullptr;
    const DecalTemplate* const* (*decalTemplatesOf)(void* context, const LandmarkEntry& model,
                                                    uint32_t& count) = nullptr;
    void* decalContext = nullptr;
    // The main thread's slot of the vis message queues.
    uint32_t worker = 0;
};

// The route doodads' kind of model vis: instance id n (from 1) takes the n-th transform behind
// the record; views see it by the record's box.
const Graphics::ModelVisDefinition& RouteDoodadVisType();
// The volumes the boxes are tested against (null: every view sees every doodad).
void SetRouteDoodadCullingVolumes(const CullingVolumeSet* volumes);
} // namespace WorldView

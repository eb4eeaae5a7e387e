// A laid-out farm as the renderer shows it: one model vis for what is visible, one fog-mesh vis
// for what is only revealed, one blocker from the models' triangles and one decal set; and the
// two fades between model and fog mesh. Main thread, after the asynchronous pass.
#include "App/Engine/TerrainHeightSampler.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/WorldView/FogOfWar/FOWVisibilityGrid.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Graphics/WorldView/Landmarks/FarmLayout.h"
#include "Graphics/WorldView/Landmarks/FarmSystem.h"
#include "Graphics/WorldView/Landmarks/FarmVisType.h"
#include "Graphics/WorldView/Landmarks/LandmarkVisualBuilder.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Platform/TextHash.h"
#include "Types/Math/TinyMT.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace WorldView
{
namespace
{
constexpr const char* kFarmSourceFile = "Src/Graphics/WorldView/WorldView_FarmSystem";
constexpr uint32_t kFarmAnyState = Platform::HashStringConstexpr("ANY");
constexpr uint32_t kFarmBlockerKind = 4;
constexpr uint32_t kFarmPlotFlagBit = 1u << 27;
constexpr float kFarmBlockerIdentity[6] = {0, 0, 1, 0, 0, 1};
// 16-bit indices reach no further.
constexpr uint64_t kMaxFarmBlockerVertices = 65535;

Graphics::VisSourceLocation FarmSource(uint32_t line)
{
    return {kFarmSourceFile, line, 0};
}
// This is a macro so that __LINE__ gives the line of the call that uses it.
#define FARM_SOURCE FarmSource(static_cast<uint32_t>(__LINE__))

// A value in [0, 1).
float FarmUnitRandom(Math::TinyMT& random)
{
    // The upper 24 bits fit a float exactly, so the largest result is 16777215 / 16777216.
    // Converting all 32 bits could round up to 1.
    return static_cast<float>(random.NextUInt() >> 8) * 0x1p-24f;
}

// The points and the indices share one allocation that starts at the points, so a single free
// releases both.
void ReleaseFarmBlockerBuffer(void* points, void*)
{
    std::free(points);
}

// The plot's cell of the feature grid: x wrapped, y reflected at the edges.
bool FarmPlotFlagged(const FeatureGrid& grid, int32_t x, int32_t y)
{
    const int32_t width = grid.GetWidth(), height = grid.GetHeight();
    if (width <= 0 || height <= 0)
        return false;
    // Both coordinates end up inside the grid. With height 10, y -1 reads row 1, y 10 reads row 9
    // and y 11 reads row 8.
    x = ((x % width) + width) % width;
    if (y < 0)
        y = -(y % height);
    else if (y >= height)
        y = height - (y % height) - 1;
    return (grid.GetCell(x, y).flags & kFarmPlotFlagBit) != 0;
}

// The instance's model has whole triangles whose indices stay in its own vertices.
bool UsableFarmTriangles(const ObstructionProfileGeometry::View& shape)
{
    // The counting and the filling of the blocker both use this test, so the room allocated
    // matches what is written.
    if (!shape.pTriangleVertices || !shape.pTriangleIndices || shape.nTriangleIndices % 3 != 0)
        return false;
    for (uint32_t i = 0; i < shape.nTriangleIndices; ++i)
        if (shape.pTriangleIndices[i] >= shape.nTriangleVertices)
            return false;
    return true;
}

// Entry i stands for farm.instances[i]. An instance can go to both vises while a fade runs, or to
// neither.
struct PlacedFarmInstance
{
    FarmInstanceTransform transform;
    const LandmarkEntry* model;
    uint8_t toModel;
    uint8_t toFog;
};
} // namespace

// Classifies every instance first and counts what each vis will take, then builds the visuals from
// that one array. The farm's handles are overwritten without a release, so ReleaseVisuals must
// have run on a farm that already had visuals.
void FarmLayoutContext::BuildVisuals(FarmRecord& farm, uint32_t worker) const
{
    const uint32_t stateHash = LandmarkVisuals::StateHash(farm.snapshot.state);
    const int32_t plotX = FarmPlotX(farm.plotKey), plotY = FarmPlotY(farm.plotKey);
    PlacedFarmInstance placed[FarmRecord::kMaxInstances];
    FarmInstanceTransform transforms[FarmRecord::kMaxInstances];
    const uint32_t count = ComputeInstanceTransforms(transforms, FarmRecord::kMaxInstances, farm);
    uint32_t modelCount = 0, fogCount = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        PlacedFarmInstance& p = placed[i];
        p.transform = transforms[i];
        p.model = LandmarkOf(p.transform.model);
        ZhqVector2 position = {p.transform.world[12], p.transform.world[13]};
        // Elements 12 to 14 of the matrix are the translation. The ground height is added to the
        // height the instance already has, and a height that is not finite counts as 0 so that it
        // cannot spoil the matrix.
        const float ground = heights ? heights->GetHeightAt(position) : 0.0f;
        p.transform.world[14] += std::isfinite(ground) ? ground : 0.0f;
        // Class 2 is drawn as a model, class 1 as a fog mesh and class 0 as neither.
        uint8_t visibilityClass =
            visibility ? visibility->ClassifyPosition(p.transform.world[12], p.transform.world[13]) : 2;
        if (farm.instances[i].packed & kFarmInstanceHidden)
            visibilityClass = 0;
        // A running fade of one vis puts every instance into the other one, whatever its class, so
        // that both sides of the change between model and fog mesh are there to be shown.
        p.toModel = visibilityClass == 2 || farm.fogMeshFade.active;
        p.toFog = visibilityClass == 1 || farm.modelFade.active;
        modelCount += p.toModel;
        // Only instances with something to draw in the fog are counted, but toFog stays set for
        // the others; the loop that fills the fog instances has to repeat the draw count test.
        fogCount += p.toFog && p.model && ModelLibrary::GetFOWDrawCount(*p.model) > 0;
    }

    if (modelCount > 0 && modelVis)
    {
        // The count is passed twice, for the record's size and as the extra word Init receives.
        // The two must agree, because Init writes that many transforms into the record. A full
        // farm of 128 needs 8208 bytes.
        farm.modelVis = modelVis->CreateVis(worker, FarmVisRecord::SizeFor(modelCount), nullptr,
                                            {nullptr, &FarmVisRecord::Init}, &FarmVisDefinition(), modelCount);
        if (farm.modelVis)
        {
            const uint32_t bytes = modelCount * static_cast<uint32_t>(sizeof(float) * 16);
            // The transforms are packed: k advances only for instances that go to the model vis.
            // If instances 0, 2 and 5 are shown, their transforms are numbers 0, 1 and 2.
            if (auto* out = static_cast<float*>(modelVis->PostToRecord(
                    worker, farm.modelVis, Graphics::MakeVisCallbacks(&FarmVisRecord::SetTransforms), bytes,
                    FARM_SOURCE)))
                for (uint32_t i = 0, k = 0; i < count; ++i)
                    if (placed[i].toModel)
                        std::memcpy(out + 16 * k++, placed[i].transform.world, sizeof(float) * 16);
            // The centre serves the culling sphere, so it is the plot's own centre at the base
            // height and does not depend on which instances are shown.
            const ZhqVector2 centre = PlotCentre(plotX, plotY);
            const float centreValues[3] = {centre.x, centre.y, heights ? heights->GetBaseHeight() : 0.0f};
            if (void* out =
                    modelVis->PostToRecord(worker, farm.modelVis, Graphics::MakeVisCallbacks(&FarmVisRecord::SetCentre),
                                           sizeof centreValues, FARM_SOURCE))
                std::memcpy(out, centreValues, sizeof centreValues);

            // Each build starts again from seed 0, so the k-th shown instance gets the same random
            // value after every rebuild, and on every farm.
            Math::TinyMT random(0);
            if (Graphics::ModelVisInstanceInput* records =
                    modelVis->AddInstances(worker, farm.modelVis, modelCount, FARM_SOURCE))
                for (uint32_t i = 0, k = 0; i < count; ++i)
                {
                    if (!placed[i].toModel)
                        continue;
                    const LandmarkEntry* model = placed[i].model;
                    // Only the first draw data entry of the landmark is looked up. An instance
                    // without a drawable model still takes its record with null pointers, which
                    // keeps k in step with the transforms posted above.
                    const Graphics::ModelVisDrawDataModel* drawn =
                        model && model->m_pDrawData && model->m_nModelCount && visModels
                            ? visModels->Find(&model->m_pDrawData[0])
                            : nullptr;
                    Graphics::ModelVisInstanceInput& record = records[k];
                    record = {};
                    record.model = drawn ? &drawn->model : nullptr;
                    record.binding = drawn ? &drawn->binding : nullptr;
                    // The high half is the packed transform number that PlaceFarmInstance reads,
                    // the low half the farm's own instance number. Instance 5 shown as the third
                    // one gets 2 << 16 | 5, which is 0x00020005.
                    record.id = k << 16 | i;
                    record.meshMask = ~0u;
                    ++k;
                }
            // This walks the instances in the same order as the loop above, so k produces the same
            // ids; a different filter here would address instances that do not exist.
            for (uint32_t i = 0, k = 0; i < count; ++i)
                if (placed[i].toModel)
                    modelVis->SetMaterialParameter(worker, farm.modelVis, k++ << 16 | i,
                                                   {stateHash, kFarmAnyState, FarmUnitRandom(random), 0}, FARM_SOURCE);
            // The farm's state byte reaches every instance here; the add records carry none.
            modelVis->SetInstanceState(worker, farm.modelVis, farm.snapshot.state, FARM_SOURCE);
            const bool flagged = featureGrid && FarmPlotFlagged(*featureGrid, plotX, plotY);
            // The two floats travel as eight raw bytes: 0 and 0 on a flagged plot, 2 and 3 on any
            // other.
            const float data[2] = {flagged ? 0.0f : 2.0f, flagged ? 0.0f : 3.0f};
            uint8_t bytes8[8];
            std::memcpy(bytes8, data, sizeof bytes8);
            modelVis->SetInstanceData(worker, farm.modelVis, bytes8, FARM_SOURCE);
            // A rebuilt vis takes up the fade at its starting weight, and AdvanceFades writes the
            // later ones.
            if (farm.modelFade.active)
                modelVis->SetInstanceScalar(worker, farm.modelVis, farm.modelFade.from, FARM_SOURCE);
        }
    }

    if (fogCount > 0 && fogMeshVis)
    {
        farm.fogMeshVis = fogMeshVis->CreateVis(worker, FARM_SOURCE);
        // The array has room for fogCount entries, and the loop skips exactly the instances that
        // were left out of that count.
        if (Graphics::FOWMeshInstance* instances =
                fogMeshVis->SetInstances(worker, farm.fogMeshVis, fogCount, FARM_SOURCE))
            for (uint32_t i = 0, k = 0; i < count; ++i)
            {
                const LandmarkEntry* model = placed[i].model;
                const uint32_t batches = model ? ModelLibrary::GetFOWDrawCount(*model) : 0;
                if (!placed[i].toFog || batches == 0)
                    continue;
                Graphics::FOWMeshInstance& instance = instances[k++];
                instance = {};
                std::memcpy(instance.matrix, placed[i].transform.world, sizeof instance.matrix);
                instance.mesh = model->m_pFOWDrawData;
                instance.batchCount = batches;
                instance.batchMask = farm.snapshot.state;
            }
        if (farm.fogMeshFade.active)
            fogMeshVis->SetInstanceScalar(worker, farm.fogMeshVis, farm.fogMeshFade.from, FARM_SOURCE);
    }

    // The blocker: every instance's triangles, whatever it shows.
    uint64_t vertexCount = 0, indexCount = 0;
    // The sums are 64-bit, so they cannot wrap before the limit is tested. A farm with too many
    // vertices gets no blocker at all, not a partial one.
    for (uint32_t i = 0; i < count; ++i)
        if (placed[i].model && UsableFarmTriangles(placed[i].model->m_Obstruction))
        {
            vertexCount += placed[i].model->m_Obstruction.nTriangleVertices;
            indexCount += placed[i].model->m_Obstruction.nTriangleIndices;
        }
    if (blockers && vertexCount > 0 && indexCount > 0 && vertexCount <= kMaxFarmBlockerVertices)
    {
        // The points come first because they need the stricter alignment; the indices follow
        // directly behind the last point.
        void* buffer = std::malloc(vertexCount * sizeof(ZhqVector2) + indexCount * sizeof(uint16_t));
        if (buffer)
        {
            auto* points = static_cast<ZhqVector2*>(buffer);
            auto* indices = reinterpret_cast<uint16_t*>(points + vertexCount);
            uint32_t v = 0, n = 0;
            for (uint32_t i = 0; i < count; ++i)
            {
                if (!placed[i].model || !UsableFarmTriangles(placed[i].model->m_Obstruction))
                    continue;
                const ObstructionProfileGeometry::View& shape = placed[i].model->m_Obstruction;
                const float* m = placed[i].transform.world;
                // The indices are written before the vertices because v is still the number of
                // this instance's first vertex. After a model with 24 vertices, index 5 of the
                // next one becomes 29; once the vertex loop has run, v would be too large.
                for (uint32_t k = 0; k < shape.nTriangleIndices; ++k)
                    indices[n++] = static_cast<uint16_t>(shape.pTriangleIndices[k] + v);
                for (uint32_t k = 0; k < shape.nTriangleVertices; ++k)
                {
                    const ZhqVector2 p = shape.pTriangleVertices[k];
                    // A row vector times the matrix, keeping only x and y: the model's x axis is
                    // in elements 0 and 1, its y axis in 4 and 5, the translation in 12 and 13.
                    points[v++] = {p.x * m[0] + p.y * m[4] + m[12], p.x * m[1] + p.y * m[5] + m[13]};
                }
            }
            // The points are in world coordinates already, hence the identity transform. Once the
            // blocker exists, its buffer is left to the release callback; if none was made, the
            // buffer is freed here.
            farm.blocker = blockers->AddBlocker(points, v, indices, n / 3, kFarmBlockerIdentity, kFarmBlockerKind,
                                                &ReleaseFarmBlockerBuffer);
            if (!farm.blocker)
                std::free(buffer);
        }
    }

    // The decals of every instance's model.
    uint32_t decalCount = 0;
    for (uint32_t i = 0; i < count; ++i)
        decalCount += placed[i].model ? placed[i].model->m_nDecals : 0;
    // The decals come last, so these early returns skip nothing else. A step that every farm needs
    // has to go before them.
    if (decalCount == 0 || !decals || !decalTemplates)
        return;
    farm.decals = decals->CreateDecalSet(worker, decalCount, 0xFFFFFFFFu);
    if (!farm.decals)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!placed[i].model || placed[i].model->m_nDecals == 0)
            continue;
        uint32_t templateCount = 0;
        const DecalTemplate* const* templates = decalTemplates->For(*placed[i].model, templateCount);
        if (!templates || templateCount == 0)
            continue;
        const float* m = placed[i].transform.world;
        // The decals take a rotation and one scale, both read from the matrix's first row. A row
        // starting (0, 2) gives length 2, cosine 0 and sine 1: a quarter turn at double size. A
        // row of length 0 would divide by zero, so it counts as unturned at scale 1.
        const float length = std::sqrt(m[0] * m[0] + m[1] * m[1]);
        DecalPlacement placement{};
        placement.offset[0] = m[12];
        placement.offset[1] = m[13];
        placement.cosine = length > 0.0f ? m[0] / length : 1.0f;
        placement.sine = length > 0.0f ? m[1] / length : 0.0f;
        placement.scale = length > 0.0f ? length : 1.0f;
        decals->SetDecals(worker, farm.decals, placement, templates, templateCount);
    }
    // The state byte: the decals' masks hold one bit per state.
    decals->SetDecalSetLayer(worker, farm.decals, farm.snapshot.state);
}

// The handles are cleared even where the system they came from is absent, so a second call does
// nothing and BuildVisuals finds an empty farm.
void FarmLayoutContext::ReleaseVisuals(FarmRecord& farm, uint32_t worker) const
{
    if (farm.decals && decals)
        decals->RemoveDecalSet(worker, farm.decals);
    if (farm.modelVis && modelVis)
        modelVis->DestroyVis(worker, farm.modelVis, FARM_SOURCE);
    // The fog-mesh system takes the handle before the worker, the other way round from the model
    // system.
    if (farm.fogMeshVis && fogMeshVis)
        fogMeshVis->DestroyVis(farm.fogMeshVis, worker, FARM_SOURCE);
    if (farm.blocker && blockers)
        blockers->DisableBlocker(farm.blocker);
    farm.decals = nullptr;
    farm.modelVis = nullptr;
    farm.fogMeshVis = nullptr;
    farm.blocker = nullptr;
}

// The two fades run independently of each other: each moves its own weight, ends by itself and
// drops its own vis.
void FarmLayoutContext::AdvanceFades(FarmRecord& farm, uint32_t worker, float seconds) const
{
    // A fade moves while it runs and its vis exists; without a vis system at all (a headless
    // world without renderers) the weights still run, so the fade list empties as it would.
    // A cancelled fade keeps its weight until the rebuild.
    if (farm.modelFade.active && (farm.modelVis || !modelVis))
    {
        farm.modelFade.finished = 0;
        const bool done = farm.modelFade.Advance(seconds);
        // The weight is also written in the step that ends the fade, so a vis that stays keeps the
        // final value and not the one before it.
        if (farm.modelVis)
            modelVis->SetInstanceScalar(worker, farm.modelVis, farm.modelFade.value, FARM_SOURCE);
        if (done)
        {
            farm.modelFade.active = 0;
            // A fade that ends at any other weight leaves its vis in place. After the destruction
            // the handle is cleared, or ReleaseVisuals would destroy the same vis again.
            if (farm.modelVis && farm.modelFade.value == 0.0f)
            {
                modelVis->DestroyVis(worker, farm.modelVis, FARM_SOURCE);
                farm.modelVis = nullptr;
            }
        }
    }
    // The same steps for the fog mesh, with the same seconds, so fades running together stay in
    // step with each other.
    if (farm.fogMeshFade.active && (farm.fogMeshVis || !fogMeshVis))
    {
        farm.fogMeshFade.finished = 0;
        const bool done = farm.fogMeshFade.Advance(seconds);
        if (farm.fogMeshVis)
            fogMeshVis->SetInstanceScalar(worker, farm.fogMeshVis, farm.fogMeshFade.value, FARM_SOURCE);
        if (done)
        {
            farm.fogMeshFade.active = 0;
            if (farm.fogMeshVis && farm.fogMeshFade.value == 0.0f)
            {
                fogMeshVis->DestroyVis(farm.fogMeshVis, worker, FARM_SOURCE);
                farm.fogMeshVis = nullptr;
            }
        }
    }
}
} // namespace WorldView

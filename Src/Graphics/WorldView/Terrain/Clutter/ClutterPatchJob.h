#pragma once
// The job of one clutter patch: advances its visibility fades and, when the patch must be
// generated again, replaces its model, fog-of-war mesh and decal visuals. All changes go
// through the queues of the job's worker slot; the job writes only its own patch.
#include "Graphics/WorldView/Terrain/Clutter/ClutterGenerator.h"
#include "Graphics/Libraries/FOWMeshVisSystem_LibraryHelpers.h"
#include "Platform/Jobs/Job.h"

#include <cstdint>

class ClutterSystem;
class ModelLibrary;
namespace Graphics
{
struct ModelVisDefinition;
struct ModelVisDrawDataModel;
} // namespace Graphics
struct ClutterPatch;
struct DecalTemplate;

// The clutter vis record: a header, the patch's box, then copies of the visible instances.
struct alignas(16) ClutterVisRecord
{
    void* owner;
    uint32_t visClass;
    uint32_t size;
    float box[6]; // min x, y, z, max x, y, z
    uint32_t count;
    uint32_t reserved;
    ClutterInstance* Instances() { return reinterpret_cast<ClutterInstance*>(this + 1); }
    const ClutterInstance* Instances() const { return reinterpret_cast<const ClutterInstance*>(this + 1); }
};
static_assert(sizeof(ClutterVisRecord) == 48);
inline constexpr uint32_t kClutterVisClass = 0xC1u;

// The 4x4 matrix of an instance (rows, the translation last): scale, then the rotations about
// x, y and z, then the translation to (x, y, height).
void ClutterInstanceMatrix(const ClutterInstance& instance, float out[16]);
// The clutter vis type's instance transform: the matrix of the stored instance id >> 16.
// False when the vis holds no such instance.
bool ClutterVisInstanceTransform(const void* vis, uint32_t instanceId, float out[16]);
// The clutter's kind of model vis: the default with the instances where the record puts them.
const Graphics::ModelVisDefinition& ClutterVisDefinition();

// What the patch job needs of a plant's model.
struct ClutterModelInfo
{
    bool hasMeshes = false;
    float box[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}; // the union of its meshes' boxes
    uint32_t modelCount = 0;
    const void* drawData = nullptr; // the first entry of its model data
    // The fog-of-war mesh drawn for it under the fog of war; null: none (its instance there
    // is kept for the fade but draws nothing).
    const FOWMeshVisSystem::FOWMeshDrawData* fowMesh = nullptr;
    uint8_t reference[16] = {};
    // What the model vis draws; null: made from the draw data.
    const Graphics::ModelVisDrawDataModel* visModel = nullptr;
    const DecalTemplate* const* decals = nullptr;
    uint32_t decalCount = 0;
};
// Fills info for a plant's model (null: no model) of the definitions' library; the default reads
// the library's entry, and a model the library does not hold has nothing.
using ClutterModelQuery = void (*)(const ModelLibrary* library, const BLP::PackageEntryRef* model,
                                   ClutterModelInfo& info);
void DescribeClutterModel(const ModelLibrary* library, const BLP::PackageEntryRef* model, ClutterModelInfo& info);

class ClutterPatchJob final : public Platform::Job
{
public:
    void Execute(int32_t workerIndex) override;

    ClutterPatch* patch = nullptr;
    ClutterSystem* system = nullptr;
    float frameTime = 0.0f;
};

// The job's work, callable without the job manager (tests, the system's shutdown).
void RunClutterPatchJob(ClutterSystem& system, ClutterPatch& patch, float frameTime, uint32_t worker);

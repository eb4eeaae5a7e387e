#pragma once
// Effect models: one model vis per effect instance in the effects' own model visibility
// system, one vis instance per model of the asset, started "IDLE". The vis carries the effect's
// transform, tint, age and progress, and four random values; its draw setups write the effect
// shader's constant blocks (UV scrolling, two colour curves over progress, the per-draw data cut
// to each block), its triggers play further effects, and its sort keys order the blended
// effects back to front whatever their height.
//
// Choices where the behaviour is left open:
// - The model vis system's draw records carry no material and no per-draw words: the adapter
//   hands the writers no material (curves give white, UV offsets are the jitter and scroll
//   alone) and words 0; the writers themselves take them when a caller has them.
// - The per-draw data is the draw record's constant bytes, its size what the model holds from
//   the record's offset on.
#include <cstdint>
#include <unordered_map>

#include "Graphics/Scene/ModelVisSystem/ModelVisDefinition.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"

class ModelMaterialData_VFX;
struct VFXEffectRecord;
struct ZhqVector4;

namespace Graphics
{
struct ModelVisDrawDataModel;

// The caller record of an effect model vis.
struct VFXModelVis
{
    float transform[16];
    float tint[3]; // linear
    int32_t sortLayer;
    float sortDepth;
    float age;
    float progress;
    float one;
    float scale;
    float radius;
    float random[4];
    uint8_t fogTested;
    uint8_t spawned;
    uint16_t reserved;
    uint32_t assetNameHash;
    uint32_t soundSwitchId;
    uint32_t impactHash;
    uint32_t categoryHash;
    uint32_t lightHash;
};

// The draw setups' slots and their block sizes.
namespace VFXModelBlocks
{
constexpr uint32_t kSlots[6] = {8, 9, 10, 11, 30, 31};
constexpr uint32_t kEffectBlockBytes = 96;
// 0 for a slot without an effect writer.
uint32_t BlockBytes(uint32_t slot);
// How many bytes of per-draw data the slot's block holds.
uint32_t DataArea(uint32_t slot);
} // namespace VFXModelBlocks

// What one draw hands a writer.
struct VFXModelDrawInput
{
    const ModelMaterialData_VFX* material = nullptr;
    const uint8_t* data = nullptr;
    uint32_t dataBytes = 0;
    uint32_t word1 = 0;
    uint8_t words2[16] = {};
    uint8_t word3[8] = {};
};

// The colour of a curve of n colours spread evenly over progress 0 to 1; (1, 1, 1, 1) for none.
void EvaluateColorCurve(const ZhqVector4* colours, uint32_t count, float progress, float out[4]);
// The 96-byte effect block: UV offsets of the four layers, two unit rows, curves A and B.
void BuildEffectBlock(const ModelMaterialData_VFX* material, const VFXModelVis& record, float out[24]);
// Writes the slot's whole block (zero past what is written) into out, which holds
// BlockBytes(slot); returns the bytes written, 0 for a slot without a writer.
uint32_t WriteEffectModelBlock(uint32_t slot, const VFXModelDrawInput& input, const VFXModelVis& record, uint8_t* out);

// The world matrix of an effect model: scale times the effect transform.
void EffectModelWorldMatrix(const VFXModelVis& record, float out[16]);
// The sort depth of a position under the sort matrix (a matrix whose third row is zero leaves
// the height out).
float EffectSortDepth(const float sortMatrix[16], const float position[3]);
// The order the world view blends effect models in: depth, then layer, then address.
bool EffectModelBefore(const VFXModelVis* a, const VFXModelVis* b);
ModelVisSystem::VisOrder GetEffectModelOrder();
// The creation values of the effects' model visibility system.
ModelVisSystemDesc GetEffectModelSettings();

// The vis type: transform, the six writers, the trigger table.
const ModelVisDefinition& VFXModelVisType();

// The models of an effect asset as the vis reads them; null for a model it cannot show.
using VFXModelResolver = const ModelVisDrawDataModel* (*)(void* object, const VFXEffectRecord& asset, uint32_t index);

// The effect-model host of the visual effect system over a model visibility system.
class VFXModelVisHost final : public VFXEffectModelHost
{
public:
    VFXModelVisHost(ModelVisSystem& models, VisualEffectSystem& effects) : m_Models(models), m_Effects(effects) {}
    void SetResolver(void* object, VFXModelResolver resolver)
    {
        m_pResolverObject = object;
        m_pfnResolver = resolver;
    }
    void CopyResolver(const VFXModelVisHost& from) { SetResolver(from.m_pResolverObject, from.m_pfnResolver); }

    void* Create(uint32_t worker, const VFXEffectRecord& asset, const VFXRequest& request) override;
    void Destroy(uint32_t worker, void* vis) override;
    void PostPlacement(uint32_t worker, void* vis, const VFXRequest& request) override;
    void PostAge(uint32_t worker, void* vis, float age, float progress) override;
    void PostVisible(uint32_t worker, void* vis, bool visible) override;
    // Posts (layer, depth) to every live effect model; nothing without effect models.
    void PostSortKeys(uint32_t worker, const float sortMatrix[16]);

    // Vis instances asked for by the last Create (tests).
    uint32_t GetLastInstanceCount() const { return m_uLastInstances; }
    // Spawned effects (mesh particles) whose vis was given a model to draw, since start.
    uint32_t GetSpawnedWithModelCount() const { return m_uSpawnedWithModel; }

private:
    ModelVisSystem& m_Models;
    VisualEffectSystem& m_Effects;
    void* m_pResolverObject = nullptr;
    VFXModelResolver m_pfnResolver = nullptr;
    uint32_t m_uLastInstances = 0;
    uint32_t m_uSpawnedWithModel = 0;
    // The instances each live vis was given (its visibility reaches each of them).
    std::unordered_map<void*, uint32_t> m_Instances;
};

// The three posts of an effect model (any thread, its worker's queue).
VisHandle* CreateEffectModel(uint32_t worker, const VFXRequest& request, const VFXEffectRecord& asset,
                             ModelVisSystem& models, Math::TinyMT& random, void* resolverObject,
                             VFXModelResolver resolver, uint32_t& instances);
void PostEffectTransform(uint32_t worker, ModelVisSystem& models, VisHandle* vis, const VFXRequest& request);
void PostEffectAge(uint32_t worker, ModelVisSystem& models, VisHandle* vis, float progress, float age);
void PostEffectVisible(uint32_t worker, ModelVisSystem& models, VisHandle* vis, uint32_t modelCount, bool visible);
} // namespace Graphics

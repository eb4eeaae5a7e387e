#pragma once
// The behaviour a world-view system gives its kind of model vis: where instances stand, how
// each drawn submesh writes its constants, what timeline triggers do and which views see it.
#include <array>
#include <cstdint>

struct RenderView;

namespace Graphics
{
struct ModelVis;
struct ModelTriggerEvent;
struct ModelVisDrawContext;
class ModelVisSystem;
class StateSort;

using ModelVisTransformFn = void (*)(uint32_t worker, ModelVis& vis, uint32_t id, uint32_t secondValue,
                                     float worldMatrix[16]);
using ModelVisDrawSetupFn = void (*)(const ModelVisDrawContext& context);
using ModelVisTriggerHandler = void (*)(uint32_t worker, ModelVis& vis, void* owner, ModelVisSystem& system,
                                        const ModelTriggerEvent& event);
using ModelVisViewMaskFn = uint32_t (*)(const ModelVis& vis, const RenderView& view);

// What a draw-setup function gets for one draw record.
struct ModelVisDrawContext
{
    const uint8_t* constantSource;
    const float* vectors; // the instance's vectors at the record's vector index
    uint32_t constantWord;
    uint32_t instanceId;
    float opacity;
    uint32_t worker;
    ModelVis* vis;
    float lightVector[4];
    StateSort* sort;
    const uint8_t* userData;  // 8 bytes
    const float* worldMatrix; // the record's instance: 16 floats, row-major, translation last
    uint32_t constantBytes;   // readable at constantSource
};

namespace ModelVisDrawSetup
{
// The draw's record: the instance's object-to-world matrix (64 bytes), which the software
// device's model path places the model's vertices by. Nothing when no list has the room.
void WriteObjectToWorld(const ModelVisDrawContext& context);
} // namespace ModelVisDrawSetup

struct ModelVisDefinition
{
    static constexpr uint32_t kDrawSetups = 49;
    static constexpr uint32_t kTriggerKinds = 7;

    ModelVisTransformFn transform = nullptr;
    std::array<ModelVisDrawSetupFn, kDrawSetups> drawSetups{};
    std::array<ModelVisTriggerHandler, kTriggerKinds> triggers{};
    ModelVisViewMaskFn viewMask = nullptr;

    // Does-nothing transform and draw setups, the default triggers, every view.
    static void InitDefault(ModelVisDefinition& definition);
    static ModelVisDefinition Default();
};

// The default trigger handlers: effects through the owner's visual effect system.
namespace ModelVisTrigger
{
void PlayEffect(uint32_t worker, ModelVis& vis, void* owner, ModelVisSystem& system, const ModelTriggerEvent& event);
void PlaySound(uint32_t worker, ModelVis& vis, void* owner, ModelVisSystem& system, const ModelTriggerEvent& event);
void RequestAnimation(uint32_t worker, ModelVis& vis, void* owner, ModelVisSystem& system,
                      const ModelTriggerEvent& event);
void PlayImpactEffect(uint32_t worker, ModelVis& vis, void* owner, ModelVisSystem& system,
                      const ModelTriggerEvent& event);
void PlayLightEffect(uint32_t worker, ModelVis& vis, void* owner, ModelVisSystem& system,
                     const ModelTriggerEvent& event);
} // namespace ModelVisTrigger
} // namespace Graphics

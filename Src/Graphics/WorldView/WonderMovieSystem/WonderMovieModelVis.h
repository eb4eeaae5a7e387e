#pragma once
// The wonder kind of model vis in the model visibility system: its record holds the terrain
// service, the tint, the bounding radius and the instance records, and places each instance
// (id = its record's index) from them. WonderMovieModelVis is the sequence's vis port over one
// model visibility system: submesh visibility becomes each instance's mesh mask (the bits of
// its visible submeshes), fades its opacity, the instance parameter its 8 bytes of data.
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieAsset.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieServices.h"

#include <unordered_map>
#include <vector>

struct CullingVolumeSet;

namespace WonderMovies
{
// The instance records follow it in the vis's record.
struct WonderMovieVisRecord
{
    void* terrainService;
    float tint[3];
    float boundingRadius;
    uint32_t instanceCount;
    uint32_t reserved;
};

// A draw's record: its object-to-world matrix (the software device's model path places the
// vertices by it), then the vis's tint (three floats), the instance id, the instance's 8 bytes
// of data and its opacity.
inline constexpr uint32_t kWonderDrawRecordBytes = 96;
void WriteWonderDrawRecord(const Graphics::ModelVisDrawContext& context);

// The pass kinds whose draws take the sequence's constant writers: the pass's prepared
// constants (what the draw's submesh holds) with the vis's own values where the pass reads
// them. Kind 9, 96 bytes: up to 48 bytes of constants, then at 48 the vis's tint (three floats),
// at 60 the draw's instance id, at 64 the draw's 16 bytes (its light vector) and at 80 the
// instance's 8 bytes. Kind 31, 64 bytes, and kind 30, 2048 bytes: the constants alone. Kind 8,
// 2928 bytes: those 40 bytes from the tint on first, the constants from byte 48. Every other
// kind (the draws of our packages) writes the object-to-world record above.
namespace WonderPassKind
{
constexpr uint32_t kFixed = 9;    // 96 bytes
constexpr uint32_t kSmall = 31;   // 64 bytes
constexpr uint32_t kLarge = 30;   // 2048 bytes
constexpr uint32_t kVariable = 8; // 2928 bytes
} // namespace WonderPassKind
// The bytes the kind's writer reserves.
uint32_t WonderDrawRecordBytes(uint32_t kind);
// The kind's record into `out` (WonderDrawRecordBytes(kind) bytes, zeroed first).
void FillWonderDrawRecord(uint32_t kind, const Graphics::ModelVisDrawContext& context, uint8_t* out);
const Graphics::ModelVisDefinition& WonderMovieVisDefinition();
// The views a wonder is seen in: each instance's position, with the vis's bounding radius,
// against this frame's view volumes (bit n for volume n); every view without volumes or record.
uint32_t WonderMovieViewMask(const Graphics::ModelVis& vis, const RenderView& view);
// This frame's view volumes (null: none); the world view sets them before the vises draw.
void SetWonderMovieCullingVolumes(const CullingVolumeSet* volumes);
// The instance's world matrix from its record (id = its index): an overridden instance its own
// transform as a 4 x 4 matrix, any other its rows at its stored height (terrain height plus its
// height above); then the model vis's default hook. Identity for an id the record lacks.
void PlaceWonderInstance(uint32_t worker, Graphics::ModelVis& vis, uint32_t id, uint32_t secondValue, float world[16]);

class WonderMovieModelVis final : public WonderMovieVisPort
{
public:
    explicit WonderMovieModelVis(Graphics::ModelVisSystem& system) : m_System(system) {}

    WonderVisId CreateModelVis(uint32_t worker, const WonderMovieVisCreate& create) override;
    void DestroyModelVis(uint32_t worker, WonderVisId vis) override;
    void AddModelInstance(uint32_t worker, WonderVisId vis, const WonderMovieAsset& asset, uint32_t model,
                          uint32_t instance, uint32_t state) override;
    void AddAttachmentInstance(uint32_t worker, WonderVisId vis, const WonderMovieAttachmentAsset& asset,
                               uint32_t attachment, uint32_t instance, uint32_t parentModel, uint32_t state) override;
    void SetSubmeshVisible(uint32_t worker, WonderVisId vis, uint32_t model, uint32_t submesh, bool visible) override;
    void SetAttachmentVisible(uint32_t worker, WonderVisId vis, uint32_t attachment, bool visible) override;
    void SetBindingVisible(uint32_t worker, WonderVisId vis, uint32_t model, uint32_t instanceId,
                           bool visible) override;
    void SetFade(uint32_t worker, WonderVisId vis, float value) override;
    void SetTint(uint32_t worker, WonderVisId vis, const float rgb[3]) override;
    void SetGameTime(uint32_t worker, WonderVisId vis, double time) override;
    void SetInstanceParam(uint32_t worker, WonderVisId vis, float first, float second) override;
    void SetStateValue(uint32_t worker, WonderVisId vis, uint32_t state) override;
    void RequestState(uint32_t worker, WonderVisId vis, uint32_t modelState, uint32_t attachmentState) override;

private:
    struct Instance
    {
        uint32_t id;
        uint32_t mask;
        const WonderMovieAsset* asset; // models only
        uint32_t model;
        bool live;
    };
    struct Vis
    {
        std::vector<Instance> models;      // by model index
        std::vector<Instance> attachments; // by attachment index
    };
    static Graphics::VisHandle* Handle(WonderVisId vis) { return reinterpret_cast<Graphics::VisHandle*>(vis); }
    Vis* Find(WonderVisId vis);
    void PostMask(uint32_t worker, WonderVisId vis, const Instance& instance);

    Graphics::ModelVisSystem& m_System;
    std::unordered_map<WonderVisId, Vis> m_Vises;
};
} // namespace WonderMovies

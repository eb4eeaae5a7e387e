#pragma once
// What a wonder sequence changes outside itself: its model vis and fog-of-war vis (through
// messages posted for the caller's worker, applied by their systems once a frame), and the
// world view's decal and terrain services.
#include <cstdint>

namespace WonderMovies
{
struct WonderMovieAsset;
struct WonderMovieAttachmentAsset;

using WonderVisId = uint64_t; // 0: none

// One instance of the vis's instance list: transform as four rows of three floats, the terrain
// height under it, its height above that, whether it shows and whether its transform is its own
// (overridden: placed as it stands; otherwise it stands at the terrain height plus its height
// above, so only the stored heights place it up and down).
#pragma pack(push, 4)
struct WonderMovieInstanceRecord
{
    float transform[4][3];
    float terrainHeight;
    float heightAbove;
    uint8_t visible;
    uint8_t overridden;
    uint8_t reserved[2];
};
#pragma pack(pop)
static_assert(sizeof(WonderMovieInstanceRecord) == 60, "an instance record is 60 bytes");

struct WonderMovieVisCreate
{
    void* terrainService = nullptr;
    const WonderMovieInstanceRecord* records = nullptr;
    uint32_t count = 0;
    float boundingRadius = 32.0f;
};

class WonderMovieVisPort
{
public:
    virtual ~WonderMovieVisPort() = default;
    virtual WonderVisId CreateModelVis(uint32_t worker, const WonderMovieVisCreate& create) = 0;
    virtual void DestroyModelVis(uint32_t worker, WonderVisId vis) = 0;
    // A model of the asset at its instance record, in the asset state.
    virtual void AddModelInstance(uint32_t worker, WonderVisId vis, const WonderMovieAsset& asset, uint32_t model,
                                  uint32_t instance, uint32_t state) = 0;
    // An attachment's asset hung on a model instance.
    virtual void AddAttachmentInstance(uint32_t worker, WonderVisId vis, const WonderMovieAttachmentAsset& asset,
                                       uint32_t attachment, uint32_t instance, uint32_t parentModel,
                                       uint32_t state) = 0;
    // submesh = mesh << 16 | group.
    virtual void SetSubmeshVisible(uint32_t worker, WonderVisId vis, uint32_t model, uint32_t submesh,
                                   bool visible) = 0;
    virtual void SetAttachmentVisible(uint32_t worker, WonderVisId vis, uint32_t attachment, bool visible) = 0;
    virtual void SetBindingVisible(uint32_t worker, WonderVisId vis, uint32_t model, uint32_t instanceId,
                                   bool visible) = 0;
    // The fade value of every instance.
    virtual void SetFade(uint32_t worker, WonderVisId vis, float value) = 0;
    virtual void SetTint(uint32_t worker, WonderVisId vis, const float rgb[3]) = 0;
    virtual void SetGameTime(uint32_t worker, WonderVisId vis, double time) = 0;
    // The float pair every instance hands its shader.
    virtual void SetInstanceParam(uint32_t worker, WonderVisId vis, float first, float second) = 0;
    // The state value of every model group and attachment.
    virtual void SetStateValue(uint32_t worker, WonderVisId vis, uint32_t state) = 0;
    // The animation state (name hashes, from any state) of the models and of the attachments.
    virtual void RequestState(uint32_t worker, WonderVisId vis, uint32_t modelState, uint32_t attachmentState) = 0;
};

struct WonderMovieFogInstance
{
    uint32_t firstMesh = 0;
    uint32_t meshCount = 0;
    float placement[16] = {};
    uint32_t stateMask = 0;
    const void* library = nullptr;
};

class WonderMovieFogPort
{
public:
    virtual ~WonderMovieFogPort() = default;
    virtual WonderVisId CreateFogVis(uint32_t worker) = 0;
    virtual void SetFogInstances(uint32_t worker, WonderVisId vis, const WonderMovieFogInstance* instances,
                                 uint32_t count) = 0;
    virtual void SetFogFade(uint32_t worker, WonderVisId vis, float value) = 0;
    virtual void DestroyFogVis(uint32_t worker, WonderVisId vis) = 0;
};

class WonderMovieDecalService
{
public:
    virtual ~WonderMovieDecalService() = default;
    // The asset's ground decals at the placement, changed on the worker's list; 0: nothing added.
    virtual uint32_t AddDecals(uint32_t worker, const WonderMovieAsset& asset, const float placement[16]) = 0;
    // The decal shows in the states of the state value's bits (0: hidden).
    virtual void SetDecalState(uint32_t worker, uint32_t handle, uint32_t decal, uint32_t state) = 0;
    virtual void RemoveDecals(uint32_t worker, uint32_t handle) = 0;
};

struct WonderMovieCullPoint
{
    float position[3];
    uint8_t cullMode;
};

struct WonderMovieRoadPoint
{
    float offset[2];    // from the wonder's position
    float direction[2]; // unit, on the ground plane
};

class WonderMovieTerrainService
{
public:
    virtual ~WonderMovieTerrainService() = default;
    virtual float GetHeight(float x, float y) = 0;
    // keep[i] = whether point i stays (all 1 on entry).
    virtual void CullAttachments(const WonderMovieCullPoint* points, uint32_t count, uint8_t* keep) = 0;
    // The road connection points of the wonder on the plot (offsets from the wonder's position,
    // which is the plot's centre), and their removal when the wonder goes.
    virtual void AddRoadPoints(uint64_t plotKey, const WonderMovieRoadPoint* points, uint32_t count) = 0;
    virtual void RemoveRoadPoints(uint64_t plotKey) = 0;
    // 0: nothing added.
    virtual uint64_t AddBlocker(const WonderMovieAsset& asset, const float placement[16]) = 0;
    virtual void RemoveBlocker(uint64_t handle) = 0;
};

// Where the sequence's changes go; any may be null.
struct WonderMovieSystems
{
    WonderMovieVisPort* vis = nullptr;
    WonderMovieFogPort* fog = nullptr;
    WonderMovieDecalService* decals = nullptr;
    WonderMovieTerrainService* terrain = nullptr;
};
} // namespace WonderMovies

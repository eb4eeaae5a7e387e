#pragma once
// The leader scene renderer: up to two animated figures (the leader, actor 0, before a
// background, actor 1) lit by a light rig with image-based lighting and up to three shadowed
// directional lights, with hair, texture-space skin, ambient occlusion, an optional
// environment box and a colour-key and bloom composite. One renderer; every operation on a
// null renderer does nothing. Recording runs on the main thread.
#include <cstdint>

#include "Graphics/Common/ThreadScratchBuffer.h"
#include "Graphics/Scene/Blitter.h"
#include "Graphics/Scene/Lighting/DepthResolver.h"
#include "Graphics/Scene/LeaderScreen/LeaderAO.h"
#include "Graphics/Scene/LeaderScreen/LeaderSkinRenderer.h"
#include "Types/Math/ZhqMatrixRow.h"
#include "Types/Math/ZhqVector.h"
#include "ZhqModelFramework/AnimationRequest.h"

namespace Graphics
{
class CommandStream;
}
struct LeaderHeadEntry;
struct LeaderLightRigEntry;
struct LeaderHair;

namespace LeaderSceneKinds
{
// Command-set kinds.
inline constexpr uint16_t kEnvironmentDisplay = 33;
inline constexpr uint16_t kMainPass = 31;
inline constexpr uint16_t kAdditivePass = 32;
inline constexpr uint16_t kShadowPass = 34;
inline constexpr uint16_t kDepthPass = 35;
// Draw methods.
inline constexpr uint16_t kDepthMethod = 23;
inline constexpr uint16_t kHairDepthMethod = 24;
inline constexpr uint16_t kHairDepthMethodLow = 25;
inline constexpr uint16_t kHairShadowMethod = 22;
inline constexpr uint16_t kHairMainMethod = 7;
inline constexpr uint16_t kHairMainMethodLow = 18;
inline constexpr uint16_t kGlassMethod = 8;
inline constexpr uint16_t kGlassMethodLow = 19;
inline constexpr uint16_t kEnvironmentMethod = 5;
// Material kinds of render nodes.
inline constexpr uint16_t kGlassKind = 8;
// The handle set every draw names, and its shader set.
inline constexpr uint16_t kShaderSet = 14;
inline constexpr uint16_t kHandleSetKind = 14;
inline constexpr uint16_t kComputeKind = 2;
// Binding slots of the constant sets.
inline constexpr uint16_t kViewSlot = 0;
inline constexpr uint16_t kScreenSlot = 1;
inline constexpr uint16_t kLightSlot = 2;
inline constexpr uint16_t kShadowSlot = 3;
// Texture slots of the draw descriptions.
inline constexpr uint32_t kTextureSlots = 25;
inline constexpr uint16_t kBuiltInBlackCube = 3;
inline constexpr uint16_t kBuiltInWhite = 1;
inline constexpr uint16_t kNoColorKey = 7;
} // namespace LeaderSceneKinds

// What the frame gives the renderer (built by the leader screen from the frame's targets).
struct LeaderFrameRecord
{
    uint32_t worker = 0;
    uint16_t mainColor = 0;     // multisampled
    uint16_t resolveTarget = 0; // single sample, holds the background UI on entry
    uint16_t mainDepth = 0;     // multisampled
    uint16_t singleDepth = 0;
    uint16_t mainDepthView = 0;
    uint16_t singleDepthView = 0;
    uint16_t finalOutput = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t sampleCount = 1; // -1: the largest format 24 supports
    uint32_t detailLevel = 0;
    uint32_t forceDetailTwo = 0;                       // 1: the passes draw as at detail level 2
    ZhqMatrixRow transform = ZhqMatrixRow::Identity(); // the actor transform without entry cameras
};

struct LeaderCamera
{
    ZhqMatrixRow view = ZhqMatrixRow::Identity();
    float fovDegrees = 45.0f;
    float aspect = 1.0f;
    float nearDistance = 1.0f;
    float farDistance = 10000.0f;
    float exposureScale = 1.0f;
};

// The renderer's own targets; never made by the leader screen, so all handles stay 0 there.
struct LeaderSystemTargets
{
    uint16_t backBuffer = 0;
    uint16_t primaryDepth = 0;
    uint16_t primaryDepthView = 0;
    uint16_t secondaryDepth = 0;
    uint16_t secondaryDepthView = 0;
    uint16_t resolved = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t samples = 0;
    bool created = false;

    bool Create(uint32_t width, uint32_t height);
    void Release();
};

struct LeaderLight
{
    ZhqVector3 intensity{};
    ZhqVector3 direction{}; // normalised
    ZhqMatrixRow shadowMatrix = ZhqMatrixRow::Identity();
    ZhqMatrixRow shadowInverse = ZhqMatrixRow::Identity();
    float shadowSize[2] = {};
    ZhqVector3 shadowPosition{};
    uint8_t castsShadows = 0;
};

struct LeaderLightRig
{
    static constexpr uint32_t kMaxLights = 3;
    uint16_t environmentCube = LeaderSceneKinds::kBuiltInBlackCube;
    uint16_t irradianceCube = LeaderSceneKinds::kBuiltInBlackCube;
    uint16_t strandIrradianceCube = LeaderSceneKinds::kBuiltInBlackCube;
    LeaderLight* lights = nullptr; // the entry's lights, last to first
    uint32_t lightCount = 0;
    // What the shadows were last fitted to: the same figure in the same place keeps them.
    const LeaderHeadEntry* fittedEntry = nullptr;
    ZhqMatrixRow fittedTransform = ZhqMatrixRow::Identity();
};

// How a state of an actor plays: whether a transition reaches it and for how long it runs.
// The model runtime's state graphs answer this; a hook lets fixtures give their own.
struct LeaderStateQuery
{
    // True when the instance moves from source to target in layer; duration 0 runs forever.
    bool (*findTransition)(const LeaderHeadEntry* entry, uint32_t layer, uint32_t sourceHash, uint32_t targetHash,
                           float& duration) = nullptr;
    uint32_t layers = 1;
};
void LeaderScene_SetStateQuery(const LeaderStateQuery* query);

// The animation instance of an actor: one playing state per layer.
struct LeaderAnimationLayer
{
    uint32_t state = 0; // 0: none active
    float duration = 0.0f;
    float position = 0.0f;
    bool loop = false;
};

struct LeaderActor
{
    static constexpr uint32_t kMaxLayers = 4;
    struct NodeState
    {
        uint32_t state = 0; // renderer state block, 0 when it could not be made
        const void* node = nullptr;
    };
    struct NodeList
    {
        NodeState* items = nullptr;
        uint32_t count = 0;
    };
    enum List : uint32_t
    {
        kOpaque,
        kTransparent,
        kUnwrap,
        kShadow,
        kHairUnlit, // built and released, not drawn
        kHair,
        kListCount
    };

    const LeaderHeadEntry* entry = nullptr;
    LeaderAnimationLayer layers[kMaxLayers] = {};
    uint32_t layerCount = 1;
    NodeList lists[kListCount] = {};
    ZhqMatrixRow transform = ZhqMatrixRow::Identity();
    ZhqMatrixRow projection = ZhqMatrixRow::Identity();
    ZhqMatrixRow inverseProjection = ZhqMatrixRow::Identity(); // in closed form, for the occlusion
    ZhqMatrixRow viewProjection = ZhqMatrixRow::Identity();
    uint16_t viewSet = 0;
    // The main and additive passes' sets: an instance of the scene's package holding the view
    // set and a view block (the view-projection at its start), the block the device's model
    // path views the nodes through; 0 when either could not be made (the scene's own set then).
    uint16_t viewBlock = 0;
    uint16_t viewInstance = 0;
    uint16_t viewHandleSet = 0;
    uint16_t lightSets[LeaderLightRig::kMaxLights] = {};
    // The shadow passes' sets, one per light: the light set and a view block of the light's
    // shadow matrix, through which the device's model path places the shadow nodes in the
    // light's quadrant; 0 when they could not be made.
    uint16_t lightBlocks[LeaderLightRig::kMaxLights] = {};
    uint16_t lightInstances[LeaderLightRig::kMaxLights] = {};
    uint16_t lightHandleSets[LeaderLightRig::kMaxLights] = {};
    uint16_t screenSet = 0;
    uint16_t shadowSet = 0;
    // What the light, screen and shadow sets last received. Their contents change only with the
    // camera, the rig or the targets: a set whose contents are unchanged is not mapped again
    // (a map hands out the buffer's next copy, which is then written whole).
    struct SetContents
    {
        static constexpr uint32_t kMaxBytes = 416;
        uint16_t handle = 0;
        uint16_t size = 0;
        uint8_t bytes[kMaxBytes] = {};
    };
    SetContents lightContents[LeaderLightRig::kMaxLights];
    SetContents screenContents;
    SetContents shadowContents;
    float bloomStrength = 0.0f;
    float bloomThreshold = 0.0f;
    float exposureScale = 1.0f;
    Graphics::ThreadScratchBuffer scratch{};
    uint32_t boneCount = 0;
    uint32_t hairBoneCount = 0;
    uint32_t* hairBoneIndices = nullptr;
    uint16_t boneBuffer = 0;
    bool boneRowsAtRest = false; // the bone buffer holds resting rows (poses would clear it)
    uint32_t randomCount = 0;
    // The hair constants of each wig pass, which only the entry decides: filled when the
    // actor is set, for every draw of every frame.
    uint8_t (*hairConstants)[144] = nullptr;
    // The entry's camera, which only the entry decides either: worked out when the actor is set.
    struct EntryCamera
    {
        ZhqMatrixRow view = ZhqMatrixRow::Identity();     // mat x rotation
        ZhqMatrixRow rotation = ZhqMatrixRow::Identity(); // the actor transform with the entry camera
        ZhqVector3 position{};                            // the camera's place in the world
        float fovDegrees = 45.0f;
        float tanHalfFov = 0.41421356f;
        float nearDistance = 1.0f;
    } entryCamera;
    uint32_t audioObject = 0xFFFFFFFFu; // the sound engine's game object of the actor's sounds
    float timeStep = 0.0f;
    float previousTimeStep = 0.0f;
};

// Passed back to the leader screen once a frame.
struct LeaderActorAnimation
{
    bool active = false;
    float duration = 0.0f;
    float position = 0.0f;
};

struct LeaderSceneRenderer
{
    enum Flags : uint32_t
    {
        kReady = 1u << 0,    // a frame was rendered since the actors were last set
        kAnimated = 1u << 1, // an animation request was given since then
    };

    Graphics::CommandStream* stream = nullptr;
    uint16_t shaderInstance = 0;
    uint16_t handleSet = 0; // "LeaderTest"
    uint16_t computeInstance = 0;
    uint16_t computeBinding = 0; // "LeaderCompute"
    LeaderSkinRenderer skin;
    uint32_t boxVertices = 0;
    uint32_t boxIndices = 0;
    LeaderSystemTargets targets;
    LeaderAO ambientOcclusion;
    LeaderActor* actors[2] = {};
    LeaderLightRig* rig = nullptr;
    float offset[2] = {};
    uint32_t width = 0;
    uint32_t height = 0;
    Blitter blitter;
    Lighting::DepthResolver resolver;
    uint32_t flags = 0;
    uint16_t colorKey = LeaderSceneKinds::kNoColorKey;
    uint32_t colorKeyOverride = 0;
    uint16_t filmGrain = 0; // actor 0's, for this frame
};

// Shared resources of every renderer: the shadow map, random lookup map, hair control points,
// clump positions and coverage masks.
struct LeaderSharedResources
{
    static constexpr uint32_t kShadowMapSize = 8192;
    static constexpr uint32_t kRandomCount = 1024;
    static constexpr uint32_t kHairPointStride = 36;
    static constexpr uint32_t kClumpCount = 300;
    uint16_t shadowDepth = 0;
    uint16_t shadowTexture = 0;
    uint16_t randomMap = 0;
    uint16_t hairPoints = 0;
    uint32_t hairPointCount = 0;
    uint16_t clumpPositions = 0;
    uint16_t coverageMasks = 0;
    uint32_t coverageSamples = 0;
    bool ownShadowMap = false;
};
const LeaderSharedResources& LeaderScene_GetSharedResources();
// Clump positions (two floats of each 16-byte entry used): entry 0 the centre, entry 1 (1, 1),
// the rest spread over the unit disc. Rows of 32 masks, row i with i of the low samples bits set.
void LeaderScene_BuildClumpPositions(float (*out)[4], uint32_t count);
void LeaderScene_BuildCoverageMasks(uint32_t* out, uint32_t samples);

void LeaderScene_CreateSharedResources(uint32_t worker, uint16_t shadowTexture, uint16_t shadowDepth,
                                       bool ownShadowMap);
void LeaderScene_DestroySharedResources();

LeaderSceneRenderer* LeaderScene_Create(uint32_t width, uint32_t height, bool ownTargets);
void LeaderScene_Destroy(LeaderSceneRenderer* renderer);

void LeaderScene_SetActor(LeaderSceneRenderer* renderer, const LeaderHeadEntry* entry, uint32_t slot,
                          uint16_t colorKey);
void LeaderScene_ReleaseActor(LeaderSceneRenderer* renderer, uint32_t slot);
const LeaderHeadEntry* LeaderScene_GetActorEntry(const LeaderSceneRenderer* renderer, uint32_t slot);
// A rig whose light count exceeds its stored lights is refused (the scene is then unlit).
void LeaderScene_SetLightRig(LeaderSceneRenderer* renderer, const LeaderLightRigEntry* rig);
void LeaderScene_DropLightRig(LeaderSceneRenderer* renderer);
void LeaderScene_RequestAnimation(LeaderSceneRenderer* renderer, uint32_t slot,
                                  const ZhqModelFramework::AnimationRequest& request);
void LeaderScene_ClearFlags(LeaderSceneRenderer* renderer);
bool LeaderScene_IsReady(const LeaderSceneRenderer* renderer);
void LeaderScene_SetTimeStep(LeaderSceneRenderer* renderer, float timeStep);
// Actor 0's first layer.
LeaderActorAnimation LeaderScene_GetAnimationState(const LeaderSceneRenderer* renderer);
void LeaderScene_SetPosition(LeaderSceneRenderer* renderer, float x, float y);
void LeaderScene_SetColorKeyOverride(LeaderSceneRenderer* renderer, uint32_t nameHash);
bool LeaderScene_ToggleAmbientOcclusion(LeaderSceneRenderer* renderer);
void LeaderScene_Resize(LeaderSceneRenderer* renderer, bool skin, bool targets, const LeaderFrameRecord* frame,
                        uint32_t width, uint32_t height, bool ownTargets);
void LeaderScene_Render(LeaderSceneRenderer* renderer, const float clearColor[4], const LeaderFrameRecord& frame,
                        const LeaderCamera& camera, const BloomMipChain* bloom, bool ownTargets, bool environment,
                        bool useEntryCamera, bool bloomDisabled);

// The steps of a frame (LeaderPasses.cpp); each does nothing for a null actor.
namespace LeaderPasses
{
struct Targets
{
    uint16_t color = 0;
    uint16_t depth = 0;
    uint32_t drawMode = 0; // 0, 1 or 2
};
uint16_t MainMethod(uint16_t kind, bool forceTransparency, uint32_t drawMode);
void DepthPrePass(LeaderSceneRenderer& renderer, const LeaderActor* actor, const Targets& targets);
void MainPasses(LeaderSceneRenderer& renderer, const LeaderActor* actor, const Targets& targets);
void ShadowPass(LeaderSceneRenderer& renderer, const LeaderActor* actor, uint32_t shadowMapSize, bool hair);
void HairDepthPass(LeaderSceneRenderer& renderer, const LeaderActor* actor, const Targets& targets);
void HairPointTransform(LeaderSceneRenderer& renderer, const LeaderActor* actor);
// "Leader Skin Initial Offscreen Render" and "Leader Skin Blur Width".
void SkinPasses(LeaderSceneRenderer& renderer, const LeaderActor* actor);
// Fits each light's shadow to the points in the transform.
void FitShadows(LeaderLightRig& rig, const ZhqVector3* points, uint32_t count, const ZhqMatrixRow& transform);
// The 144 bytes of a wig pass's draws.
void FillHairConstants(uint8_t* out, const LeaderHair& hair, uint32_t randomCount, uint32_t totalPoints);
} // namespace LeaderPasses

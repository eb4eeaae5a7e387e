// The leader scene's resources: the shared buffers, the renderer and its own targets, the
// actors with their state blocks, the light rig and the animation requests.
#include "Graphics/Scene/LeaderScreen/LeaderScene.h"

#include "Audio/LLAudio.h"
#include "BLP/Entries/LeaderEntryReflection.h"
#include "BLP/Package/Hash.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Libraries/LeaderHeadLibrary.h"
#include "Graphics/Libraries/LeaderScreenLibraries.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/LeaderScreen/LeaderQuads.h"
#include "Graphics/Scene/LeaderScreen/LeaderSceneCommon.h"
#include "Platform/Log.h"
#include "Types/Math/TinyMT.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
using namespace LeaderSceneKinds;
using namespace LeaderSceneDetail;

constexpr uint32_t kDepthFormat = 45;
constexpr uint32_t kShadowFormat = 55;
constexpr uint32_t kCoverageFormat = 42;
constexpr uint32_t kBoxVertexFormat = 20;
// Half the edge of the box built in LeaderScene_Create, whose corners run from -2000 to 2000 on
// each axis, so the cube is 4000 units wide and centred on the origin.
constexpr float kBoxHalfSize = 2000.0f;
// One bone row is 48 bytes, which is three rows of four floats. LeaderScene_SetActor sizes the
// bone buffer in these units.
constexpr uint32_t kBoneRowBytes = 48;
constexpr uint32_t kLightSetBytes = 864; // rows 0-3, 8-12, 14 and 22-25 are written
constexpr uint32_t kViewSetBytes = 864;
constexpr uint32_t kSmallSetBytes = 16;
// Room for exactly one 4x4 float matrix: 16 values of 4 bytes.
constexpr uint32_t kViewBlockBytes = 64;

// The one installed query, created with default members on first use. LeaderScene_SetStateQuery
// overwrites it by value, while LeaderScene_SetActor and LeaderScene_RequestAnimation read it on
// each call, so they see the latest one.
LeaderStateQuery& StateQuery()
{
    static LeaderStateQuery s_Query;
    return s_Query;
}

// Handle 0 means no texture. Zeroing the caller's variable after the release makes a second call a
// no-op, which lets the teardown functions run on partly built objects.
void ReleaseTexture(uint16_t& texture)
{
    if (texture != 0)
        Graphics::Renderer::ReleaseTexture(texture);
    texture = 0;
}

void ReleaseSet(uint16_t& set)
{
    if (set != 0)
        Graphics::Renderer::ReleaseConstantSet(set);
    set = 0;
}

// An instance of the scene's package holding `set` and a view block: the block (a
// view-projection at its start) is what the device's model path views the nodes through.
void CreateViewHandleSet(uint16_t set, uint16_t& block, uint16_t& instance, uint16_t& handleSet)
{
    // The block is handed back through the reference even when a later step fails, so the caller
    // still owns it and ReleaseViewHandleSet can free it. The instance and handle set then keep
    // the value the caller gave them.
    block = Graphics::Renderer::CreateConstantSet(2, kViewBlockBytes);
    if (set == 0 || block == 0)
        return;
    const uint16_t sets[2] = {set, block};
    // The instance gets references of its own, separate from the caller's. Each set therefore
    // carries two: the actor's, dropped by ReleaseSet, and the instance's, dropped with the
    // instance.
    for (uint16_t held : sets)
        Graphics::Renderer::AddRefConstantSet(held);
    instance = Graphics::Renderer::CreateShaderPackageInstance(sets, 2, kShaderSet);
    if (instance == 0)
    {
        // No instance took over the two references added above, so they are returned here. The
        // caller's own references to the set and the block stay as they were.
        for (uint16_t held : sets)
            Graphics::Renderer::ReleaseConstantSet(held);
        return;
    }
    handleSet = Graphics::Renderer::CreateHandleSet(kHandleSetKind, instance, nullptr, 0);
}

// Tears down in the reverse order of CreateViewHandleSet: the handle set names the instance, and
// the instance holds the block. The main constant set is not touched here, so the caller must
// release its own reference to it as well.
void ReleaseViewHandleSet(uint16_t& block, uint16_t& instance, uint16_t& handleSet)
{
    if (handleSet != 0)
        Graphics::Renderer::ReleaseHandleSet(handleSet);
    handleSet = 0;
    // The instance's last release gives back the two references it holds.
    if (instance != 0)
        Graphics::Renderer::ReleaseShaderPackageInstance(instance);
    instance = 0;
    ReleaseSet(block);
}

// Render-node state block: the node's description with the scene's textures in its slots.
uint32_t NodeState(const LeaderRenderNode& node, bool shadow, const LeaderSceneRenderer& renderer, uint16_t boneBuffer)
{
    // Works on a copy, so the description inside the loaded entry stays unchanged and can be used
    // again when the actor is rebuilt. The textures filled in below are those current at this
    // moment; a later change of handle needs a new state block.
    Graphics::DrawState state = node.m_State;
    const LeaderLightRig* rig = renderer.rig;
    if (shadow)
    {
        // Slot 8 holds the shadow map in the other branch. A shadow draw renders depth, so it gets
        // neither that map nor the two lighting cubes.
        state.textures[1] = state.textures[3] = state.textures[8] = 0;
    }
    else
    {
        state.textures[1] = rig ? rig->irradianceCube : kBuiltInBlackCube;
        state.textures[3] = rig ? rig->environmentCube : kBuiltInBlackCube;
        state.textures[4] = renderer.skin.accumulation;
        state.textures[8] = Shared().shadowTexture;
        state.textures[9] = renderer.ambientOcclusion.first;
    }
    state.textures[21] = boneBuffer;
    // Slot 21 counts only if the count covers indices 0 to 21, hence at least 22. A node that
    // declares 12 textures is raised to 22, and one that declares 30 keeps its 30.
    if (state.textureCount < 22)
        state.textureCount = 22;
    return Graphics::Renderer::CreateStateBlock(state);
}

// Releases the state blocks before the array that holds their handles, then resets the list to
// empty so that it can be freed again or refilled. The nodes and hairs the items point to belong
// to the entry and are left alone.
void FreeList(LeaderActor::NodeList& list)
{
    for (uint32_t i = 0; i < list.count; ++i)
        if (list.items[i].state != 0)
            Graphics::Renderer::ReleaseStateBlock(list.items[i].state);
    delete[] list.items;
    list = LeaderActor::NodeList{};
}

// Fills a list that must be empty on entry, since the old items pointer is overwritten without
// being freed. A missing group or a failed allocation gives a list with count 0, which later loops
// simply walk past.
void BuildNodeList(LeaderActor::NodeList& list, const LeaderHeadEntry& entry, LeaderHeadEntry::Group group,
                   const LeaderSceneRenderer& renderer, uint16_t boneBuffer)
{
    const uint32_t count = entry.m_pGroups[group] ? entry.m_nGroupCounts[group] : 0;
    list.items = count ? new (std::nothrow) LeaderActor::NodeState[count] : nullptr;
    list.count = list.items ? count : 0;
    for (uint32_t i = 0; i < list.count; ++i)
    {
        const LeaderRenderNode& node = entry.m_pGroups[group][i];
        // Points into the entry's own array instead of copying the node, so the entry has to
        // outlive the actor.
        list.items[i].node = &node;
        list.items[i].state = NodeState(node, group == LeaderHeadEntry::kShadow, renderer, boneBuffer);
    }
}

// The hair draws of each wig pass: no vertex or index buffer, two triangles per segment of
// every hair of a clump; the lit form adds the strand cube, shadows, occlusion and grain.
void BuildHairStates(LeaderActor& actor, const LeaderSceneRenderer& renderer)
{
    // Both lists and the constants are freed first, so the function can run again on an actor that
    // already has them. It reads the entry, randomCount and boneBuffer of the actor, which must be
    // set before the call.
    FreeList(actor.lists[LeaderActor::kHairUnlit]);
    FreeList(actor.lists[LeaderActor::kHair]);
    delete[] actor.hairConstants;
    actor.hairConstants = nullptr;
    const LeaderHeadEntry& entry = *actor.entry;
    const uint32_t count = entry.m_pHairs ? entry.m_nHairCount : 0;
    if (count == 0)
        return;
    LeaderActor::NodeList& unlit = actor.lists[LeaderActor::kHairUnlit];
    LeaderActor::NodeList& lit = actor.lists[LeaderActor::kHair];
    unlit.items = new (std::nothrow) LeaderActor::NodeState[count];
    lit.items = new (std::nothrow) LeaderActor::NodeState[count];
    // The two lists are parallel, with index i naming the same hair in both, so they exist
    // together or not at all. Deleting the one that is null does nothing.
    if (!unlit.items || !lit.items)
    {
        delete[] unlit.items;
        delete[] lit.items;
        unlit = lit = LeaderActor::NodeList{};
        return;
    }
    unlit.count = lit.count = count;
    // One block of 144 bytes per hair, at the same index as in the two lists. If this allocation
    // fails the pointer stays null and the state blocks are still built, so a reader has to check
    // the pointer.
    actor.hairConstants = new (std::nothrow) uint8_t[count][144];
    for (uint32_t i = 0; actor.hairConstants && i < count; ++i)
        LeaderPasses::FillHairConstants(actor.hairConstants[i], entry.m_pHairs[i], actor.randomCount,
                                        entry.m_nStrandBufferSize);
    const LeaderLightRig* rig = renderer.rig;
    for (uint32_t i = 0; i < count; ++i)
    {
        const LeaderHair& hair = entry.m_pHairs[i];
        Graphics::DrawState state = {};
        state.shaderPackage = kShaderSet;
        // Two triangles per segment per hair: 8 segments and 50 hairs give 800 primitives. The
        // product is formed in 64 bits and its low 32 bits are kept.
        state.primitiveCount = uint32_t(uint64_t(hair.nSegments) * hair.nHairsPerClump * 2 & 0xFFFFFFFFu);
        state.textureCount = kTextureSlots;
        state.textures[3] = rig ? rig->environmentCube : kBuiltInBlackCube;
        state.textures[17] = Shared().hairPoints;
        state.textures[18] = Shared().clumpPositions;
        state.textures[19] = hair.hClumpProfile;
        state.textures[20] = Shared().randomMap;
        state.textures[21] = actor.boneBuffer;
        // The unlit block is created before the lit textures are added to the same description.
        // Moving this line below them would give the unlit pass the shadow, occlusion and grain
        // slots too.
        unlit.items[i] = {Graphics::Renderer::CreateStateBlock(state), &hair};
        state.textures[2] = rig ? rig->strandIrradianceCube : kBuiltInBlackCube;
        state.textures[8] = Shared().shadowTexture;
        state.textures[9] = renderer.ambientOcclusion.first;
        // Grain needs both the entry's flag and a texture handle. Otherwise the built-in white
        // texture fills the slot, so it is never left empty.
        state.textures[24] = entry.m_bHasFilmGrain && entry.m_hFilmGrain ? entry.m_hFilmGrain : kBuiltInWhite;
        lit.items[i] = {Graphics::Renderer::CreateStateBlock(state), &hair};
    }
}

// Grows the hair point buffer shared by both actor slots and never shrinks it. Starting from 1024
// points, a request for 1500 recreates it at 1500 and a later one for 800 returns at once. If
// recreation fails, the recorded count keeps its old value, so the next larger request tries
// again.
void EnsureHairPoints(uint32_t points)
{
    LeaderSharedResources& shared = Shared();
    if (points <= shared.hairPointCount && shared.hairPoints != 0)
        return;
    if (shared.hairPoints == 0)
        shared.hairPoints =
            Graphics::Renderer::CreateStructuredBuffer(3, LeaderSharedResources::kHairPointStride, points, nullptr, 0);
    else if (!Graphics::Renderer::RecreateStructuredBuffer(shared.hairPoints, 3,
                                                           LeaderSharedResources::kHairPointStride, points, nullptr, 0))
        return;
    if (shared.hairPoints != 0)
        shared.hairPointCount = points;
}

// Frees what the actor owns but not the actor itself, which LeaderScene_ReleaseActor deletes
// afterwards. The view and light handle sets go before the constant sets they were built on. Each
// step accepts a resource that was never created, so an actor whose creation partly failed can be
// passed too.
void ReleaseActorResources(LeaderActor& actor)
{
    actor.entry = nullptr;
    for (LeaderActor::NodeList& list : actor.lists)
        FreeList(list);
    ReleaseViewHandleSet(actor.viewBlock, actor.viewInstance, actor.viewHandleSet);
    for (uint32_t i = 0; i < LeaderLightRig::kMaxLights; ++i)
        ReleaseViewHandleSet(actor.lightBlocks[i], actor.lightInstances[i], actor.lightHandleSets[i]);
    ReleaseSet(actor.viewSet);
    for (uint16_t& set : actor.lightSets)
        ReleaseSet(set);
    ReleaseSet(actor.screenSet);
    ReleaseSet(actor.shadowSet);
    delete[] actor.hairBoneIndices;
    actor.hairBoneIndices = nullptr;
    delete[] actor.hairConstants;
    actor.hairConstants = nullptr;
    ReleaseTexture(actor.boneBuffer);
    if (actor.audioObject != LLAudio::kInvalidId)
        LLAudio::UnregisterGameObject(actor.audioObject);
    actor.audioObject = LLAudio::kInvalidId;
    actor.scratch.Release();
}

// Frees the light array and the rig. The cube handles in the rig are plain copies from the entry,
// taken without adding a reference, so none is released here.
void FreeRig(LeaderSceneRenderer& renderer)
{
    if (renderer.rig == nullptr)
        return;
    delete[] renderer.rig->lights;
    delete renderer.rig;
    renderer.rig = nullptr;
}

} // namespace

namespace LeaderSceneDetail
{
// Returns the same object each time. LeaderScene_DestroySharedResources resets its contents in
// place, so a reference to it stays valid, but handles copied out of it, such as those in the
// state blocks, do not follow the change.
LeaderSharedResources& Shared()
{
    static LeaderSharedResources s_Shared;
    return s_Shared;
}

// Skips the submit when there is no stream or when the caller's recording produced kNoRecord, so
// callers can pass the result on without testing it.
void SubmitSingle(Graphics::CommandStream* stream, uint32_t set)
{
    if (stream != nullptr && set != Graphics::kNoRecord)
        stream->Submit(set);
}

uint32_t MaxSamples()
{
    const uint32_t samples = Graphics::Renderer::GetMaxMSAASampleCount(kBackBufferFormat);
    // A reported maximum of 0 becomes 1, so callers can use the result as a divisor or a target's
    // sample count.
    return samples == 0 ? 1 : samples;
}

// A negative setting asks for the device maximum and 0 means no multisampling. Thus -1 on a device
// with 8 samples gives 8, 0 gives 1, and 4 gives 4. Positive values are not checked against the
// device.
uint32_t SampleCount(int32_t given)
{
    return given < 0 ? MaxSamples() : given == 0 ? 1u : uint32_t(given);
}
} // namespace LeaderSceneDetail

// ---- shared resources

const LeaderSharedResources& LeaderScene_GetSharedResources()
{
    return Shared();
}

void LeaderScene_SetStateQuery(const LeaderStateQuery* query)
{
    // The query is copied, so the caller's structure need not outlive the call. Null restores the
    // defaults. Actors that exist already keep the layer count they were created with.
    StateQuery() = query ? *query : LeaderStateQuery{};
}

void LeaderScene_BuildClumpPositions(float (*out)[4], uint32_t count)
{
    // The fixed seed makes the table the same on each run.
    Math::TinyMT random(0);
    for (uint32_t i = 0; i < count; ++i)
    {
        out[i][2] = out[i][3] = 0.0f;
        // The first two entries are fixed at (0, 0) and (1, 1) and draw no random numbers, so the
        // random sequence starts with entry 2.
        if (i < 2)
        {
            out[i][0] = out[i][1] = float(i);
            continue;
        }
        const float u = random.NextFloat();
        const float v = random.NextFloat();
        const float a = 6.2831853f * v;
        // The square root spreads the points evenly over the area of the unit disc. With u = 0.25
        // the radius is 0.5, and the disc inside that radius holds a quarter of the area; using u
        // itself as the radius would crowd the centre.
        out[i][0] = std::cos(a) * std::sqrt(u);
        out[i][1] = std::sin(a) * std::sqrt(u);
    }
}

// Writes samples + 1 rows of 32 masks, where each mask in row r has exactly r of the low `samples`
// bits set. Row 0 is all zero and the last row is full. With 4 samples that is 5 * 32 = 160
// values, which `out` must have room for. For 0 or more than 32 samples nothing is written, since
// a mask has 32 bits.
void LeaderScene_BuildCoverageMasks(uint32_t* out, uint32_t samples)
{
    if (samples == 0 || samples > 32)
        return;
    Math::TinyMT random(0);
    for (uint32_t row = 0; row <= samples; ++row)
        for (uint32_t m = 0; m < 32; ++m)
        {
            uint32_t mask = 0;
            for (uint32_t bit = 0; bit < row; ++bit)
            {
                uint32_t drawn = random.NextUInt() % samples;
                // Draws again until a free bit turns up, so no bit is counted twice. This ends
                // because at most row - 1 bits are taken and row never exceeds samples.
                while (mask & (1u << drawn))
                    drawn = random.NextUInt() % samples;
                mask |= 1u << drawn;
            }
            out[row * 32 + m] = mask;
        }
}

void LeaderScene_CreateSharedResources(uint32_t, uint16_t shadowTexture, uint16_t shadowDepth, bool ownShadowMap)
{
    // The entry types are known by name before a leader package loads. Built by their own
    // library: descriptors instantiated here could differ from its wrappers'.
    BLP::RegisterLeaderEntryDescriptors();
    // Releases what an earlier call made, which allows repeated calls. It must come before
    // ownShadowMap is stored: the old flag decides whether the old shadow map is released, and the
    // reset clears the structure. Actors have to be built after this function, because their state
    // blocks copy the handles made here.
    LeaderScene_DestroySharedResources();
    LeaderSharedResources& shared = Shared();
    shared.ownShadowMap = ownShadowMap;
    if (ownShadowMap)
    {
        Graphics::DepthTargetDesc desc;
        desc.width = desc.height = LeaderSharedResources::kShadowMapSize;
        desc.format = kShadowFormat;
        shared.shadowDepth = Graphics::Renderer::CreateDepthTarget(desc, 0);
        shared.shadowTexture =
            shared.shadowDepth
                ? Graphics::Renderer::CreateTextureFromDepthTarget(shared.shadowDepth, "Shadowmap bindable texture")
                : 0;
    }
    else
    {
        // These handles are borrowed from the caller. With ownShadowMap false,
        // LeaderScene_DestroySharedResources forgets them without releasing them.
        shared.shadowTexture = shadowTexture;
        shared.shadowDepth = shadowDepth;
    }
    float random[LeaderSharedResources::kRandomCount];
    // Fills from the last element down, so the first value drawn lands at the end of the table.
    for (uint32_t i = LeaderSharedResources::kRandomCount; i-- > 0;)
        random[i] = float(std::rand()) * (1.0f / 32767.0f);
    shared.randomMap = Graphics::Renderer::CreateStructuredBuffer(0, 4, LeaderSharedResources::kRandomCount, random, 0);
    shared.hairPoints =
        Graphics::Renderer::CreateStructuredBuffer(3, LeaderSharedResources::kHairPointStride, 1024, nullptr, 0);
    shared.hairPointCount = shared.hairPoints ? 1024 : 0;
    float clumps[LeaderSharedResources::kClumpCount][4];
    LeaderScene_BuildClumpPositions(clumps, LeaderSharedResources::kClumpCount);
    shared.clumpPositions =
        Graphics::Renderer::CreateStructuredBuffer(0, 16, LeaderSharedResources::kClumpCount, clumps, 0);
    // Capped at 32 to fit a 32-bit mask and the table below, which has 33 rows for this largest
    // case. At 8 samples, 9 * 32 = 288 of its entries are uploaded.
    shared.coverageSamples = MaxSamples() > 32 ? 32 : MaxSamples();
    uint32_t masks[33 * 32] = {};
    LeaderScene_BuildCoverageMasks(masks, shared.coverageSamples);
    shared.coverageMasks =
        Graphics::Renderer::CreateTypedBuffer(0, kCoverageFormat, (shared.coverageSamples + 1) * 32, masks, 0);
}

void LeaderScene_DestroySharedResources()
{
    LeaderSharedResources& shared = Shared();
    ReleaseTexture(shared.coverageMasks);
    ReleaseTexture(shared.randomMap);
    ReleaseTexture(shared.hairPoints);
    ReleaseTexture(shared.clumpPositions);
    if (shared.ownShadowMap)
    {
        ReleaseTexture(shared.shadowTexture);
        if (shared.shadowDepth != 0)
            Graphics::Renderer::ReleaseDepthTarget(shared.shadowDepth);
    }
    shared = LeaderSharedResources{};
}

// ---- own targets

bool LeaderSystemTargets::Create(uint32_t w, uint32_t h)
{
    // Release resets the whole structure, so it has to run before any member is set.
    Release();
    samples = MaxSamples();
    const uint32_t colorQuality = Graphics::Renderer::GetMSAAQualityLevels(kBackBufferFormat, samples);
    const uint32_t depthQuality = Graphics::Renderer::GetMSAAQualityLevels(kDepthFormat, samples);
    // Colour and depth targets that are bound together must agree in sample count and quality, so
    // the smaller number of levels serves both. Quality counts from 0: with 8 colour and 4 depth
    // levels the result is 3, and with no levels reported it is 0.
    const uint32_t levels = colorQuality < depthQuality ? colorQuality : depthQuality;
    const uint32_t quality = levels > 0 ? levels - 1 : 0;
    Graphics::RenderTextureDesc color;
    color.width = w;
    color.height = h;
    color.samples = samples;
    color.quality = quality;
    color.format = kBackBufferFormat;
    backBuffer = Graphics::Renderer::CreateRenderTexture(color, "Leader System Backbuffer", 0);
    // The same description is reused with one sample for the resolve destination, as the depth
    // description is below for the secondary depth.
    color.samples = 1;
    color.quality = 0;
    resolved = Graphics::Renderer::CreateRenderTexture(color, "Leader System Resolved Buffer", 0);
    Graphics::DepthTargetDesc depth;
    depth.width = w;
    depth.height = h;
    depth.samples = samples;
    depth.quality = quality;
    depth.format = kDepthFormat;
    primaryDepth = Graphics::Renderer::CreateDepthTarget(depth, 0);
    primaryDepthView =
        primaryDepth ? Graphics::Renderer::CreateTextureFromDepthTarget(primaryDepth, "PrimaryDepth") : 0;
    depth.samples = 1;
    depth.quality = 0;
    secondaryDepth = Graphics::Renderer::CreateDepthTarget(depth, 0);
    secondaryDepthView =
        secondaryDepth ? Graphics::Renderer::CreateTextureFromDepthTarget(secondaryDepth, "SecondaryDepth") : 0;
    width = w;
    height = h;
    // Tells whether the four targets themselves exist; the two depth views are not part of the
    // test. After a failure the targets that were made are kept until Release.
    created = backBuffer && resolved && primaryDepth && secondaryDepth;
    return created;
}

// The views made from the depth targets are released before the targets. The final assignment
// clears the handles, the size and the created flag together, so calling this twice does no harm.
void LeaderSystemTargets::Release()
{
    ReleaseTexture(backBuffer);
    ReleaseTexture(resolved);
    ReleaseTexture(primaryDepthView);
    ReleaseTexture(secondaryDepthView);
    if (primaryDepth != 0)
        Graphics::Renderer::ReleaseDepthTarget(primaryDepth);
    if (secondaryDepth != 0)
        Graphics::Renderer::ReleaseDepthTarget(secondaryDepth);
    *this = LeaderSystemTargets{};
}

// ---- the renderer

LeaderSceneRenderer* LeaderScene_Create(uint32_t width, uint32_t height, bool ownTargets)
{
    // Value initialisation gives the actors, the rig and the handles their empty values, which the
    // later null and zero tests rely on. Null is returned only if this allocation fails; a
    // resource that fails below leaves its own handle empty.
    auto* renderer = new (std::nothrow) LeaderSceneRenderer();
    if (renderer == nullptr)
        return nullptr;
    Graphics::CommandStreamDesc desc = {};
    desc.nodeDraws = 1024;
    desc.nodeConstantBudget = 295024;
    desc.commandSets = 48;
    desc.dispatchRecords = 1;
    desc.stateRecords = 10;
    desc.dispatchDescs = 1;
    renderer->stream = Graphics::CommandStream::Create(desc, 0);
    renderer->shaderInstance = Graphics::Renderer::CreateShaderPackageInstance(nullptr, 0, kShaderSet);
    renderer->handleSet =
        renderer->shaderInstance
            ? Graphics::Renderer::CreateHandleSet(kHandleSetKind, renderer->shaderInstance, nullptr, 0)
            : 0;
    renderer->computeInstance = Graphics::Renderer::CreateComputePackageInstance(nullptr, 0, kComputeKind);
    // A second name for the same instance without a reference of its own, so LeaderScene_Destroy
    // releases computeInstance alone.
    renderer->computeBinding = renderer->computeInstance;
    renderer->skin.Create();
    const float h = kBoxHalfSize;
    // Eight corners of three floats: 0 to 3 form the face at z = -h and 4 to 7 the one at z = h,
    // in the same order around. The 36 indices below join them into two triangles for each of the
    // six faces.
    const float corners[24] = {-h, -h, -h, h, -h, -h, h, h, -h, -h, h, -h, -h, -h, h, h, -h, h, h, h, h, -h, h, h};
    renderer->boxVertices = LeaderQuads::CreateVertices(kBoxVertexFormat, corners, 8, 3);
    const uint16_t boxIndices[36] = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1,
                                     1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3, 3, 7, 4, 3, 4, 0};
    renderer->boxIndices = Graphics::Renderer::CreateIndexBuffer(0, 0, 36, boxIndices, 0, 0);
    if (ownTargets)
        renderer->targets.Create(width, height);
    renderer->colorKey = kNoColorKey;
    renderer->colorKeyOverride = 0;
    renderer->ambientOcclusion.Create(width, height);
    renderer->blitter.Create(32);
    renderer->resolver.Create(1);
    renderer->width = width;
    renderer->height = height;
    renderer->flags = LeaderSceneRenderer::kReady | LeaderSceneRenderer::kAnimated;
    return renderer;
}

void LeaderScene_Destroy(LeaderSceneRenderer* renderer)
{
    if (renderer == nullptr)
        return;
    // The rig and both actors go first, since the actors' state blocks name textures of the skin
    // and occlusion members destroyed below. The renderer must not be used after this call.
    LeaderScene_DropLightRig(renderer);
    LeaderScene_ReleaseActor(renderer, 0);
    LeaderScene_ReleaseActor(renderer, 1);
    renderer->blitter.Destroy();
    renderer->resolver.Destroy();
    renderer->ambientOcclusion.Destroy();
    renderer->skin.Destroy();
    renderer->targets.Release();
    if (renderer->boxVertices != 0)
        Graphics::Renderer::ReleaseVertexBuffer(renderer->boxVertices);
    if (renderer->boxIndices != 0)
        Graphics::Renderer::ReleaseIndexBuffer(renderer->boxIndices);
    if (renderer->handleSet != 0)
        Graphics::Renderer::ReleaseHandleSet(renderer->handleSet);
    if (renderer->shaderInstance != 0)
        Graphics::Renderer::ReleaseShaderPackageInstance(renderer->shaderInstance);
    if (renderer->computeInstance != 0)
        Graphics::Renderer::ReleaseComputePackageInstance(renderer->computeInstance);
    if (renderer->stream != nullptr)
        Graphics::CommandStream::Destroy(renderer->stream);
    delete renderer;
}

// Builds a new actor for slot 0 or 1 from an entry that the caller keeps alive. The old actor is
// released first, so a failed allocation leaves the slot empty. The state blocks copy texture
// handles from the rig, the skin, the occlusion pass and the shared resources, so those should be
// in place beforehand.
void LeaderScene_SetActor(LeaderSceneRenderer* renderer, const LeaderHeadEntry* entry, uint32_t slot, uint16_t colorKey)
{
    if (renderer == nullptr || entry == nullptr || slot > 1)
        return;
    LeaderScene_ReleaseActor(renderer, slot);
    auto* actor = new (std::nothrow) LeaderActor();
    if (actor == nullptr)
        return;
    actor->entry = entry;
    // Clamps the number of layers to between 1 and kMaxLayers; a query that reports 0 layers still
    // gives one.
    actor->layerCount = StateQuery().layers == 0                        ? 1
                        : StateQuery().layers > LeaderActor::kMaxLayers ? LeaderActor::kMaxLayers
                                                                        : StateQuery().layers;
    // Three transform elements make one bone row, so 90 elements are 30 bones.
    actor->boneCount = entry->m_Binding.GetTransformElementCount() / 3;
    // Takes the largest bone count of any hair, not the sum, so the hairs share one range of rows
    // in the bone buffer.
    for (uint32_t i = 0; entry->m_pHairs && i < entry->m_nHairCount; ++i)
        if (entry->m_pHairs[i].nBoneTransformCount > actor->hairBoneCount)
            actor->hairBoneCount = entry->m_pHairs[i].nBoneTransformCount;
    if (actor->hairBoneCount > 0)
    {
        actor->hairBoneIndices = new (std::nothrow) uint32_t[actor->hairBoneCount];
        // An identity table, 0 to hairBoneCount - 1. It stays null if there are no hair bones or
        // the allocation fails.
        for (uint32_t i = 0; actor->hairBoneIndices && i < actor->hairBoneCount; ++i)
            actor->hairBoneIndices[i] = i;
    }
    actor->scratch.Init();
    // Room for the model's bones, the widest hair's bones and one more row. With 30 and 12 that is
    // 43 rows, and the extra row keeps the size above zero when an entry has no bones. It comes
    // before the node lists because their state blocks name this buffer.
    actor->boneBuffer = Graphics::Renderer::CreateStructuredBuffer(
        1, kBoneRowBytes, actor->boneCount + actor->hairBoneCount + 1, nullptr, 0);
    actor->randomCount = LeaderSharedResources::kRandomCount;
    actor->audioObject = LLAudio::RegisterGameObject();
    // Must run before BuildHairStates, which copies the handle of the hair point buffer into its
    // state blocks.
    EnsureHairPoints(entry->m_nStrandBufferSize);
    BuildNodeList(actor->lists[LeaderActor::kOpaque], *entry, LeaderHeadEntry::kRender, *renderer, actor->boneBuffer);
    BuildNodeList(actor->lists[LeaderActor::kShadow], *entry, LeaderHeadEntry::kShadow, *renderer, actor->boneBuffer);
    BuildNodeList(actor->lists[LeaderActor::kUnwrap], *entry, LeaderHeadEntry::kUnwrap, *renderer, actor->boneBuffer);
    BuildNodeList(actor->lists[LeaderActor::kTransparent], *entry, LeaderHeadEntry::kTransparent, *renderer,
                  actor->boneBuffer);
    actor->viewSet = Graphics::Renderer::CreateConstantSet(2, kViewSetBytes);
    CreateViewHandleSet(actor->viewSet, actor->viewBlock, actor->viewInstance, actor->viewHandleSet);
    for (uint32_t i = 0; i < LeaderLightRig::kMaxLights; ++i)
    {
        actor->lightSets[i] = Graphics::Renderer::CreateConstantSet(2, kLightSetBytes);
        CreateViewHandleSet(actor->lightSets[i], actor->lightBlocks[i], actor->lightInstances[i],
                            actor->lightHandleSets[i]);
    }
    actor->screenSet = Graphics::Renderer::CreateConstantSet(2, kSmallSetBytes);
    actor->shadowSet = Graphics::Renderer::CreateConstantSet(2, kSmallSetBytes);
    actor->bloomStrength = entry->m_fBloomStrength;
    actor->bloomThreshold = entry->m_fBloomThreshold;
    // The range is in powers of two: 0 gives a scale of 1, 1 gives 0.5 and 2 gives 0.25.
    actor->exposureScale = 1.0f / std::exp2(entry->m_fExtraExposureRange);
    BuildEntryCamera(*actor);
    renderer->actors[slot] = actor;
    if (slot == 0)
    {
        // The renderer has a single colour key, which follows slot 0; the key passed with slot 1
        // is ignored.
        renderer->colorKey = colorKey;
        // A new leader, even at the old one's address, has its shadows fitted again.
        if (renderer->rig != nullptr)
            renderer->rig->fittedEntry = nullptr;
    }
    BuildHairStates(*actor, *renderer);
}

void LeaderScene_ReleaseActor(LeaderSceneRenderer* renderer, uint32_t slot)
{
    if (renderer == nullptr || slot > 1 || renderer->actors[slot] == nullptr)
        return;
    ReleaseActorResources(*renderer->actors[slot]);
    delete renderer->actors[slot];
    renderer->actors[slot] = nullptr;
}

const LeaderHeadEntry* LeaderScene_GetActorEntry(const LeaderSceneRenderer* renderer, uint32_t slot)
{
    return renderer && slot < 2 && renderer->actors[slot] ? renderer->actors[slot]->entry : nullptr;
}

// Replaces the rig with one copied from the entry. A null entry still leaves a rig, holding its
// default members, so the state blocks then take cube handles from it and not the built-in black
// ones, which stand in when there is no rig. State blocks built earlier keep the cubes they were
// built with.
void LeaderScene_SetLightRig(LeaderSceneRenderer* renderer, const LeaderLightRigEntry* entry)
{
    if (renderer == nullptr)
        return;
    FreeRig(*renderer);
    auto* rig = new (std::nothrow) LeaderLightRig();
    if (rig == nullptr)
        return;
    renderer->rig = rig;
    if (entry == nullptr)
        return;
    rig->environmentCube = entry->m_hEnvironmentCube;
    rig->irradianceCube = entry->m_hIrradianceCube;
    rig->strandIrradianceCube = entry->m_hStrandIrradianceCube;
    if (entry->m_nLightCount > entry->m_nLightCapacity || (entry->m_nLightCount > 0 && entry->m_pLights == nullptr))
    {
        Platform::LogPrintf(u"Graphics.log", "Leader light rig: %u lights but %u stored; lit by none.\r\n",
                            entry->m_nLightCount, entry->m_nLightCapacity);
        return;
    }
    if (entry->m_nLightCount == 0)
        return;
    rig->lights = new (std::nothrow) LeaderLight[entry->m_nLightCount];
    if (rig->lights == nullptr)
        return;
    // Set only once the array exists, so a failed allocation leaves the rig without lights but
    // with its cubes.
    rig->lightCount = entry->m_nLightCount;
    for (uint32_t i = 0; i < rig->lightCount; ++i)
    {
        // The lights are stored in reverse: of three source lights, number 2 becomes light 0 and
        // number 0 becomes light 2.
        const LeaderLightRigEntry::Light& source = entry->m_pLights[rig->lightCount - 1 - i];
        LeaderLight& light = rig->lights[i];
        light.intensity = source.intensity;
        const float length = source.dir.Length();
        // Directions are scaled to length 1, so (0, 3, 4) becomes (0, 0.6, 0.8). A zero vector has
        // no direction and would divide by zero, so +Z takes its place.
        light.direction = length > 0.0f
                              ? ZhqVector3{source.dir.x / length, source.dir.y / length, source.dir.z / length}
                              : ZhqVector3{0.0f, 0.0f, 1.0f};
        light.castsShadows = source.casts_shadows ? 1 : 0;
    }
}

void LeaderScene_DropLightRig(LeaderSceneRenderer* renderer)
{
    if (renderer != nullptr)
        FreeRig(*renderer);
}

void LeaderScene_RequestAnimation(LeaderSceneRenderer* renderer, uint32_t slot,
                                  const ZhqModelFramework::AnimationRequest& request)
{
    if (renderer == nullptr)
        return;
    // Set before the slot is checked, so the renderer is marked as animated even when the slot is
    // out of range or empty.
    renderer->flags |= LeaderSceneRenderer::kAnimated;
    LeaderActor* actor = slot < 2 ? renderer->actors[slot] : nullptr;
    if (actor == nullptr)
        return;
    static const uint32_t kAny = BLP::HashName("ANY");
    const LeaderStateQuery& query = StateQuery();
    for (uint32_t l = 0; l < actor->layerCount; ++l)
    {
        float duration = 0.0f;
        bool found = true; // without state graphs every state is reached
        // Looks for a transition from the current state first and then for one that starts from
        // any state. The found transition supplies the duration through the reference; without a
        // query it stays 0.
        if (query.findTransition != nullptr)
            found =
                query.findTransition(actor->entry, l, request.nCurrentStateHash, request.nTargetStateHash, duration) ||
                query.findTransition(actor->entry, l, kAny, request.nTargetStateHash, duration);
        // A layer without a matching transition keeps its current animation, so one request may
        // change some layers and leave others running.
        if (!found)
            continue;
        LeaderAnimationLayer& layer = actor->layers[l];
        layer.state = request.nTargetStateHash;
        layer.duration = duration;
        layer.position = 0.0f;
        // Looping needs both flags: kLoop counts only when kOwnLoop says the request carries its
        // own loop setting.
        layer.loop = (request.nFlags & ZhqModelFramework::ModelPlayRequest::kOwnLoop) &&
                     (request.nFlags & ZhqModelFramework::ModelPlayRequest::kLoop);
    }
}

void LeaderScene_ClearFlags(LeaderSceneRenderer* renderer)
{
    // Clears the two flags that LeaderScene_Create sets and keeps any others. LeaderScene_IsReady
    // returns false from then on, and a later animation request brings back kAnimated but not
    // kReady.
    if (renderer != nullptr)
        renderer->flags &= ~(LeaderSceneRenderer::kReady | LeaderSceneRenderer::kAnimated);
}

bool LeaderScene_IsReady(const LeaderSceneRenderer* renderer)
{
    return renderer != nullptr && (renderer->flags & LeaderSceneRenderer::kReady) != 0;
}

void LeaderScene_SetTimeStep(LeaderSceneRenderer* renderer, float timeStep)
{
    if (renderer == nullptr)
        return;
    for (LeaderActor* actor : renderer->actors)
        if (actor != nullptr)
        {
            // The old step is saved before it is overwritten. After calls with 0.016 and then
            // 0.033, the previous step is 0.016 and the current one 0.033.
            actor->previousTimeStep = actor->timeStep;
            actor->timeStep = timeStep;
        }
}

// Reports layer 0 of the actor in slot 0 and ignores the other layers. A state hash of 0 means
// nothing was requested yet, and the default result is returned, as it is for a missing renderer
// or actor.
LeaderActorAnimation LeaderScene_GetAnimationState(const LeaderSceneRenderer* renderer)
{
    LeaderActorAnimation state;
    const LeaderActor* actor = renderer ? renderer->actors[0] : nullptr;
    if (actor == nullptr || actor->layers[0].state == 0)
        return state;
    state.active = true;
    state.duration = actor->layers[0].duration;
    state.position = actor->layers[0].position;
    return state;
}

void LeaderScene_SetPosition(LeaderSceneRenderer* renderer, float x, float y)
{
    if (renderer == nullptr)
        return;
    // Turns a pixel position into an offset from the centre of the view, with x negated and y
    // kept. At 1920 x 1080, (960, 540) gives (0, 0) and (1160, 640) gives (-200, 100). The stored
    // size is used, so a position set before a resize is not recomputed.
    renderer->offset[0] = -(x - float(renderer->width) / 2.0f);
    renderer->offset[1] = y - float(renderer->height) / 2.0f;
}

void LeaderScene_SetColorKeyOverride(LeaderSceneRenderer* renderer, uint32_t nameHash)
{
    if (renderer != nullptr)
        renderer->colorKeyOverride = nameHash;
}

bool LeaderScene_ToggleAmbientOcclusion(LeaderSceneRenderer* renderer)
{
    if (renderer == nullptr)
        return false;
    // Flips only the flag and returns its new value. The occlusion textures and the state blocks
    // that name them are left as they are.
    renderer->ambientOcclusion.enabled = !renderer->ambientOcclusion.enabled;
    return renderer->ambientOcclusion.enabled;
}

void LeaderScene_Resize(LeaderSceneRenderer* renderer, bool skin, bool targets, const LeaderFrameRecord*,
                        uint32_t width, uint32_t height, bool ownTargets)
{
    if (renderer == nullptr)
        return;
    if (targets)
    {
        // Released even when ownTargets is false, so a renderer can change from its own targets to
        // none.
        renderer->targets.Release();
        if (ownTargets)
            renderer->targets.Create(width, height);
        renderer->ambientOcclusion.Resize(width, height);
        renderer->width = width;
        renderer->height = height;
    }
    if (skin)
        renderer->skin.Create();
    // The state blocks name the occlusion and skin textures: rebuild them.
    for (uint32_t slot = 0; slot < 2 && (skin || targets); ++slot)
        if (LeaderActor* actor = renderer->actors[slot])
        {
            // The entry pointer and the key are read out first because LeaderScene_SetActor
            // deletes this actor before it builds the next one. Passing the renderer's current key
            // back leaves it unchanged.
            const LeaderHeadEntry* entry = actor->entry;
            const uint16_t key = renderer->colorKey;
            LeaderActor saved = {};
            // The animation layers are carried across the rebuild, so running animations continue
            // from their position instead of starting over. The raw copy relies on the layers
            // being plain data.
            std::memcpy(saved.layers, actor->layers, sizeof saved.layers);
            LeaderScene_SetActor(renderer, entry, slot, key);
            // The slot is read again because the actor is a new object, or null if its allocation
            // failed.
            if (renderer->actors[slot])
                std::memcpy(renderer->actors[slot]->layers, saved.layers, sizeof saved.layers);
        }
}

/*
 * Builds leader heads and light rigs from plain vectors, sets up the scene they are drawn in, and
 * turns what the renderer submitted into structs a test can compare. A test makes a LeaderStage,
 * points the renderer at a FixtureLeader's entry, records a frame and reads it with Submitted
 * before the frame is ended, because the reader walks live streams and nodes. The entries hold raw
 * pointers into their fixture's vectors, so a fixture has to outlive the frames that use it.
 */
#pragma once
// A leader head built in memory: render, transparent, unwrap and shadow nodes of chosen
// material kinds, wig passes and bounding points; and readers of what the renderer recorded.
#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/D3D12/CommandStreamD3D12.h"
#include "Graphics/D3D12/TransientPool.h"
#include "Graphics/Libraries/LeaderHeadLibrary.h"
#include "Graphics/Libraries/LeaderScreenLibraries.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/LeaderScreen/LeaderScene.h"
#include "Graphics/SubmissionList.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace LeaderTest
{
// The frame's two depth targets with their texture views, and its size, one sample a pixel.
inline void CreateFrameDepth(LeaderFrameRecord& frame, uint32_t width, uint32_t height)
{
    Graphics::DepthTargetDesc depth;
    depth.width = width;
    depth.height = height;
    frame.mainDepth = Graphics::Renderer::CreateDepthTarget(depth, 0);
    frame.singleDepth = Graphics::Renderer::CreateDepthTarget(depth, 0);
    // The views are textures made from the depth targets, so each target has to exist before its
    // view.
    frame.mainDepthView = Graphics::Renderer::CreateTextureFromDepthTarget(frame.mainDepth, "main depth");
    frame.singleDepthView = Graphics::Renderer::CreateTextureFromDepthTarget(frame.singleDepth, "single");
    frame.width = width;
    frame.height = height;
    frame.sampleCount = 1;
}

// One node a test asks for: its kind becomes the render node's method, and the transparency flag
// goes into the package source the node points at.
struct FixtureNode
{
    uint16_t kind;
    bool forceTransparency = false;
    uint32_t bone = 0;
};

// The entry and everything it points at, kept together.
struct FixtureLeader
{
    // The entry points into these four vectors, so they must not be resized after construction,
    // and the object should stay where it was built.
    std::vector<LeaderRenderNode> nodes;
    std::vector<LeaderHeadPackageEntry::RenderNode> sources;
    std::vector<LeaderHair> hairs;
    std::vector<ZhqVector3> bounds;
    LeaderHeadEntry entry;

    FixtureLeader(const std::vector<FixtureNode>& opaque, const std::vector<FixtureNode>& transparent,
                  const std::vector<FixtureNode>& unwrap, const std::vector<FixtureNode>& shadow, uint32_t wigPasses)
    {
        // The loops below dereference the list of each group index, so a new group needs its own
        // line here.
        const std::vector<FixtureNode>* groups[LeaderHeadEntry::kGroupCount] = {};
        groups[LeaderHeadEntry::kRender] = &opaque;
        groups[LeaderHeadEntry::kUnwrap] = &unwrap;
        groups[LeaderHeadEntry::kTransparent] = &transparent;
        groups[LeaderHeadEntry::kShadow] = &shadow;
        size_t total = 0;
        for (const auto* group : groups)
            total += group->size();
        // Both vectors get their final size before an address is taken; growing them later would
        // leave the group and source pointers dangling.
        nodes.resize(total);
        sources.resize(total);
        size_t at = 0;
        for (uint32_t g = 0; g < LeaderHeadEntry::kGroupCount; ++g)
        {
            // Groups lie one after another in index order, not in the order of the constructor's
            // parameters. With sizes 2, 0 and 1 the pointers are node 0, null and node 2. An empty
            // last group would otherwise index one past the end.
            entry.m_pGroups[g] = groups[g]->empty() ? nullptr : &nodes[at];
            entry.m_nGroupCounts[g] = uint32_t(groups[g]->size());
            for (const FixtureNode& wanted : *groups[g])
            {
                LeaderRenderNode& node = nodes[at];
                // The same small state for each node, enough for tests that only inspect recorded
                // draws. A test that needs real geometry overwrites the buffers, as
                // QuadBuffers::Place does.
                node.m_State.shaderPackage = 14;
                node.m_State.primitiveCount = 2;
                node.m_State.indexBuffer = 1;
                node.m_State.vertexBuffer = 1;
                node.m_State.textureCount = 25;
                node.m_State.textures[0] = 2; // the node's own texture stays
                node.m_nMethod = wanted.kind;
                node.m_nBoneTransformIndex = wanted.bone;
                // Quarters are exact in binary floating point, so a test can compare these without
                // a tolerance.
                node.m_vTranslucencyColor = ZhqVector3{0.25f, 0.5f, 0.75f};
                sources[at].force_transparency = wanted.forceTransparency ? 1 : 0;
                node.m_pSource = &sources[at];
                ++at;
            }
        }
        entry.m_pNodes = nodes.empty() ? nullptr : nodes.data();
        entry.m_nNodeCount = uint32_t(nodes.size());
        hairs.resize(wigPasses);
        for (uint32_t i = 0; i < wigPasses; ++i)
        {
            // Strand count, bone index and first control point change with the pass, so a draw can
            // be traced to its wig: pass 0 has 3 strands, bone index 7 and point 0, while pass 1
            // has 4, 8 and 15.
            hairs[i].nStrands = 3 + i;
            hairs[i].nSegments = 4;
            hairs[i].nHairsPerClump = 2;
            hairs[i].nBoneTransformCount = 2;
            hairs[i].nBoneTransformIndex = 7 + i;
            hairs[i].nFirstStrandControlPoint = i * 15;
            hairs[i].fThicknessX = 0.5f;
            hairs[i].fGlossPowerY = 9.0f;
        }
        entry.m_pHairs = hairs.empty() ? nullptr : hairs.data();
        entry.m_nHairCount = wigPasses;
        entry.m_nStrandBufferSize = 30 * wigPasses;
        // Without wig passes the strand buffer handle stays 0 and its size comes to 0 as well.
        entry.m_hStrandBuffer = wigPasses ? 5 : 0;
        // The two corners span x -1 to 1 and z 0 to 2, so their middle is (0, 0, 1) and half their
        // distance is the square root of 2. The expected shadow coverage in the picture tests
        // rests on these numbers.
        bounds = {ZhqVector3{-1.0f, 0.0f, 0.0f}, ZhqVector3{1.0f, 0.0f, 2.0f}};
        entry.m_pBoundingVerts = bounds.data();
        entry.m_nBoundingVerts = uint32_t(bounds.size());
        entry.m_fBloomStrength = 0.5f;
        entry.m_fBloomThreshold = 0.25f;
        entry.m_fExtraExposureRange = 1.0f;
        entry.m_CamInfo.film_gate_height = 13.9f;
        entry.m_CamInfo.film_gate_width = 13.9f;
        entry.m_CamInfo.focal_len = 35.0f;
        // The identity leaves the camera unplaced; a test that looks at the figure sets this
        // matrix itself, as RenderFigures does with LookAt.
        entry.m_CamInfo.mat = ZhqMatrixRow::Identity();
    }
};

// A light rig entry with lights whose intensities are (i + 1, 0, 0).
struct FixtureRig
{
    std::vector<LeaderLightRigEntry::Light> lights;
    LeaderLightRigEntry entry;

    explicit FixtureRig(uint32_t count)
    {
        lights.resize(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            // The direction has length 2, so code that takes it for a unit vector without
            // normalising it gives a different result.
            lights[i].dir = ZhqVector3{0.0f, -2.0f, 0.0f};
            lights[i].intensity = ZhqVector3{float(i + 1), 0.0f, 0.0f};
            lights[i].casts_shadows = true;
        }
        entry.m_pLights = lights.empty() ? nullptr : lights.data();
        entry.m_nLightCount = entry.m_nLightCapacity = count;
        // Three different handles let a test tell which cube was bound at which slot.
        entry.m_hEnvironmentCube = 4;
        entry.m_hIrradianceCube = 5;
        entry.m_hStrandIrradianceCube = 6;
    }
    // The vector owns the lights; with the pointer cleared first, nothing that runs while the
    // entry is destroyed can reach them through it.
    ~FixtureRig() { entry.m_pLights = nullptr; }
};

// One draw copied out of a command stream node. The constants are copied byte for byte, so they
// can be read after the upload memory has been reused.
struct RecordedDraw
{
    uint16_t method;
    uint32_t state;
    uint16_t instances;
    std::vector<uint8_t> constants;
    Graphics::DrawState description{}; // what the draw binds
};

// The stream's own record of a transient description, or the renderer's state block.
inline Graphics::DrawState Describe(const Graphics::CommandStream& stream, uint32_t state)
{
    // The flag bit tells the two kinds of handle apart, and the remaining bits index the stream's
    // own records. Those records belong to the stream, so this has to run before the stream is
    // reset. The cast requires a D3D12 stream.
    Graphics::DrawState out = {};
    if (state & Graphics::kStreamStateBit)
        out = static_cast<const Graphics::CommandStreamD3D12&>(stream)
                  .GetStateRecords()[state & ~Graphics::kStreamStateBit];
    else
        Graphics::Renderer::CopyStateBlock(state, out);
    return out;
}

// The kind decides which fields mean something. A surface set fills them all, a colour clear sets
// only target and clearColor, and a depth clear sets depth and puts the clear value in
// clearColor[0]. Name, stream and bindings are taken for each kind, and the rest stays zero.
struct RecordedSet
{
    std::string name;
    Graphics::CommandKind kind;
    uint16_t pipeline = 0;
    uint16_t target = 0;
    uint16_t depth = 0;
    float viewport[6] = {};
    float clearColor[4] = {};
    const Graphics::CommandStream* stream = nullptr;
    std::vector<RecordedDraw> draws;
    std::vector<std::pair<uint16_t, uint16_t>> bindings; // (slot, handle), as bound

    // The handle bound at the slot, 0 when none.
    uint16_t Bound(uint16_t slot) const
    {
        // When a slot was bound twice, the first binding is returned.
        for (const auto& [at, handle] : bindings)
            if (at == slot)
                return handle;
        return 0;
    }
};

// The frame's submitted sets in submission order, with the draws of the surface sets.
inline std::vector<RecordedSet> Submitted()
{
    std::vector<RecordedSet> out;
    const Graphics::SubmissionEntry* entries = Graphics::SubmissionList::GetEntries();
    for (uint32_t i = 0; i < Graphics::SubmissionList::GetCount(); ++i)
    {
        const Graphics::CommandSet& set = *entries[i].set;
        RecordedSet recorded;
        // A std::string must not be built from a null pointer, so an unnamed set gets an empty
        // name.
        recorded.name = set.name ? set.name : "";
        recorded.kind = set.Kind();
        recorded.stream = entries[i].stream;
        for (uint32_t b = 0; set.bindingSlots && set.bindingHandles && b < set.bindingCount; ++b)
            recorded.bindings.emplace_back(set.bindingSlots[b], set.bindingHandles[b]);
        if (set.Kind() == Graphics::CommandKind::SurfaceSet)
        {
            recorded.pipeline = set.surface.pipelineTemplate;
            // Only the first colour target is kept; 0 marks a set that writes depth alone.
            recorded.target = set.surface.targetCount ? set.surface.targets[0] : 0;
            recorded.depth = set.surface.depthTarget;
            std::memcpy(recorded.viewport, set.surface.viewport, sizeof recorded.viewport);
            std::memcpy(recorded.clearColor, set.surface.clearColor, sizeof recorded.clearColor);
            const Graphics::CommandStream& stream = *entries[i].stream;
            // The draws are reached in two steps: the stream's ranges, with endRange exclusive,
            // name a node and a span of draws, and the node holds the draws themselves. A range
            // whose node is not found adds none.
            for (uint32_t r = set.surface.firstRange; r < set.surface.endRange; ++r)
            {
                const Graphics::DrawRange& range = stream.GetRanges()[r];
                const Graphics::CommandStreamNode* node = Graphics::Renderer::GetCommandStreamNode(range.node);
                for (uint32_t d = 0; node && d < range.drawCount; ++d)
                {
                    const Graphics::DrawRecord& draw = node->GetDraws()[range.firstDraw + d];
                    RecordedDraw copy{draw.method, draw.state, draw.instanceCount, {}, Describe(stream, draw.state)};
                    // Draws without constants keep an empty vector.
                    if (draw.constants)
                        copy.constants.assign(draw.constants, draw.constants + draw.constantSize);
                    recorded.draws.push_back(copy);
                }
            }
        }
        else if (set.Kind() == Graphics::CommandKind::ClearRT)
        {
            recorded.target = set.clearRT.target;
            std::memcpy(recorded.clearColor, set.clearRT.color, sizeof recorded.clearColor);
        }
        else if (set.Kind() == Graphics::CommandKind::ClearDS)
        {
            recorded.depth = set.clearDS.target;
            recorded.clearColor[0] = set.clearDS.depth;
        }
        out.push_back(recorded);
    }
    return out;
}

// Keeps order and duplicates, so a whole frame can be compared with a list of expected names.
inline std::vector<std::string> Names(const std::vector<RecordedSet>& sets)
{
    std::vector<std::string> names;
    for (const RecordedSet& set : sets)
        names.push_back(set.name);
    return names;
}

// The result points into the given vector, so that vector has to be kept in a variable and left
// unchanged; passing the result of Submitted directly would leave the pointers dangling.
inline std::vector<const RecordedSet*> Named(const std::vector<RecordedSet>& sets, const std::string& name)
{
    std::vector<const RecordedSet*> found;
    for (const RecordedSet& set : sets)
        if (set.name == name)
            found.push_back(&set);
    return found;
}

// Index of the first set of that name at or after `from`; -1 when none.
inline int IndexOf(const std::vector<RecordedSet>& sets, const std::string& name, int from = 0)
{
    // For sets named A, B, A, a search for A gives 0 from 0, 2 from 1 and -1 from 3. Passing the
    // last hit plus one finds the next; a negative start would index before the vector.
    for (int i = from; i < int(sets.size()); ++i)
        if (sets[i].name == name)
            return i;
    return -1;
}

// Ends a recorded frame without translating it: the streams, the submissions and the upload
// memory start empty.
inline void EndFrame(std::initializer_list<Graphics::CommandStream*> streams)
{
    // Null streams are skipped, so a caller can list streams that were not made.
    for (Graphics::CommandStream* stream : streams)
        if (stream != nullptr)
        {
            stream->Reset();
            if (stream->GetNode() != nullptr)
                stream->GetNode()->Reset();
        }
    Graphics::SubmissionList::EndFrame();
    // The per-draw constants' upload memory starts over, as at a real frame's end.
    Graphics::TransientPool::BeginFrame();
}

// The scene a leader frame is recorded in: a square shadow depth target and its texture, the
// scene's shared resources over them, one renderer, and the frame's colour targets (main,
// resolve, final output) and depths, all of the frame's size. ReleaseStage gives back what
// CreateStage made, the frame's streams emptied first.
struct LeaderStage
{
    // Handles start at 0, which ReleaseStage takes as not made, so a stage that was only partly
    // created skips the textures and depth targets it lacks.
    uint16_t shadowDepth = 0, shadowTexture = 0;
    LeaderSceneRenderer* renderer = nullptr;
    LeaderFrameRecord frame;

    // The colour targets are named `names` in that order; format 24, the final output `finalFormat`.
    bool CreateStage(uint32_t width, uint32_t height, uint32_t shadowSize, const std::array<const char*, 3>& names,
                     uint32_t finalFormat = 24)
    {
        Graphics::DepthTargetDesc shadow;
        shadow.width = shadow.height = shadowSize;
        shadow.format = 55;
        shadowDepth = Graphics::Renderer::CreateDepthTarget(shadow, 0);
        shadowTexture = Graphics::Renderer::CreateTextureFromDepthTarget(shadowDepth, "shadow");
        // The shared resources take both shadow handles, so they come after the target and its
        // texture, and before the renderer.
        LeaderScene_CreateSharedResources(0, shadowTexture, shadowDepth, false);
        renderer = LeaderScene_Create(width, height, false);
        // The shadow target and the shared resources exist by now, so a false return still calls
        // for ReleaseStage.
        if (renderer == nullptr)
            return false;
        // This order has to match the order of the names; index 2, the final output, is the one
        // that takes finalFormat.
        uint16_t* targets[3] = {&frame.mainColor, &frame.resolveTarget, &frame.finalOutput};
        for (size_t i = 0; i < 3; ++i)
        {
            Graphics::RenderTextureDesc desc;
            desc.width = width;
            desc.height = height;
            desc.format = i == 2 ? finalFormat : 24;
            *targets[i] = Graphics::Renderer::CreateRenderTexture(desc, names[i], 0);
        }
        CreateFrameDepth(frame, width, height);
        return true;
    }

    // Ends the recorded frame without translating it (EndFrame below).
    void EndFrame()
    {
        // The qualified name is needed: inside this class a plain EndFrame finds the member, which
        // takes no arguments.
        if (renderer != nullptr)
            LeaderTest::EndFrame({renderer->stream, renderer->blitter.GetStream(), renderer->resolver.GetStream(),
                                  renderer->skin.stream, renderer->ambientOcclusion.stream});
    }

    void ReleaseStage()
    {
        // The streams are reached through the renderer, so they are emptied while it still exists.
        EndFrame();
        LeaderScene_Destroy(renderer);
        renderer = nullptr;
        LeaderScene_DestroySharedResources();
        // Textures made from depth targets are released before the targets themselves. The handles
        // keep their values afterwards, so this is called once for each CreateStage.
        for (uint16_t texture : {frame.mainColor, frame.resolveTarget, frame.finalOutput, frame.mainDepthView,
                                 frame.singleDepthView, shadowTexture})
            if (texture != 0)
                Graphics::Renderer::ReleaseTexture(texture);
        for (uint16_t depth : {frame.mainDepth, frame.singleDepth, shadowDepth})
            if (depth != 0)
                Graphics::Renderer::ReleaseDepthTarget(depth);
    }
};
} // namespace LeaderTest

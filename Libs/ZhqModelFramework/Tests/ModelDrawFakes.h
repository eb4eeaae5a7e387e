/*
 * Plays both partners of ModelDrawBuilder, so that a compile runs without a renderer or real
 * models. BuildContainer lays out a container, ScriptedBuilder answers the compiler's questions
 * from the script at each primitive group's index, and CountingResources hands out numbered
 * handles and tracks their references. Finished draw data releases its handles through static
 * functions that find the live CountingResources in Current(). That pointer is shared state: keep
 * one instance at a time, and release draw data before it is destroyed.
 */
#pragma once
// A counting stand-in for the renderer objects and a scripted model library for the draw-data
// compiler: every object is counted from its creation to its last release.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "ZhqModelFramework/ModelDrawBuilder.h"

namespace ModelDrawTests
{
using ZhqModel::ContainerDesc;
using ZhqModel::DrawResourceBinding;
using ZhqModel::ModelDrawContext;
using ZhqModel::ModelDrawPass;

struct ConstantKind
{
    uint32_t kind;
    uint32_t size;
};

class CountingResources final : public ZhqModel::ModelDrawResources
{
public:
    // Draw data releases its objects here while this fake lives.
    CountingResources() : m_previous(ZhqModel::ModelDrawData::SetReleaser({&ReleaseState, &ReleaseSet}))
    {
        Current() = this;
    }
    ~CountingResources()
    {
        // Puts back the releaser that was set before, so draw data released from here on no longer
        // reaches this object's counts.
        ZhqModel::ModelDrawData::SetReleaser(m_previous);
        Current() = nullptr;
    }
    CountingResources(const CountingResources&) = delete;
    CountingResources& operator=(const CountingResources&) = delete;

    // State blocks have a creation count of 1 and no way to add a reference, so a second release
    // of the same handle counts as an over-release.
    uint32_t CreateStateBlock(const DrawResourceBinding& state) override
    {
        ++stateBlocksCreated;
        states[nextState] = 1;
        stateRecords[nextState] = state;
        return nextState++;
    }
    uint16_t CreateConstantBuffer(uint32_t kind, const void* data) override
    {
        ++constantBuffersCreated;
        constantRefs[nextBuffer] = 1;
        uint32_t first = 0;
        // Reads 4 bytes, so a block must be at least that long. The word is the script's constant,
        // which lets a test see whose contents a buffer holds.
        std::memcpy(&first, data, sizeof(first));
        constantFirstWords[nextBuffer] = first;
        constantKinds[nextBuffer] = kind;
        return nextBuffer++;
    }
    uint16_t CreateHandleSet(uint32_t, const uint16_t* constants, uint32_t count) override
    {
        ++handleSetsCreated;
        handleSetRefs[nextSet] = 1;
        // Adds no reference to the buffers, yet DropSet drops one from each at the set's last
        // release. The caller must have taken that reference for the counts to balance.
        handleSetConstants[nextSet].assign(constants, constants + count);
        return nextSet++;
    }
    uint32_t GetConstantKinds(uint32_t shaderSet, uint32_t* kinds, uint32_t* sizes) override
    {
        const auto found = shaderKinds.find(shaderSet);
        if (found == shaderKinds.end())
            return 0;
        // Writes what it claims, up to the room the compiler gives (16).
        for (size_t i = 0; i < found->second.size() && i < 16; ++i)
        {
            kinds[i] = found->second[i].kind;
            sizes[i] = found->second[i].size;
        }
        // Returns the full count even above the 16 entries written, so a test can claim too many
        // kinds.
        return uint32_t(found->second.size());
    }
    uint32_t GetProgramIndex(uint32_t shaderSet, uint32_t) override
    {
        const auto found = programs.find(shaderSet);
        return found != programs.end() ? found->second : shaderSet;
    }
    uint32_t AddRefConstantBuffer(uint16_t handle) override { return uint32_t(++constantRefs[handle]); }
    uint32_t AddRefHandleSet(uint16_t handle) override { return uint32_t(++handleSetRefs[handle]); }
    void ReleaseConstantBuffer(uint16_t handle) override { Drop(constantRefs, handle); }
    void ReleaseHandleSet(uint16_t handle) override { DropSet(handle); }
    // As the renderer does, a handle set's last release releases its constant buffers.
    void DropSet(uint16_t handle)
    {
        Drop(handleSetRefs, handle);
        // Tests for exactly 0, so a release too many (0 to -1) does not drop the buffers a second
        // time. With two references, the first release leaves the buffers alone and the second
        // drops them.
        if (handleSetRefs[handle] == 0)
            for (uint16_t buffer : handleSetConstants[handle])
                Drop(constantRefs, buffer);
    }

    template <class K> void Drop(std::map<K, int>& refs, K handle)
    {
        // An unknown handle starts at 0 in the map, so releasing something that was not created
        // also goes to -1 and is counted.
        if (--refs[handle] < 0)
            ++overReleases;
    }
    // Every object created has been released as often as it was referenced.
    bool Balanced() const
    {
        const auto zero = [](const auto& refs) {
            return std::all_of(refs.begin(), refs.end(), [](const auto& entry) { return entry.second == 0; });
        };
        // Zero counts alone are not enough: a release too many followed by an added reference goes
        // from 0 to -1 and back to 0, and overReleases still remembers it.
        return zero(states) && zero(constantRefs) && zero(handleSetRefs) && overReleases == 0;
    }

    // The releaser's functions receive a handle and nothing else, so the instance must be
    // reachable from static code. The reference lets the constructor and destructor assign it.
    static CountingResources*& Current()
    {
        static CountingResources* s_current = nullptr;
        return s_current;
    }
    static void ReleaseState(uint32_t handle) { Current()->Drop(Current()->states, handle); }
    static void ReleaseSet(uint16_t handle) { Current()->DropSet(handle); }

    ZhqModel::ModelDrawReleaser m_previous;
    std::map<uint32_t, std::vector<ConstantKind>> shaderKinds;
    std::map<uint32_t, uint32_t> programs;
    std::map<uint32_t, int> states;
    std::map<uint32_t, DrawResourceBinding> stateRecords;
    std::map<uint16_t, int> constantRefs;
    std::map<uint16_t, uint32_t> constantFirstWords;
    std::map<uint16_t, uint32_t> constantKinds;
    std::map<uint16_t, int> handleSetRefs;
    std::map<uint16_t, std::vector<uint16_t>> handleSetConstants;
    uint32_t stateBlocksCreated = 0;
    uint32_t constantBuffersCreated = 0;
    uint32_t handleSetsCreated = 0;
    uint32_t overReleases = 0;
    // Handles start at 1 and count upward, so 0 is not handed out and a released number does not
    // come back.
    uint32_t nextState = 1;
    uint16_t nextBuffer = 1;
    uint16_t nextSet = 1;
};

// What the scripted library answers for one primitive group (by its index in the container).
struct GroupScript
{
    std::vector<ModelDrawPass> passes;
    uint32_t claimedPasses = UINT32_MAX; // else the count GetPasses reports
    std::vector<uint8_t> material;       // written material data
    uint32_t claimedMaterial = UINT32_MAX;
    uint32_t constant = 0; // first word of every constant block
};

inline GroupScript Script(std::vector<ModelDrawPass> passes, uint32_t claimedPasses = UINT32_MAX,
                          std::vector<uint8_t> material = {}, uint32_t claimedMaterial = UINT32_MAX)
{
    GroupScript script;
    script.passes = std::move(passes);
    script.claimedPasses = claimedPasses;
    script.material = std::move(material);
    script.claimedMaterial = claimedMaterial;
    return script;
}

class ScriptedBuilder final : public ZhqModel::ModelDrawBuilder
{
public:
    uint8_t GetPasses(ModelDrawPass* out, const ModelDrawContext& context) override
    {
        const GroupScript& script = Script(context);
        for (size_t m = 0; m < script.passes.size() && m < kMaxPasses; ++m)
            out[m] = script.passes[m];
        contexts.push_back(context);
        // The claim may exceed what was written, as with 8 passes and a claim of 200. It must stay
        // below 256, since the cast would turn 256 into 0.
        return uint8_t(script.claimedPasses != UINT32_MAX ? script.claimedPasses : script.passes.size());
    }
    void FillDrawState(DrawResourceBinding& state, const ModelDrawContext& context) override
    {
        // Equal shader sets of one group give equal states.
        state.nPrimitiveCount = GroupIndex(context);
    }
    void FillConstantBlock(uint32_t kind, void* buffer, const ModelDrawContext& context) override
    {
        // Writes 8 bytes, so scripted block sizes must be at least 8. The kind as second word
        // keeps blocks of different kinds different even when their constant is equal.
        const uint32_t words[2] = {Script(context).constant, kind};
        std::memcpy(buffer, words, sizeof(words));
    }
    uint32_t WriteMaterialData(void* buffer, uint32_t capacity, const ModelDrawContext& context) override
    {
        const GroupScript& script = Script(context);
        if (!script.material.empty())
            std::memcpy(buffer, script.material.data(), std::min<size_t>(script.material.size(), capacity));
        // Copying stops at capacity, but the return value does not, so a script can report more
        // than fits.
        return script.claimedMaterial != UINT32_MAX ? script.claimedMaterial : uint32_t(script.material.size());
    }

    static uint32_t GroupIndex(const ModelDrawContext& context)
    {
        return uint32_t(context.pPrimGroup - context.pContainer->m_PrimGroups.Data());
    }
    const GroupScript& Script(const ModelDrawContext& context) const
    {
        static const GroupScript s_none;
        const uint32_t g = GroupIndex(context);
        // Groups without a script get an empty one: no passes, no material data and constant 0.
        return g < groups.size() ? groups[g] : s_none;
    }

    std::vector<GroupScript> groups;
    std::vector<ModelDrawContext> contexts;
};

// One mesh of a test container: its bound bones and the state mask of each of its groups.
struct MeshShape
{
    uint32_t bones;
    std::vector<uint32_t> stateMasks;
};

// Models of meshes laid out one after another; group g uses material g.
inline void BuildContainer(ContainerDesc& container, const std::vector<std::vector<MeshShape>>& models)
{
    for (const auto& meshes : models)
    {
        ContainerDesc::Model& model = *container.m_Models.PushBack();
        // Taken before this model's meshes are added, so it is the index of the first one. Models
        // of two meshes and one mesh get starts 0 and 2.
        model.m_nMeshStart = container.m_Meshes.Size();
        model.m_nMeshCount = uint32_t(meshes.size());
        for (const MeshShape& wanted : meshes)
        {
            ContainerDesc::Mesh& mesh = *container.m_Meshes.PushBack();
            mesh.m_nGroupStart = container.m_PrimGroups.Size();
            mesh.m_nGroupCount = uint32_t(wanted.stateMasks.size());
            mesh.m_nBoundBones = wanted.bones;
            for (uint32_t mask : wanted.stateMasks)
            {
                ContainerDesc::PrimGroup& group = *container.m_PrimGroups.PushBack();
                group.m_nStateMask = mask;
                // The size before PushBack is the index the new material will get, so these two
                // steps must keep their order.
                group.m_nMaterialID = container.m_Materials.Size();
                container.m_Materials.PushBack();
            }
        }
    }
}
} // namespace ModelDrawTests

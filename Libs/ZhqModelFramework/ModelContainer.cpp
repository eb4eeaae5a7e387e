/*
 * Turns a container description into flat arrays of draws and passes, plus the renderer objects
 * those draws need. Build walks models, meshes and primitive groups, asks the binder for the
 * passes of each group, and lets Bake make or reuse a state block, a handle set and draw data for
 * every pass. State blocks and draw data are shared within one Build, while constant buffers and
 * handle sets are shared through BakeCaches by every Build given the same caches. A container
 * holds its own references to its handle sets, so Release on the container and Release on the
 * caches each give back their own share.
 */
#include "ZhqModelFramework/ModelContainer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Platform/Memory.h"
#include "Serialization/Package/LinearAlloc.h"

namespace ZhqModel
{
namespace
{
// Sizes the fixed arrays in HandleSetFor; blocks beyond the fourth are ignored.
constexpr uint32_t kMaxConstantBlocks = 4;
constexpr uint32_t kMaxConstantBytes = 65536;

// 64-bit FNV-1a. Passing an earlier result as the starting hash continues it, which is how the
// keys below join an id with the bytes that follow.
uint64_t Fnv64(const void* bytes, size_t size, uint64_t hash = 0xcbf29ce484222325ull)
{
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ static_cast<const uint8_t*>(bytes)[i]) * 0x100000001b3ull;
    return hash;
}

// An empty vector also gives null, so null alone does not mean failure. The flag is cleared on a
// refused allocation and never set again, so one flag can serve a run of calls.
template <class T> T* CopyOut(const std::vector<T>& values, bool& ok)
{
    if (values.empty())
        return nullptr;
    auto* block = static_cast<T*>(Platform::AllocateAligned(sizeof(T) * values.size(), 16, __FILE__, __LINE__));
    if (block == nullptr)
    {
        ok = false;
        return nullptr;
    }
    std::memcpy(static_cast<void*>(block), values.data(), sizeof(T) * values.size());
    return block;
}

template <class T> void FreeArray(T*& array, uint32_t& count)
{
    // An array inside package memory was not allocated on its own and must not be freed; its
    // pointer is just dropped. Clearing pointer and count makes a second release harmless.
    if (array != nullptr && !Serialization::IsPackageMemory(array))
        Platform::Free(array);
    array = nullptr;
    count = 0;
}

// Gathers the results of one Build in vectors, whose final sizes are unknown until the walk ends.
class Bake
{
public:
    Bake(IMaterialBinder& binder, BakeCaches& caches, IRendererAdapter& adapter)
        : m_binder(binder), m_caches(caches), m_adapter(adapter)
    {
    }

    void Pass(const ModelPassDesc& pass, const BinderContext& context, uint32_t model, uint32_t mesh, uint32_t group)
    {
        DrawResourceBinding binding;
        binding.nShaderSet = pass.nShaderSet;
        // The shader set is filled in first, so the binder can already read it from the binding.
        m_binder.BindResources(binding, context);
        ModelDraw draw;
        draw.hStateBlock = StateFor(binding);
        draw.hHandleSet = HandleSetFor(pass.nShaderSet, context);
        draw.nModel = uint16_t(model);
        draw.nMesh = mesh;
        draw.nPrimGroup = group;
        draw.kPass = pass;
        DrawDataFor(context, draw);
        // Draw and pass are appended together, so entry i of one array belongs to entry i of the
        // other.
        draws.push_back(draw);
        passes.push_back(pass);
    }

    // One entry for each distinct state block that was created, whereas the handle sets below get
    // one entry for each draw that uses one.
    std::vector<uint32_t> states;
    std::vector<uint16_t> sets;
    std::vector<ModelDraw> draws;
    std::vector<uint8_t> drawData;
    std::vector<ModelPassDesc> passes;

private:
    uint32_t StateFor(const DrawResourceBinding& binding)
    {
        // The key is the byte image of the whole binding, so two bindings share a state block when
        // every byte agrees.
        std::string key(reinterpret_cast<const char*>(&binding), sizeof(binding));
        auto found = m_states.find(key);
        if (found != m_states.end())
            return found->second;
        const uint32_t state = m_adapter.CreateStateBlock(binding);
        // A refused state block (0) is remembered in the map, so the same binding is not tried
        // again in this bake, but it is kept out of the list that is later released.
        if (state != 0)
            states.push_back(state);
        m_states.emplace(std::move(key), state);
        return state;
    }

    uint16_t ConstantBufferFor(uint32_t block, const std::vector<uint8_t>& bytes)
    {
        // The block number starts the hash, so equal bytes meant for two different blocks get
        // different keys. The reference from creation belongs to the cache; a refused buffer is
        // not cached, so a later draw tries again.
        const uint64_t key = Fnv64(bytes.data(), bytes.size(), Fnv64(&block, sizeof(block)));
        auto found = m_caches.m_ConstantBuffers.find(key);
        if (found != m_caches.m_ConstantBuffers.end())
            return found->second;
        const uint16_t buffer = m_adapter.CreateConstantBuffer(block, bytes.data());
        if (buffer != 0)
            m_caches.m_ConstantBuffers.emplace(key, buffer);
        return buffer;
    }

    uint16_t HandleSetFor(uint32_t shaderSet, const BinderContext& context)
    {
        uint32_t blocks[kMaxConstantBlocks] = {};
        uint32_t sizes[kMaxConstantBlocks] = {};
        const uint32_t count = std::min(m_adapter.GetConstantBlocks(shaderSet, blocks, sizes), kMaxConstantBlocks);
        if (count == 0)
            return 0;
        // Unused slots stay 0 because the key below hashes all four, whatever the count.
        uint16_t buffers[kMaxConstantBlocks] = {};
        for (uint32_t i = 0; i < count; ++i)
        {
            // Starting from zeros gives bytes the binder leaves unwritten a fixed value, so equal
            // constants still lead to the same buffer.
            std::vector<uint8_t> bytes(std::min(sizes[i], kMaxConstantBytes), 0);
            m_binder.FillConstants(blocks[i], bytes.data(), context);
            buffers[i] = ConstantBufferFor(blocks[i], bytes);
        }
        const uint64_t key = Fnv64(buffers, sizeof(buffers), Fnv64(&shaderSet, sizeof(shaderSet)));
        uint16_t set = 0;
        auto found = m_caches.m_HandleSets.find(key);
        if (found != m_caches.m_HandleSets.end())
            set = found->second;
        else
        {
            set = m_adapter.CreateHandleSet(shaderSet, buffers, count);
            if (set == 0)
                return 0;
            // The set releases its buffers at its end: it takes a reference of each.
            for (uint32_t i = 0; i < count; ++i)
                m_adapter.AddRefConstantBuffer(buffers[i]);
            m_caches.m_HandleSets.emplace(key, set);
        }
        // The cache keeps the reference from creation and each draw adds one. Three draws sharing
        // a set put it in the list three times with three added references, and releasing the
        // container takes back exactly those three.
        m_adapter.AddRefHandleSet(set);
        sets.push_back(set);
        return set;
    }

    void DrawDataFor(const BinderContext& context, ModelDraw& draw)
    {
        // Zeroed so that the padding added below is the same for equal data and does not defeat
        // the lookup.
        uint8_t scratch[IMaterialBinder::kDrawDataCapacity] = {};
        const uint32_t written = std::min(m_binder.FillDrawData(scratch, sizeof(scratch), context),
                                          IMaterialBinder::kDrawDataCapacity);
        if (written == 0)
            return;
        // Rounded up to a multiple of 16: 20 bytes become 32, while 16 stay 16. As every stored
        // piece has such a size, each offset is a multiple of 16 too.
        const uint32_t padded = (written + 15u) & ~15u;
        std::string key(reinterpret_cast<const char*>(scratch), padded);
        auto found = m_drawData.find(key);
        if (found == m_drawData.end())
        {
            // The offset is the size of the data before the insertion, so the entry must be made
            // first.
            found = m_drawData.emplace(std::move(key), uint32_t(drawData.size())).first;
            drawData.insert(drawData.end(), scratch, scratch + padded);
        }
        draw.nDrawDataOffset = found->second;
        draw.nDrawDataBytes = padded;
    }

    IMaterialBinder& m_binder;
    BakeCaches& m_caches;
    IRendererAdapter& m_adapter;
    std::map<std::string, uint32_t> m_states;
    std::map<std::string, uint32_t> m_drawData;
};
} // namespace

// Gives back the references the caches hold; a container still using a set keeps its own. The maps
// are emptied at the end so that a second call releases nothing.
void BakeCaches::Release(IRendererAdapter& adapter)
{
    for (const auto& [key, set] : m_HandleSets)
        adapter.ReleaseHandleSet(set);
    for (const auto& [key, buffer] : m_ConstantBuffers)
        adapter.ReleaseConstantBuffer(buffer);
    Clear();
}

// Forgets the handles without releasing them, so use Release while they are still owned. Swapping
// with an empty map also lets go of the table's memory.
void BakeCaches::Clear()
{
    std::unordered_map<uint64_t, uint16_t>().swap(m_HandleSets);
    std::unordered_map<uint64_t, uint16_t>().swap(m_ConstantBuffers);
}

// The container must be initialised before the call, because whatever it holds is released first.
// It keeps a pointer to the description, which therefore has to outlive it.
bool ModelContainer::Build(IMaterialBinder& binder, BakeCaches& caches, IRendererAdapter& adapter,
                           const BLP::Package* package, const uint16_t* sceneHandles, const ContainerDesc& description,
                           ModelContainer& container)
{
    Release(container, adapter);
    Bake bake(binder, caches, adapter);
    BinderContext context;
    context.pSceneHandles = sceneHandles;
    context.pPackage = package;
    context.pContainer = &description;
    // Ranges come from the file: each is cut to the array it indexes.
    const uint32_t meshes = description.m_Meshes.Size();
    const uint32_t groups = description.m_PrimGroups.Size();
    for (uint32_t m = 0; m < description.m_Models.Size(); ++m)
    {
        const ContainerDesc::Model& model = description.m_Models[m];
        // Added in 64 bits so the sum cannot wrap: a start of 4294967295 with a count of 2 gives
        // 4294967297, which is then cut to the number of meshes. A start beyond the array makes
        // the loop run zero times.
        const uint64_t meshEnd = std::min<uint64_t>(uint64_t(model.m_nMeshStart) + model.m_nMeshCount, meshes);
        for (uint64_t s = model.m_nMeshStart; s < meshEnd; ++s)
        {
            const ContainerDesc::Mesh& mesh = description.m_Meshes[uint32_t(s)];
            context.pMesh = &mesh;
            const uint64_t groupEnd = std::min<uint64_t>(uint64_t(mesh.m_nGroupStart) + mesh.m_nGroupCount, groups);
            for (uint64_t g = mesh.m_nGroupStart; g < groupEnd; ++g)
            {
                const ContainerDesc::PrimGroup& group = description.m_PrimGroups[uint32_t(g)];
                context.pPrimGroup = &group;
                // A material number outside the table is passed on as null user data, and the
                // group is still baked.
                context.pMaterialUserData = group.m_nMaterialID < description.m_Materials.Size()
                                                ? &description.m_Materials[group.m_nMaterialID].m_UserData
                                                : nullptr;
                ModelPassDesc passes[IMaterialBinder::kMaxPasses];
                const uint32_t count = std::min<uint32_t>(binder.GetPasses(passes, context), IMaterialBinder::kMaxPasses);
                for (uint32_t p = 0; p < count; ++p)
                    bake.Pass(passes[p], context, m, uint32_t(s), uint32_t(g));
            }
        }
    }

    // All five copies are attempted even if one fails, and the flag is checked once afterwards.
    bool ok = true;
    container.pStateBlocks = CopyOut(bake.states, ok);
    container.nStateBlocks = uint32_t(bake.states.size());
    container.pHandleSets = CopyOut(bake.sets, ok);
    container.nHandleSets = uint32_t(bake.sets.size());
    container.pDraws = CopyOut(bake.draws, ok);
    container.nDraws = uint32_t(bake.draws.size());
    container.pDrawData = CopyOut(bake.drawData, ok);
    container.nDrawDataBytes = uint32_t(bake.drawData.size());
    container.pPasses = CopyOut(bake.passes, ok);
    container.nPasses = uint32_t(bake.passes.size());
    container.pDescription = &description;
    if (ok)
        return true;
    // Give back what the bake made: the arrays that exist, then the objects they do not hold.
    for (uint32_t state : bake.states)
        adapter.ReleaseStateBlock(state);
    for (uint16_t set : bake.sets)
        adapter.ReleaseHandleSet(set);
    // The handles were just released from the vectors. With the counts at zero, Release cannot
    // give them back a second time from arrays that were copied, yet it still frees those arrays,
    // since FreeArray goes by the pointer.
    container.nStateBlocks = 0;
    container.nHandleSets = 0;
    Release(container, adapter);
    return false;
}

// The handles are read from the arrays, so they are released before the arrays are freed. Constant
// buffers do not appear here: the handle sets and the caches hold them.
void ModelContainer::Release(ModelContainer& container, IRendererAdapter& adapter)
{
    for (uint32_t i = 0; i < container.nStateBlocks && container.pStateBlocks != nullptr; ++i)
        adapter.ReleaseStateBlock(container.pStateBlocks[i]);
    for (uint32_t i = 0; i < container.nHandleSets && container.pHandleSets != nullptr; ++i)
        adapter.ReleaseHandleSet(container.pHandleSets[i]);
    FreeArray(container.pStateBlocks, container.nStateBlocks);
    FreeArray(container.pHandleSets, container.nHandleSets);
    FreeArray(container.pDraws, container.nDraws);
    FreeArray(container.pDrawData, container.nDrawDataBytes);
    FreeArray(container.pPasses, container.nPasses);
    container.pDescription = nullptr;
}
} // namespace ZhqModel

/*
 * Turns the batches of an asset into one memory block of state blocks and draw records, and keeps
 * it in the asset's runtime slot. GetFOWDrawData goes over the batches twice: ShapeOf checks them
 * and the totals size the block, then BuildBatch fills it through Builder. Both passes must agree
 * on the count per batch, since the filling does no bounds checks. Material handle sets and vertex
 * views are cached in the package data and shared by its assets. ReleaseFOWDrawResources gives
 * everything back and empties the slots.
 */
#include "Graphics/Libraries/FOWMeshVisSystem_LibraryHelpers.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "BLP/Package/Package.h"
#include "BLP/Package/ResourceEntries.h"
#include "Graphics/CommandRecords.h"
#include "Graphics/Renderer.h"
#include "Graphics/ShaderRegistry.h"
#include "Platform/Log.h"
#include "Platform/Memory.h"

namespace FOWMeshVisSystem
{
namespace
{
constexpr const char16_t* kArtDefLog = u"ArtDef.log";
// Texture handle used where a material names no texture or the named one has no handle.
constexpr uint16_t kWhite = 4;
constexpr uint32_t kNone = UINT32_MAX;
constexpr uint32_t kRigidFormat = 24;
constexpr uint32_t kSkinnedFormat = 25;
constexpr uint32_t kMaterialConstantBlock = 3;
constexpr uint32_t kMaterialPackage = 38;
constexpr uint32_t kViewFormat = 10;

Types::Ptr64Support::VoidType* AsSlot(void* pointer)
{
    return static_cast<Types::Ptr64Support::VoidType*>(pointer);
}

// The cast is unchecked, so the record must be of a kind that derives from GPUResourceEntry. A
// null record gives 0, which callers read as not made.
uint32_t HandleOf(const BLP::BigDataEntry* record)
{
    return record != nullptr ? static_cast<const BLP::GPUResourceEntry*>(record)->m_hGraphicsHandle : 0;
}

uint32_t Handle(const BLP::Package& package, BLP::BigDataType kind, uint32_t index)
{
    return HandleOf(package.GetBigDataEntry(kind, index));
}

// The fallback covers both a missing index and a record whose texture was never made, so a lit
// state gets a handle either way.
uint16_t TextureOr(const BLP::Package& package, uint32_t index, uint16_t fallback)
{
    const uint32_t handle = index != kNone ? Handle(package, BLP::BigDataType::TEXTURE, index) : 0;
    return handle != 0 ? uint16_t(handle) : fallback;
}

// True when count triangles from first lie in the index buffer.
bool RangeFits(const BLP::Package& package, uint32_t indexBuffer, uint32_t first, uint32_t triangles)
{
    const auto* buffer =
        static_cast<const BLP::IndexBufferEntry*>(package.GetBigDataEntry(BLP::BigDataType::IB, indexBuffer));
    // The sum is done in 64 bits: first index 4,294,967,290 with 2 triangles ends at
    // 4,294,967,296, which would wrap to 0 in 32 bits and pass.
    return buffer != nullptr && uint64_t(first) + uint64_t(triangles) * 3 <= buffer->m_nIndexCount;
}

// Verdict of the checking pass, kept so that the filling pass makes the same choices. The wing and
// fin flags count only when valid is set.
struct BatchShape
{
    bool valid = false;
    bool wings = false;
    bool fins = false;
};

BatchShape ShapeOf(const BLP::Package& package, const PackageData& data, const PackageBatch& batch)
{
    BatchShape shape;
    // CheckBatch runs first, because the material and buffer lookups below use the batch's indices
    // directly.
    if (!data.CheckBatch(package, batch) ||
        !RangeFits(package, batch.nIBBigData_ID, batch.nFirstIndex, batch.nTriangleCount))
        return shape;
    const PackageMaterial& material = data.Materials[batch.nMaterialIndex];
    // Wings and fins read their vertices through a view of the vertex buffer, so without a made
    // buffer they are dropped and the batch keeps its three basic records.
    const bool made = Handle(package, BLP::BigDataType::VB, batch.nVBBigData_ID) != 0;
    shape.wings = batch.nWingTriangleCount != 0 && material.bNoWings == 0 && made;
    shape.fins = batch.nFinTriangleCount != 0 && material.bNoFins == 0 && made;
    // A bad wing or fin range rejects the whole batch, not just that part. Ranges of parts that
    // are switched off are not looked at.
    if ((shape.wings && !RangeFits(package, batch.nWingsIB_ID, batch.nFirstWingIndex, batch.nWingTriangleCount)) ||
        (shape.fins && !RangeFits(package, batch.nFinsIB_ID, batch.nFirstFinIndex, batch.nFinTriangleCount)))
        return shape;
    shape.valid = true;
    return shape;
}

// Puts the value in the first four bytes of a zeroed constant set and wraps that set in a shader
// package instance. Returns 0 if any step fails.
uint16_t MakeHandleSet(uint32_t value)
{
    const uint32_t* size = Graphics::ShaderRegistry::GetMutableSetDesc(kMaterialConstantBlock, nullptr, nullptr);
    uint8_t initial[256] = {};
    std::memcpy(initial, &value, sizeof(value));
    // The size test keeps the renderer from reading past the 256-byte array when the set is
    // larger.
    const uint16_t constants = size != nullptr && *size <= sizeof(initial)
                                   ? Graphics::Renderer::CreateConstantSetWithData(1, size, initial)
                                   : 0;
    if (constants == 0)
        return 0;
    const uint16_t set = Graphics::Renderer::CreateShaderPackageInstance(&constants, 1, kMaterialPackage);
    // Without an instance nothing else would release the constant set, so it is released here; on
    // success it goes with the instance.
    if (set == 0)
        Graphics::Renderer::ReleaseConstantSet(constants);
    return set;
}

void MakeMaterialHandles(PackageMaterial& material)
{
    // Batches and assets share materials, so one handle already present means the pair was
    // handled. If both attempts failed, the next batch using the material tries again.
    if (material.hSPIHandleRigid != 0 || material.hSPIHandleSkinned != 0)
        return;
    material.hSPIHandleRigid = MakeHandleSet(3);
    material.hSPIHandleSkinned = MakeHandleSet(4);
}

// Appends to the two arrays behind the header. The header's counters are the write positions and
// end up as the final counts, so they must start at 0 and the arrays must be sized beforehand.
class Builder
{
public:
    Builder(FOWMeshDrawData& data, uint32_t* handles, FOWMeshDrawRecord* records)
        : m_data(data), m_handles(handles), m_records(records)
    {
    }
    uint32_t State(const Graphics::DrawState& state)
    {
        const uint32_t handle = Graphics::Renderer::CreateStateBlock(state);
        // Handles are listed apart from the records because two records can share a state;
        // releasing through the records would free it twice.
        m_handles[m_data.nHandleWords++] = handle;
        return handle;
    }
    void Record(uint32_t state, uint32_t batch, uint16_t constants, uint8_t flags, uint8_t kind, uint16_t mask)
    {
        m_records[m_data.nDrawRecords++] = FOWMeshDrawRecord{state, uint16_t(batch), constants, flags, kind, mask};
    }

private:
    FOWMeshDrawData& m_data;
    uint32_t* m_handles;
    FOWMeshDrawRecord* m_records;
};

Graphics::DrawState Geometry(uint16_t package, uint32_t triangles, uint32_t first, uint32_t baseVertex,
                             uint32_t indexBuffer, uint32_t vertexBuffer, uint32_t textures)
{
    Graphics::DrawState state;
    // Zeroes the whole state, so texture slots the caller does not set stay 0.
    std::memset(&state, 0, sizeof(state));
    state.shaderPackage = package;
    state.primitiveCount = triangles;
    state.firstIndex = first;
    state.baseVertex = int32_t(baseVertex);
    state.indexBuffer = indexBuffer;
    state.vertexBuffer = vertexBuffer;
    state.textureCount = textures;
    return state;
}

void BuildBatch(Builder& build, BLP::Package& package, PackageData& data, const PackageBatch& batch, uint32_t index,
                const BatchShape& shape, const FOWSceneHandles& scene)
{
    const PackageMaterial& material = data.Materials[batch.nMaterialIndex];
    const auto* vertices =
        static_cast<const BLP::VertexBufferEntry*>(package.GetBigDataEntry(BLP::BigDataType::VB, batch.nVBBigData_ID));
    const uint32_t format = Graphics::ShaderRegistry::GetVertexFormatByHash(vertices->m_nFormat);
    // Constants follow the vertex format, rigid or skinned; any other format gets 0.
    const uint16_t v = uint16_t(format == kRigidFormat     ? material.hSPIHandleRigid
                                : format == kSkinnedFormat ? material.hSPIHandleSkinned
                                                           : 0);
    const bool opacity = material.nOpacityTexture_ID != kNone;
    const uint8_t o = opacity ? 1 : 0;
    // Set from 65,536 vertices on; 65,535 still gives 0. Only the wing and fin records carry it.
    const uint8_t w = vertices->m_nVertexCount > 65535 ? 1 : 0;
    const uint32_t ib = Handle(package, BLP::BigDataType::IB, batch.nIBBigData_ID);
    const uint32_t vb = HandleOf(vertices);
    const uint16_t opacityTexture = TextureOr(package, material.nOpacityTexture_ID, kWhite);

    // Without an opacity texture this state binds no textures. With one it counts three slots,
    // because the texture sits in slot 2, and slots 0 and 1 stay 0.
    Graphics::DrawState plain =
        Geometry(37, batch.nTriangleCount, batch.nFirstIndex, batch.nBaseVertexIndex, ib, vb, opacity ? 3 : 0);
    if (opacity)
        plain.textures[2] = opacityTexture;
    build.Record(build.State(plain), index, scene.handles[0], o, 2, 1);

    // Ten slots are counted, but 0, 1, 6 and 7 stay 0 here; the wing and fin states below use the
    // first two.
    Graphics::DrawState lit = Geometry(38, batch.nTriangleCount, batch.nFirstIndex, batch.nBaseVertexIndex, ib, vb, 10);
    lit.textures[2] = opacityTexture;
    lit.textures[3] = scene.handles[2];
    lit.textures[4] = scene.handles[3];
    lit.textures[5] = TextureOr(package, material.nBaseTexture_ID, kWhite);
    lit.textures[8] = scene.handles[4];
    lit.textures[9] = scene.handles[5];
    // One state serves both lit records, which differ only in kind and pass mask. That is why a
    // plain batch counts three records but two handles.
    const uint32_t litState = build.State(lit);
    build.Record(litState, index, v, o, 1, 2);
    build.Record(litState, index, v, o, 2, 16);

    // The view is asked for only when wings or fins will use it, so other vertex buffers never get
    // one.
    const uint16_t view = (shape.wings || shape.fins) ? GetVertexTextureView(data, package, batch.nVBBigData_ID) : 0;
    // Wings and fins bind no vertex buffer: slot 0 holds the view of the vertices and slot 1 the
    // part's own typed buffer. The flags combine, so wings on 70,000 vertices get 1 | 2 = 3.
    auto edge = [&](uint32_t triangles, uint32_t first, uint32_t indexBuffer, uint32_t typedBuffer, uint8_t flag,
                    uint16_t mask) {
        Graphics::DrawState state =
            Geometry(38, triangles, first, 0, Handle(package, BLP::BigDataType::IB, indexBuffer), 0, 10);
        state.textures[0] = view;
        state.textures[1] = uint16_t(Handle(package, BLP::BigDataType::TBUFFER, typedBuffer));
        state.textures[3] = scene.handles[2];
        build.Record(build.State(state), index, v, uint8_t(w | flag), 3, mask);
    };
    if (shape.wings)
        edge(batch.nWingTriangleCount, batch.nFirstWingIndex, batch.nWingsIB_ID, batch.nWingsTBuffer_ID, 2, 4);
    if (shape.fins)
        edge(batch.nFinTriangleCount, batch.nFirstFinIndex, batch.nFinsIB_ID, batch.nFinsTBuffer_ID, 4, 8);
}

std::string BatchLabel(const PackageAsset& asset, uint32_t index)
{
    // Gives the index in the package's batch array, not in the asset: first batch 40 and index 2
    // read as 42.
    return std::to_string(asset.nFirstBatch + index);
}
} // namespace

FOWMeshDrawData* GetFOWDrawData(BLP::Package& package, PackageData& data, PackageAsset& asset,
                                const FOWSceneHandles& scene)
{
    // The scene handles are baked into the states by the first call; later calls get the same
    // block whatever scene they pass.
    if (FOWMeshDrawData* built = GetRuntimeDrawData(asset))
        return built;
    // The asset comes from the file: it must be one of the data's and its run must lie in the
    // batch array before anything is read.
    if (!data.OwnsAsset(&asset))
    {
        Platform::LogPrintf(kArtDefLog, " A fog-of-war asset pointer names no asset of its package; no draw data.\r\n");
        return nullptr;
    }
    // The sum is widened to 64 bits so that a huge first batch cannot wrap round and seem to fit.
    const bool inArray = asset.nBatchCount <= PackageData::kMaxBatchesPerAsset &&
                         uint64_t(asset.nFirstBatch) + asset.nBatchCount <= data.Batches.Size();
    if (!inArray)
        Platform::LogPrintf(kArtDefLog,
                            " Fog-of-war asset with batches %u + %u lies outside the %u batches; drawn empty.\r\n",
                            asset.nFirstBatch, asset.nBatchCount, data.Batches.Size());
    // An asset out of range still gets a block with zero batches. Its slot is then filled, so the
    // message is not logged again on the next call.
    const uint32_t batches = inArray ? asset.nBatchCount : 0;
    const PackageBatch* first = batches != 0 ? data.Batches.Data() + asset.nFirstBatch : nullptr;

    uint64_t records = 0;
    uint64_t handles = 0;
    std::vector<BatchShape> shapes(batches);
    for (uint32_t i = 0; i < batches; ++i)
    {
        shapes[i] = ShapeOf(package, data, first[i]);
        if (!shapes[i].valid)
        {
            Platform::LogPrintf(kArtDefLog,
                                " Fog-of-war batch %s names records or index ranges the package lacks; left out.\r\n",
                                BatchLabel(asset, i).c_str());
            continue;
        }
        // The handle sets must exist before BuildBatch copies them into the records.
        MakeMaterialHandles(data.Materials[first[i].nMaterialIndex]);
        // These sums must match what BuildBatch writes: a batch with wings but no fins adds 4
        // records and 3 handles.
        records += 3 + (shapes[i].wings ? 1 : 0) + (shapes[i].fins ? 1 : 0);
        handles += 2 + (shapes[i].wings ? 1 : 0) + (shapes[i].fins ? 1 : 0);
    }

    // Two plain batches need 64 + 6 x 12 + 4 x 4 = 152 bytes. Records are multiples of four bytes,
    // so the handles behind them stay aligned.
    const size_t bytes = sizeof(FOWMeshDrawData) + sizeof(FOWMeshDrawRecord) * records + sizeof(uint32_t) * handles;
    auto* block = static_cast<uint8_t*>(Platform::AllocateAligned(bytes, 16, __FILE__, __LINE__));
    // The asset's slot stays empty on failure, so a later call tries again; handle sets made so
    // far stay with their materials.
    if (block == nullptr)
    {
        Platform::LogPrintf(kArtDefLog, " Fog-of-war draw data of %llu bytes could not be allocated.\r\n",
                            static_cast<unsigned long long>(bytes));
        return nullptr;
    }
    std::memset(block, 0, bytes);
    auto* drawData = ::new (block) FOWMeshDrawData();
    auto* recordArray = reinterpret_cast<FOWMeshDrawRecord*>(block + sizeof(FOWMeshDrawData));
    auto* handleArray =
        reinterpret_cast<uint32_t*>(block + sizeof(FOWMeshDrawData) + sizeof(FOWMeshDrawRecord) * records);
    drawData->pDrawRecords = records != 0 ? recordArray : nullptr;
    drawData->pHandleWords = handles != 0 ? handleArray : nullptr;
    drawData->nGeoAABBs = data.GeoAABBs.Size();
    // The boxes and the first batch are borrowed from the package data, which must outlive this
    // block.
    drawData->pGeoAABBs = data.GeoAABBs.Data();
    drawData->nBatches = batches;
    drawData->pFirstBatch = first;

    Builder build(*drawData, handleArray, recordArray);
    for (uint32_t i = 0; i < batches; ++i)
    {
        // Skipped batches leave a gap: records keep the index i, so they still point at the right
        // batch counted from the asset's first.
        if (shapes[i].valid)
            BuildBatch(build, package, data, first[i], i, shapes[i], scene);
    }
    // The slot is filled last, once all records are written.
    asset.pRuntimeBatches.m_p = AsSlot(drawData);
    return drawData;
}

// Keeps one 16-bit handle per vertex buffer of the package in an array made on the first request,
// so assets sharing a buffer share its view.
uint16_t GetVertexTextureView(PackageData& data, const BLP::Package& package, uint32_t vertexBuffer)
{
    const uint32_t count = package.m_VBs.Size();
    if (vertexBuffer >= count)
        return 0;
    auto* views = reinterpret_cast<uint16_t*>(data.pVertexTBufferHandles.m_p.Get());
    if (views == nullptr)
    {
        views = static_cast<uint16_t*>(Platform::AllocateAligned(sizeof(uint16_t) * count, 16, __FILE__, __LINE__));
        if (views == nullptr)
            return 0;
        std::memset(views, 0, sizeof(uint16_t) * count);
        data.pVertexTBufferHandles.m_p = AsSlot(views);
        data.nVBCount = count;
    }
    // The array keeps the length it was made with, so the index is also checked against that and
    // not just against the package's present count.
    if (vertexBuffer >= data.nVBCount)
        return 0;
    // Zero means not made yet, so a view that failed is tried again on the next request.
    if (views[vertexBuffer] == 0)
    {
        const uint32_t buffer = Handle(package, BLP::BigDataType::VB, vertexBuffer);
        views[vertexBuffer] = buffer != 0 ? Graphics::Renderer::CreateVertexBufferTexture(buffer, kViewFormat, 0) : 0;
    }
    return views[vertexBuffer];
}

// Each slot is cleared after its release, so a second call finds nothing to do and the data can be
// built anew.
void ReleaseFOWDrawResources(PackageData& data)
{
    for (PackageMaterial& material : data.Materials)
    {
        for (uint32_t* set : {&material.hSPIHandleRigid, &material.hSPIHandleSkinned})
        {
            // The last release of a set also releases its constant set.
            if (*set != 0)
                Graphics::Renderer::ReleaseShaderPackageInstance(uint16_t(*set));
            *set = 0;
        }
    }
    for (PackageAsset& asset : data.Assets)
    {
        FOWMeshDrawData* drawData = GetRuntimeDrawData(asset);
        if (drawData == nullptr)
            continue;
        // The states are released first, because the list of their handles lies inside the block.
        // The single free below then takes header, records and handles together.
        for (uint32_t i = 0; i < drawData->nHandleWords; ++i)
            Graphics::Renderer::ReleaseStateBlock(drawData->pHandleWords[i]);
        Platform::Free(drawData);
        asset.pRuntimeBatches.m_p = nullptr;
    }
    if (auto* views = reinterpret_cast<uint16_t*>(data.pVertexTBufferHandles.m_p.Get()))
    {
        // Runs to the stored count, which is the length of the array, and skips buffers whose view
        // was never made.
        for (uint32_t i = 0; i < data.nVBCount; ++i)
        {
            if (views[i] != 0)
                Graphics::Renderer::ReleaseTexture(views[i]);
        }
        Platform::Free(views);
        data.pVertexTBufferHandles.m_p = nullptr;
        data.nVBCount = 0;
    }
}
} // namespace FOWMeshVisSystem

/*
 * Builds model packages on the heap, turns them into bytes, loads bytes back through a file in a
 * temporary folder and walks the result. BuildSample adds the resources, then the fog-of-war data,
 * then the entries, because the entries point at elements that must already be in place. Write
 * stores the fog-of-war assets ahead of the header so that those pointers resolve to array
 * elements, and SampleBytes keeps one written sample for the whole process. LoadedFile::Load wraps
 * such bytes in a file and runs the loader to completion before it looks for the header object.
 * Exercise reads through a package and follows a stored index after the matching check has
 * accepted it, adding what it reads to a volatile sink.
 */
#include "ModelPackageTestSupport.h"

#include <cstdio>
#include <cstring>

#include "BLP/ExtensibleCollection/ExtensibleCollection.h"
#include "BLP/Package/Hash.h"
#include "Platform/TextHash.h"
#include "EntryTestSupport.h"
#include "PackageTool/PackageAssembler.h"

namespace ModelPackageTest
{
namespace
{
int g_runtimeBlock = 0; // what the run-time pointers point at before writing

// The collection keeps the raw pointer and the object goes when its package is destroyed, so
// callers must not delete it. The returned pointer is for filling in fields and stays good after
// further calls, since the collection holds pointers and not the objects themselves.
template <class K> K* Add(ZhqModel::UserDataCollection& collection)
{
    auto* object = new K();
    collection.Add(object);
    return object;
}

// Any non-null address would do: the round trip expects null in these slots after loading, which
// proves something only if they were set before writing.
void SetRuntime(BLP::RuntimePtrVoid& slot)
{
    slot.m_p = reinterpret_cast<Types::Ptr64Support::VoidType*>(&g_runtimeBlock);
}

// The vector sizes made here (2 vertex buffers, 3 index buffers, 4 textures, 2 typed buffers) are
// the limits that the index checks are tested against, so changing one shifts which test values
// count as past the end. The counts differ from element to element, for example 30, 31 and 32
// indices.
void AddResources(BLP::Package& package)
{
    for (uint32_t i = 0; i < 2; ++i)
        package.m_VBs.PushBack()->m_nVertexCount = 8 + i;
    for (uint32_t i = 0; i < 3; ++i)
        package.m_IBs.PushBack()->m_nIndexCount = 30 + i;
    for (const char* name : {"t0", "t1", "t2", "t3"})
    {
        BLP::TextureEntry& texture = *package.m_Textures.PushBack();
        texture.m_Name.Assign(name);
        texture.m_nNameHash = BLP::HashName(name);
    }
    package.m_Textures[1].m_nWidth = 64;
    package.m_Textures[1].m_nHeight = 32;
    package.m_Textures[1].m_hGraphicsHandle = 0x10007;
    for (uint32_t i = 0; i < 2; ++i)
        package.m_TBuffers.PushBack()->m_nElementCount = 4 + i;
}

// Material 0 turns fins off and material 1 turns wings off, and the first two batches use one
// each, so both the drawn and the suppressed side of either feature occur. Ids that are not set
// here keep the record's defaults; the round trip expects none (UINT32_MAX) for the first batch's
// nFinsIB_ID.
void AddFogOfWar(FOWMeshVisSystem::PackageData& fow)
{
    FOWMeshVisSystem::PackageMaterial& first = *fow.Materials.PushBack();
    first.nBaseTexture_ID = 1;
    first.hSPIHandleRigid = kRuntimeWord;
    first.hSPIHandleSkinned = kRuntimeWord + 1;
    first.nReferenceCount = 7;
    first.bNoFins = 1;
    // `first` is not used after this call: a PushBack that grows the vector may move its elements
    // and leave earlier references dangling. The batches and assets below are filled in the same
    // order, one finished before the next is added.
    FOWMeshVisSystem::PackageMaterial& second = *fow.Materials.PushBack();
    second.nBaseTexture_ID = 2;
    second.nOpacityTexture_ID = 3;
    second.bNoWings = 1;

    FOWMeshVisSystem::PackageBatch& wings = *fow.Batches.PushBack();
    wings.nVBBigData_ID = 0;
    wings.nIBBigData_ID = 0;
    wings.nWingsIB_ID = 1;
    wings.nWingsTBuffer_ID = 0;
    wings.nFirstIndex = 3;
    wings.nTriangleCount = 5;
    wings.nFirstWingIndex = 6;
    wings.nWingTriangleCount = 4;
    wings.nBaseVertexIndex = 2;
    // This word, nStateMask, nModelNameHash and nMeshIndex are missing from the field list in the
    // record's descriptor. Their distinct values show after loading whether the record was stored
    // whole or field by field.
    wings.nReserved52 = 0xDEADBEEFu;
    wings.nStateMask = 0x30;
    wings.nMaterialIndex = 0;
    wings.nGeoIndex = 0;
    wings.nModelNameHash = Platform::HashString("ModelA");
    wings.nMeshIndex = 2;
    FOWMeshVisSystem::PackageBatch& fins = *fow.Batches.PushBack();
    fins.nVBBigData_ID = 1;
    fins.nIBBigData_ID = 2;
    fins.nFinsIB_ID = 1;
    fins.nFinsTBuffer_ID = 1;
    fins.nFirstFinIndex = 9;
    fins.nFinTriangleCount = 3;
    fins.nWingTriangleCount = 8; // suppressed by the material's bNoWings: its ids stay none
    fins.nMaterialIndex = 1;
    fins.nGeoIndex = 1;
    fins.nStateMask = 0x1;
    // No buffer, material or box index is set here, yet the round trip expects CheckAsset to
    // accept the asset holding this batch, so the sample relies on defaults that pass the checks.
    FOWMeshVisSystem::PackageBatch& plain = *fow.Batches.PushBack();
    plain.nTriangleCount = 1;
    plain.nMeshIndex = 0xFFFFFFFFu;

    // The two assets split the three batches without overlap: this one covers batches 0 and 1 from
    // the default first batch, the other covers batch 2.
    FOWMeshVisSystem::PackageAsset& asset = *fow.Assets.PushBack();
    asset.nBatchCount = 2;
    SetRuntime(asset.pRuntimeBatches);
    asset.nRuntimeBatches = kRuntimeWord;
    FOWMeshVisSystem::PackageAsset& other = *fow.Assets.PushBack();
    other.nFirstBatch = 2;
    other.nBatchCount = 1;

    fow.GeoAABBs.PushBack(FOWMeshVisSystem::PackageAABB{{-1.0f, -2.0f, -3.0f}, {1.0f, 2.0f, 3.0f}});
    fow.GeoAABBs.PushBack(FOWMeshVisSystem::PackageAABB{{0.5f, 0.5f, 0.5f}, {4.0f, 5.0f, 6.0f}});
    SetRuntime(fow.pVertexTBufferHandles);
    fow.nVBCount = 12;
}

// The indices stay within what AddResources made, so the checks accept the entry as built. The
// effect material stores the addresses of the caller's curves, so `curves` must outlive the use of
// the entry, writing included.
void FillModelA(ModelPackageEntry& entry, Curves& curves)
{
    ZhqModel::ContainerDesc& model = *entry.m_ModelDesc.PushBack();
    model.m_AssetClassName.Assign("Unit");
    Add<AssetAABBData>(model.m_UserData)->m_AABB = ZhqBoundBox{{0, 0, -1}, {2, 2, 15}};
    Add<AssetBurnMaterialData>(model.m_UserData)->m_fBurnEdgeBlend = 0.25f;
    auto* asset = Add<AssetMaterialData>(model.m_UserData);
    asset->m_nAOMap = 3;
    asset->m_nBitFlags = 5;
    auto* snow = Add<AssetSnowMaterialData>(model.m_UserData);
    snow->m_bSnow = true;
    snow->m_fSnowUVScale = 2.5f;
    // These are the seven bytes at offsets 49 to 55, between the snow flag and the end of the
    // 56-byte record. The descriptor does not list them, so the pattern shows whether they are
    // carried along.
    std::memset(snow->m_Reserved49, 0xA5, sizeof(snow->m_Reserved49));

    ZhqModel::ContainerDesc::Material& plain = *model.m_Materials.PushBack();
    auto* material = Add<ModelMaterialData>(plain.m_UserData);
    material->m_afExtraConstants[2] = 0.75f;
    material->m_nBitFlags = 4;
    // Repeats are deliberate: roughness names texture 1 again, and the snow noise map below names
    // texture 2, already used by the emission map. Collected over the whole material, the textures
    // are 1, 2, 0, 3 with the repeats dropped.
    material->m_nDiffuseTint = 1;
    material->m_nRoughness = 1;
    material->m_nEmissionMap = 2;
    auto* burn = Add<ModelBurnMaterialData>(plain.m_UserData);
    burn->m_nBurnMap = 0;
    burn->m_nBurnMetalnessMap = 3;
    burn->m_fNoiseFreq = 4.0f;
    auto* materialSnow = Add<ModelSnowMaterialData>(plain.m_UserData);
    materialSnow->m_nNoiseMap = 2;
    materialSnow->m_nReserved52 = 0x77;

    ZhqModel::ContainerDesc::Material& effect = *model.m_Materials.PushBack();
    auto* vfx = Add<ModelMaterialData_VFX>(effect.m_UserData);
    vfx->m_nLayer0Map = 2;
    vfx->m_nLayer1StationaryMask = 3;
    vfx->m_pLayer0Curve = &curves.layer0;
    vfx->m_pLayer1Curve = &curves.layer1;
    vfx->m_vUVOffset1Alpha = ZhqVector2{0.5f, -0.5f};
    vfx->m_fLayer1Multiplier = 3.0f;
    vfx->m_eAlphaMode = 2;
    auto* lens = Add<UILensMaterialData>(effect.m_UserData);
    lens->m_nDiffuseMap = 0;

    ZhqModel::ContainerDesc::PrimGroup& group = *model.m_PrimGroups.PushBack();
    group.m_nMaterialID = 1;
    auto* range = Add<ModelPrimGroupData>(group.m_UserData);
    // Buffers 1 and 2 are the last of their vectors, so the range sits right at the accepted edge.
    // Indices 6 to 17 also fit in the 32 indices of index buffer 2.
    range->m_VertexBuffer = 1;
    range->m_IndexBuffer = 2;
    range->m_nFirstIndex = 6;
    range->m_nIndexCount = 12;
    range->m_nBaseVertexIndex = 1;
    range->m_nVertCount = 9;
    model.m_Meshes.PushBack()->m_nGroupCount = 1;
    model.m_Models.PushBack()->m_nMeshCount = 1;
    entry.m_AssetStateNames.PushBack(Platform::HashString("Idle"));
}
} // namespace

// The curves get two keys and one key, so a mix-up between the layers changes the key count as
// well as the values.
Curves::Curves()
{
    layer0.m_Keys.PushBack(ZhqVector4{1.0f, 0.5f, 0.25f, 1.0f});
    layer0.m_Keys.PushBack(ZhqVector4{0.0f, 0.0f, 0.0f, 0.5f});
    layer1.m_Keys.PushBack(ZhqVector4{0.25f, 0.25f, 0.25f, 0.25f});
}

// The key blocks are released by hand, after which a package that still points at these curves
// must not be walked. Callers declare the curves before the package, so the package is destroyed
// first.
Curves::~Curves()
{
    layer0.m_Keys.Release();
    layer1.m_Keys.Release();
}

void BuildSample(ModelPackage& package, Curves& curves)
{
    package.m_nContentVersionNumber = 3;
    AddResources(package);
    AddFogOfWar(package.m_FOWPackage);
    auto* modelA = EntryTest::MakeEntry<ModelPackageEntry>(package, "ModelA");
    FillModelA(*modelA, curves);
    // The address is taken after AddFogOfWar has added both assets. Another PushBack to Assets
    // from here on could move the block and leave the entry pointing at freed memory.
    modelA->m_pFOWAsset = &package.m_FOWPackage.Assets[0];
    auto* modelB = EntryTest::MakeEntry<ModelPackageEntry>(package, "ModelB");
    modelB->m_BehaviorDesc.PushBack()->m_Timelines.Name.Assign("Walk");
    modelB->m_ModelAABBs.PushBack(ZhqBoundBox{{0, 0, 0}, {1, 1, 1}});
    EntryTest::MakeEntry<FOWTexturePackageEntry>(package, "Fog")->m_pTexture = &package.m_Textures[1];
}

// The single material and the single box are reached through index 0, which the batches do not set
// themselves.
void BuildBatches(ModelPackage& package, uint32_t batches)
{
    AddResources(package);
    FOWMeshVisSystem::PackageData& fow = package.m_FOWPackage;
    fow.Materials.PushBack()->nBaseTexture_ID = 1;
    fow.GeoAABBs.PushBack(FOWMeshVisSystem::PackageAABB{});
    // Reserving the full count up front gives one allocation, however many batches the caller asks
    // for.
    fow.Batches.Reserve(batches, true);
    for (uint32_t i = 0; i < batches; ++i)
    {
        // The remainders vary the indices within the 2 vertex and 3 index buffers. Batch 7 gets
        // vertex buffer 1, index buffer 1, three wing triangles and typed buffer 1, while batch 8
        // has no wing triangles.
        FOWMeshVisSystem::PackageBatch& batch = *fow.Batches.PushBack();
        batch.nVBBigData_ID = i % 2;
        batch.nIBBigData_ID = i % 3;
        batch.nWingTriangleCount = i % 4;
        batch.nWingsIB_ID = 1;
        batch.nWingsTBuffer_ID = i % 2;
    }
    FOWMeshVisSystem::PackageAsset& asset = *fow.Assets.PushBack();
    asset.nBatchCount = batches;
}

// The result is a package body without the file around it, which LoadedFile::Load adds. The source
// package keeps its run-time values: they are cleared in the output, not in the objects.
std::vector<uint8_t> Write(const ModelPackage& package)
{
    // Entries reach their fog-of-war asset before the header's own fog-of-war vectors are
    // written: the assets go first so that the pointers name elements of that array.
    PackageTool::AssembleOptions options;
    options.prepare = [&package](Serialization::PackageWriter& writer) {
        const BLP::BLPVector<FOWMeshVisSystem::PackageAsset>& assets = package.m_FOWPackage.Assets;
        PackageTool::WriteArrayFirst(writer, assets.Data(),
                                     Serialization::GetTypeInfo<FOWMeshVisSystem::PackageAsset>(), assets.Size());
    };
    return EntryTest::Write(&package, Serialization::GetTypeInfo<ModelPackage>(), options);
}

const std::vector<uint8_t>& SampleBytes()
{
    static const std::vector<uint8_t> s_bytes = [] {
        // Locals are destroyed in reverse order, so the package goes before the curves it points
        // at.
        Curves curves;
        ModelPackage package;
        BuildSample(package, curves);
        return Write(package);
    }();
    return s_bytes;
}

// Members are destroyed in reverse order of declaration, so m_library would go before m_loader.
// The loader was given a pointer to that library, so it is shut down here while the library still
// exists.
LoadedFile::~LoadedFile()
{
    m_loader.Shutdown();
}

const BLP::Package* LoadedFile::Load(const std::vector<uint8_t>& body, const char* name)
{
    // Unloading first ends the life of the package returned by an earlier call, so pointers into
    // it must be dropped before loading again with the same object.
    m_loader.UnloadAll();
    // With the pointer reset, a load that leaves no record returns null instead of the previous
    // address.
    m_pPackage = nullptr;
    LoaderTest::WriteBytes(m_folder.File(name), LoaderTest::BuildFile(LoaderTest::FileLayout(body)));
    const std::u16string path = m_folder.Wide(name);
    // The list points into `path`, which stays alive until the function returns, past the wait
    // below.
    const char16_t* list[] = {path.c_str()};
    m_loader.LoadPackages(&m_library, list, 1);
    // Loading has to be finished before the files are closed and the record is read. The record is
    // then found by the hash of the same wide path, and its header object may still be null.
    m_loader.WaitForLoads();
    m_loader.CloseFiles();
    if (BLP::PackageRecord* record = m_loader.FindRecord(BLP::HashPath(path.c_str())))
        m_pPackage = record->m_pHeaderObject;
    return m_pPackage;
}

namespace
{
// Writing to a volatile is an effect the compiler must keep, so the reads that feed it cannot be
// optimised away and the sanitizers get to see them.
volatile uint64_t g_sink = 0;

// Copies the bit pattern instead of converting the value, because converting a NaN or a huge float
// to an integer is undefined and damaged data can hold either. 1.0f gives 0x3F800000.
uint64_t Bits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The dependency list is gathered without a check because it carries indices and does not follow
// them. The kinds that follow are read after their own CheckIndices has accepted them.
void TouchMaterial(const BLP::Package& package, const ZhqModel::UserDataCollection& collection)
{
    ZhqModel::BigDataDependencyList list;
    BLP::ExtensibleCollection::CollectBigDataDependencies(collection, list);
    g_sink = g_sink + list.Size();
    list.Release();
    if (const auto* material = collection.Find<ModelMaterialData>(); material && material->CheckIndices(package))
    {
        // CheckIndices accepts UINT32_MAX as "no texture", so an accepted index still has to be
        // compared with it before use.
        for (uint32_t texture : {material->m_nDiffuseTint, material->m_nLeanMap0, material->m_nEmissionMap})
            g_sink = g_sink + (texture != UINT32_MAX ? package.m_Textures[texture].m_nWidth : 1u);
    }
    if (const auto* vfx = collection.Find<ModelMaterialData_VFX>(); vfx && vfx->CheckIndices(package))
    {
        for (const VFXModelColorCurve* curve : {vfx->m_pLayer0Curve.Get(), vfx->m_pLayer1Curve.Get()})
        {
            if (curve != nullptr)
            {
                for (const ZhqVector4& key : curve->m_Keys)
                    g_sink = g_sink + Bits(key.w);
            }
        }
        if (vfx->m_nLayer0Map != UINT32_MAX)
            g_sink = g_sink + package.m_Textures[vfx->m_nLayer0Map].m_nHeight;
    }
    if (const auto* lens = collection.Find<UILensMaterialData>(); lens && lens->CheckIndices(package))
    {
        if (lens->m_nDiffuseMap != UINT32_MAX)
            g_sink = g_sink + package.m_Textures[lens->m_nDiffuseMap].m_nWidth;
    }
}

void ExerciseModel(const BLP::Package& package, const ModelPackageEntry& entry)
{
    for (const ZhqModel::ContainerDesc& model : entry.m_ModelDesc)
    {
        g_sink = g_sink + model.m_AssetClassName.Length();
        TouchMaterial(package, model.m_UserData);
        if (const auto* asset = model.m_UserData.Find<AssetMaterialData>(); asset && asset->CheckIndices(package))
            g_sink = g_sink + (asset->m_nAOMap != UINT32_MAX ? package.m_Textures[asset->m_nAOMap].m_nWidth : 0u);
        for (const auto& material : model.m_Materials)
            TouchMaterial(package, material.m_UserData);
        for (const auto& group : model.m_PrimGroups)
        {
            const auto* range = group.m_UserData.Find<ModelPrimGroupData>();
            if (range != nullptr && range->IsValidFor(package))
                g_sink = g_sink + package.m_VBs[range->m_VertexBuffer].m_nVertexCount +
                         package.m_IBs[range->m_IndexBuffer].m_nIndexCount;
        }
    }
    // The header may be a plain Package, which has no fog-of-war data; the exact type test is what
    // makes the cast below valid.
    if (package.GetTypeInfo() != Serialization::GetTypeInfo<ModelPackage>() || !entry.m_pFOWAsset)
        return;
    const FOWMeshVisSystem::PackageData& fow = static_cast<const ModelPackage&>(package).m_FOWPackage;
    const FOWMeshVisSystem::PackageAsset& asset = *entry.m_pFOWAsset;
    // CheckAsset also refuses an asset that is not an element of Assets and a run that leaves
    // Batches, so the loop can index without further bounds tests.
    if (!fow.CheckAsset(package, asset))
        return;
    for (uint32_t i = 0; i < asset.nBatchCount; ++i)
    {
        const FOWMeshVisSystem::PackageBatch& batch = fow.Batches[asset.nFirstBatch + i];
        const FOWMeshVisSystem::PackageMaterial& material = fow.Materials[batch.nMaterialIndex];
        g_sink = g_sink + package.m_VBs[batch.nVBBigData_ID].m_nVertexCount +
                 package.m_IBs[batch.nIBBigData_ID].m_nIndexCount + Bits(fow.GeoAABBs[batch.nGeoIndex].BBMax.x);
        if (material.nBaseTexture_ID != UINT32_MAX)
            g_sink = g_sink + package.m_Textures[material.nBaseTexture_ID].m_nWidth;
        // The wing ids are followed under the condition in which the checks demand them: triangles
        // present and wings not turned off. Otherwise an accepted batch may hold UINT32_MAX here.
        // Fins work the same way.
        if (batch.nWingTriangleCount != 0 && material.bNoWings == 0)
            g_sink = g_sink + package.m_IBs[batch.nWingsIB_ID].m_nIndexCount +
                     package.m_TBuffers[batch.nWingsTBuffer_ID].m_nElementCount;
        if (batch.nFinTriangleCount != 0 && material.bNoFins == 0)
            g_sink = g_sink + package.m_IBs[batch.nFinsIB_ID].m_nIndexCount +
                     package.m_TBuffers[batch.nFinsTBuffer_ID].m_nElementCount;
    }
}
} // namespace

void Exercise(const BLP::Package& package)
{
    for (const BLP::Package::EntryMap& element : package.m_Entries)
    {
        const BLP::PackageAssetEntry* entry = element.pEntry.Get();
        if (entry == nullptr)
            continue;
        const Reflection::TypeInfo* type = entry->GetTypeInfo();
        g_sink = g_sink + entry->m_Name.Length() + type->size;
        // Types derived from ModelPackageEntry are walked as well, whereas the fog-of-war texture
        // entry below is matched by its exact type.
        if (type == Serialization::GetTypeInfo<ModelPackageEntry>() ||
            type->IsDerivedFrom(Serialization::GetTypeInfo<ModelPackageEntry>()))
            ExerciseModel(package, *static_cast<const ModelPackageEntry*>(entry));
        if (type == Serialization::GetTypeInfo<FOWTexturePackageEntry>())
        {
            const auto& fog = *static_cast<const FOWTexturePackageEntry*>(entry);
            if (fog.CheckIndices(package))
                g_sink = g_sink + fog.GetTextureHandle() + fog.GetTextureWidth() + fog.GetTextureHeight();
        }
    }
}
} // namespace ModelPackageTest

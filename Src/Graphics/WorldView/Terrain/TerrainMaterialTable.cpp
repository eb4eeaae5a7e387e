// The 64 GPU material records made from the material set's textures, and the element data of
// one detail level loaded for a terrain build.
#include "Graphics/WorldView/Terrain/TerrainMaterialTable.h"

#include "BLP/BigData/BigData.h"
#include "BLP/Entries/TerrainEntries.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Package/BigDataStorage.h"
#include "BLP/Package/ResourceEntries.h"
#include "Graphics/Renderer.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialSet.h"
#include "Platform/Allocator.h"
#include "Platform/TempHeap.h"
#include "Texture/ImageDesc.h"

#include <algorithm>
#include <cstring>
#include <vector>

using Slot = TerrainMaterialSlot;

namespace
{
// Record k (material identifier k + 1) of the fixed materials.
constexpr Slot kFixedRecords[kTerrainFixedMaterialCount] = {
    Slot::Shallows,
    Slot::Ocean,
    Slot::Grassland,
    Slot::GrasslandHigh,
    Slot::GrasslandHill,
    Slot::GrasslandHillsHigh,
    Slot::Plains,
    Slot::PlainsHigh,
    Slot::PlainsHills,
    Slot::PlainsHillsHigh,
    Slot::Desert,
    Slot::DesertHillsLayer,
    Slot::Tundra,
    Slot::TundraBlend,
    Slot::Snow,
    Slot::Ice,
    Slot::MountainBase,
    Slot::MountainTopLow,
    Slot::MountainTopHigh,
    Slot::River,
    Slot::Beach,
    Slot::Cliff,
    Slot::CliffDover,
    Slot::GrassMarsh,
    Slot::Floodplains,
};

// Handles below this value are skipped when the table is released. That covers 0, a record field
// without a texture, and kTerrainNoFuzzTexture (1), which many records can share without owning
// it.
constexpr uint32_t kBuiltInTextures = 10;

// Fallback for sets whose m_pReader is null. It keeps no state: both methods build a fresh
// BigDataReader per call, so one shared instance is enough.
class PackageBlockReader final : public TerrainBlockReader
{
public:
    void ReadWithScratch(BLP::BigDataRequest* requests, uint32_t count) override
    {
        // The scratch heap ends with this call, and the block bytes with it. Whatever a callback
        // needs from a block has to be taken before LoadBigData returns.
        Platform::TempHeapAllocator scratch;
        BLP::BigDataReader reader;
        BLP::LoadBigData(reader, scratch, requests, count);
    }
    // No scratch heap here: the caller must have given the blocks their storage first, as
    // LoadElementData does, and the bytes stay there after the call.
    void ReadIntoStorage(BLP::BigDataRequest* requests, uint32_t count) override
    {
        BLP::BigDataReader reader;
        BLP::LoadBigDataDirect(reader, requests, count);
    }
};

Platform::Allocator& ElementDataAllocator()
{
    static Platform::HeapAllocator<41, 0> s_Allocator;
    return s_Allocator;
}

// A block that did not read leaves no bytes behind: its view then stays all zero.
void OnElementRead(void*, BLP::BigDataEntry* block, uint32_t result)
{
    // A non-zero result is a failed read. Dropping the storage matters because the buffer was
    // allocated and zeroed beforehand: ElementBytes would otherwise accept it by its size and show
    // a flat element.
    if (result != 0 && block != nullptr)
        BLP::BigDataStorage::Set(*block, nullptr, nullptr);
}

// Returns a record to its defaults but carries the priority over, so a record whose material is
// gone still has the priority of its last fill.
void ResetRecord(TerrainGPUMaterial& record)
{
    const int32_t priority = record.priority;
    record = TerrainGPUMaterial{};
    record.texelScale[0] = record.texelScale[1] = 1.0f;
    record.blendLevel = 1;
    record.priority = priority;
}

// The bytes of an element's block when they match its dimensions at the level, else null.
const uint8_t* ElementBytes(const BLP::BigDataEntry* block, const int32_t dims[2], uint32_t level)
{
    if (block == nullptr || block->GetStorage() == nullptr)
        return nullptr;
    // One byte per sample: a 256 x 128 element at level 1 must have a block of 128 x 64 = 8192
    // bytes. Any other size is refused, because the views index by the dimensions and would read
    // past a shorter block.
    const int64_t expected = TerrainElementBytesAtLevel(dims[0], dims[1], level);
    if (expected < 0 || int64_t(block->m_nSize) != expected)
        return nullptr;
    return static_cast<const uint8_t*>(block->GetStorage());
}

// `range` is the height that samples 0 to 255 span and `bias` is what is subtracted afterwards.
// With range 10 and bias 2, sample 0 stands for -2 and sample 255 for 8.
TerrainHeightView HeightView(const TerrainElementRecord& element, uint32_t level, float range, float bias)
{
    TerrainHeightView view = {};
    const uint8_t* data = ElementBytes(element.heightData[level], element.dims, level);
    if (data == nullptr)
        return view;
    const int32_t width = element.dims[0] >> level;
    const int32_t height = element.dims[1] >> level;
    view.bias = bias;
    view.negativeBias = -bias;
    // A flat element has range 0. The test avoids the division by zero, and heights then convert
    // to sample 0.
    view.toSample = range != 0.0f ? 255.0f / range : 0.0f;
    view.fromSample = range / 255.0f;
    view.data = data;
    view.rowPitch = view.width = view.width2 = width;
    view.height = view.height2 = height;
    return view;
}

// The base height is stored as a fraction of the height scale, so it is scaled before it serves as
// bias: scale 10 and base 0.2 give bias 2.
TerrainHeightView ElementHeightView(const TerrainElementRecord& element, uint32_t level)
{
    return HeightView(element, level, element.heightScale, element.baseHeight * element.heightScale);
}

// Blend and id blocks pass the same size check as heights, against the dimensions of the element
// they belong to. The `zero` member keeps its 0 from the initialiser.
TerrainMaskView MaskView(const BLP::BigDataEntry* block, const int32_t dims[2], uint32_t level)
{
    TerrainMaskView view = {};
    const uint8_t* data = ElementBytes(block, dims, level);
    if (data == nullptr)
        return view;
    view.data = data;
    view.rowPitch = view.width = view.width2 = dims[0] >> level;
    view.height = view.height2 = dims[1] >> level;
    return view;
}

// The three views are judged separately: a missing blend block empties the blend view and leaves
// height and ids usable.
void FillPieceViews(TerrainFootprint& footprint, const TerrainElementRecord& element, uint32_t level)
{
    footprint.heightView = ElementHeightView(element, level);
    footprint.blendView = MaskView(element.blendData[level], element.dims, level);
    footprint.idView = MaskView(element.idData[level], element.dims, level);
}
} // namespace

TerrainBlockReader& GetPackageBlockReader()
{
    // Lives until the program ends. The interface's destructor is protected, so callers cannot
    // delete the reader through the reference they get.
    static PackageBlockReader s_Reader;
    return s_Reader;
}

int64_t TerrainElementBytesAtLevel(int32_t width, int32_t height, uint32_t level)
{
    // The level limit keeps the shifts below within the width of a 32-bit integer, where they are
    // defined.
    if (width <= 0 || height <= 0 || level >= 31)
        return -1;
    // The shift rounds down: 5 x 3 at level 1 is 2 x 1, so 2 bytes, while at level 2 the height
    // becomes 0 and the result is -1.
    const int64_t w = width >> level;
    const int64_t h = height >> level;
    if (w == 0 || h == 0)
        return -1;
    const int64_t bytes = w * h; // at most 2^62: no overflow in 64 bits
    return bytes <= int64_t(UINT32_MAX) ? bytes : -1;
}

// Turns a block's bytes into a renderer texture and leaves the handle in the block entry, where
// BuildMaterialTable picks it up. Handle 0 means that no texture came of it.
void TerrainMaterialSet::CreateMaterialTexture(BLP::BigDataEntry& block)
{
    auto* texture = dynamic_cast<BLP::TextureEntry*>(&block);
    if (texture == nullptr)
    {
        // Other GPU resources get no texture, but their handle is cleared too, since
        // BuildMaterialTable would treat a non-zero one as a texture to count and release.
        if (auto* resource = dynamic_cast<BLP::GPUResourceEntry*>(&block))
            resource->m_hGraphicsHandle = 0;
        return;
    }
    // Cleared before the checks, so that an early return cannot leave the handle of an earlier
    // build behind.
    texture->m_hGraphicsHandle = 0;
    Texture::ImageDesc image;
    if (block.GetBigDataType() != BLP::BigDataType::TEXTURE || !texture->GetImageDesc(0, image))
        return;
    // One surface: the one the quality's shift picks from the stored chain.
    image.DropTopMips(m_nResolutionShift);
    // The loop needs the old mipCount, so the count is cut to 1 after the smaller levels are
    // wiped.
    for (uint32_t level = 1; level < image.mipCount; ++level)
        image.mips[level] = Texture::MipRecord{};
    image.mipCount = 1;
    // The zeroed buffer and the length of one less keep a terminator after a cut at 35 characters.
    // The memcpy reads sizeof(image.name) bytes, so that field must not grow beyond this buffer.
    char name[36] = {};
    std::strncpy(name, block.m_Name.c_str() ? block.m_Name.c_str() : "", sizeof(name) - 1);
    std::memcpy(image.name, name, sizeof(image.name));
    texture->m_hGraphicsHandle = Graphics::Renderer::CreateTextureFromImage(image, name);
}

// Copies the handle without clearing it in the block, so two materials naming one block get the
// same texture. A null block or one of another type gives 0.
uint16_t TerrainMaterialSet::TakeTexture(const BLP::BigDataEntry* block) const
{
    const auto* texture = dynamic_cast<const BLP::TextureEntry*>(block);
    return texture ? static_cast<uint16_t>(texture->m_hGraphicsHandle) : 0;
}

// A null reference, or one that resolves to something other than a terrain material, leaves the
// record at its defaults.
void TerrainMaterialSet::FillGPUMaterial(TerrainGPUMaterial& record, const BLP::PackageEntryRef* reference) const
{
    ResetRecord(record);
    const auto* material = reference ? dynamic_cast<const TerrainMaterialPackageEntry*>(reference->Resolve()) : nullptr;
    if (material == nullptr)
        return;
    record.id = material->m_nID >= 1 && material->m_nID <= 255 ? static_cast<uint8_t>(material->m_nID) : 0;
    // The name is borrowed from the package entry, which has to outlive the record's use of it.
    record.name = material->m_Name.c_str();
    record.blendLevel = material->m_iBlendLevel;
    record.priority = material->m_iPriority;
    record.baseColor = TakeTexture(material->m_pBaseColorTexture.Get());
    record.height = TakeTexture(material->m_pHeightTexture.Get());
    record.specular = TakeTexture(material->m_pSpecTexture.Get());
    record.fowColor = TakeTexture(material->m_pFOWColorTexture.Get());
    // Two cases stay apart: a material that names no fuzz texture gets the built-in one, while a
    // named one that failed to load gives 0.
    record.fuzz = material->m_pFuzzTexture ? TakeTexture(material->m_pFuzzTexture.Get()) : kTerrainNoFuzzTexture;

    // The scale follows the full-resolution width, whatever level was loaded.
    uint32_t width = 256;
    // A base colour without any companion texture is not measured and keeps the width of 256,
    // which gives a scale of 16 / 256 = 0.0625 at shift 0.
    const bool companion = material->m_pHeightTexture || material->m_pSpecTexture || material->m_pFOWColorTexture ||
                           material->m_pFuzzTexture;
    Graphics::TextureRecord created;
    if (material->m_pBaseColorTexture && companion && record.baseColor != 0 &&
        Graphics::Renderer::GetTextureRecord(record.baseColor, created) && created.width != 0)
        width = created.width;
    // Undoes the dropped mips: a texture created 512 wide at shift 1 counts as 1024, so the scale
    // is 16 / 1024 = 0.015625. The shift is done in 64 bits so that a large width cannot overflow.
    const float scale = 16.0f / static_cast<float>(uint64_t(width) << m_nResolutionShift);
    record.texelScale[0] = record.texelScale[1] = scale;
}

void TerrainMaterialSet::BuildMaterialTable()
{
    // Built again without a release (a load that reset the builds): the old textures go first.
    if (m_nFlags & kFlagTableBuilt)
        ReleaseMaterialTable();
    // Set after the release above, which clears the same flag.
    m_nFlags |= kFlagTableBuilt;
    if (!m_TextureRequests.empty())
    {
        // The readers reorder what they are given; the list stays sorted by block.
        std::vector<BLP::BigDataRequest> batch = m_TextureRequests;
        TerrainBlockReader& reader = m_pReader ? *m_pReader : GetPackageBlockReader();
        reader.ReadWithScratch(batch.data(), static_cast<uint32_t>(batch.size()));
    }
    for (uint32_t k = 0; k < kTerrainFixedMaterialCount; ++k)
        FillGPUMaterial(m_GPUMaterials[k], m_Materials[uint32_t(kFixedRecords[k])]);
    for (uint32_t k = kTerrainFixedMaterialCount; k < kTerrainMaterialRecordCount; ++k)
    {
        // Records beyond the end of the list are filled from null and so reset. List entries past
        // the 39th (64 - 25) have no record.
        const size_t listed = k - kTerrainFixedMaterialCount;
        FillGPUMaterial(m_GPUMaterials[k], listed < m_MaterialList.size() ? m_MaterialList[listed] : nullptr);
    }

    // The records now own the textures: a texture no record took (a hills material without an
    // identifier, the beach style's cliff) is released here, and the blocks keep none.
    auto held = [this](uint16_t handle) {
        for (const TerrainGPUMaterial& r : m_GPUMaterials)
            for (uint16_t h : {r.baseColor, r.height, r.specular, r.fowColor, r.fuzz})
                if (h == handle)
                    return true;
        return false;
    };
    for (const BLP::BigDataRequest& request : m_TextureRequests)
    {
        auto* texture = dynamic_cast<BLP::GPUResourceEntry*>(request.entry);
        if (texture == nullptr || texture->m_hGraphicsHandle == 0)
            continue;
        const uint16_t handle = static_cast<uint16_t>(texture->m_hGraphicsHandle);
        Graphics::TextureRecord created;
        if (Graphics::Renderer::GetTextureRecord(handle, created))
            m_nTextureBytes += created.byteSize;
        // This must run after both fill loops: a texture counts as owned when some record holds
        // its handle, and before the fills none would.
        if (!held(handle))
            Graphics::Renderer::ReleaseTexture(handle);
        // With the handle cleared, a second request for the same block stops at the zero test
        // above, so its texture is neither counted nor released twice.
        texture->m_hGraphicsHandle = 0;
    }
}

void TerrainMaterialSet::ReleaseMaterialTable()
{
    m_nFlags &= ~kFlagTableBuilt;
    // Records may share a texture (one block named by two materials): each is released once.
    std::vector<uint16_t> handles;
    for (TerrainGPUMaterial& record : m_GPUMaterials)
    {
        // The handles are gathered before the reset below wipes them from the record.
        for (uint16_t h : {record.baseColor, record.height, record.specular, record.fowColor, record.fuzz})
            if (h >= kBuiltInTextures)
                handles.push_back(h);
        ResetRecord(record);
    }
    // std::unique drops neighbours alone, hence the sort: 12, 14, 12 becomes 12, 12, 14 and then
    // 12, 14.
    std::sort(handles.begin(), handles.end());
    handles.erase(std::unique(handles.begin(), handles.end()), handles.end());
    for (uint16_t h : handles)
        Graphics::Renderer::ReleaseTexture(h);
}

void TerrainMaterialSet::LoadElementData(uint32_t detailLevel)
{
    m_nFlags |= kFlagElementData;
    // Levels past the last one load the last: with three levels, 5 becomes 2.
    const uint32_t level = std::min(detailLevel, kTerrainDetailLevels - 1);
    std::vector<BLP::BigDataRequest> batch;
    for (const BLP::BigDataRequest& request : m_ElementRequests[level])
    {
        void* buffer = BLP::BigDataStorage::Allocate(*request.entry, &ElementDataAllocator(), 16);
        // A block without memory is left out of the batch. Its storage is null, so its view comes
        // out empty while the other elements still load.
        if (buffer == nullptr)
            continue;
        // Bytes that the read does not write are then zero instead of old heap contents.
        std::memset(buffer, 0, request.entry->m_nSize);
        m_nElementBytes += request.entry->m_nSize;
        batch.push_back({nullptr, &OnElementRead, request.entry, request.record});
    }
    if (!batch.empty())
    {
        TerrainBlockReader& reader = m_pReader ? *m_pReader : GetPackageBlockReader();
        reader.ReadIntoStorage(batch.data(), static_cast<uint32_t>(batch.size()));
    }
    // Marked even when some or all blocks failed, so that FreeElementData visits this level.
    m_LevelLoaded[level] = 1;
    // Has to follow the read: the views take raw pointers into the blocks, and OnElementRead may
    // have dropped some of them.
    FillElementViews(level);
}

// There is one set of views for all levels, so the last level filled is the one the build sees. It
// serves loading and freeing alike, since a block without storage gives a zero view.
void TerrainMaterialSet::FillElementViews(uint32_t level)
{
    for (size_t i = 0; i < m_MountainFootprints.size() && i < m_MountainPieces.size(); ++i)
        FillPieceViews(m_MountainFootprints[i], m_MountainPieces[i], level);
    for (uint32_t i = 0; i < kTerrainFlatElementCount; ++i)
        m_HeightViews[i] = ElementHeightView(m_Elements[i], level);
    const uint32_t hill = uint32_t(TerrainElementSlot::Hill);
    m_HeightViews[hill] = ElementHeightView(m_Elements[hill], level);
    const uint32_t noise = uint32_t(TerrainElementSlot::BankNoise);
    const TerrainElementRecord& bank = m_Elements[noise];
    // Bank noise is signed around zero, unlike the other elements: with height scale 0.5 the range
    // is 1 and the bias 0.5, so sample 0 stands for -0.5 and sample 255 for 0.5.
    m_HeightViews[noise] = HeightView(bank, level, 2.0f * bank.heightScale, bank.heightScale);
    for (size_t i = 0; i < m_RiverSourceFootprints.size() && i < m_RiverSources.size(); ++i)
        FillPieceViews(m_RiverSourceFootprints[i], m_RiverSources[i].element, level);
    for (size_t i = 0; i < m_WonderFootprints.size() && i < m_WonderPieces.size(); ++i)
        FillPieceViews(m_WonderFootprints[i], m_WonderPieces[i].element, level);
}

void TerrainMaterialSet::FreeElementData()
{
    m_nFlags &= ~kFlagElementData;
    for (uint32_t level = 0; level < kTerrainDetailLevels; ++level)
    {
        // A level that was not loaded is skipped, so calling this again, or without a load, frees
        // nothing.
        if (!m_LevelLoaded[level])
            continue;
        for (const BLP::BigDataRequest& request : m_ElementRequests[level])
            BLP::BigDataStorage::Set(*request.entry, nullptr, nullptr);
        m_LevelLoaded[level] = 0;
        // The views pointed into the freed blocks.
        FillElementViews(level);
    }
}

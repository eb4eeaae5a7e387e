// The water context's materials: every plot's material from its type and key, the parameter
// record of each distinct material, and the four texture arrays their textures go into.
#include "Graphics/WorldView/Terrain/Water/WaterContext.h"

#include "BLP/BigData/BigData.h"
#include "BLP/Entries/WaterEntries.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/BigDataStorage.h"
#include "BLP/Package/ResourceEntries.h"
#include "Graphics/Renderer.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialSet.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialTable.h"
#include "Platform/TempHeap.h"
#include "Texture/ImageDesc.h"
#include "ZhqModelFramework/ResolveEntries.h"

#include <numbers>

namespace
{
// Null both for a missing reference and for an entry of another type, which the dynamic_cast
// rejects; callers treat either as a material without data.
const WaterPackageEntry* WaterEntryOf(const BLP::PackageEntryRef* reference)
{
    return reference != nullptr ? dynamic_cast<const WaterPackageEntry*>(reference->Resolve()) : nullptr;
}

BLP::TextureEntry* TextureOf(const BLP::BLPPtr<BLP::TextureEntry>& pointer)
{
    return const_cast<BLP::TextureEntry*>(pointer.Get());
}

uint16_t HandleOf(const BLP::BLPPtr<BLP::TextureEntry>& pointer)
{
    const BLP::TextureEntry* texture = pointer.Get();
    return texture != nullptr ? static_cast<uint16_t>(texture->m_hGraphicsHandle) : 0;
}

// A null entry gives default parameters instead of failing, so AssignMaterials can still push one
// record per material and m_Params stays in step with m_Materials. The texture indices are left
// for LoadMaterialTextures to fill.
WaterMaterialParams ParamsOf(const WaterPackageEntry* entry)
{
    WaterMaterialParams p;
    if (entry == nullptr)
        return p;
    const ZhqVector3& lean = entry->m_kMaterialData.m_LeanMap.m_vLeanInfo;
    p.leanInfo[0] = lean.x, p.leanInfo[1] = lean.y, p.leanInfo[2] = lean.z;
    const WaterMaterialConst& c = entry->m_kMaterialConst;
    p.constantHead[0] = c.m_fDepthRange;
    p.constantHead[1] = c.m_fBumpScale;
    p.tileRate = c.m_fTileRate;
    p.scroll0[0] = c.m_vScroll0.x, p.scroll0[1] = c.m_vScroll0.y;
    p.scroll1[0] = c.m_vScroll1.x, p.scroll1[1] = c.m_vScroll1.y;
    p.whiteCaps = c.m_bWhiteCaps ? 1 : 0;
    return p;
}

// Clearing the storage is how a failed read reaches LoadMaterialTextures: its GetStorage test then
// fails and the whole array with that texture is left alone.
void OnWaterTextureRead(void*, BLP::BigDataEntry* block, uint32_t result)
{
    // A block that did not read describes no image.
    if (result != 0 && block != nullptr)
        BLP::BigDataStorage::Set(*block, nullptr, nullptr);
}
} // namespace

// The order matters: plots get their material index first, textures are then loaded for the
// resulting list, and the masks are built last from the indexed cells and the material count.
// m_Materials, m_MaterialCounts and m_Params are parallel, one index naming the same material in
// all three.
void WaterContext::AssignMaterials(const WaterSettingsEntry& entry)
{
    const BLP::PackageEntryRef* river = entry.materials[WaterSettingsEntry::kRiver];
    Platform::TempHeapAllocator scratch;
    ModelFramework::ResolveEntries(scratch, &river, 1);

    m_Materials.clear();
    m_MaterialCounts.clear();
    m_Params.clear();
    // An earlier assignment's indices may name materials the new list lacks.
    WorldView::HexGrid<WorldView::WaterCell>& cells = m_Surface.GetCells();
    for (int64_t i = 0; i < cells.GetCellCount(); ++i)
        cells.GetCells()[i].SetMaterialIndex(-1);

    // Coordinates are relative to the grid's origin, so border plots have negative ones: an origin
    // of 2 and a width of 10 walk x from -2 to 7.
    const int32_t ox = m_TypeGrid.GetOriginX(), oy = m_TypeGrid.GetOriginY();
    for (int32_t y = -oy; y < m_TypeGrid.GetHeight() - oy; ++y)
        for (int32_t x = -ox; x < m_TypeGrid.GetWidth() - ox; ++x)
        {
            const WaterTypeCell cell = m_TypeGrid.At(x, y);
            const BLP::PackageEntryRef* material = nullptr;
            // A binding whose hash equals the plot's key takes precedence over the plot's type.
            // The first match ends the search, and if it carries no water type the plot falls back
            // to the material of its type.
            if (entry.bindings != nullptr)
                for (const TerrainWaterTypeBinding& binding : *entry.bindings)
                    if (binding.pieceHash == cell.key)
                    {
                        material = binding.waterType;
                        break;
                    }
            if (material == nullptr)
            {
                // A type outside this range has no material of its own, and the plot keeps the -1
                // set above.
                if (cell.type < kWaterBodyDeep || cell.type > kWaterBodyIce)
                    continue;
                material = entry.materials[cell.type];
            }
            WorldView::WaterCell* water = cells.Find(x, y);
            if (material == nullptr || water == nullptr)
                continue;
            uint32_t index = 0;
            // Materials are told apart by the address of their reference and numbered in order of
            // first appearance: plots using A, B, A get indices 0, 1, 0 and leave counts of 2 and
            // 1.
            while (index < m_Materials.size() && m_Materials[index] != material)
                ++index;
            if (index == m_Materials.size())
            {
                m_Materials.push_back(material);
                m_MaterialCounts.push_back(0);
                m_Params.push_back(ParamsOf(WaterEntryOf(material)));
            }
            ++m_MaterialCounts[index];
            water->SetMaterialIndex(static_cast<int32_t>(index));
        }

    LoadMaterialTextures();

    const auto* riverEntry = river != nullptr ? dynamic_cast<const RiverWaterPackageEntry*>(river->Resolve()) : nullptr;
    if (riverEntry != nullptr)
    {
        // The river binds its textures by their own handles, not through the arrays. Without a
        // river entry these members keep their former values.
        const WaterMaterialData& data = riverEntry->m_kMaterialData;
        m_RiverTextures[0] = HandleOf(data.m_LeanMap.m_pLean0);
        m_RiverTextures[1] = HandleOf(data.m_LeanMap.m_pLean1);
        m_RiverTextures[2] = HandleOf(data.m_pDarkMap);
        m_RiverTextures[3] = HandleOf(data.m_pScatterMap);
        m_RiverLeanInfo[0] = data.m_LeanMap.m_vLeanInfo.x;
        m_RiverLeanInfo[1] = data.m_LeanMap.m_vLeanInfo.y;
        m_RiverLeanInfo[2] = data.m_LeanMap.m_vLeanInfo.z;
        m_RiverConstHead[0] = riverEntry->m_kMaterialConst.m_fDepthRange;
        m_RiverConstHead[1] = riverEntry->m_kMaterialConst.m_fBumpScale;
        m_fRiverScrollSpeed = riverEntry->m_kMaterialConst.m_fScrollSpeed;
    }
    CopySettings(entry);
    m_Masks.Build(m_Surface, static_cast<uint32_t>(m_Materials.size()));
    // Plots may now have other materials, so the next Render redraws the noise and masks before
    // water is drawn again.
    m_uFlags |= kFlagRegenerate;
}

void WaterContext::CopySettings(const WaterSettingsEntry& entry)
{
    currentNoiseStrength = entry.currentNoiseStrength;
    currentNoiseScale = entry.currentNoiseScale;
    fresnelF0 = entry.fresnelF0;
    environmentFresnelExponent = entry.environmentFresnelExponent;
    specExponentSun = entry.specExponentSun;
    specExponentDynamic = entry.specExponentDynamic;
    m_fRefractionScale = entry.refractionScale;
    overlayRipple[0] = entry.ssOverlayRippleStrength;
    overlayRipple[1] = entry.wsOverlayRippleStrength;
    coastalHaze[0] = entry.hazeWidth;
    coastalHaze[1] = entry.hazeFalloff;
    // The opacity is scaled by 1/pi once here: 0.5 becomes about 0.159.
    coastalHaze[2] = entry.hazeOpacity * std::numbers::inv_pi_v<float>;
    whitecapMin = entry.whitecapMin;
    whitecapMax = entry.whitecapMax;
    whitecapPower = entry.whitecapPower;
}

// All textures share one temporary block: the requests are gathered first, the block is sized from
// them, filled in one batch and turned into the arrays before it is freed.
void WaterContext::LoadMaterialTextures()
{
    for (WaterTextureList& list : m_Lists)
        list.Clear();
    std::vector<WaterTextureRequest> requests;
    for (size_t i = 0; i < m_Materials.size(); ++i)
    {
        const WaterPackageEntry* entry = WaterEntryOf(m_Materials[i]);
        if (entry == nullptr)
            continue;
        BLP::PackageRecord* package = m_Materials[i]->m_pRecord;
        WaterMaterialParams& p = m_Params[i];
        const WaterMaterialData& data = entry->m_kMaterialData;
        // The covariance map is read at its gradient map's index: the two lists take their
        // textures in the same pairs.
        p.primaryLean = m_Lists[kArrayGradH].Add(requests, TextureOf(data.m_LeanMap.m_pLean0), package);
        m_Lists[kArrayCovar].Add(requests, TextureOf(data.m_LeanMap.m_pLean1), package);
        p.secondaryLean = m_Lists[kArrayGradH].Add(requests, TextureOf(entry->m_SecondaryLeanMap.m_pLean0), package);
        m_Lists[kArrayCovar].Add(requests, TextureOf(entry->m_SecondaryLeanMap.m_pLean1), package);
        p.darkMap = m_Lists[kArrayDark].Add(requests, TextureOf(data.m_pDarkMap), package);
        p.scatterMap = m_Lists[kArrayScatter].Add(requests, TextureOf(data.m_pScatterMap), package);
    }

    uint64_t total = 0;
    // Sizes are rounded up to 16 bytes so that the next texture starts aligned: 100 bytes take
    // 112, and 112 stay 112.
    for (const WaterTextureRequest& request : requests)
        total += (request.texture->m_nSize + 15u) & ~uint64_t{15};
    uint8_t* block = nullptr;
    // With nothing to read, or a sum beyond 32 bits, block stays null and the arrays below are all
    // skipped.
    if (total > 0 && total <= UINT32_MAX)
        block = static_cast<uint8_t*>(Platform::TempHeapAllocateWithFallback(static_cast<size_t>(total), 16));
    std::vector<BLP::BigDataRequest> batch;
    if (block != nullptr)
    {
        uint64_t at = 0;
        // Has to step through the requests with the same rounding as the sum above, or the last
        // textures would run past the block.
        for (const WaterTextureRequest& request : requests)
        {
            BLP::BigDataStorage::Set(*request.texture, block + at, nullptr);
            at += (request.texture->m_nSize + 15u) & ~uint64_t{15};
            batch.push_back({nullptr, &OnWaterTextureRead, request.texture, request.package});
        }
        TerrainBlockReader& reader = m_pReader != nullptr ? *m_pReader : GetPackageBlockReader();
        // The storage is inspected right after this call, so a reader has to finish its reads and
        // callbacks before it returns.
        reader.ReadIntoStorage(batch.data(), static_cast<uint32_t>(batch.size()));
    }

    static constexpr const char* kArrayNames[kArrayCount] = {"GradHArray", "CovarArray", "DarkMapArray",
                                                             "ScatterMapArray"};
    for (uint32_t a = 0; a < kArrayCount; ++a)
    {
        const std::vector<BLP::TextureEntry*>& textures = m_Lists[a].Textures();
        std::vector<Texture::ImageDesc> images(textures.size());
        // An array is made whole or not at all: the indices in m_Params are positions in the list,
        // so leaving one texture out would shift those behind it. A skipped array keeps the handle
        // it had.
        bool described = block != nullptr && !textures.empty();
        for (size_t t = 0; t < textures.size() && described; ++t)
            described = textures[t]->GetStorage() != nullptr && textures[t]->GetImageDesc(0, images[t]);
        if (!described)
            continue;
        // Gradient and covariance maps drop the level together, so the two halves of a pair stay
        // at matching sizes.
        if (m_bDropTopMip && (a == kArrayGradH || a == kArrayCovar))
            for (Texture::ImageDesc& image : images)
                image.DropTopMips(1);
        const uint32_t count = static_cast<uint32_t>(images.size());
        if (m_TextureArrays[a] == 0)
            m_TextureArrays[a] = Graphics::Renderer::CreateTextureArrayFromImage(images[0], count, kArrayNames[a]);
        else
            Graphics::Renderer::RecreateTextureFromImage(m_TextureArrays[a], images[0], count, kArrayNames[a]);
    }

    // The entries outlive the block, so their storage pointers are cleared before it is freed.
    // This has to wait until the arrays are made, as the images are described from that storage.
    for (const BLP::BigDataRequest& request : batch)
        BLP::BigDataStorage::Set(*request.entry, nullptr, nullptr);
    if (block != nullptr)
        Platform::TempHeapFreeWithFallback(block);
}

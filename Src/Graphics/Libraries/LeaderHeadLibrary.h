#pragma once
// Leader heads, the detailed characters of the leader screen: skinned render nodes with up to
// 31 named texture slots, strand hair in wig passes, a camera and post-processing values.
// Geometry, animations and blobs are made at load; textures, hair index buffers and the film
// grain only while the leader screen shows the leader (MakeResident), and given back when it
// evicts it (MakeNonResident), so only shown leaders hold texture memory.
#include <cstdint>

#include "BLP/Entries/LeaderHeadEntry.h"
#include "Graphics/CommandRecords.h"
#include "Graphics/ArtDefs/AssetLibrary.h"
#include "ZhqModelFramework/BehaviorBinding.h"

namespace LeaderHead
{
// Shader methods of the render nodes; an unknown method hash draws with kNoMatch.
inline constexpr uint16_t kNoMatchMethod = 32;
uint16_t MethodFromHash(uint32_t methodHash);

// The leader screen's detail setting: 1 gives level 0, 3 gives level 2, any other level 1.
uint32_t DetailLevelFromSetting(int32_t setting);
// Quad pairs per hair segment minus one: 1 at level 1, 4 at level 2, else 0.
inline constexpr uint32_t kMaxHairRepeats = 4;
uint32_t HairRepeats(uint32_t detailLevel);

// The stack buffer the hair index buffers are built in.
inline constexpr uint32_t kMaxHairIndices = 32768;
// Writes hairs x segments x (k + 1) x 6 sixteen-bit indices to out; 0, writing nothing, when
// they exceed capacity, the last vertex does not fit 16 bits or k exceeds kMaxHairRepeats.
uint32_t BuildHairIndices(uint16_t* out, uint32_t capacity, uint32_t hairs, uint32_t segments, uint32_t k);
} // namespace LeaderHead

struct LeaderRenderNode
{
    Graphics::DrawState m_State{}; // filled when the leader is made resident
    uint16_t m_nMethod = 0;
    uint32_t m_nBoneTransformIndex = 0;
    uint32_t m_nBoneTransformCount = 0;
    ZhqVector3 m_vTranslucencyColor{};
    const LeaderHeadPackageEntry::RenderNode* m_pSource = nullptr;
};

struct LeaderHair
{
    uint16_t hStrandBuffer = 0;
    uint16_t hClumpProfile = 0;
    uint32_t hIndexBuffer = 0; // 0 until resident, or when the pass cannot have one
    uint32_t nBoneTransformIndex = 0;
    uint32_t nBoneTransformCount = 0;
    uint32_t nFirstStrandControlPoint = 0;
    uint32_t nStrands = 0;
    uint32_t nHairsPerClump = 0;
    uint32_t nSegments = 0;
    uint32_t nIndexDetail = 0; // k of the index buffer
    float fThicknessX = 0.0f;
    float fThicknessY = 0.0f;
    float fClumpWidth = 0.0f;
    ZhqVector3 vColor{};
    ZhqVector3 vColor2{};
    ZhqVector3 vAccentColor{};
    ZhqVector3 vAccentColor2{};
    float fAccentMix = 0.0f;
    float fGlossPowerX = 0.0f;
    float fThicknessZ = 0.0f;
    float fGlossPowerY = 0.0f;
};

struct LeaderHeadEntry
{
    enum Group : uint32_t
    {
        kRender,
        kUnwrap,
        kTransparent,
        kShadow,
        kGroupCount
    };

    BLP::PackageEntryRef m_Header;
    LeaderRenderNode* m_pNodes = nullptr; // render, shadow, unwrap, transparent nodes in turn
    uint32_t m_nNodeCapacity = 0;
    uint32_t m_nNodeCount = 0;
    LeaderHair* m_pHairs = nullptr;
    uint32_t m_nHairCapacity = 0;
    uint32_t m_nHairCount = 0;
    ZhqModelFramework::BehaviorBinding m_Binding;
    LeaderRenderNode* m_pGroups[kGroupCount] = {};
    uint32_t m_nGroupCounts[kGroupCount] = {};
    ZhqVector3* m_pBoundingVerts = nullptr;
    uint32_t m_nBoundingVerts = 0;
    uint32_t m_nUncompressedTextureSize = 0;
    int32_t m_nActualTextureSize = 0;
    uint32_t m_nTotalHairs = 0;
    uint32_t m_nStrandBufferSize = 0;
    uint32_t m_hStrandBuffer = 0;
    LeaderHeadPackageEntry::CamInfo m_CamInfo{};
    float m_AOParams[3] = {};
    float m_fBloomStrength = 0.0f;
    float m_fBloomThreshold = 0.0f;
    float m_fExtraExposureRange = 0.0f;
    float m_fFilmGrainStrength = 0.0f;
    uint16_t m_nFilmGrainEntry = 0;
    uint16_t m_hFilmGrain = 0;
    uint8_t m_bHasFilmGrain = 0;

    static LeaderHeadEntry* FromHeader(BLP::PackageEntryRef* header)
    {
        return reinterpret_cast<LeaderHeadEntry*>(header);
    }
};

class LeaderHeadLibrary final : public AssetLibrary
{
public:
    explicit LeaderHeadLibrary(const char* name = "Leader");

    BLP::PackageEntryRef* AllocateEntry(BLP::PackageAssetEntry* entry) override;
    void FreeEntry(BLP::PackageEntryRef* entry) override;
    void LoadResources() override;
    void CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* entry) override;
    void ReleaseEntry(BLP::PackageEntryRef* reference) override;
    void UnloadPackage(BLP::PackageRecord* record) override;

    // Called by the leader screen on the main thread.
    static void MakeResident(LeaderHeadEntry& entry, uint32_t detailLevel);
    static void MakeNonResident(LeaderHeadEntry& entry);
};

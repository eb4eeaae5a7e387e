#pragma once
// The visual-effect library: a model library whose entries also carry an effect record parsed
// from the effect's values (placement, scale, visibility, time of day, soft particles) and the
// names and keys of the particle-definition blobs it uses. Each loaded effect package also gets
// a package set, one record per effect the package owns, whose particle blobs are turned into
// the world's axes once. The particle system finds sub-effects and textures by file name here.
#include <cstdint>
#include <memory>
#include <vector>

#include "Graphics/Libraries/ModelLibrary.h"
#include "Types/Math/ZhqMatrixRow.h"

class VFXPackage;
class VFXPackageEntry;

namespace BLP
{
class BlobEntry;
}

// A blob an effect uses: its name (in package memory) and its key, package id << 32 | the name's
// hash. A blob id outside the package leaves a null name and key 0.
struct VFXBlobName
{
    const char* pName = nullptr;
    uint64_t nKey = 0;
};

struct VFXEffectRecord
{
    VFXEffectRecord() { ZhqMatrixRow::SetIdentity(mLocalTransform); }
    ~VFXEffectRecord() { FreeBlobNames(); }
    VFXEffectRecord(const VFXEffectRecord&) = delete;
    VFXEffectRecord& operator=(const VFXEffectRecord&) = delete;

    void FreeBlobNames();

    // What the effect's models come from.
    const VFXPackageEntry* pSource = nullptr;
    uint32_t nModelCount = 0;
    VFXBlobName* pBlobNames = nullptr;
    uint32_t nBlobNames = 0;
    ZhqMatrixRow mLocalTransform;
    float fScale = 1.0f;
    float fVisibilityRadius = 32.0f;
    uint32_t nAssetNameHash = 0;
    uint32_t nTimeOfDayHash = 0; // of "All" once parsed
    float fSoftParticleFadeBias = 1.0f;
    float fSoftParticleInvFadeDistance = 1e8f;
    uint8_t bApplyLocalScale = 1;
    uint8_t bApplyLocalOrientation = 1;
    uint8_t bForceParticlesToNearPlane = 0;
};

// The effect records of one loaded effect package, one per effect it owns, in its order.
struct VFXPackageSet
{
    VFXPackage* pPackage = nullptr;
    BLP::PackageRecord* pRecord = nullptr;
    std::unique_ptr<VFXEffectRecord[]> pRecords;
    uint32_t nRecords = 0;
    uint8_t bPrepared = 0;
    // Open addressing over the asset name hashes: slot value = record index + 1, 0 empty.
    std::vector<uint32_t> lookup;
};

class VFXEntry final : public ModelEntry
{
public:
    const VFXPackageEntry* m_pPackageEntry = nullptr;
    VFXEffectRecord m_Effect;

    static VFXEntry* FromHeader(BLP::PackageEntryRef* header)
    {
        return static_cast<VFXEntry*>(ModelEntry::FromHeader(header));
    }
};

class VFXLibrary final : public ModelLibrary
{
public:
    // The particle definitions' axes into the world's: rows (0,1,0,0), (0,0,1,0), (1,0,0,0), (0,0,0,1).
    static ZhqMatrixRow DefinitionAxes();

    explicit VFXLibrary(const char* name = "VFX");
    ~VFXLibrary() override;
    // The program's one effect library.
    static VFXLibrary& Get();

    BLP::PackageEntryRef* AllocateEntry(BLP::PackageAssetEntry* entry) override;
    void FreeEntry(BLP::PackageEntryRef* entry) override;
    void LoadResources() override;
    void FinishLoad() override;
    void CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* entry) override;
    void ReleaseEntry(BLP::PackageEntryRef* reference) override;
    void UnloadPackage(BLP::PackageRecord* record) override;
    void Clear() override;

    // The effect of the package whose asset name hash is that of the first length characters of
    // name; else the library entry of that name hash; null for an empty name or a package the
    // library has not loaded.
    const VFXEffectRecord* FindEffect(const BLP::Package* package, const char* name, uint32_t length) const;
    // The handle of the package's first texture whose name, without a leading "TEXTURE_", is the
    // first length characters of name exactly; 0 when none is.
    static uint16_t FindPackageTexture(const BLP::Package* package, const char* name, uint32_t length);
    uint32_t CountUsedBlobs() const;
    static uint64_t MakeBlobKey(const BLP::PackageRecord* record, const BLP::BlobEntry* blob);
    // The id packages are known by in blob keys.
    static uint32_t GetPackageId(const BLP::PackageRecord* record);

    const VFXEffectRecord* GetWarningEffect() const { return m_pWarning; }
    const std::vector<VFXPackageSet>& GetPackageSets() const { return m_Sets; }

    // Fills a record from an effect entry of the package (the blob names, the values).
    static void ParseEffect(VFXEffectRecord& record, const VFXPackageEntry& entry, const BLP::Package& package,
                            uint32_t packageId);

private:
    void PrepareSet(VFXPackageSet& set);
    VFXPackageSet* FindSet(const BLP::Package* package);
    const VFXPackageSet* FindSet(const BLP::Package* package) const;
    void RefreshWarning();

    AssetEntryPool m_EffectPool;
    std::vector<VFXPackageSet> m_Sets;
    const VFXEffectRecord* m_pWarning = nullptr;
};

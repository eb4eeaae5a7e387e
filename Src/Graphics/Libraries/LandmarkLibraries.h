#pragma once
// Landmarks (district buildings, wonders, improvements) and city blocks: model entries with
// the decals they lay on the ground, the footprint they obstruct and their attachment points.
// City blocks take their footprint from a built-in shape table. LandmarkLibrary also records
// the largest skeleton of its entries, which the landmark renderer sizes its bone buffers by.
#include <cstdint>

#include "BLP/Entries/ObstructionProfileGeometry.h"
#include "Graphics/Libraries/ModelLibrary.h"
#include "Types/Math/Bounds.h"

struct AttachmentPointCookData;
struct DecalDesc;
class LandmarkPackageEntry;
class CityBlockPackageEntry;

namespace BLP
{
template <class T> class BLPVector;
}

// One decal ready to draw: buffer and texture handles resolved from the package.
struct LandmarkDecal
{
    ZhqRect kAABB{};
    uint32_t hVertexBuffer = 0;
    uint32_t hIndexBuffer = 0; // 0 unless the decal is indexed (prim type 0)
    uint32_t ePrimType = 0;
    uint32_t nVertexStart = 0;
    uint32_t nIndexStart = 0;
    uint32_t nIndices = 0;
    uint32_t nModelIndex = 0;
    uint32_t nIndexInModel = 0;
    // A texture handle when the package flags the texture as big data, else the raw index.
    uint16_t hBaseColor = 0;
    uint16_t hHeightmap = 0;
    uint16_t hSpecular = 0;
    uint16_t hFOWColor = 0;
    uint32_t nStateVisibilityMask = 0;
    float fDecalPriority = 0.0f;
};

class LandmarkEntry : public ModelEntry
{
public:
    static constexpr uint32_t kCityBlockKind = 0;
    static constexpr uint32_t kLandmarkKind = 1;

    // Frees the decals, then what the model entry built.
    void Release(ModelLibrary& library) override;
    virtual uint32_t GetKind() const { return kLandmarkKind; }
    void FreeDecals();

    static LandmarkEntry* FromHeader(BLP::PackageEntryRef* header);

    ObstructionProfileGeometry::View m_Obstruction; // points into the package or the shape table
    LandmarkDecal* m_pDecals = nullptr;
    uint32_t m_nDecals = 0;
    uint32_t m_nAttachmentPoints = 0;
    const AttachmentPointCookData* m_pAttachmentPoints = nullptr;
};

class CityBlockEntry final : public LandmarkEntry
{
public:
    uint32_t GetKind() const override { return kCityBlockKind; }

    int32_t m_eShape = 0;
};

// The built-in city-block footprints, indexed by shape; shapes 0 and below use row 1, and
// shapes 8 and above keep the package's own outline.
struct CityBlockShape
{
    const char* name;
    uint32_t nVertices;
    ZhqVector2 vertices[4];
    uint32_t nTriangleIndices;
    uint16_t triangleIndices[6];
    TZhqUInt2 polygonIndices;
};
inline constexpr uint32_t kCityBlockShapeCount = 10;
inline constexpr uint32_t kFirstPackageShape = 8;
extern const CityBlockShape kCityBlockShapes[kCityBlockShapeCount];

// Fills each runtime decal from the description of the same index. False, touching nothing,
// without a package or when the counts differ. Indices outside the package's arrays give
// handle 0, with one line for the decal.
bool ConvertDecals(const BLP::Package* package, const BLP::BLPVector<DecalDesc>& descriptions, LandmarkDecal* decals,
                   uint32_t count);

// Every entry is a landmark.
class LandmarkModelLibrary : public ModelLibrary
{
public:
    explicit LandmarkModelLibrary(const char* name);

    BLP::PackageEntryRef* AllocateEntry(BLP::PackageAssetEntry* entry) override;
    void FreeEntry(BLP::PackageEntryRef* entry) override;
    void BeforePackageUnload(BLP::PackageRecord*) override {}
    void CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* entry) override;

protected:
    // Landmark creation: the models, then decals, footprint and attachment points.
    bool CreateLandmark(LandmarkEntry& entry, BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* source);
    void CreateCityBlock(CityBlockEntry& entry, BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* source);
};

// Landmarks and city blocks, chosen by the package entry's type.
class LandmarkLibrary : public LandmarkModelLibrary
{
public:
    explicit LandmarkLibrary(const char* name = "CityBuildings");

    BLP::PackageEntryRef* AllocateEntry(BLP::PackageAssetEntry* entry) override;
    void FreeEntry(BLP::PackageEntryRef* entry) override;
    void CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* entry) override;
    void FinishLoad() override;
    void Clear() override;

    uint32_t GetLargestBoneCount() const { return m_nLargestBoneCount; }
    // True when the reference is one of this library's entries (a landmark or a city block), so
    // that a reader handed any library's reference can tell before it steps back to the entry.
    bool OwnsEntry(const BLP::PackageEntryRef* reference) const;
    // The most bones of any kit model's skeleton over the entries' models; 0 when none.
    static uint32_t LargestBoneCount(const ModelEntry* const* entries, uint32_t count);

private:
    uint32_t m_nLargestBoneCount = 0;
    AssetEntryPool m_CityBlockPool;
};

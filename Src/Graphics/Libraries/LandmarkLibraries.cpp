/*
 * Turns package entries for landmarks and city blocks into runtime entries, looking up decal
 * handles once at creation. The package entry's type picks the pool in AllocateEntry; from then on
 * the runtime entry's GetKind decides how it is filled and which pool takes it back. A city block
 * is first built as a landmark and then has its footprint replaced. FinishLoad walks the table for
 * the largest skeleton. Decal arrays belong to the entries, while attachment points stay in the
 * package.
 */
#include "Graphics/Libraries/LandmarkLibraries.h"

#include <cstring>
#include <new>

#include "BLP/Entries/EntryReflection.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/Package.h"
#include "BLP/Package/ResourceEntries.h"
#include "Platform/Log.h"
#include "Platform/Memory.h"

// The row number is the shape number, so shape 4 is WEDGE and rows cannot be reordered. ApplyShape
// takes geometry only from rows 1 to 7; rows 0, 8 and 9 hold none. The second number of the last
// pair equals the row's vertex count.
constexpr CityBlockShape kCityBlockShapes[kCityBlockShapeCount] = {
    {"INVALID_BLOCK", 0, {}, 0, {}, {0, 0}},
    {"SQUARE", 4, {{-10.5f, -10.5f}, {-10.5f, 10.5f}, {10.5f, 10.5f}, {10.5f, -10.5f}}, 6, {0, 1, 2, 1, 2, 3}, {0, 4}},
    {"RECTANGLE",
     4,
     {{-10.5f, -5.25f}, {-10.5f, 5.25f}, {10.5f, 5.25f}, {10.5f, -5.25f}},
     6,
     {0, 1, 2, 1, 2, 3},
     {0, 4}},
    {"SMALLSQUARE",
     4,
     {{-5.25f, -5.25f}, {-5.25f, 5.25f}, {5.25f, 5.25f}, {5.25f, -5.25f}},
     6,
     {0, 1, 2, 1, 2, 3},
     {0, 4}},
    {"WEDGE",
     4,
     {{-12.1239f, -10.5f}, {-0.0045f, 10.5f}, {6.0623f, 10.5f}, {6.0623f, -10.5f}},
     6,
     {0, 1, 2, 1, 2, 3},
     {0, 4}},
    {"WEDGE_RIGHT",
     4,
     {{-6.0623f, -10.5f}, {-6.0623f, 10.5f}, {0.0045f, 10.5f}, {12.1239f, -10.5f}},
     6,
     {0, 1, 2, 1, 2, 3},
     {0, 4}},
    {"TRIANGLE", 3, {{-8.0836f, -7.0001f}, {4.0417f, 14.0f}, {4.0417f, -7.0001f}}, 3, {0, 1, 2}, {0, 3}},
    {"TRIANGLE_RIGHT", 3, {{-4.0417f, -7.0001f}, {-4.0417f, 14.0f}, {8.0836f, -7.0001f}}, 3, {0, 1, 2}, {0, 3}},
    {"FILLER", 0, {}, 0, {}, {0, 0}},
    {"FILLER_0", 0, {}, 0, {}, {0, 0}},
};

namespace LandmarkLibraryDetail
{
constexpr const char16_t* kArtDefLog = u"ArtDef.log";

const BLP::Package* PackageOf(const BLP::PackageEntryRef* reference)
{
    return reference != nullptr && reference->m_pRecord != nullptr ? reference->m_pRecord->m_pHeaderObject : nullptr;
}

// True for the exact type or one derived from it, false for a null entry. AsLandmark and
// AsCityBlock rest their static_cast on this answer.
bool IsKind(const BLP::PackageAssetEntry* entry, const Reflection::TypeInfo* kind)
{
    const Reflection::TypeInfo* type = entry != nullptr ? entry->GetTypeInfo() : nullptr;
    return type != nullptr && (type == kind || type->IsDerivedFrom(kind));
}

const LandmarkPackageEntry* AsLandmark(const BLP::PackageAssetEntry* entry)
{
    return IsKind(entry, Serialization::GetTypeInfo<LandmarkPackageEntry>())
               ? static_cast<const LandmarkPackageEntry*>(entry)
               : nullptr;
}

const CityBlockPackageEntry* AsCityBlock(const BLP::PackageAssetEntry* entry)
{
    return IsKind(entry, Serialization::GetTypeInfo<CityBlockPackageEntry>())
               ? static_cast<const CityBlockPackageEntry*>(entry)
               : nullptr;
}

// Checks every index of one decal against the package; the first bad field names the line.
class DecalResolver
{
public:
    explicit DecalResolver(const BLP::Package& package) : m_package(package) {}

    template <class Entry> uint32_t Handle(const BLP::BLPVector<Entry>& records, uint32_t index, const char* field)
    {
        // With 3 vertex buffers, index 2 is looked up, while index 3 gives handle 0 and is noted,
        // unless an earlier field of the same decal was already bad.
        if (index < records.Size())
            return records[index].m_hGraphicsHandle;
        if (m_pBadField == nullptr)
        {
            m_pBadField = field;
            m_nBadIndex = index;
        }
        return 0;
    }
    uint16_t Texture(uint32_t index, bool bigData, const char* field)
    {
        // Only big-data textures are looked up and range checked; otherwise the index itself is
        // passed on, cut to 16 bits.
        return bigData ? uint16_t(Handle(m_package.m_Textures, index, field)) : uint16_t(index);
    }
    void Report(uint32_t decal)
    {
        if (m_pBadField != nullptr)
            Platform::LogPrintf(kArtDefLog, " Decal %u: %s %u is outside its package; handle 0 used.\r\n", decal,
                                m_pBadField, m_nBadIndex);
        // Cleared so that a bad field of this decal is not reported again for the next one.
        m_pBadField = nullptr;
    }

    const BLP::Package& m_package;

private:
    const char* m_pBadField = nullptr;
    uint32_t m_nBadIndex = 0;
};

// The shape's footprint in place of the package's; shapes 8 and above keep the package's
// outline, triangulated as the square is when it has the square's four corners.
void ApplyShape(ObstructionProfileGeometry::View& view, int32_t shape)
{
    const CityBlockShape& square = kCityBlockShapes[1];
    // The square's triangle indices reach vertex 3, so an outline needs at least four vertices to
    // borrow them. One with three falls through to the log line and the square.
    if (shape >= int32_t(kFirstPackageShape) && view.nPolygonVertices >= 4)
    {
        view.nTriangleVertices = view.nPolygonVertices;
        view.pTriangleVertices = view.pPolygonVertices;
        view.nTriangleIndices = square.nTriangleIndices;
        view.pTriangleIndices = square.triangleIndices;
        view.nPolygonIndices = 1;
        view.pPolygonIndices = &square.polygonIndices;
        return;
    }
    if (shape >= int32_t(kFirstPackageShape))
        Platform::LogPrintf(kArtDefLog, " City block of shape %d: its outline has %u vertices; the square is used.\r\n",
                            shape, view.nPolygonVertices);
    // Shapes -1 and 0 and a package shape with too few vertices all end at the square; shape 6
    // takes TRIANGLE. The view points at static rows, which stay valid for the whole run.
    const CityBlockShape& row = shape <= 0 || shape >= int32_t(kFirstPackageShape) ? square : kCityBlockShapes[shape];
    view.nTriangleVertices = row.nVertices;
    view.pTriangleVertices = row.vertices;
    view.nPolygonVertices = row.nVertices;
    view.pPolygonVertices = row.vertices;
    view.nTriangleIndices = row.nTriangleIndices;
    view.pTriangleIndices = row.triangleIndices;
    view.nPolygonIndices = 1;
    view.pPolygonIndices = &row.polygonIndices;
}
} // namespace LandmarkLibraryDetail

using namespace LandmarkLibraryDetail;

bool ConvertDecals(const BLP::Package* package, const BLP::BLPVector<DecalDesc>& descriptions, LandmarkDecal* decals,
                   uint32_t count)
{
    // A null array is refused only when there is something to write, so an empty list with a count
    // of 0 succeeds.
    if (package == nullptr || descriptions.Size() != count || (count != 0 && decals == nullptr))
        return false;
    DecalResolver resolve(*package);
    for (uint32_t i = 0; i < count; ++i)
    {
        const DecalDesc& d = descriptions[i];
        LandmarkDecal& out = decals[i];
        out.kAABB = d.kAABB;
        out.hVertexBuffer = resolve.Handle(package->m_VBs, d.nVBIndex, "vertex buffer");
        // For other prim types nIBIndex is not looked at, so a stray value there cannot raise a
        // report.
        out.hIndexBuffer = d.ePrimType == 0 ? resolve.Handle(package->m_IBs, d.nIBIndex, "index buffer") : 0;
        out.ePrimType = d.ePrimType;
        out.nVertexStart = d.nVertexStart;
        out.nIndexStart = d.nIndexStart;
        out.nIndices = d.nIndices;
        out.nModelIndex = d.nModelIndex;
        out.nIndexInModel = d.nIndexInModel;
        out.hBaseColor = resolve.Texture(d.nBaseColorTexIndex, d.bBaseColorIsBigData, "base colour texture");
        out.hHeightmap = resolve.Texture(d.nHeightmapTexIndex, d.bHeightmapIsBigData, "height map");
        out.hSpecular = resolve.Texture(d.nSpecTexIndex, d.bSpecIsBigData, "specular texture");
        out.hFOWColor = resolve.Texture(d.nFOWColorTexIndex, d.bFOWColorIsBigData, "fog-of-war colour texture");
        out.nStateVisibilityMask = d.nStateVisibilityMask;
        out.fDecalPriority = d.fDecalPriority;
        resolve.Report(i);
    }
    return true;
}

// Pointer and count are reset together: with the count at 0, the next CreateLandmark that has
// decals sees a different count and makes a new array.
void LandmarkEntry::FreeDecals()
{
    Platform::Free(m_pDecals);
    m_pDecals = nullptr;
    m_nDecals = 0;
}

void LandmarkEntry::Release(ModelLibrary& library)
{
    FreeDecals();
    ModelEntry::Release(library);
}

LandmarkEntry* LandmarkEntry::FromHeader(BLP::PackageEntryRef* header)
{
    return static_cast<LandmarkEntry*>(ModelEntry::FromHeader(header));
}

LandmarkModelLibrary::LandmarkModelLibrary(const char* name) : ModelLibrary(name, sizeof(LandmarkEntry))
{
}

BLP::PackageEntryRef* LandmarkModelLibrary::AllocateEntry(BLP::PackageAssetEntry* entry)
{
    void* slot = m_EntryPool.Allocate();
    if (slot == nullptr)
        return AssetLibrary::AllocateEntry(nullptr); // reports the pool's failure once
    return PlaceEntry(m_EntryPool, slot, ::new (slot) LandmarkEntry(), entry);
}

void LandmarkModelLibrary::FreeEntry(BLP::PackageEntryRef* reference)
{
    LandmarkEntry* entry = LandmarkEntry::FromHeader(reference);
    if (entry == nullptr)
        return;
    // The decals hang on a plain pointer and LandmarkEntry declares no destructor that frees them,
    // so they go before the slot is returned.
    entry->FreeDecals();
    entry->~LandmarkEntry();
    m_EntryPool.Release(entry);
}

void LandmarkModelLibrary::CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* source)
{
    if (LandmarkEntry* entry = LandmarkEntry::FromHeader(reference))
        CreateLandmark(*entry, reference, source);
}

// Both inputs are checked before the entry is touched. A false result tells CreateCityBlock that
// no footprint was set, and it stops there.
bool LandmarkModelLibrary::CreateLandmark(LandmarkEntry& entry, BLP::PackageEntryRef* reference,
                                          BLP::PackageAssetEntry* source)
{
    const LandmarkPackageEntry* landmark = AsLandmark(source);
    const BLP::Package* package = PackageOf(reference);
    if (landmark == nullptr || package == nullptr)
        return false;
    ModelLibrary::CreateEntry(reference, source);

    const uint32_t count = landmark->m_DecalDescs.Size();
    if (count != 0)
    {
        // A new array only when the count changes.
        if (count != entry.m_nDecals)
        {
            // Freed before the new allocation, so a failure leaves a null array with a count of 0.
            entry.FreeDecals();
            entry.m_pDecals = static_cast<LandmarkDecal*>(Platform::AllocateAligned(
                sizeof(LandmarkDecal) * size_t(count), alignof(LandmarkDecal), __FILE__, __LINE__));
            if (entry.m_pDecals == nullptr)
                Platform::LogPrintf(kArtDefLog, " Landmark '%s': no memory for its %u decals; drawn without them.\r\n",
                                    landmark->m_Name.c_str(), count);
            else
                entry.m_nDecals = count;
        }
        if (entry.m_pDecals != nullptr)
        {
            // New memory is raw and a kept array holds old values, so each decal is constructed
            // afresh before ConvertDecals fills it.
            for (uint32_t i = 0; i < count; ++i)
                ::new (&entry.m_pDecals[i]) LandmarkDecal();
            ConvertDecals(package, landmark->m_DecalDescs, entry.m_pDecals, count);
        }
    }
    ObstructionProfileGeometry::MakeView(entry.m_Obstruction, landmark->m_Obstruction);
    // The attachment points are borrowed from the package and not copied, so they are valid only
    // while it stays loaded.
    entry.m_nAttachmentPoints = landmark->m_AttachmentPointCookData.Size();
    entry.m_pAttachmentPoints = landmark->m_AttachmentPointCookData.Data();
    return true;
}

void LandmarkModelLibrary::CreateCityBlock(CityBlockEntry& entry, BLP::PackageEntryRef* reference,
                                           BLP::PackageAssetEntry* source)
{
    const CityBlockPackageEntry* block = AsCityBlock(source);
    if (block == nullptr || !CreateLandmark(entry, reference, source))
        return;
    entry.m_eShape = int32_t(block->m_eShape);
    // Has to follow CreateLandmark, which sets the view from the package: shapes of 8 and above
    // start from that outline, while the others overwrite it.
    ApplyShape(entry.m_Obstruction, entry.m_eShape);
}

LandmarkLibrary::LandmarkLibrary(const char* name)
    : LandmarkModelLibrary(name), m_CityBlockPool(sizeof(CityBlockEntry), alignof(CityBlockEntry))
{
}

BLP::PackageEntryRef* LandmarkLibrary::AllocateEntry(BLP::PackageAssetEntry* entry)
{
    // City blocks are tested first because they count as landmarks too: CreateCityBlock hands the
    // same source to CreateLandmark, which accepts only landmarks. Tested the other way round,
    // they would land in the landmark pool with the wrong kind. An entry of neither type gets
    // null.
    if (AsCityBlock(entry) != nullptr)
    {
        void* slot = m_CityBlockPool.Allocate();
        if (slot == nullptr)
            return AssetLibrary::AllocateEntry(nullptr);
        return PlaceEntry(m_CityBlockPool, slot, ::new (slot) CityBlockEntry(), entry);
    }
    if (AsLandmark(entry) != nullptr)
        return LandmarkModelLibrary::AllocateEntry(entry);
    return nullptr;
}

void LandmarkLibrary::FreeEntry(BLP::PackageEntryRef* reference)
{
    LandmarkEntry* entry = LandmarkEntry::FromHeader(reference);
    if (entry == nullptr)
        return;
    // The slot has to go back to the pool it came from, and the kind tells which. It is read
    // before the destructor runs.
    if (entry->GetKind() != LandmarkEntry::kCityBlockKind)
        return LandmarkModelLibrary::FreeEntry(reference);
    entry->FreeDecals();
    entry->~LandmarkEntry();
    m_CityBlockPool.Release(entry);
}

void LandmarkLibrary::CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* source)
{
    LandmarkEntry* entry = LandmarkEntry::FromHeader(reference);
    if (entry == nullptr)
        return;
    if (entry->GetKind() == LandmarkEntry::kCityBlockKind)
        CreateCityBlock(static_cast<CityBlockEntry&>(*entry), reference, source);
    else
        CreateLandmark(*entry, reference, source);
}

// Walks the entries, their bindings and each binding's slot tables. The null tests sit in the loop
// conditions, so a missing part simply ends its loop. Skeletons of 40, 75 and 12 bones give 75.
uint32_t LandmarkLibrary::LargestBoneCount(const ModelEntry* const* entries, uint32_t count)
{
    uint32_t largest = 0;
    for (uint32_t e = 0; e < count; ++e)
    {
        const ModelEntry* entry = entries[e];
        for (uint32_t m = 0; entry != nullptr && entry->m_pBindings != nullptr && m < entry->m_nModelCount; ++m)
        {
            const ZhqModelFramework::BehaviorBinding& binding = entry->m_pBindings[m];
            const ZhqModelFramework::BehaviorBinding::SlotTable* tables = binding.GetSlotTables();
            for (uint32_t k = 0; tables != nullptr && k < binding.GetModelCount(); ++k)
            {
                const granny_skeleton* skeleton = tables[k].pSkeleton;
                // The count is tested for a positive value before the cast, since -1 would
                // otherwise become 4294967295 and win.
                if (skeleton != nullptr && skeleton->BoneCount > 0 && uint32_t(skeleton->BoneCount) > largest)
                    largest = uint32_t(skeleton->BoneCount);
            }
        }
    }
    return largest;
}

void LandmarkLibrary::FinishLoad()
{
    uint32_t largest = 0;
    const auto& table = GetEntryTable();
    for (uint32_t i = 0; i < table.Size(); ++i)
    {
        const BLP::PackageLibrary::EntrySlot& slot = table[i];
        const ModelEntry* entry = ModelEntry::FromHeader(slot.reference);
        if (entry != nullptr && slot.record != nullptr)
        {
            const uint32_t bones = LargestBoneCount(&entry, 1);
            largest = bones > largest ? bones : largest;
        }
    }
    // Worked out from the whole table and stored once, so the value can also fall on a later load
    // when a larger entry has gone.
    m_nLargestBoneCount = largest;
    ModelLibrary::FinishLoad();
}

bool LandmarkLibrary::OwnsEntry(const BLP::PackageEntryRef* reference) const
{
    // The const_cast only satisfies FromHeader. The address may belong to another library's
    // object, so it is offered to the pools and not read here.
    const ModelEntry* entry = ModelEntry::FromHeader(const_cast<BLP::PackageEntryRef*>(reference));
    return entry != nullptr && (m_EntryPool.Owns(entry) || m_CityBlockPool.Owns(entry));
}

void LandmarkLibrary::Clear()
{
    // This pool is private to the class, so the base Clear cannot reach it.
    m_CityBlockPool.Clear();
    LandmarkModelLibrary::Clear();
}

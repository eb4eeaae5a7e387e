/*
 * Loads visual-effect packages and keeps parsed effect records in two places: one set per package,
 * and one record inside each library entry. LoadResources creates the sets and brings in the blob
 * bytes, then FinishLoad prepares each set once, rotating its particle blobs, parsing its records
 * and building a hash table over them. CreateEntry runs the same ParseEffect for single entries.
 * FindEffect asks the package's set first and falls back to the library entries. Records hold
 * pointers into package memory, so UnloadPackage drops a package's set before the base library
 * unloads the package.
 */
#include "Graphics/Libraries/VFXLibrary.h"

#include <cmath>
#include <cstring>
#include <new>

#include "BLP/Entries/EffectEntryReflection.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/Hash.h"
#include "BLP/Package/Package.h"
#include "BLP/Package/ResourceEntries.h"
#include "Graphics/ArtDefs/PackageResourceItems.h"
#include "Graphics/ArtDefs/PackageResources.h"
#include "Particle/Particle_SDK/ParticleDefinitionBlob.h"
#include "Platform/Allocator.h"
#include "Platform/Log.h"
#include "Platform/Memory.h"
#include "Platform/TempHeap.h"
#include "Platform/TextHash.h"

namespace VFXLibraryDetail
{
constexpr const char16_t* kArtDefLog = u"ArtDef.log";
constexpr float kDegreesToRadians = 0.017453292f;
constexpr const char* kTexturePrefix = "TEXTURE_";
// Must equal the length of kTexturePrefix without its terminator, since FindPackageTexture both
// compares and skips this many characters.
constexpr size_t kTexturePrefixLength = 8;

// Accepts the exact type or one derived from it; a null type is no match. AsEffect and
// AsEffectPackage rely on this check before their static_cast.
bool IsKind(const Reflection::TypeInfo* type, const Reflection::TypeInfo* kind)
{
    return type != nullptr && (type == kind || type->IsDerivedFrom(kind));
}

const VFXPackageEntry* AsEffect(const BLP::PackageAssetEntry* entry)
{
    return entry != nullptr && IsKind(entry->GetTypeInfo(), Serialization::GetTypeInfo<VFXPackageEntry>())
               ? static_cast<const VFXPackageEntry*>(entry)
               : nullptr;
}

VFXPackage* AsEffectPackage(BLP::Package* package)
{
    return package != nullptr && IsKind(package->GetTypeInfo(), Serialization::GetTypeInfo<VFXPackage>())
               ? static_cast<VFXPackage*>(package)
               : nullptr;
}

// Only indices present in both arrays count, so the smaller size is taken: 3 behaviours and 2
// models give 2.
uint32_t ModelCountOf(const VFXPackageEntry& entry)
{
    const uint32_t behaviours = entry.m_BehaviorDesc.Size();
    const uint32_t models = entry.m_ModelDesc.Size();
    return behaviours < models ? behaviours : models;
}

// A value that is no finite number takes its default, with one line naming it.
float FiniteOr(const BLP::ValueSet& values, const char* name, float fallback, const char* effect)
{
    const float value = values.GetFloat(name, fallback);
    if (std::isfinite(value))
        return value;
    Platform::LogPrintf(kArtDefLog, " Effect '%s': \"%s\" is no finite number; %g used.\r\n", effect, name,
                        double(fallback));
    return fallback;
}

// Writes one name and key per blob id, at the same index as the id. The names are borrowed from
// the package's blob entries, so they are valid only while the package stays in memory; the array
// itself belongs to the record.
void FillBlobNames(VFXEffectRecord& record, const VFXPackageEntry& entry, const BLP::Package& package,
                   uint32_t packageId)
{
    const uint32_t count = entry.m_BlobIDs.Size();
    // An array of the right size is reused when a record is parsed again. Otherwise the old one
    // goes first, which also leaves pointer and count at null and 0 if the allocation below fails.
    if (count != record.nBlobNames)
    {
        record.FreeBlobNames();
        if (count != 0)
        {
            record.pBlobNames = static_cast<VFXBlobName*>(Platform::AllocateAligned(
                sizeof(VFXBlobName) * size_t(count), alignof(VFXBlobName), __FILE__, __LINE__));
            if (record.pBlobNames == nullptr)
            {
                Platform::LogPrintf(kArtDefLog, " Effect '%s': no memory for its %u blob names.\r\n",
                                    entry.m_Name.c_str(), count);
                return;
            }
            record.nBlobNames = count;
        }
    }
    bool reported = false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t id = entry.m_BlobIDs[i];
        // Constructing in place resets the slot, so an id skipped below leaves a null name and key
        // 0 instead of what an earlier parse stored there.
        VFXBlobName& name = *::new (&record.pBlobNames[i]) VFXBlobName();
        if (id >= package.m_Blobs.Size())
        {
            // One line per effect is logged, for the first bad id; later ones are skipped
            // silently.
            if (!reported)
                Platform::LogPrintf(kArtDefLog,
                                    " Effect '%s': blob id %u is outside its package's %u blobs; skipped.\r\n",
                                    entry.m_Name.c_str(), id, package.m_Blobs.Size());
            reported = true;
            continue;
        }
        const BLP::BlobEntry& blob = package.m_Blobs[id];
        name.pName = blob.m_Name.c_str();
        // The shift binds tighter than the or: package id 0x12 and name hash 0x34 give
        // 0x0000001200000034. MakeBlobKey builds keys the same way, and the two must stay in step
        // for an effect's key to match its blob.
        name.nKey = uint64_t(packageId) << 32 | (name.pName != nullptr ? BLP::HashName(name.pName) : 0);
    }
}

// Ends a probe run: the table is at least twice the records, so an empty slot is always found.
uint32_t ProbeStart(uint32_t hash, size_t capacity)
{
    // The mask replaces a modulo and works only because the capacity is a power of two: hash 0x25
    // in 16 slots starts at slot 5.
    return uint32_t(hash & (capacity - 1));
}

// Needs the records' name hashes, so it runs after they are parsed. Collisions move on to the next
// slot and wrap at the end of the table.
void BuildLookup(VFXPackageSet& set)
{
    size_t capacity = 16;
    // Keeps the table at most half full: 8 records fit in 16 slots, 9 need 32.
    while (capacity < size_t(set.nRecords) * 2)
        capacity *= 2;
    set.lookup.assign(capacity, 0);
    for (uint32_t i = 0; i < set.nRecords; ++i)
    {
        const uint32_t hash = set.pRecords[i].nAssetNameHash;
        for (uint32_t slot = ProbeStart(hash, capacity);; slot = (slot + 1) & uint32_t(capacity - 1))
        {
            const uint32_t held = set.lookup[slot];
            if (held == 0)
            {
                // Stored one higher than the index so that record 0 differs from an empty slot.
                set.lookup[slot] = i + 1;
                break;
            }
            if (set.pRecords[held - 1].nAssetNameHash == hash)
                break; // the first record of a hash wins
        }
    }
}

// Follows the same probe path as BuildLookup, so an empty slot proves the hash is absent. A set
// that is not prepared yet has an empty table and gives null. The match is on the hash; names are
// not compared.
const VFXEffectRecord* Lookup(const VFXPackageSet& set, uint32_t hash)
{
    const size_t capacity = set.lookup.size();
    if (capacity == 0)
        return nullptr;
    for (uint32_t slot = ProbeStart(hash, capacity);; slot = (slot + 1) & uint32_t(capacity - 1))
    {
        const uint32_t held = set.lookup[slot];
        if (held == 0)
            return nullptr;
        if (set.pRecords[held - 1].nAssetNameHash == hash)
            return &set.pRecords[held - 1];
    }
}
} // namespace VFXLibraryDetail

using namespace VFXLibraryDetail;

// Pointer and count are reset together because FillBlobNames compares the count to decide on
// reuse; a stale count would make it write into freed memory.
void VFXEffectRecord::FreeBlobNames()
{
    Platform::Free(pBlobNames);
    pBlobNames = nullptr;
    nBlobNames = 0;
}

ZhqMatrixRow VFXLibrary::DefinitionAxes()
{
    return ZhqMatrixRow{{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}};
}

// Entries come from a pool of their own, with slots sized for VFXEntry, which adds the effect
// record to a ModelEntry.
VFXLibrary::VFXLibrary(const char* name) : ModelLibrary(name), m_EffectPool(uint32_t(sizeof(VFXEntry)), 16)
{
}

VFXLibrary::~VFXLibrary()
{
    m_Sets.clear();
    m_EffectPool.Clear();
}

VFXLibrary& VFXLibrary::Get()
{
    static VFXLibrary s_Library;
    return s_Library;
}

// Used for the records of a package set and for those inside library entries. Each value is
// written again on every call, so a record can be parsed repeatedly without keeping old settings.
void VFXLibrary::ParseEffect(VFXEffectRecord& record, const VFXPackageEntry& entry, const BLP::Package& package,
                             uint32_t packageId)
{
    record.pSource = &entry;
    record.nModelCount = ModelCountOf(entry);
    FillBlobNames(record, entry, package, packageId);

    const BLP::ValueSet& values = entry.m_ValueSet;
    const char* effect = entry.m_Name.c_str();
    const float ox = FiniteOr(values, "OffsetX", 0.0f, effect);
    const float oy = FiniteOr(values, "OffsetY", 0.0f, effect);
    const float oz = FiniteOr(values, "OffsetZ", 0.0f, effect);
    // The package gives angles in degrees, the matrix functions take radians: 90 becomes about
    // 1.5708.
    const float rx = FiniteOr(values, "RotationX", 0.0f, effect) * kDegreesToRadians;
    const float ry = FiniteOr(values, "RotationY", 0.0f, effect) * kDegreesToRadians;
    const float rz = FiniteOr(values, "RotationZ", 0.0f, effect) * kDegreesToRadians;
    record.fScale = FiniteOr(values, "Scale", 1.0f, effect);
    record.fVisibilityRadius = FiniteOr(values, "VisibilityRadius", 32.0f, effect);
    record.nTimeOfDayHash = Platform::HashString(values.GetString("TimeOfDay", "All"));
    record.bApplyLocalScale = values.GetBool("ApplyLocalScale", true) ? 1 : 0;
    record.bApplyLocalOrientation = values.GetBool("ApplyLocalOrientation", true) ? 1 : 0;
    record.bForceParticlesToNearPlane = values.GetBool("ForceParticlesToNearPlane", false) ? 1 : 0;
    if (values.GetBool("SoftParticles_Enabled", false))
    {
        record.fSoftParticleFadeBias = values.GetFloat("SoftParticles_FadeBias", 0.0f);
        record.fSoftParticleInvFadeDistance = 1.0f / values.GetFloat("SoftParticles_FadeDistance", 1e-8f);
    }
    else
    {
        // With soft particles off, these match a new record's defaults (1 / 1e-8 is 1e8). They are
        // written out because the record may hold values from an earlier parse.
        record.fSoftParticleFadeBias = 1.0f;
        record.fSoftParticleInvFadeDistance = 1.0f / 1e-8f;
    }

    // Row vectors: the scale applies first, the translation last; the Z angle enters negated.
    ZhqMatrixRow step;
    // A unit scale restarts the matrix, so a second parse does not multiply onto the first. The
    // effect's own scale is kept apart in fScale and does not enter this matrix.
    ZhqMatrixRow::Scaling(record.mLocalTransform, 1.0f, 1.0f, 1.0f);
    record.mLocalTransform.Multiply(ZhqMatrixRow::RotationX(step, rx));
    record.mLocalTransform.Multiply(ZhqMatrixRow::RotationY(step, ry));
    record.mLocalTransform.Multiply(ZhqMatrixRow::RotationZ(step, -rz));
    // Coming last, the offset is not turned by the rotations: OffsetX 5 with RotationZ 90 still
    // moves the effect 5 along X.
    record.mLocalTransform.Multiply(ZhqMatrixRow::Translation(step, ox, oy, oz));
    record.nAssetNameHash = entry.m_nAssetNameHash;
}

BLP::PackageEntryRef* VFXLibrary::AllocateEntry(BLP::PackageAssetEntry* entry)
{
    void* slot = m_EffectPool.Allocate();
    if (slot == nullptr)
        return AssetLibrary::AllocateEntry(nullptr); // reports the pool's failure once
    // The entry is constructed inside the pool's memory, so FreeEntry has to run the destructor by
    // hand before giving the slot back.
    return PlaceEntry(m_EffectPool, slot, ::new (slot) VFXEntry(), entry);
}

void VFXLibrary::FreeEntry(BLP::PackageEntryRef* reference)
{
    VFXEntry* entry = VFXEntry::FromHeader(reference);
    if (entry == nullptr)
        return;
    // m_pWarning points into an entry's record and would dangle once that entry is destroyed.
    if (&entry->m_Effect == m_pWarning)
        m_pWarning = nullptr;
    entry->~VFXEntry(); // frees the name table
    m_EffectPool.Release(entry);
}

void VFXLibrary::LoadResources()
{
    const auto& packages = GetPackages();
    for (uint32_t i = 0; i < packages.Size(); ++i)
    {
        BLP::PackageRecord* record = packages[i];
        VFXPackage* package = AsEffectPackage(record != nullptr ? record->m_pHeaderObject : nullptr);
        if (package == nullptr)
            continue;
        // A package that already has a set keeps it, so repeated loads neither duplicate records
        // nor cause its blobs to be transformed again.
        if (FindSet(package) == nullptr)
        {
            VFXPackageSet set;
            set.pPackage = package;
            set.pRecord = record;
            set.nRecords = package->m_InternalEntries.Size();
            set.pRecords.reset(set.nRecords != 0 ? new VFXEffectRecord[set.nRecords] : nullptr);
            m_Sets.push_back(std::move(set));
        }
        if (package->m_InternalEntries.Size() == 0)
            continue;
        // The effects' particles reach every resource of their package by name.
        for (uint32_t kind = 0; kind < BLP::kBigDataTypeCount; ++kind)
        {
            const uint32_t count = package->GetBigDataCount(BLP::BigDataType(kind));
            for (uint32_t index = 0; index < count; ++index)
                record->SetBigDataBit(BLP::BigDataType(kind), index);
        }
    }
    ModelLibrary::LoadResources();
    // The particle definitions are read from the blobs' bytes when the sets are prepared.
    Platform::TempHeapAllocator temp;
    LoadBlobs(temp, *Platform::GetDefaultAllocator(), *this);
}

// Does its work once per set, guarded by bPrepared. A second pass would apply the axis change
// again to blobs already turned: (1,2,3) becomes (3,1,2) the first time, but (2,3,1) after
// another.
void VFXLibrary::PrepareSet(VFXPackageSet& set)
{
    if (set.pPackage == nullptr || set.pRecord == nullptr || set.bPrepared != 0)
        return;
    BLP::Package& package = *set.pPackage;
    const ZhqMatrixRow axes = DefinitionAxes();
    uint32_t others = 0;
    for (uint32_t index = 0; index < package.m_Blobs.Size(); ++index)
    {
        if (!set.pRecord->TestBigDataBit(BLP::BigDataType::BLOB, index))
            continue;
        BLP::BlobEntry& blob = package.m_Blobs[index];
        // The fix-up turns the blob's offsets into pointers (after checking them), so the
        // transform reaches the child definitions too.
        if (Particle::PrepareDefinitionBlob(blob.GetStorage(), blob.m_nSize, MakeBlobKey(set.pRecord, &blob)))
            Particle::ApplyDefinitionTransform(blob.GetStorage(), blob.m_nSize, axes);
        else
            ++others;
    }
    if (others != 0)
        Platform::LogPrintf(
            kArtDefLog,
            " Effect package '%s': %u blobs are no particle definition of the current version; not prepared.\r\n",
            PackageResourceItems::PackageLabel(set.pRecord).c_str(), others);
    const uint32_t packageId = GetPackageId(set.pRecord);
    for (uint32_t i = 0; i < set.nRecords; ++i)
    {
        // A null entry leaves its record at the defaults, so record i still corresponds to the
        // package's entry i.
        if (const VFXPackageEntry* entry = set.pPackage->m_InternalEntries[i].Get())
            ParseEffect(set.pRecords[i], *entry, package, packageId);
    }
    BuildLookup(set);
    set.bPrepared = 1;
}

// Looks the fallback effect up again by name, leaving null if the library has no such entry. It
// runs after loads and unloads because either can change which entry is found.
void VFXLibrary::RefreshWarning()
{
    VFXEntry* warning = VFXEntry::FromHeader(FindEntryByHash(BLP::HashName("FX_Warning")));
    m_pWarning = warning != nullptr ? &warning->m_Effect : nullptr;
}

// Visits every set, but those prepared by an earlier load return at once, so only new packages
// cost anything.
void VFXLibrary::FinishLoad()
{
    for (VFXPackageSet& set : m_Sets)
        PrepareSet(set);
    RefreshWarning();
    ModelLibrary::FinishLoad();
}

void VFXLibrary::CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* source)
{
    VFXEntry* entry = VFXEntry::FromHeader(reference);
    const VFXPackageEntry* effect = AsEffect(source);
    const BLP::Package* package =
        reference != nullptr && reference->m_pRecord ? reference->m_pRecord->m_pHeaderObject : nullptr;
    if (entry == nullptr || package == nullptr)
        return;
    ModelLibrary::CreateEntry(reference, source);
    // A source of another type still gets its model part from the base call; only the effect
    // record stays unparsed.
    if (effect == nullptr)
        return;
    entry->m_pPackageEntry = effect;
    ParseEffect(entry->m_Effect, *effect, *package, GetPackageId(reference->m_pRecord));
}

// Undoes CreateEntry but keeps the entry itself, which FreeEntry destroys. The source pointers are
// cleared because they refer to the package's entry.
void VFXLibrary::ReleaseEntry(BLP::PackageEntryRef* reference)
{
    VFXEntry* entry = VFXEntry::FromHeader(reference);
    if (entry == nullptr)
        return;
    entry->m_pPackageEntry = nullptr;
    entry->m_Effect.pSource = nullptr;
    entry->m_Effect.nModelCount = 0;
    ModelLibrary::ReleaseEntry(reference);
    entry->m_Effect.FreeBlobNames();
}

void VFXLibrary::UnloadPackage(BLP::PackageRecord* record)
{
    BLP::Package* package = record != nullptr ? record->m_pHeaderObject : nullptr;
    for (size_t i = 0; i < m_Sets.size(); ++i)
    {
        if (m_Sets[i].pPackage == package && package != nullptr)
        {
            // Set pointers from FindSet are invalid after this. Records of the remaining sets keep
            // their addresses, since moving a set hands over its array without copying it.
            m_Sets.erase(m_Sets.begin() + std::ptrdiff_t(i)); // later sets move down one place
            break;
        }
    }
    if (package != nullptr)
        ReleaseBlobData(*package);
    ModelLibrary::UnloadPackage(record);
    // The warning effect may have belonged to the package just unloaded.
    RefreshWarning();
}

void VFXLibrary::Clear()
{
    m_EffectPool.Clear();
    m_Sets.clear();
    m_pWarning = nullptr;
    ModelLibrary::Clear();
}

VFXPackageSet* VFXLibrary::FindSet(const BLP::Package* package)
{
    for (VFXPackageSet& set : m_Sets)
    {
        if (set.pPackage == package)
            return &set;
    }
    return nullptr;
}

const VFXPackageSet* VFXLibrary::FindSet(const BLP::Package* package) const
{
    // The cast only shares the search; the other overload changes nothing in the library.
    return const_cast<VFXLibrary*>(this)->FindSet(package);
}

// The package's own effect takes precedence over a library entry with the same name hash. The name
// need not end at length, as only that many characters are hashed.
const VFXEffectRecord* VFXLibrary::FindEffect(const BLP::Package* package, const char* name, uint32_t length) const
{
    if (name == nullptr || length == 0 || name[0] == 0 || package == nullptr)
        return nullptr;
    const VFXPackageSet* set = FindSet(package);
    if (set == nullptr)
        return nullptr;
    const uint32_t hash = Platform::HashStringNConstexpr(name, length);
    if (const VFXEffectRecord* record = Lookup(*set, hash))
        return record;
    // Reached when the package owns no such effect, or when its set is not prepared yet.
    const VFXEntry* entry = VFXEntry::FromHeader(FindEntryByHash(hash));
    return entry != nullptr ? &entry->m_Effect : nullptr;
}

uint16_t VFXLibrary::FindPackageTexture(const BLP::Package* package, const char* name, uint32_t length)
{
    if (package == nullptr || name == nullptr || length == 0 || name[0] == 0)
        return 0;
    for (const BLP::TextureEntry& texture : package->m_Textures)
    {
        const char* own = texture.m_Name.c_str();
        if (own == nullptr || own[0] == 0)
            continue;
        if (std::strncmp(own, kTexturePrefix, kTexturePrefixLength) == 0)
            own += kTexturePrefixLength;
        // Comparing lengths first rules out partial matches: for "Smoke" with length 5,
        // "TEXTURE_Smoke" matches and "TEXTURE_Smoke2" does not. Case matters.
        if (std::strlen(own) == length && std::memcmp(own, name, length) == 0)
            return uint16_t(texture.m_hGraphicsHandle);
    }
    return 0;
}

// Sums the blob marks over all sets; it reads the marks, not whether a blob was accepted as a
// particle definition.
uint32_t VFXLibrary::CountUsedBlobs() const
{
    uint32_t total = 0;
    for (const VFXPackageSet& set : m_Sets)
        total += set.pRecord != nullptr ? CountMarked(*set.pRecord, uint32_t(BLP::BigDataType::BLOB)) : 0;
    return total;
}

uint32_t VFXLibrary::GetPackageId(const BLP::PackageRecord* record)
{
    return record != nullptr ? record->m_nPathHash : 0;
}

// A missing record or name contributes 0 to its half of the key. Blobs of equal name in different
// packages are told apart by the upper half.
uint64_t VFXLibrary::MakeBlobKey(const BLP::PackageRecord* record, const BLP::BlobEntry* blob)
{
    const char* text = blob != nullptr ? blob->m_Name.c_str() : nullptr;
    const uint32_t name = text != nullptr ? BLP::HashName(text) : 0;
    return uint64_t(GetPackageId(record)) << 32 | name;
}

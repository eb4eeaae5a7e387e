// The camera's configurations: the "Camera" art read into a store, handed to the main thread,
// and the current and default records kept by name across reloads.
#include "Graphics/Scene/GameCamera.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/ArtDefQueries.h"
#include "Platform/TextHash.h"

#include <cstring>
#include <new>

namespace
{
constexpr char kDefaultName[] = "DEFAULT_CAMERA";

// The fields of a record by art name.
struct FloatField
{
    // The art name goes to GetFloat as it stands; the member pointer beside it lets one loop in
    // BuildStore fill every float of a record.
    const char* name;
    float CameraSettings::*field;
};
constexpr FloatField kFloatFields[] = {
    {"DefaultZoom", &CameraSettings::defaultZoom},
    {"Bloom_Width", &CameraSettings::bloomWidth},
    {"Bloom_Strength", &CameraSettings::bloomStrength},
    {"Bloom_Threshold", &CameraSettings::bloomThreshold},
    {"ExtraExposureRange", &CameraSettings::extraExposureRange},
    {"NearClip", &CameraSettings::nearClip},
    {"FarClip", &CameraSettings::farClip},
    {"MinHexesVisible", &CameraSettings::minHexesVisible},
    {"MaxHexesVisible", &CameraSettings::maxHexesVisible},
};

// Child collection, its y field, the curve.
struct CurveField
{
    const char* collection;
    const char* yField;
    ValueCurve CameraSettings::*curve;
};
// A row here is all BuildStore needs to load another curve. Collection and y field are separate
// because they can differ, as in "FOVCurve" with points that carry "FOV".
constexpr CurveField kCurveFields[] = {
    {"FOVCurve", "FOV", &CameraSettings::fov},
    {"TiltCurve", "Tilt", &CameraSettings::tilt},
    {"HeightCurve", "Height", &CameraSettings::height},
    {"Fog_Density", "Fog_Density", &CameraSettings::fogDensity},
    {"Fog_Start", "Fog_Start", &CameraSettings::fogStart},
    {"Fog_RadialWeight", "Fog_RadialWeight", &CameraSettings::fogRadialWeight},
};

// Copies the terminator too. When the arena refuses, the name becomes a literal "", so a record's
// name is never null.
const char* CopyName(const char* name, Types::ChunkAllocator& arena)
{
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(arena.Allocate(length + 1));
    if (!copy)
        return "";
    std::memcpy(copy, name, length + 1);
    return copy;
}

// Touches no GameCamera state, so it can run off the main thread. It returns a store in every
// case: without cameras or memory its count is 0, which RemapConfigs and FindDefaultConfig test
// for.
std::unique_ptr<CameraSettingsStore> BuildStore(const AssetObjects::ArtDefSet& set)
{
    auto store = std::make_unique<CameraSettingsStore>();
    const AssetObjects::ArtDefCollection* cameras = FindRootCollection(set, "Cameras");
    if (!cameras || cameras->Count() == 0)
        return store;
    // The product is taken in 64 bits so that a large count cannot wrap and leave the block too
    // small.
    auto* records =
        static_cast<CameraSettings*>(store->arena.Allocate(uint64_t{cameras->Count()} * sizeof(CameraSettings)));
    if (!records)
        return store;
    uint32_t count = 0;
    cameras->ForEachElement([&](const AssetObjects::ArtDefElement& element) {
        CameraSettings* record = new (&records[count++]) CameraSettings();
        const char* name = element.m_Name.c_str() ? element.m_Name.c_str() : "";
        // The hash comes from the source name, not the copy, so lookup works even if CopyName fell
        // back to "".
        record->nameHash = Platform::HashString(name);
        for (const FloatField& field : kFloatFields)
            record->*field.field = element.m_Fields.GetFloat(field.name, 0.0f);
        record->name = CopyName(name, store->arena);
        // Curve points go into the same arena as records and names, so one store owns everything
        // its records point to.
        for (const CurveField& curve : kCurveFields)
            record->*curve.curve =
                LoadValueCurve(element.FindChildCollection(curve.collection), curve.yField, store->arena);
    });
    store->records = records;
    store->count = count;
    return store;
}
} // namespace

const CameraSettings* CameraSettingsStore::FindByHash(uint32_t hash) const
{
    for (uint32_t i = 0; i < count; ++i)
        if (records[i].nameHash == hash)
            return &records[i];
    return nullptr;
}

// May run on any thread. The exchange passes ownership through m_pPendingStore; off the main
// thread the set waits there until AdoptConfigs.
void GameCamera::Configure(AssetObjects::ArtDefSet& set)
{
    std::unique_ptr<CameraSettingsStore> store = BuildStore(set);
    // A set not yet taken up is replaced: only the newest art counts.
    delete m_pPendingStore.exchange(store.release(), std::memory_order_acq_rel);
    if (std::this_thread::get_id() == m_MainThread)
        AdoptConfigs();
}

void GameCamera::AdoptConfigs()
{
    // Every frame asks: a plain load while nothing is pending.
    if (!m_pPendingStore.load(std::memory_order_acquire))
        return;
    std::unique_ptr<CameraSettingsStore> store(m_pPendingStore.exchange(nullptr, std::memory_order_acq_rel));
    if (!store)
        return;
    // The hashes must be read before m_Store is replaced, since that frees the records both
    // pointers refer to. The flags are separate because 0 could also be a real hash.
    const bool hadCurrent = m_pCurrent != nullptr;
    const bool hadDefault = m_pDefault != nullptr;
    const uint32_t currentHash = hadCurrent ? m_pCurrent->nameHash : 0;
    const uint32_t defaultHash = hadDefault ? m_pDefault->nameHash : 0;
    m_Store = std::move(store);
    RemapConfigs(currentHash, hadCurrent, defaultHash, hadDefault);
}

void GameCamera::RemapConfigs(uint32_t currentHash, bool hadCurrent, uint32_t defaultHash, bool hadDefault)
{
    m_pCurrent = nullptr;
    m_pDefault = nullptr;
    if (!m_Store || m_Store->count == 0)
        return;
    // The default is settled first because a current record whose name has vanished falls back to
    // it. With no default chosen before, such a current becomes null.
    if (hadDefault)
    {
        m_pDefault = m_Store->FindByHash(defaultHash);
        if (!m_pDefault)
            m_pDefault = FindDefaultConfig();
    }
    if (hadCurrent)
    {
        m_pCurrent = m_Store->FindByHash(currentHash);
        if (!m_pCurrent)
            m_pCurrent = m_pDefault;
    }
}

// The result points into m_Store, so it is valid only until the next adoption.
const CameraSettings* GameCamera::FindConfig(const char* name)
{
    AdoptConfigs();
    return m_Store && name ? m_Store->FindByHash(Platform::HashString(name)) : nullptr;
}

const CameraSettings* GameCamera::FindDefaultConfig()
{
    AdoptConfigs();
    if (!m_Store || m_Store->count == 0)
        return nullptr;
    if (const CameraSettings* record = m_Store->FindByHash(Platform::HashStringConstexpr(kDefaultName)))
        return record;
    return &m_Store->records[0];
}

// The store and default stay. A later reload sees no current record and leaves it null.
void GameCamera::ClearConfig()
{
    m_pCurrent = nullptr;
}

/*
 * Keeps a list of objects placed in the world, each with an id, an asset found by hash in the
 * loaded packages, and a transform. The create calls end in Add, which appends to m_Instances and
 * puts the new index on m_Work; the setters queue an index again through MarkDirty. Since m_Work
 * holds positions, not ids, erasing has to renumber it. m_Lock guards this state and is recursive
 * because Init, Shutdown and ResetForTests call DestroyAllInstances while holding it.
 */
#include "Graphics/WorldView/Landmarks/GenericObjectSystem.h"

#include "BLP/Loader/PackageEntryRef.h"
#include "Graphics/ArtDefs/AssetLibrary.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/Libraries/ModelLibrary.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Platform/TextHash.h"
#include "Types/Math/HexMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTurn = 6.28318530717958647692f;

bool Finite(std::initializer_list<float> values)
{
    return std::all_of(values.begin(), values.end(), [](float value) { return std::isfinite(value); });
}
} // namespace

GenericObjectSystem::~GenericObjectSystem() = default;

// Takes angles from minus one turn upwards into 0 to one turn, both ends included. -1 becomes
// about 5.283, and 7 loses one whole turn to become about 0.717.
float GenericObjectSystem::WrapAngle(float radians)
{
    if (radians < 0.0f)
        return radians + kTurn;
    if (radians > kTurn)
        return radians - std::floor(radians / kTurn) * kTurn;
    return radians;
}

// Instances are destroyed while the model and effect pointers are still set. The id counter is not
// reset, so ids handed out earlier are not used again.
void GenericObjectSystem::Init()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    DestroyAllInstances(0);
    m_pArtConsumer = nullptr;
    m_pEffects = nullptr;
    m_pModels = nullptr;
}

void GenericObjectSystem::Load(IArtDefConsumer* artConsumer, Graphics::ModelVisSystem* models,
                               Graphics::VisualEffectSystem* effects)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_pArtConsumer = artConsumer;
    m_pModels = models;
    m_pEffects = effects;
}

void GenericObjectSystem::Create(const WorldGrid& grid, const GenericObjectGround& ground, DecalManager* decals)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_HexToWorld = grid.hexToWorld;
    m_WorldToHex = grid.worldToHex;
    m_Ground = ground;
    m_pDecals = decals;
    // A reload asked for before this point is dropped.
    m_bReloadPending = false;
}

// Releases what Create set up, with the instances going before the decal pointer and the cached
// templates. The pointers given to Load stay until Init.
void GenericObjectSystem::Shutdown(uint32_t worker)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    DestroyAllInstances(worker);
    m_pDecals = nullptr;
    m_Ground = {};
    m_VisModels.Clear();
    m_DecalTemplates.Clear();
}

// Only raises a flag under the lock; no instance is touched during the call.
void GenericObjectSystem::OnArtChanged()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_bReloadPending = true;
}

// Rebuilt before each lookup so that the list matches what the registry holds now. The order of
// kPackageNames decides which package is searched first and how asset indices run. A library found
// under two names is kept once, or its entries would be counted twice.
void GenericObjectSystem::RefreshAssetPackages()
{
    m_Packages.clear();
    const AssetLibraryRegistry& registry = AssetLibraryRegistry::Get();
    for (const char* name : kPackageNames)
    {
        const AssetLibrary* package = registry.FindLibrary(name);
        if (package && std::find(m_Packages.begin(), m_Packages.end(), package) == m_Packages.end())
            m_Packages.push_back(package);
    }
}

// The first package holding the hash wins. Both pointers are null when none does.
GenericObjectSystem::Found GenericObjectSystem::FindAsset(uint32_t hash)
{
    RefreshAssetPackages();
    for (const AssetLibrary* package : m_Packages)
        if (BLP::PackageEntryRef* entry = package->FindEntryByHash(hash))
            return {package, entry};
    return {};
}

// The caller holds m_Lock. A position that is not finite is refused before an id is used up, while
// an unknown hash still makes an instance, with an id but no package.
uint64_t GenericObjectSystem::Add(uint32_t assetHash, float x, float y, float z)
{
    if (!Finite({x, y, z}))
        return kNoId;
    const Found found = FindAsset(assetHash);
    GenericObject object;
    object.id = m_NextId++;
    object.asset = assetHash;
    object.package = found.package;
    // The null test matters: without it, an asset found nowhere would count as an effect whenever
    // EffectPackage() is null too.
    if (found.package && found.package == EffectPackage())
        object.isEffect = true;
    else if (found.package && found.package == LightPackage())
    {
        object.isLight = true;
        z += 1.0f; // a light stands one unit above its given place
    }
    // Only a model library's entries are model entries (their header after the entry's table);
    // an entry of any other library under a model package's name draws nothing.
    if (found.entry && !object.isEffect && !object.isLight && dynamic_cast<const ModelLibrary*>(found.package))
    {
        object.modelReference = found.entry;
        object.modelEntry = ModelEntry::FromHeader(found.entry);
    }
    object.position[0] = x;
    object.position[1] = y;
    object.position[2] = z;
    // The sub-instance starts at the object's own place, after any raise for a light. The setters
    // later shift it by differences, so this is where its offset begins at zero.
    object.subInstance = {x, y, z, 0.0f, 1.0f, {}};
    // Taken before the append, when the size equals the index the new object is about to get.
    m_Work.push_back(static_cast<uint32_t>(m_Instances.size()));
    m_Instances.push_back(object);
    return object.id;
}

uint64_t GenericObjectSystem::CreateInstance(const char* assetName, float x, float y, float z)
{
    // A null name becomes hash 0 and takes the same path as any other hash.
    return CreateInstance(assetName ? Platform::HashString(assetName) : 0u, x, y, z);
}

uint64_t GenericObjectSystem::CreateInstance(uint32_t assetHash, float x, float y, float z)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return Add(assetHash, x, y, z);
}

uint64_t GenericObjectSystem::CreateInstanceOnGround(uint32_t assetHash, float x, float y)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // Checked here as well as in Add, so that the ground is not sampled at a place that is not
    // finite.
    if (!Finite({x, y}))
        return kNoId;
    return Add(assetHash, x, y, m_Ground.At(x, y));
}

uint64_t GenericObjectSystem::CreateInstanceAtPlot(uint32_t assetHash, int32_t column, int32_t row)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // Only the hex-to-world transform is filled in, from the copy Create stored, so Create must
    // have run for the centre to be right.
    WorldGrid grid;
    grid.hexToWorld = m_HexToWorld;
    const ZhqVector2 centre = WorldGrid::GetPlotCentre(grid, column, row);
    return Add(assetHash, centre.x, centre.y, m_Ground.At(centre.x, centre.y));
}

// The pointer leads into m_Instances and goes stale once an instance is added or erased, so
// callers use it only while they hold the lock.
GenericObject* GenericObjectSystem::Find(uint64_t id)
{
    for (GenericObject& object : m_Instances)
        if (object.id == id)
            return &object;
    return nullptr;
}

void GenericObjectSystem::DestroyInstance(uint32_t worker, uint64_t id)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    auto found = std::find_if(m_Instances.begin(), m_Instances.end(),
                              [id](const GenericObject& object) { return object.id == id; });
    if (found != m_Instances.end())
        EraseAt(worker, static_cast<size_t>(found - m_Instances.begin()));
}

// The visuals go first, while the object is still in the list.
void GenericObjectSystem::EraseAt(uint32_t worker, size_t index)
{
    DestroyVisuals(worker, m_Instances[index]);
    m_Instances.erase(m_Instances.begin() + static_cast<std::ptrdiff_t>(index));
    // The instances after it move up one place.
    std::erase(m_Work, static_cast<uint32_t>(index));
    // The erased index left m_Work just above, before this shift; the other way round, the next
    // instance's entry would be dropped with it. Erasing index 2 turns {1, 2, 4} into {1, 3}.
    for (uint32_t& entry : m_Work)
        if (entry > index)
            --entry;
}

// The object must be an element of m_Instances, since its index comes from its address. One not
// yet created was queued by Add, and one already dirty was queued by an earlier change, so neither
// is added again.
void GenericObjectSystem::MarkDirty(GenericObject& object)
{
    if (object.created && !object.dirty)
        m_Work.push_back(static_cast<uint32_t>(&object - m_Instances.data()));
    object.dirty = true;
}

void GenericObjectSystem::DestroyAllInstances(uint32_t worker)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    for (GenericObject& object : m_Instances)
        DestroyVisuals(worker, object);
    m_Instances.clear();
    m_Work.clear();
}

// Turns a plot's column and row into cube coordinates, which sum to zero. Column 3, row 5 gives q
// = 3 - 2 = 1, r = 5 and -6. The subtraction is done in 64 bits so that extreme values cannot
// overflow.
void GenericObjectSystem::PlotCube(int32_t column, int32_t row, float out[3]) const
{
    const float q = static_cast<float>(static_cast<int64_t>(column) - (row >> 1));
    const float r = static_cast<float>(row);
    out[0] = q;
    out[1] = r;
    out[2] = -q - r;
}

// Converts the object's x and y to fractional hex coordinates, rounds them to a hex and compares
// that with cube. Height plays no part, nor does the sub-instance's offset.
bool GenericObjectSystem::InHex(const GenericObject& object, const float cube[3]) const
{
    const ZhqMatrixRow& m = m_WorldToHex;
    const float x = object.position[0], y = object.position[1];
    const ZhqVector4 fractional{x * m.mRow0.x + y * m.mRow1.x + m.mRow3.x, x * m.mRow0.y + y * m.mRow1.y + m.mRow3.y,
                                x * m.mRow0.z + y * m.mRow1.z + m.mRow3.z, 1.0f};
    ZhqVector4 hex;
    HexMath::RoundCubeCoords(&hex, &fractional, 1);
    const float d[3] = {hex.x - cube[0], hex.y - cube[1], hex.z - cube[2]};
    // Neighbouring hexes differ by something like (1, -1, 0), of length 1.414, which the factor
    // scales to 1. The same hex gives 0, and the small tolerance only absorbs float error.
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) * 0.70710677f <= 0.0001f;
}

void GenericObjectSystem::DestroyInstancesAt(uint32_t worker, int32_t column, int32_t row)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    float cube[3];
    PlotCube(column, row, cube);
    for (size_t i = 0; i < m_Instances.size();)
    {
        if (!InHex(m_Instances[i], cube))
        {
            ++i;
            continue;
        }
        // The instance that moves into this place is tested next.
        EraseAt(worker, i);
    }
}

void GenericObjectSystem::SetInstanceOrientation(uint64_t id, float radians)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    GenericObject* object = Find(id);
    if (!object || !std::isfinite(radians))
        return;
    // Keeps the sub-instance's turn relative to the object: with the object at 1.0 and the
    // sub-instance at 1.5, setting 2.0 gives 2.5. It must come before the next line, which
    // overwrites the old orientation.
    object->subInstance.orientation = WrapAngle(object->subInstance.orientation - object->orientation + radians);
    object->orientation = WrapAngle(radians);
    MarkDirty(*object);
}

void GenericObjectSystem::SetInstancePositionOnGround(uint64_t id, float x, float y)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    GenericObject* object = Find(id);
    if (!object || !Finite({x, y}))
        return;
    GenericObjectTransform& sub = object->subInstance;
    sub.x = sub.x - object->position[0] + x;
    sub.y = sub.y - object->position[1] + y;
    // The height is sampled at the sub-instance's own new x and y, so on a slope it can differ
    // from the object's height.
    sub.z = m_Ground.At(sub.x, sub.y);
    object->position[0] = x;
    object->position[1] = y;
    object->position[2] = m_Ground.At(x, y);
    MarkDirty(*object);
}

void GenericObjectSystem::SetInstancePosition(uint64_t id, float x, float y, float z)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    GenericObject* object = Find(id);
    if (!object || !Finite({x, y, z}))
        return;
    GenericObjectTransform& sub = object->subInstance;
    sub.x = sub.x - object->position[0] + x;
    sub.y = sub.y - object->position[1] + y;
    // Here the height offset is kept as well: an object at 10 with its sub-instance at 12, moved
    // to 20, puts the sub-instance at 22.
    sub.z = sub.z - object->position[2] + z;
    object->position[0] = x;
    object->position[1] = y;
    object->position[2] = z;
    MarkDirty(*object);
}

void GenericObjectSystem::SetInstanceScale(uint64_t id, float scale)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    GenericObject* object = Find(id);
    if (!object || !std::isfinite(scale))
        return;
    // The offset in scale is a difference, not a ratio: object 1, sub-instance 1.5 and a new scale
    // of 2 give 2.5.
    object->subInstance.scale = object->subInstance.scale - object->scale + scale;
    object->scale = scale;
    MarkDirty(*object);
}

uint32_t GenericObjectSystem::GetInstanceCount() const
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return static_cast<uint32_t>(m_Instances.size());
}

// Copies the object out, so the caller keeps no pointer into the list once the lock is released.
// Indices shift when an earlier instance is erased; ids do not. On false, out is left untouched.
bool GenericObjectSystem::GetInstanceByIndex(uint32_t index, GenericObject& out) const
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (index >= m_Instances.size())
        return false;
    out = m_Instances[index];
    return true;
}

bool GenericObjectSystem::FindInstance(uint64_t id, GenericObject& out) const
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    for (const GenericObject& object : m_Instances)
        if (object.id == id)
        {
            out = object;
            return true;
        }
    return false;
}

uint32_t GenericObjectSystem::GetAssetCount()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    RefreshAssetPackages();
    size_t count = 0;
    for (const AssetLibrary* package : m_Packages)
        count += package->GetEntryTable().Size();
    // The sum is kept in size_t and capped, so a huge total cannot wrap round to a small count.
    return static_cast<uint32_t>(std::min<size_t>(count, UINT32_MAX));
}

// The index runs through the packages in list order. With tables of 10 and 5 entries, index 12
// becomes 2 in the second. An index past the end and an entry without a name both give an empty
// string.
std::string GenericObjectSystem::GetAssetName(uint32_t index)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    RefreshAssetPackages();
    for (const AssetLibrary* package : m_Packages)
    {
        const auto& table = package->GetEntryTable();
        if (index < table.Size())
        {
            const BLP::PackageEntryRef* reference = table[index].reference;
            return reference && reference->m_pName ? reference->m_pName : "";
        }
        index -= table.Size();
    }
    return "";
}

std::string GenericObjectSystem::GetAssetNameByHash(uint32_t hash)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    const Found found = FindAsset(hash);
    return found.entry && found.entry->m_pName ? found.entry->m_pName : "";
}

// Tells which id the next successful Add will hand out, without using it up.
uint64_t GenericObjectSystem::GetNextId() const
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_NextId;
}

void GenericObjectSystem::ResetForTests(uint32_t worker)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    DestroyAllInstances(worker);
    // Ids start over only after the list is emptied, so a repeated id cannot match an instance
    // that still exists.
    m_NextId = 0;
}

GenericObjectSystem& WorldView_GetGenericObjectSystem()
{
    // Built on the first call; C++ guarantees that this happens once even if several threads
    // arrive together.
    static GenericObjectSystem s_system;
    return s_system;
}

void GenericObjectSystem_Update(uint32_t worker)
{
    WorldView_GetGenericObjectSystem().Update(worker);
}

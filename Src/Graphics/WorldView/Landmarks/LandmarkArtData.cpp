/*
 * Looks art records up by name hash and empties the whole art data before a reload. The asset
 * table is searched linearly, so a hash table with linear probing beside it maps each name hash to
 * a position. A caller adding records asks FindForTake first and, on a miss, hands the new
 * position to Take, which fills the remembered slot without a second search. Clear empties the
 * tables and this index together, so no position outlives its asset.
 */
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"

#include "Graphics/WorldView/Landmarks/LandmarkNameRegistry.h"

#include <algorithm>

float LandmarkArtData::buildingStateInfluenceRange = 10.0f;
bool LandmarkArtData::ignoreUnknownBuildings = true;

namespace
{
// ValueAt(0) stands only inside decltype and is never run, so an empty map is fine.
template <class Map> auto FindIn(const Map& map, uint32_t hash) -> decltype(map.ValueAt(0).get())
{
    const auto* found = map.Find(hash);
    return found ? found->get() : nullptr;
}
} // namespace

const LandmarkArt* LandmarkArtData::FindLandmark(uint32_t hash) const
{
    return FindIn(landmarks, hash);
}

const DistrictArt* LandmarkArtData::FindDistrict(uint32_t hash) const
{
    return FindIn(districts, hash);
}

const CityGeneratorArt* LandmarkArtData::FindGenerator(uint32_t hash) const
{
    return FindIn(generators, hash);
}

namespace
{
// Entry name hashes of one art set share their low bits often enough: the bits are mixed first.
size_t StartOf(uint32_t hash, size_t mask)
{
    return static_cast<size_t>((hash * 0x9E3779B1u) >> 7) & mask;
}
} // namespace

void AssetPositionTable::clear()
{
    // Every filled slot is counted: an uncounted table is empty already.
    if (m_Count == 0)
    {
        // Zero differs from the length of any allocated array, so a later Take searches again
        // instead of using the old slot.
        m_TakeSlots = 0;
        return;
    }
    std::fill(m_Slots.begin(), m_Slots.end(), Slot{});
    m_Count = 0;
    m_TakeSlots = 0;
}

void AssetPositionTable::emplace(uint32_t hash, uint32_t position)
{
    if (position == kEmpty)
        return;
    // Staying at most half full guarantees an empty slot, which ends every probe loop. With 64
    // slots, the 33rd hash grows the array to 128.
    if (2 * (m_Count + 1) > m_Slots.size())
        Grow();
    const size_t mask = m_Slots.size() - 1;
    for (size_t i = StartOf(hash, mask);; i = (i + 1) & mask)
    {
        Slot& slot = m_Slots[i];
        if (slot.position == kEmpty)
        {
            slot = {hash, position};
            ++m_Count;
            return;
        }
        if (slot.hash == hash)
            return;
    }
}

const uint32_t* AssetPositionTable::Find(uint32_t hash) const
{
    if (m_Slots.empty())
        return nullptr;
    const size_t mask = m_Slots.size() - 1;
    for (size_t i = StartOf(hash, mask);; i = (i + 1) & mask)
    {
        const Slot& slot = m_Slots[i];
        // Entries are never removed singly, so the first gap proves the hash absent.
        if (slot.position == kEmpty)
            return nullptr;
        if (slot.hash == hash)
            return &slot.position;
    }
}

const uint32_t* AssetPositionTable::FindForTake(uint32_t hash)
{
    // Growing must precede the search, as it would move the slot found.
    if (2 * (m_Count + 1) > m_Slots.size())
        Grow();
    const size_t mask = m_Slots.size() - 1;
    for (size_t i = StartOf(hash, mask);; i = (i + 1) & mask)
    {
        const Slot& slot = m_Slots[i];
        if (slot.position == kEmpty)
        {
            m_TakeSlot = i;
            m_TakeSlots = m_Slots.size();
            m_TakeHash = hash;
            return nullptr;
        }
        if (slot.hash == hash)
            return &slot.position;
    }
}

void AssetPositionTable::Take(uint32_t position)
{
    if (position == kEmpty)
        return;
    if (m_TakeSlots != m_Slots.size() || m_Slots[m_TakeSlot].position != kEmpty)
        return emplace(m_TakeHash, position);
    m_Slots[m_TakeSlot] = {m_TakeHash, position};
    ++m_Count;
    m_TakeSlots = 0;
}

void AssetPositionTable::Grow()
{
    std::vector<Slot> old = std::move(m_Slots);
    m_Slots.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
    // emplace counts the entries again, and cannot grow here because the array has doubled.
    m_Count = 0;
    for (const Slot& slot : old)
        if (slot.position != kEmpty)
            emplace(slot.hash, slot.position);
}

void LandmarkArtData::Clear()
{
    // Districts first: their buildings point at assets and the error records.
    districts.Clear();
    generators.Clear();
    landmarks.Clear();
    assets.Clear();
    assetPositions.clear();
    replacedErrorAssets.clear();
    // The pools are reset only once the tables above have let go of their records.
    assetPool.Reset();
    districtPool.Reset();
    buildingPool.Reset();
    LandmarkNameRegistry::Get().Clear();
    errorBuilding.reset();
    grounding.reset();
    errorAsset = nullptr;
    heroBuildingError = attachmentBaseError = subAttachmentBaseError = nullptr;
    terrainFlattening = 0.66f;
}

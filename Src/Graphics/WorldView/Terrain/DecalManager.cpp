/*
 * Records changes to decal sets as a state and a place on a pending list; they reach the store
 * only in ApplyPending. The calls that create, fill, edit, hide, relayer or remove a set write to
 * the set's own memory and queue it on the list of the given worker, once however often it
 * changes. ApplyPending then takes the set's old nodes out of the store and either adds its
 * current decals again or frees the set. One state word per set carries the tag, the state and the
 * queued bit that steer this.
 */
#include "Graphics/WorldView/Terrain/DecalManager.h"

#include "Platform/Memory.h"

#include <cassert>
#include <cmath>
#include <cstring>

namespace
{
// A new set waiting for its first apply holds 0x80C1CADA: the tag in the low 24 bits, state 0
// above it, bit 31 set. After the apply it holds 0x01C1CADA. A state change must leave the other
// two fields alone.
constexpr uint32_t kTagMask = 0xFFFFFF;
constexpr uint32_t kQueuedBit = 1u << 31;
constexpr uint32_t kStateShift = 24;
constexpr uint32_t kStateMask = 0x7Fu << kStateShift;

bool Finite(float v)
{
    return std::isfinite(v);
}

// A rotation or scale that is not finite places the decals at their templates, unrotated.
DecalPlacement Sanitised(const DecalPlacement& placement)
{
    if (Finite(placement.sine) && Finite(placement.cosine) && Finite(placement.scale))
        return placement;
    // The whole placement is given up, not just the bad number: offset, params and path table
    // become zero too, so SetDecals reads the template's own rectangle.
    DecalPlacement plain = {};
    plain.cosine = 1.0f;
    plain.scale = 1.0f;
    return plain;
}
} // namespace

// Splits the first row into a length and a direction: (0, 2) gives scale 2, cosine 0 and sine 1. A
// row without length has no direction and counts as unrotated at scale 1, which also avoids a
// division by zero. The path table stays null, so the templates' rectangles are used.
DecalPlacement DecalPlacementOf(const ZhqMatrixRow& m)
{
    const float length = std::sqrt(m.mRow0.x * m.mRow0.x + m.mRow0.y * m.mRow0.y);
    DecalPlacement placement{};
    placement.offset[0] = m.mRow3.x;
    placement.offset[1] = m.mRow3.y;
    placement.cosine = length > 0.0f ? m.mRow0.x / length : 1.0f;
    placement.sine = length > 0.0f ? m.mRow0.y / length : 0.0f;
    placement.scale = length > 0.0f ? length : 1.0f;
    return placement;
}

// Registers the store by address, so the manager must stay where it is until Shutdown takes the
// same pointer off the list. Without a list nothing is set up.
void DecalManager::Init(const DecalRect& world, int32_t columns, int32_t rows, TerrainDecalStoreList* stores,
                        const char* name)
{
    if (!stores)
        return;
    m_pStores = stores;
    m_Store.Init(world, columns, rows, name);
    stores->Add(&m_Store);
}

void DecalManager::Shutdown()
{
    m_Store.Clear();
    if (m_pStores)
        m_pStores->Remove(&m_Store);
    // Null from here on, so the destructor's call after an explicit Shutdown does not take the
    // store off the list a second time.
    m_pStores = nullptr;
    // Sets whose removal was asked for belong to no one else: they are freed, not leaked.
    for (std::vector<DecalSet*>& list : m_Pending)
    {
        for (DecalSet* set : list)
            if ((set->state & kQueuedBit) && (set->state & kTagMask) == kTag && StateOf(*set) == kRemovalRequested)
                Platform::Free(set);
        list.clear();
    }
}

bool DecalManager::CanChange(const DecalSet* set)
{
    if (!set || (set->state & kTagMask) != kTag)
        return false;
    const uint32_t state = StateOf(*set);
    return state != kRemovalRequested && state != kRemoved;
}

// The queued bit keeps a set in one place on one list. ApplyPending may free a set, and a second
// entry would then point at freed memory. The state word is not atomic, so two threads must not
// change the same set at once.
void DecalManager::Enqueue(uint32_t worker, DecalSet* set)
{
    if (set->state & kQueuedBit)
        return;
    assert(worker < kWorkers);
    set->state |= kQueuedBit;
    std::vector<DecalSet*>& list = m_Pending[worker < kWorkers ? worker : 0];
    // Doubles the capacity, with a step of one while the list is tiny: 1, 2, 4, 8.
    if (list.size() == list.capacity())
        list.reserve(list.capacity() * 2 > list.capacity() + 1 ? list.capacity() * 2 : list.capacity() + 1);
    list.push_back(set);
}

void DecalManager::MarkChanged(uint32_t worker, DecalSet* set)
{
    set->state = (set->state & ~kStateMask) | (kChanged << kStateShift);
    Enqueue(worker, set);
}

// One block holds the header and, right behind it, the decals, so a single Free releases both and
// the capacity is fixed for the set's life. The zeroed memory gives every decal a null node, which
// RemoveFromStore and AddToStore rely on.
DecalSet* DecalManager::CreateDecalSet(uint32_t worker, uint32_t capacity, uint32_t mask)
{
    if (capacity == 0)
        return nullptr;
    const size_t bytes = sizeof(DecalSet) + sizeof(Decal) * static_cast<size_t>(capacity);
    auto* set = static_cast<DecalSet*>(Platform::AllocateAligned(bytes, 8));
    if (!set)
        return nullptr;
    std::memset(static_cast<void*>(set), 0, bytes);
    set->capacity = capacity;
    set->used = 0;
    set->decals = reinterpret_cast<Decal*>(set + 1);
    set->mask = mask;
    set->state = kTag | (kChanged << kStateShift);
    Enqueue(worker, set);
    return set;
}

// Appends behind the decals already there and drops what goes past the capacity: with 3 of 4 used,
// a call for 5 adds 1. The result is the total in use, here 4, not the number added. A null
// template array adds nothing but still queues the set.
uint32_t DecalManager::SetDecals(uint32_t worker, DecalSet* set, const DecalPlacement& given,
                                 const DecalTemplate* const* templates, uint32_t count)
{
    if (!CanChange(set))
        return 0;
    const DecalPlacement placement = Sanitised(given);
    const uint32_t room = set->capacity - set->used;
    const uint32_t added = templates ? (count < room ? count : room) : 0;
    for (uint32_t i = 0; i < added; ++i)
    {
        const DecalTemplate* t = templates[i];
        Decal& d = set->decals[set->used + i];
        d = Decal{};
        d.decalTemplate = t;
        d.cosine = placement.cosine;
        d.sine = placement.sine;
        d.priorityOffset = placement.priorityOffset;
        d.flipBits = placement.flipBits;
        std::memcpy(d.params, placement.params, sizeof(d.params));
        d.pathTable = placement.pathTable;
        const float* base = placement.pathTable || !t ? placement.rect : t->rect;
        float rect[4] = {base[0] + placement.offset[0], base[1] + placement.offset[1], base[2] + placement.offset[0],
                         base[3] + placement.offset[1]};
        // Moved first, then scaled about its own centre: a template rectangle of -1 to 1 at offset
        // 10 with scale 2 becomes 9 to 11, then 8 to 12.
        const float cx = 0.5f * (rect[0] + rect[2]), cy = 0.5f * (rect[1] + rect[3]);
        const float hx = 0.5f * (rect[2] - rect[0]) * placement.scale,
                    hy = 0.5f * (rect[3] - rect[1]) * placement.scale;
        d.rect[0] = cx - hx;
        d.rect[1] = cy - hy;
        d.rect[2] = cx + hx;
        d.rect[3] = cy + hy;
        const float px = t ? t->pivot[0] : 0.0f, py = t ? t->pivot[1] : 0.0f;
        // The pivot is turned about the placement offset. The rectangle is not turned; the store
        // gets the angle separately as sine and cosine.
        d.pivot[0] = placement.offset[0] + placement.scale * (px * placement.cosine - py * placement.sine);
        d.pivot[1] = placement.offset[1] + placement.scale * (py * placement.cosine + px * placement.sine);
        d.visible = 1;
    }
    set->used += added;
    MarkChanged(worker, set);
    return set->used;
}

uint32_t DecalManager::EditDecalSet(uint32_t worker, DecalSet* set, Decal** decals)
{
    if (!CanChange(set))
    {
        if (decals)
            *decals = nullptr;
        return 0;
    }
    // Marked before the caller has written anything, which works because the decals are read only
    // at the apply. Writes made after that apply need a new call to reach the store.
    MarkChanged(worker, set);
    if (decals)
        *decals = set->decals;
    return set->used;
}

void DecalManager::SetDecalVisible(uint32_t worker, DecalSet* set, uint32_t index, uint32_t mask)
{
    if (!CanChange(set) || index >= set->used)
        return;
    Decal& d = set->decals[index];
    d.visible = d.decalTemplate && (mask & d.decalTemplate->mask) != 0 ? 1 : 0;
    MarkChanged(worker, set);
}

void DecalManager::SetDecalSetLayer(uint32_t worker, DecalSet* set, uint32_t mask)
{
    if (!CanChange(set))
        return;
    set->mask = mask;
    MarkChanged(worker, set);
}

void DecalManager::RemoveDecalSet(uint32_t worker, DecalSet* set)
{
    if (!CanChange(set))
        return;
    // CanChange refuses the set from here on, so no later call can turn the removal back into a
    // change. The memory stays until the apply, which still needs the nodes to take them out.
    set->state = (set->state & ~kStateMask) | (kRemovalRequested << kStateShift);
    Enqueue(worker, set);
}

void DecalManager::RemoveFromStore(DecalSet& set)
{
    for (uint32_t i = 0; i < set.used; ++i)
    {
        m_Store.Remove(set.decals[i].node);
        set.decals[i].node = nullptr;
    }
}

void DecalManager::AddToStore(DecalSet& set)
{
    for (uint32_t i = 0; i < set.used; ++i)
    {
        Decal& d = set.decals[i];
        const DecalTemplate* t = d.decalTemplate;
        // A decal that has a node is already in the store, and adding it again would lose that
        // node. The template's mask must share a bit with the set's layer mask.
        if (d.node || !t || !(t->mask & set.mask) || !d.visible)
            continue;
        // A position that is not finite keeps the decal out of the store.
        if (!Finite(d.rect[0]) || !Finite(d.rect[1]) || !Finite(d.rect[2]) || !Finite(d.rect[3]))
            continue;
        TerrainDecalDesc desc;
        desc.priority = t->priority + d.priorityOffset;
        desc.textures[0] = t->textures[0];
        desc.textures[1] = t->textures[3];
        desc.textures[2] = t->textures[1];
        desc.textures[3] = t->textures[2];
        desc.mask = static_cast<uint8_t>(t->mask >> 24);
        // 12 indices make 4 triangles. A negative count becomes 0 rather than a huge unsigned
        // number, and the kind is cut to its low three bits.
        const TerrainDecalSource source = {t->vertexPool,
                                           t->firstVertex,
                                           t->secondValue,
                                           t->thirdValue,
                                           t->indexCount > 0 ? static_cast<uint32_t>(t->indexCount) / 3 : 0u,
                                           static_cast<uint32_t>(t->kind) & 7u};
        const DecalRect rect = {d.rect[0], d.rect[1], d.rect[2], d.rect[3]};
        d.node =
            m_Store.Add(desc, rect, static_cast<uint32_t>(d.flipBits), d.sine, d.cosine, d.pathTable, d.params, source);
    }
}

void DecalManager::ApplyPending()
{
    for (std::vector<DecalSet*>& list : m_Pending)
    {
        for (DecalSet* set : list)
        {
            if (!(set->state & kQueuedBit))
                continue;
            // Cleared as the set is taken off the list, so that its next change can queue it
            // again.
            set->state &= ~kQueuedBit;
            if ((set->state & kTagMask) != kTag)
                continue;
            switch (StateOf(*set))
            {
            case kChanged:
                // The old nodes go first: AddToStore passes over a decal that still has one, so an
                // edited decal would otherwise keep its old place.
                RemoveFromStore(*set);
                AddToStore(*set);
                set->state = (set->state & ~kStateMask) | (kApplied << kStateShift);
                break;
            case kRemovalRequested:
                RemoveFromStore(*set);
                set->state = (set->state & ~kStateMask) | (kRemoved << kStateShift);
                Platform::Free(set);
                break;
            default:
                break;
            }
        }
        list.clear();
    }
}

/*
 * Builds an ordered ring of one owner's units, so that stepping through it goes from each unit to
 * one close by. Rebuild first settles on a starting unit, then gathers the owner's other
 * candidates with their plots and appends them one at a time by distance from the last one taken.
 * An option picks between plain nearest-neighbour order and a variant that looks one step ahead.
 * The ring stores references by value and holds no units; units are held only while a rebuild
 * runs. SetOwner empties the ring, so a Rebuild has to follow before there are entries again.
 */
#include "App/GameCoreSupport/UI/UnitCycleList.h"

#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "AppHost/Config.h"
#include "GameCore/GameContext.h"
#include "Platform/Memory.h"

#include <climits>
#include <new>

namespace App
{
namespace
{
using GameCore::ComponentRef;
using GameCore::ICollection;
using GameCore::IObject;
using GameCore::IPlayer;
using GameCore::IUnit;
using GameCore::PlotCoordinates;

// A collection walk stops here even if the library's cursors never reach the end.
constexpr int32_t kMaxUnitWalk = 1 << 16;
// Starting value for the minimum searches; a real distance beats it only when strictly smaller.
constexpr int32_t kFarthest = INT32_MAX;

bool IsNoUnit(const ComponentRef& ref)
{
    return ref.playerId == GameCore::kNoPlayer || ref.id == -1;
}

// The type counts too, so Find misses an entry that differs from the reference in its type alone.
bool SameRef(const ComponentRef& a, const ComponentRef& b)
{
    return a.playerId == b.playerId && a.type == b.type && a.id == b.id;
}

int32_t UnitId(IUnit& unit)
{
    return unit.GetComponentRef().id;
}

// The owner's player and unit collection, released together.
class OwnerUnits
{
public:
    explicit OwnerUnits(int32_t owner)
    {
        m_pPlayer = GameCore::GetPlayer(owner);
        if (m_pPlayer)
            m_pUnits = m_pPlayer->GetUnits();
    }
    // Releases whatever the constructor obtained; either pointer may be null when the player or
    // its units are missing.
    ~OwnerUnits()
    {
        if (m_pUnits)
            m_pUnits->Release();
        if (m_pPlayer)
            m_pPlayer->Release();
    }
    // A copy would release the same two references a second time.
    OwnerUnits(const OwnerUnits&) = delete;
    OwnerUnits& operator=(const OwnerUnits&) = delete;

    IPlayer* Player() const { return m_pPlayer; }
    int32_t Count() const { return m_pUnits ? m_pUnits->GetCount() : 0; }
    // The unit with that id (one reference), or null.
    IUnit* Find(int32_t id) const { return m_pUnits ? static_cast<IUnit*>(m_pUnits->Find(id)) : nullptr; }

    // Calls visit(unit) for each unit in collection order until it answers true; the unit's
    // reference is the walk's unless visit keeps it (answers true through keep).
    template <typename Visit> void Walk(Visit visit) const
    {
        if (!m_pUnits)
            return;
        const void* end = m_pUnits->End();
        const void* cursor = m_pUnits->Begin();
        // Null objects are skipped but still count as steps, so the limit holds for them as well.
        for (int32_t steps = 0; cursor != end && steps < kMaxUnitWalk; ++steps, cursor = m_pUnits->Next(cursor))
        {
            IObject* object = m_pUnits->GetAt(cursor);
            if (!object)
                continue;
            bool keep = false;
            const bool stop = visit(*static_cast<IUnit*>(object), keep);
            if (!keep)
                object->Release();
            if (stop)
                return;
        }
    }

private:
    IPlayer* m_pPlayer = nullptr;
    ICollection* m_pUnits = nullptr;
};

// Read anew by each Rebuild, so a changed option takes effect at the next one; 0 without an
// options store.
int32_t ReadProximityType()
{
    const AppHost::Config* store = UserConfiguration::GetOptionsStore();
    return store
               ? store->GetInt(AppHost::Config::SectionId("Gameplay"), AppHost::Config::KeyId("UnitCycleProximityType"))
               : 0;
}

// A candidate held for the length of a rebuild; its plot is taken once into a parallel
// array that the nearest-neighbour scans walk.
struct Candidate
{
    // One reference, taken over from the walk; Rebuild releases it when the candidate is taken or
    // at its end.
    IUnit* unit;
    int32_t id;
};

// Without a map every distance is 0, so all candidates tie and are taken in collection order.
int32_t Distance(GameCore::IMap* map, const PlotCoordinates& from, const PlotCoordinates& to)
{
    return map ? map->GetPlotDistance(from, to) : 0;
}

// The remaining candidate nearest to from; the earlier one wins a tie.
size_t Nearest(GameCore::IMap* map, const std::vector<PlotCoordinates>& plots, const PlotCoordinates& from)
{
    size_t nearest = 0;
    int32_t best = kFarthest;
    for (size_t i = 0; i < plots.size(); ++i)
    {
        const int32_t distance = Distance(map, from, plots[i]);
        // The test for i == 0 accepts the first plot whatever its distance; the strict comparison
        // keeps the earlier plot on a tie. An empty list would give 0, so callers check for that
        // first.
        if (i == 0 || distance < best)
        {
            nearest = i;
            best = distance;
        }
    }
    return nearest;
}
} // namespace

void UnitCycleList::SetOwner(int32_t owner)
{
    m_iOwner = owner;
    Clear();
}

void UnitCycleList::Clear()
{
    if (!m_pHead)
        return;
    Node* node = m_pHead;
    // Opens the ring by ending the last node's next pointer, otherwise the loop would come back to
    // freed nodes. With a single node, previous is the node itself, and this works the same way.
    m_pHead->previous->next = nullptr;
    while (node)
    {
        Node* next = node->next;
        // Append constructs nodes in place in memory from Platform::Allocate, so the destructor is
        // called by hand and the block goes back through Platform::Free.
        node->~Node();
        Platform::Free(node);
        node = next;
    }
    m_pHead = nullptr;
    m_iCount = 0;
}

void UnitCycleList::Append(ComponentRef ref)
{
    void* block = Platform::Allocate(sizeof(Node));
    Node* node = new (block) Node{ref, nullptr, nullptr};
    if (!m_pHead)
    {
        node->next = node->previous = node;
        m_pHead = node;
    }
    else
    {
        // The head's previous pointer is the tail, so appending needs no walk. Adding C to A, B
        // gives B.next = C, C.next = A and A.previous = C; the tail must be read before that last
        // pointer changes.
        Node* tail = m_pHead->previous;
        node->previous = tail;
        node->next = m_pHead;
        tail->next = node;
        m_pHead->previous = node;
    }
    ++m_iCount;
}

// Counts nodes instead of testing for null, since a ring has no end. The node belongs to the list,
// and the pointer is valid only until the next Clear, SetOwner or Rebuild.
const UnitCycleList::Node* UnitCycleList::Find(ComponentRef ref) const
{
    const Node* node = m_pHead;
    for (int32_t i = 0; i < m_iCount; ++i, node = node->next)
    {
        if (SameRef(node->ref, ref))
            return node;
    }
    return nullptr;
}

std::vector<ComponentRef> UnitCycleList::GetEntries() const
{
    std::vector<ComponentRef> entries;
    entries.reserve(static_cast<size_t>(m_iCount));
    const Node* node = m_pHead;
    for (int32_t i = 0; i < m_iCount; ++i, node = node->next)
        entries.push_back(node->ref);
    return entries;
}

// The candidate test, answering the unit's plot as well.
static bool IsCandidateAt(IUnit* unit, PlotCoordinates& plot)
{
    if (!unit || unit->IsExcludedFromCycle())
        return false;
    plot = unit->GetPlotCoordinates();
    if (plot.x <= GameCore::kNoPlotCoordinate || plot.y <= GameCore::kNoPlotCoordinate)
        return false;
    GameCore::IMap* map = GameCore::GetMap();
    // Without a map no unit is a candidate. The plot may already be filled in when the answer is
    // false, so it counts only on true.
    return map && map->QueryComponentAt(unit->GetComponentRef(), plot.x, plot.y) != -1;
}

bool UnitCycleList::IsCandidate(IUnit* unit)
{
    PlotCoordinates plot{};
    return IsCandidateAt(unit, plot);
}

// Tries three sources in order: the given unit if it still exists, the head selected unit if it is
// a candidate, then the first candidate in the collection. Without a player the given reference
// comes back unchanged.
ComponentRef UnitCycleList::ResolveStart(ComponentRef start) const
{
    const OwnerUnits owner(m_iOwner);
    if (!owner.Player())
        return start;

    // A unit of the owner that still exists is taken as it is, candidate or not.
    if (!IsNoUnit(start) && start.playerId == m_iOwner)
    {
        // The lookup only proves that the unit exists, so its reference is released at once.
        if (IObject* found = GameCore::GetPlayerComponentA(start))
        {
            found->Release();
            return start;
        }
    }

    if (m_HeadSelected)
    {
        const ComponentRef head = m_HeadSelected();
        if (!IsNoUnit(head) && head.playerId == m_iOwner)
        {
            IUnit* unit = owner.Find(head.id);
            // Find may give null; IsCandidate answers false for that, so no separate test is
            // needed.
            const bool usable = IsCandidate(unit);
            if (unit)
                unit->Release();
            if (usable)
                return ComponentRef{head.playerId, start.type, head.id};
        }
    }

    ComponentRef first = start;
    if (owner.Count() > 0)
    {
        // Set before the walk, so when no candidate is found the result has the owner's id with
        // the old unit id. An id of -1 then still reads as no unit in Rebuild.
        first.playerId = static_cast<int16_t>(m_iOwner);
        owner.Walk([&](IUnit& unit, bool&) {
            if (!IsCandidate(&unit))
                return false;
            first.id = UnitId(unit);
            return true;
        });
    }
    return first;
}

// start goes in as the wish and comes out as the unit actually resolved. The list is cleared
// first, so each early return leaves it empty.
void UnitCycleList::Rebuild(ComponentRef& start)
{
    Clear();
    start = ResolveStart(start);
    if (IsNoUnit(start))
        return;
    const OwnerUnits owner(m_iOwner);
    if (!owner.Player())
    {
        start.playerId = GameCore::kNoPlayer;
        start.id = -1;
        return;
    }
    IUnit* startUnit = owner.Find(start.id);
    if (!startUnit)
        return;
    // The plot from which the next distance is measured. A start unit that is not a candidate
    // stays out of the list but still decides where the order begins.
    PlotCoordinates cur = startUnit->GetPlotCoordinates();
    if (IsCandidate(startUnit))
        Append(start);
    startUnit->Release();

    // Candidates keep their reference until the end of the rebuild.
    std::vector<Candidate> candidates;
    std::vector<PlotCoordinates> plots;
    owner.Walk([&](IUnit& unit, bool& keep) {
        const int32_t id = UnitId(unit);
        PlotCoordinates plot{};
        // The start unit is left out because it has already been appended or turned down. Setting
        // keep moves the walk's reference into candidates, and answering false lets the walk reach
        // every unit.
        if (id != start.id && IsCandidateAt(&unit, plot))
        {
            candidates.push_back({&unit, id});
            plots.push_back(plot);
            keep = true;
        }
        return false;
    });

    GameCore::IMap* map = GameCore::GetMap();
    const int32_t total = owner.Count();
    // Appends one candidate, moves cur to its plot and removes it from both arrays, which must
    // stay in step. The erase shifts later entries, so indices found before a take are stale after
    // it.
    const auto take = [&](size_t index) {
        Append(ComponentRef{static_cast<int16_t>(m_iOwner), GameCore::kComponentUnit, candidates[index].id});
        cur = plots[index];
        candidates[index].unit->Release();
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(index));
        plots.erase(plots.begin() + static_cast<std::ptrdiff_t>(index));
    };

    if (ReadProximityType() != kLookAheadOrdering)
    {
        // Plain nearest neighbour: from position 0 on a line, units at 3, 1 and 7 are taken as 1,
        // 3, 7.
        while (m_iCount < total && !candidates.empty())
            take(Nearest(map, plots, cur));
    }
    else
    {
        // One step of look-ahead: the runner-up of the previous step is put aside and taken
        // first when continuing from the last unit would not come closer.
        int32_t pendingId = -1;
        int32_t pendingDistance = kFarthest;
        // Example on a line, starting at 0 with A at 2, B at -3 and C at 6. A is taken and B put
        // aside with distance 3. From A, C is nearest at 4, which is not below 3, so B is taken
        // and C put aside; C follows. Plain nearest neighbour would give A, C, B.
        while (m_iCount < total && !candidates.empty())
        {
            size_t nearest = SIZE_MAX, second = SIZE_MAX;
            int32_t nearestDistance = kFarthest, secondDistance = kFarthest;
            for (size_t i = 0; i < candidates.size(); ++i)
            {
                const int32_t distance = Distance(map, cur, plots[i]);
                if (distance < nearestDistance)
                {
                    // The nearest so far becomes the runner-up, so one pass finds both.
                    second = nearest;
                    secondDistance = nearestDistance;
                    nearest = i;
                    nearestDistance = distance;
                }
                else if (distance < secondDistance)
                {
                    second = i;
                    secondDistance = distance;
                }
            }
            if (nearest == SIZE_MAX)
                nearest = 0; // every distance was the largest: take them in order
            size_t pending = SIZE_MAX;
            for (size_t i = 0; pendingId != -1 && i < candidates.size(); ++i)
            {
                // The unit put aside is looked up by id, because its index may have shifted since
                // the last take.
                if (candidates[i].id == pendingId)
                    pending = i;
            }
            // pendingDistance was measured from the plot before the last take, not from cur. The
            // second test covers the first step and the steps with nothing put aside.
            if (nearestDistance < pendingDistance || pending == SIZE_MAX)
            {
                // Read before take, whose erase would make the index point at another candidate or
                // past the end.
                const int32_t secondId = second == SIZE_MAX ? -1 : candidates[second].id;
                take(nearest);
                pendingId = secondId;
                pendingDistance = secondId == -1 ? kFarthest : secondDistance;
            }
            else
            {
                // Also settled before take shifts the indices. If the unit put aside was itself
                // the nearest, nothing is left over; otherwise the passed-over nearest is put
                // aside in its place.
                const bool pendingWasNearest = pending == nearest;
                const int32_t nearestId = candidates[nearest].id;
                take(pending);
                if (pendingWasNearest)
                {
                    pendingId = -1;
                    pendingDistance = kFarthest;
                }
                else
                {
                    pendingId = nearestId;
                    pendingDistance = nearestDistance;
                }
            }
        }
    }
    // Candidates are left only when the count limit ended the loop; take has already released the
    // others.
    for (Candidate& candidate : candidates)
        candidate.unit->Release();
}
} // namespace App

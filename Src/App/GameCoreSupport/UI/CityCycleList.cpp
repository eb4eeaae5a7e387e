/*
 * Keeps one player's cities in a fixed order and steps through them in either direction. Rebuild
 * resolves a reference city, puts it first and adds the others by distance; the public searches
 * then all go through Find, differing in direction and predicate. The list stores references, not
 * city objects, so a city may disappear after a rebuild; Find looks each one up again and passes
 * over those that are gone. Changing the owner leaves the old entries in place until the next
 * Rebuild or Clear. Objects taken from the game are released by hand on every path.
 */
#include "App/GameCoreSupport/UI/CityCycleList.h"

#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "GameCore/GameContext.h"

namespace App
{
namespace
{
using GameCore::ComponentRef;
using GameCore::ICity;
using GameCore::ICollection;
using GameCore::IObject;
using GameCore::IPlayer;

// A collection walk stops here even if the library's cursors never reach the end.
constexpr int32_t kMaxCityWalk = 1 << 16;

// Either field alone makes a reference empty, so {3, 0, -1} is empty although it names a player.
bool IsEmpty(const ComponentRef& ref)
{
    return ref.playerId == GameCore::kNoPlayer || ref.id == -1;
}

// The type counts too, so a reference with the right player and id but another type is treated as
// not listed by Find.
bool SameRef(const ComponentRef& a, const ComponentRef& b)
{
    return a.playerId == b.playerId && a.type == b.type && a.id == b.id;
}

// Coordinates below -9998 on either axis mark a city that is not placed: -9999 fails, while -1
// passes.
bool IsOnMap(const GameCore::PlotCoordinates& plot)
{
    return plot.x >= -9998 && plot.y >= -9998;
}

ComponentRef CityRef(int32_t owner, int32_t id)
{
    return ComponentRef{static_cast<int16_t>(owner), GameCore::kComponentCity, id};
}

// The owner's player and city collection, released together.
class OwnerCities
{
public:
    // Either pointer may stay null: the collection is fetched only from an existing player, and
    // Walk does nothing without it.
    explicit OwnerCities(int32_t owner)
    {
        m_pPlayer = GameCore::GetPlayer(owner);
        if (m_pPlayer)
            m_pCities = m_pPlayer->GetCities();
    }
    ~OwnerCities()
    {
        // The collection goes first, before the player it was obtained from.
        if (m_pCities)
            m_pCities->Release();
        if (m_pPlayer)
            m_pPlayer->Release();
    }
    // A copy would release the same two objects a second time.
    OwnerCities(const OwnerCities&) = delete;
    OwnerCities& operator=(const OwnerCities&) = delete;

    IPlayer* Player() const { return m_pPlayer; }
    ICollection* Cities() const { return m_pCities; }

    // Calls visit(city) for each city in collection order until it answers true.
    template <typename Visit> void Walk(Visit visit) const
    {
        if (!m_pCities)
            return;
        const void* end = m_pCities->End();
        const void* cursor = m_pCities->Begin();
        for (int32_t steps = 0; cursor != end && steps < kMaxCityWalk; ++steps, cursor = m_pCities->Next(cursor))
        {
            IObject* object = m_pCities->GetAt(cursor);
            // The cursor advances in the loop header, so a null entry is passed over but still
            // counts towards the step limit of 65536.
            if (!object)
                continue;
            const bool stop = visit(*static_cast<ICity*>(object));
            // Released before the stop test so that both outcomes give the reference back; visit
            // must not keep the city after it returns.
            object->Release();
            if (stop)
                return;
        }
    }

private:
    IPlayer* m_pPlayer = nullptr;
    ICollection* m_pCities = nullptr;
};

// The owner's city with that id (one reference), or null.
ICity* FindCity(ICollection* cities, int32_t id)
{
    return cities ? static_cast<ICity*>(cities->Find(id)) : nullptr;
}
} // namespace

ComponentRef CityCycleList::Resolve(ComponentRef ref) const
{
    const OwnerCities owner(m_iOwner);
    if (!owner.Player())
        return ref;

    // This step asks only whether the city exists, not whether it is on the map. Rebuild tests the
    // plot itself and leaves the list empty for an unplaced reference.
    if (!IsEmpty(ref) && ref.playerId == m_iOwner)
    {
        if (ICity* city = FindCity(owner.Cities(), ref.id))
        {
            city->Release();
            return ref;
        }
    }

    // The head of the UI's city selection.
    GameCoreUIManager* ui = GameCoreUIManager::GetInstance();
    const ComponentRef selected = ui && !ui->GetSelectedCities().empty() ? ui->GetSelectedCities().front() : kNoCity;
    if (!IsEmpty(selected) && selected.playerId == m_iOwner)
    {
        if (ICity* city = FindCity(owner.Cities(), selected.id))
        {
            // Owner and plot are read before the release, after which the city must not be
            // touched.
            const bool usable = city->GetOwner() == m_iOwner && IsOnMap(city->GetPlotCoordinates());
            city->Release();
            if (usable)
                return CityRef(m_iOwner, selected.id);
        }
    }

    // The last resort keeps the type and id of ref and changes only the player: {-1, 0, -1} with
    // owner 3 becomes {3, 0, -1}, which still counts as empty and makes Rebuild stop.
    ComponentRef first = ref;
    first.playerId = static_cast<int16_t>(m_iOwner);
    owner.Walk([&](ICity& city) {
        if (!IsOnMap(city.GetPlotCoordinates()))
            return false;
        first = CityRef(m_iOwner, city.GetId());
        return true;
    });
    return first;
}

void CityCycleList::Rebuild(ComponentRef& ref)
{
    // Cleared before anything can fail, so each early return below leaves an empty list rather
    // than the previous order.
    m_Entries.clear();
    ref = Resolve(ref);
    if (IsEmpty(ref))
        return;
    const OwnerCities owner(m_iOwner);
    if (!owner.Player())
    {
        ref = kNoCity;
        return;
    }
    ICity* reference = FindCity(owner.Cities(), ref.id);
    // Resolve can hand back an id that matches no city when the owner has none on the map.
    if (!reference)
        return;
    const GameCore::PlotCoordinates from = reference->GetPlotCoordinates();
    reference->Release();
    if (!IsOnMap(from))
        return;
    Append(CityRef(m_iOwner, ref.id));

    struct Gathered
    {
        int32_t id;
        int32_t distance;
    };
    std::vector<Gathered> gathered;
    GameCore::IMap* map = GameCore::GetMap();
    owner.Walk([&](ICity& city) {
        const GameCore::PlotCoordinates at = city.GetPlotCoordinates();
        const int32_t id = city.GetId();
        // The reference city is already the first entry, so it is left out here, as are unplaced
        // cities. Without a map every distance is 0 and the collection order stands.
        if (id != ref.id && IsOnMap(at))
            gathered.push_back({id, map ? map->GetPlotDistance(from, at) : 0});
        return false;
    });
    // Distances are from the reference city, so they are taken once; the first gathered of
    // equal distance goes first.
    const int32_t cityCount = owner.Cities()->GetCount();
    // Each round moves the nearest remaining city to the list: distances 4, 2, 2 come out as
    // second, third, first. The count also bounds the list, reference city included.
    while (static_cast<int32_t>(m_Entries.size()) < cityCount && !gathered.empty())
    {
        size_t nearest = 0;
        for (size_t i = 1; i < gathered.size(); ++i)
        {
            if (gathered[i].distance < gathered[nearest].distance)
                nearest = i;
        }
        Append(CityRef(m_iOwner, gathered[nearest].id));
        // Erasing in place, rather than swapping with the last element, keeps the rest in
        // collection order, which the tie rule depends on.
        gathered.erase(gathered.begin() + static_cast<std::ptrdiff_t>(nearest));
    }
}

void CityCycleList::Append(ComponentRef ref)
{
    m_Entries.push_back(ref);
}

// A null predicate and an empty std::function both accept any city that exists.
ComponentRef CityCycleList::Find(ComponentRef ref, const CityPredicate* predicate, bool wrap, bool forward) const
{
    const int32_t count = static_cast<int32_t>(m_Entries.size());
    if (count == 0)
        return kNoCity;
    // The starting entry when ref is empty or not listed: the first going forward, the last going
    // back.
    int32_t at = forward ? 0 : count - 1;
    if (!IsEmpty(ref))
    {
        for (int32_t i = 0; i < count; ++i)
        {
            if (!SameRef(m_Entries[static_cast<size_t>(i)], ref))
                continue;
            const bool atEdge = forward ? i == count - 1 : i == 0;
            if (atEdge && !wrap)
                return kNoCity;
            // Starts one step beyond ref, so ref is not the first candidate. With 3 entries and
            // wrap, going forward from index 2 starts at 0, and going back from index 0 starts at
            // 2.
            at = forward ? (atEdge ? 0 : i + 1) : (atEdge ? count - 1 : i - 1);
            break;
        }
    }
    // At most one visit per entry, which ends a wrapped search that finds nothing. With wrap, ref
    // itself comes last, so a list of one city can return that same city.
    for (int32_t visited = 0; visited < count; ++visited)
    {
        const ComponentRef& entry = m_Entries[static_cast<size_t>(at)];
        if (IObject* object = GameCore::GetPlayerCity(entry))
        {
            const bool accepted = !predicate || !*predicate || (*predicate)(*static_cast<ICity*>(object));
            // Released before the result is used, as the caller receives the list's reference and
            // not the object.
            object->Release();
            if (accepted)
                return entry;
        }
        at += forward ? 1 : -1;
        // Forward steps can leave the list only at count and backward steps only at -1, so one
        // test serves both directions.
        if (at == count || at < 0)
        {
            if (!wrap)
                break;
            at = forward ? 0 : count - 1;
        }
    }
    return kNoCity;
}

ComponentRef CityCycleList::FindNext(ComponentRef ref, const CityPredicate& predicate, bool wrap) const
{
    return Find(ref, &predicate, wrap, true);
}

ComponentRef CityCycleList::GetNext(ComponentRef ref, bool wrap) const
{
    return Find(ref, nullptr, wrap, true);
}

ComponentRef CityCycleList::FindPrevious(ComponentRef ref, const CityPredicate& predicate, bool wrap) const
{
    return Find(ref, &predicate, wrap, false);
}

ComponentRef CityCycleList::GetPrevious(ComponentRef ref, bool wrap) const
{
    return Find(ref, nullptr, wrap, false);
}
} // namespace App

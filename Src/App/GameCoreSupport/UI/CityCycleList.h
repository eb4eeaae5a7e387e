#pragma once
// The order of the UI's next-city and previous-city walk for one player: a reference city
// first, then the player's other cities on the map, nearest to it first (ties in the order
// of the player's city collection). Main thread; reads the game through the interface cache.
#include "GameCore/Records.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace GameCore
{
class ICity;
}

namespace App
{
class CityCycleList
{
public:
    using CityPredicate = std::function<bool(GameCore::ICity& city)>;

    explicit CityCycleList(int32_t owner = GameCore::kNoPlayer) : m_iOwner(owner) {}

    void SetOwner(int32_t owner) { m_iOwner = owner; }
    int32_t GetOwner() const { return m_iOwner; }

    // The city to start from: ref when it is a city of the owner that still exists, else the
    // UI's selected city when it is the owner's and on the map, else the owner's first city
    // on the map, else ref with the owner as player. ref unchanged without the owner.
    GameCore::ComponentRef Resolve(GameCore::ComponentRef ref) const;
    // Rebuilds the list round the resolved reference, which is written back.
    void Rebuild(GameCore::ComponentRef& ref);
    void Append(GameCore::ComponentRef ref);
    void Clear() { m_Entries.clear(); }
    const std::vector<GameCore::ComponentRef>& GetEntries() const { return m_Entries; }

    // The first entry after ref (from the start when ref is not listed) whose city exists and
    // satisfies the predicate; past the end only with wrap. {-1, 0, -1} when none does.
    GameCore::ComponentRef FindNext(GameCore::ComponentRef ref, const CityPredicate& predicate, bool wrap) const;
    GameCore::ComponentRef GetNext(GameCore::ComponentRef ref, bool wrap) const;
    // The mirror: the entries before ref, from the last when ref is not listed.
    GameCore::ComponentRef FindPrevious(GameCore::ComponentRef ref, const CityPredicate& predicate, bool wrap) const;
    GameCore::ComponentRef GetPrevious(GameCore::ComponentRef ref, bool wrap) const;

    static constexpr GameCore::ComponentRef kNoCity{-1, 0, -1};

private:
    GameCore::ComponentRef Find(GameCore::ComponentRef ref, const CityPredicate* predicate, bool wrap,
                                bool forward) const;

    int32_t m_iOwner;
    std::vector<GameCore::ComponentRef> m_Entries;
};
} // namespace App

#pragma once
// The order of the UI's next-unit walk for one player: the start unit, then each time the
// remaining unit nearest to the one before. Rebuilt as a whole, never edited entry by entry.
// Nodes are engine-heap blocks of a circular doubly linked list. Main thread.
#include "GameCore/Records.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace GameCore
{
class IUnit;
}

namespace App
{
class UnitCycleList
{
public:
    struct Node
    {
        GameCore::ComponentRef ref;
        Node* next;
        Node* previous;
    };
    // The unit the UI shows as selected (the head of the selection), consulted when a start
    // does not name one of the owner's units.
    using HeadSelectedQuery = std::function<GameCore::ComponentRef()>;

    UnitCycleList() = default;
    ~UnitCycleList() { Clear(); }
    UnitCycleList(const UnitCycleList&) = delete;
    UnitCycleList& operator=(const UnitCycleList&) = delete;

    void SetOwner(int32_t owner);
    int32_t GetOwner() const { return m_iOwner; }
    void SetHeadSelectedQuery(HeadSelectedQuery query) { m_HeadSelected = std::move(query); }
    void Clear();

    // On the map, not excluded by the library and not refused by the map at its plot.
    static bool IsCandidate(GameCore::IUnit* unit);
    GameCore::ComponentRef ResolveStart(GameCore::ComponentRef start) const;
    // start is written back with the start used; player and id -1 when there is no owner.
    void Rebuild(GameCore::ComponentRef& start);

    int32_t GetCount() const { return m_iCount; }
    bool IsEmpty() const { return m_pHead == nullptr; }
    const Node* GetHead() const { return m_pHead; }
    // The node of that unit, or null.
    const Node* Find(GameCore::ComponentRef ref) const;
    std::vector<GameCore::ComponentRef> GetEntries() const;

    static constexpr GameCore::ComponentRef kNoUnit{-1, GameCore::kComponentUnit, -1};
    // The option value that picks the look-ahead ordering; any other is the plain chain.
    static constexpr int32_t kLookAheadOrdering = 1;

private:
    void Append(GameCore::ComponentRef ref);

    int32_t m_iOwner = 0;
    int32_t m_iCount = 0;
    Node* m_pHead = nullptr;
    HeadSelectedQuery m_HeadSelected;
};
} // namespace App

// Where units and members stand: moves of the unit and of single members, and the plot rules
// that choose the one unit shown on a crowded plot and hide units in fading districts and
// wonders.
#include "Graphics/WorldView/Units/UnitArtDefinitions.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/Units/UnitSimulationAccess.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr float kArrivalMargin = 0.005f;

bool IsMoving(const UnitVisual& unit)
{
    return std::any_of(unit.members.begin(), unit.members.end(), [](const UnitMemberVisual& m) {
        return m.state != kUnitDeadState && m.pathRemaining > kArrivalMargin;
    });
}

bool IsDriven(uint64_t id)
{
    UnitSimulationRecord record;
    return GetUnitSimulationAccess().FindRecord(id, record) && (record.flags & UnitSimulationRecord::kDriven) != 0;
}
} // namespace

namespace Graphics
{
void UnitContext::MoveUnit(uint32_t, uint64_t id, float x, float y)
{
    UnitVisual* unit = FindMutable(id);
    // A position that is not a number would put every member off the map for good.
    if (unit == nullptr || !std::isfinite(x) || !std::isfinite(y) || (unit->position.x == x && unit->position.y == y))
        return;
    const ZhqVector2 old = unit->position;
    unit->position = {x, y};
    OnUnitPlotChanged(unit->position, old);
    LayoutFormation(*unit);
}

void UnitContext::SetMemberPosition(UnitVisual& unit, uint32_t member, ZhqVector2 p)
{
    if (member >= unit.members.size() || !std::isfinite(p.x) || !std::isfinite(p.y))
        return;
    ZhqVector3& at = unit.members[member].position;
    at = {p.x, p.y, GroundHeight(p.x, p.y)};
    unit.dirty = true;
}

void UnitContext::SetMemberPoint(UnitVisual& unit, uint32_t member, ZhqVector3 p)
{
    if (member >= unit.members.size() || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return;
    unit.members[member].position = {p.x, p.y, std::max(p.z, GroundHeight(p.x, p.y))};
    unit.dirty = true;
}

void UnitContext::OnUnitPlotChanged(ZhqVector2 now, ZhqVector2 before)
{
    int32_t nx = 0, ny = 0, bx = 0, by = 0;
    WorldToPlot(now.x, now.y, nx, ny);
    WorldToPlot(before.x, before.y, bx, by);
    if (nx == bx && ny == by)
        return;
    UpdatePlotTopUnit(before);
    UpdatePlotTopUnit(now);
}

// Whether the candidate is shown before the best so far.
bool UnitContext::ShownBefore(const UnitVisual& candidate, const UnitVisual& best) const
{
    const bool candidateDriven = IsDriven(candidate.id);
    if (candidateDriven != IsDriven(best.id))
        return candidateDriven;
    const bool candidateMoving = IsMoving(candidate);
    if (candidateMoving != IsMoving(best))
        return candidateMoving;
    if (candidate.selectionSerial != best.selectionSerial)
        return candidate.selectionSerial > best.selectionSerial;
    const int32_t candidateLevel = candidate.type != nullptr ? candidate.type->displayLevel : 0;
    const int32_t bestLevel = best.type != nullptr ? best.type->displayLevel : 0;
    if (candidateLevel != bestLevel)
        return candidateLevel > bestLevel;
    return candidate.creationSerial >= best.creationSerial;
}

// Marks the plot; the walk over all units runs once for every marked plot when a cell is
// next read, so a burst of events (thousands of units shown at once) walks the list once.
void UnitContext::UpdatePlotTopUnit(ZhqVector2 p)
{
    int32_t x = 0, y = 0;
    WorldToPlot(p.x, p.y, x, y);
    if (WritableCell(PackPlot(x, y)) != nullptr)
        m_StalePlots.push_back(PackPlot(x, y));
}

void UnitContext::FlushPlotTopUnits() const
{
    if (m_StalePlots.empty())
        return;
    std::sort(m_StalePlots.begin(), m_StalePlots.end());
    m_StalePlots.erase(std::unique(m_StalePlots.begin(), m_StalePlots.end()), m_StalePlots.end());
    std::vector<const UnitVisual*> best(m_StalePlots.size(), nullptr);
    for (const auto& unit : m_Units)
    {
        if (unit->vis == nullptr)
            continue;
        // Plots from the unwrapped position, as the marked ones.
        if (unit->plotOf.x != unit->position.x || unit->plotOf.y != unit->position.y)
        {
            WorldToPlot(unit->position.x, unit->position.y, unit->plotX, unit->plotY);
            unit->plotOf = unit->position;
        }
        const uint64_t key = PackPlot(unit->plotX, unit->plotY);
        const auto at = std::lower_bound(m_StalePlots.begin(), m_StalePlots.end(), key);
        if (at == m_StalePlots.end() || *at != key)
            continue;
        const UnitVisual*& chosen = best[static_cast<size_t>(at - m_StalePlots.begin())];
        if (chosen == nullptr || ShownBefore(*unit, *chosen))
            chosen = unit.get();
    }
    for (size_t i = 0; i < m_StalePlots.size(); ++i)
        if (UnitPlotCell* cell = const_cast<UnitContext*>(this)->WritableCell(m_StalePlots[i]))
            cell->topUnit = best[i] != nullptr ? best[i]->id : 0;
    m_StalePlots.clear();
}

bool UnitContext::IsHiddenOnPlot(ZhqVector2 p, uint64_t id) const
{
    FlushPlotTopUnits();
    int32_t x = 0, y = 0;
    WorldToPlot(p.x, p.y, x, y);
    const UnitPlotCell& cell = CellAt(x, y);
    if (&cell == &m_OutOfRange)
        return false;
    return (cell.fading != 0 && cell.progress >= cell.threshold) || cell.topUnit != id;
}
} // namespace Graphics

/*
 * Orders mods in dependency layers, and orders setting or component rows by number first and mod
 * place second. SortByLoadOrder gathers both keys for each row before it sorts: ParseLoadOrder
 * turns the property text into a number, and the association service supplies the mod order, which
 * it builds with the free SortByDependencies here. No state is kept between calls.
 */
#include "Modding/LoadOrder.h"

#include "Modding/PropertiesService.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

namespace Modding
{
// Works in rounds over the mods still waiting. With mods {3, 1, 2} where 3 and 2 each need 1, the
// first round places 1 and the second places 3 and 2, giving 1, 3, 2. A chain of n mods listed in
// reverse takes n rounds.
void SortByDependencies(RowIdList& ordered, const RowIdList& mods, const std::vector<RowIdList>& targets)
{
    // Cleared before mods is read, so ordered and mods must be different lists.
    ordered.clear();
    // Distinct input mods in first-seen order, with the index of their targets.
    std::vector<std::pair<uint32_t, size_t>> pending;
    std::unordered_set<uint32_t> input;
    for (size_t i = 0; i < mods.size(); ++i)
        if (input.insert(mods[i]).second)
            pending.emplace_back(mods[i], i);

    std::unordered_set<uint32_t> placed;
    auto ready = [&](const std::pair<uint32_t, size_t>& mod) {
        // A mod with no entry in targets counts as having no dependencies.
        if (mod.second >= targets.size())
            return true;
        // Only another input mod that is still unplaced holds a mod back; waiting on itself or on
        // a mod outside the input would never end.
        for (uint32_t target : targets[mod.second])
            if (target != mod.first && input.count(target) && !placed.count(target))
                return false;
        return true;
    };
    while (!pending.empty())
    {
        // Mods appended in this round become visible only to the next round, so each round
        // places one layer in input order.
        std::vector<std::pair<uint32_t, size_t>> waiting;
        std::vector<uint32_t> layer;
        for (const auto& mod : pending)
        {
            if (ready(mod))
                layer.push_back(mod.first);
            else
                waiting.push_back(mod);
        }
        // Each round must place at least one mod or the loop would not end. If 1 and 2 need each
        // other, 1 is forced out here and 2 is ready in the next round.
        if (layer.empty())
        {
            // A cycle: the earliest waiting mod goes first.
            layer.push_back(waiting.front().first);
            waiting.erase(waiting.begin());
        }
        for (uint32_t mod : layer)
        {
            placed.insert(mod);
            ordered.push_back(mod);
        }
        pending.swap(waiting);
    }
}

int32_t ParseLoadOrder(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r' ||
                                text[at] == '\v' || text[at] == '\f'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    // The cast matters because isdigit is undefined for negative char values. "+-5" stops here and
    // reads as 0.
    if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at])))
        return 0;
    // Read as unsigned 64-bit, so "-2147483648" is in range and longer texts report overflow.
    uint64_t magnitude = 0;
    // Stops at the first non-digit, so "  -12abc" gives magnitude 12 and the result -12.
    const auto result = std::from_chars(text.data() + at, text.data() + text.size(), magnitude);
    if (result.ec != std::errc())
        return 0;
    // The negative side reaches one further than the positive. Out-of-range values become 0
    // instead of being clamped: "3000000000" reads as 0.
    if (magnitude > (negative ? 2147483648ull : 2147483647ull))
        return 0;
    // Negated in 64 bits, since 2147483648 does not fit in int32_t before the sign is applied.
    const int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return static_cast<int32_t>(value);
}

void SortByLoadOrder(IFramework& framework, const RowIdList& mods, RowIdList& rows, LoadOrderKind kind)
{
    if (rows.empty())
        return;
    struct Entry
    {
        int32_t position;
        int32_t loadOrder;
        uint32_t rowId;
    };
    std::vector<Entry> entries;
    entries.reserve(rows.size());
    PropertiesService* properties = framework.GetPropertiesService();
    for (uint32_t row : rows)
    {
        // Both keys start at 0. A row without the property therefore sorts after negative load
        // orders and before positive ones, and a row whose mod is not found shares position 0 with
        // the first mod.
        Entry entry{0, 0, row};
        std::string value;
        if (properties)
        {
            const bool found = kind == LoadOrderKind::kSettings
                                   ? properties->GetSettingProperty(row, "LoadOrder", value)
                                   : properties->GetComponentProperty(row, "LoadOrder", value);
            if (found)
                entry.loadOrder = ParseLoadOrder(value);
        }
        entries.push_back(entry);
    }

    // Without this service all positions stay 0, and ties in load order keep the list order.
    if (ModAssociationService* association = framework.GetModAssociationService())
    {
        RowIdList ordered;
        association->SortByDependencies(ordered, mods);
        std::unordered_map<uint32_t, int32_t> positions;
        for (size_t i = 0; i < ordered.size(); ++i)
            positions.emplace(ordered[i], static_cast<int32_t>(std::min<size_t>(i, INT32_MAX)));
        for (Entry& entry : entries)
        {
            uint32_t mod = 0;
            const bool found = kind == LoadOrderKind::kSettings
                                   ? framework.GetModRowIdBySettingRowId(entry.rowId, mod)
                                   : framework.GetModRowIdByComponentRowId(entry.rowId, mod);
            if (!found)
                continue;
            auto at = positions.find(mod);
            if (at != positions.end())
                entry.position = at->second;
        }
    }

    // The sort must be stable to keep the incoming order of rows equal in both keys.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.loadOrder != b.loadOrder)
            return a.loadOrder < b.loadOrder;
        return a.position < b.position;
    });
    for (size_t i = 0; i < entries.size(); ++i)
        rows[i] = entries[i].rowId;
}
} // namespace Modding

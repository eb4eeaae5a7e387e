#pragma once
// Name hash -> control, in insertion order; a key set again keeps its place.
#include <cstdint>
#include <utility>
#include <vector>

namespace KilnUI
{
class ControlBase;

struct InstanceMap
{
    std::vector<std::pair<uint32_t, ControlBase*>> entries;

    void Set(uint32_t key, ControlBase* control)
    {
        for (auto& entry : entries)
            if (entry.first == key)
            {
                entry.second = control;
                return;
            }
        entries.emplace_back(key, control);
    }
    ControlBase* Find(uint32_t key) const
    {
        for (const auto& entry : entries)
            if (entry.first == key)
                return entry.second;
        return nullptr;
    }
};
} // namespace KilnUI

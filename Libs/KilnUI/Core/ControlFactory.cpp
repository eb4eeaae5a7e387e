/*
 * Answers two questions about a layout tag: whether it is data for its parent, from the list kept
 * here, and which factory row has it, from the table behind GetControlFactoryRows. Both compare
 * the length before the bytes, so a name needs no terminator and a prefix does not match.
 */
#include "KilnUI/Core/ControlFactory.h"

#include <cstring>

namespace KilnUI
{
namespace
{
constexpr const char* kDataTags[] = {"ColorSet",        "Instance",        "Thumb",          "UpButton", "DownButton",
                                     "ScrollBar",       "ButtonData",      "StackData",      "GridData", "InstanceData",
                                     "ScrollPanelData", "ShowOnMouseOver", "HideOnMouseOver"};
} // namespace

const char* const* GetDataTags(uint32_t& count)
{
    count = sizeof(kDataTags) / sizeof(kDataTags[0]);
    return kDataTags;
}

bool IsDataTag(const char* name, uint32_t length)
{
    for (const char* tag : kDataTags)
        if (std::strlen(tag) == length && std::memcmp(tag, name, length) == 0)
            return true;
    return false;
}

// If a tag is listed twice, the first row wins.
const ControlFactoryRow* FindControlFactoryRow(const char* name, uint32_t length)
{
    if (!name)
        return nullptr;
    uint32_t count = 0;
    const ControlFactoryRow* rows = GetControlFactoryRows(count);
    for (uint32_t i = 0; i < count; ++i)
        if (std::strlen(rows[i].tag) == length && std::memcmp(rows[i].tag, name, length) == 0)
            return &rows[i];
    return nullptr;
}
} // namespace KilnUI

/*
 * Sums the row counts that the four family tables return, 68 + 52 + 15 + 57 = 192.
 */
#include "KilnUI/Exports/ExportedAccessors.h"

namespace KilnUI::Exports
{
size_t CountExportedAccessors()
{
    // Each call overwrites this pointer; only the counts are used.
    const ExportedAccessor* table = nullptr;
    return GetControlAccessors(&table) + GetManagerAccessors(&table) + GetRenderAccessors(&table) +
           GetWidgetAccessors(&table);
}
} // namespace KilnUI::Exports

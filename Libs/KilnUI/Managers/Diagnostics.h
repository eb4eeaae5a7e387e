#pragma once
// UI diagnostics: the debug palette and the reports of memory blocks and object caches that
// go to "UserInterface.log". The texts are built apart from writing them, so tools and tests
// can read them.
#include <cstdint>
#include <string>

namespace KilnUI
{
namespace Diagnostics
{
constexpr uint32_t kPaletteSize = 12;
// The debug fill colour of palette index 1 to 12 (alpha in the top byte); 0 otherwise.
uint32_t PaletteColor(uint32_t index);
// The automatic colour (mode 7) of the counter's value; the counter goes up by one.
uint32_t NextAutoColor(uint32_t& counter);
// An object size as the reports give it: raised to a multiple of 16.
uint32_t ReportedObjectSize(uint32_t size);

// Blocks, bytes carved and free (in MiB), the control count and the control object's size.
std::string AllocationReport();
// One line per object cache in table order: active, total, object size, total size, name.
std::string CacheReport();
void PrintAllocationInfo();
void PrintControlInfo();
} // namespace Diagnostics
} // namespace KilnUI

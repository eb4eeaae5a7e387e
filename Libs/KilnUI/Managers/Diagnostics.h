#pragma once
// UI diagnostics: the debug palette and the reports of memory blocks and object caches that
// go to "UserInterface.log". The texts are built apart from writing them, so tools and tests
// can read them.
#include <cstdint>
#include <string>
#include <vector>

namespace Graphics
{
class CommandStream;
}
struct ZhqVector2;

namespace KilnUI
{
class ControlBase;
class KilnUI_UIManager;

namespace Diagnostics
{
constexpr uint32_t kPaletteSize = 12;
// The debug fill colour of palette index 1 to 12 (alpha in the top byte); 0 otherwise.
uint32_t PaletteColor(uint32_t index);
// The automatic colour (mode 7) of the counter's value; the counter goes up by one.
uint32_t NextAutoColor(uint32_t& counter);
// The outline colour of a plain control while control bounds are drawn.
constexpr uint32_t kOutlineColor = 0x66FFFFFF;
// Fills of controls that take mouse input: under the mouse, else consuming input.
constexpr uint32_t kMouseOverFill = 0x80008800;
constexpr uint32_t kMouseInputFill = 0x80000099;

// A control's debug boxes: with colour mode 0 (the low three debug bits) and bounds on, its
// outline (no mouse flags) or its mouse fill; with mode 1 to 6 a palette fill, with 7 the next
// automatic colour of the frame.
void DrawDebugBoxes(Graphics::CommandStream* stream, const ZhqVector2& position, const ZhqVector2& size,
                    const ControlBase& control, bool drawBounds);
// A control's debug frame at its anchored place below the origin, when its debug flags or the
// manager's bounds switch ask for one and the suppress bit does not.
void DrawDebugFrame(const ControlBase& control, const ZhqVector2& origin);
// The automatic colours start again at palette index 1 (every frame).
void ResetAutoColors();
// An object size as the reports give it: raised to a multiple of 16.
uint32_t ReportedObjectSize(uint32_t size);

// Blocks, bytes carved and free (in MiB), the control count and the control object's size.
std::string AllocationReport();
// One line per object cache in table order: active, total, object size, total size, name.
std::string CacheReport();
// The statistics visitor's report over the trees of the roots (each control, its compound
// children, then its children): control count, child counts, identifier lengths and controls
// per context ID.
std::string ControlTreeReport(const std::vector<const ControlBase*>& roots);
// The trees PrintControlInfo walks: the manager's root contexts, the modal stack and the
// tooltip manager's context.
std::vector<const ControlBase*> ManagerTrees(const KilnUI_UIManager& manager);
// The texture table in order: path (UTF-8, right-aligned in 30 characters), then "C" for a
// compressed texture, else "U".
std::string TextureReport(const KilnUI_UIManager& manager);
void PrintAllocationInfo();
// The cache report, then the control-tree report of the global manager's trees.
void PrintControlInfo();
void PrintTextureInfo();
} // namespace Diagnostics
} // namespace KilnUI

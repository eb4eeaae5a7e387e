/*
 * Expands the callback definition list into a constant table indexed by kind and answers name and
 * sound queries from it. A kind outside the table gives null or false, and a compile-time check
 * keeps the row count equal to kNumButtonCallbacks.
 */
#include "KilnUI/Controls/Button/ButtonCallbacks.h"

namespace KilnUI
{
namespace
{
struct CallbackRow
{
    const char* name;
    bool sound;
};
constexpr CallbackRow kCallbackRows[] = {
#define BUTTON_CALLBACK(kind, name, sound) {#name, sound},
#include "KilnUI/Controls/Button/ButtonCallbacks.def"
#undef BUTTON_CALLBACK
};
static_assert(sizeof(kCallbackRows) / sizeof(kCallbackRows[0]) == kNumButtonCallbacks);
} // namespace

const char* GetButtonCallbackName(int32_t kind)
{
    return kind >= 0 && kind < kNumButtonCallbacks ? kCallbackRows[kind].name : nullptr;
}

bool ButtonCallbackPlaysSound(int32_t kind)
{
    return kind >= 0 && kind < kNumButtonCallbacks && kCallbackRows[kind].sound;
}
} // namespace KilnUI

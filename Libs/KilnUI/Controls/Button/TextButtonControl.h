#pragma once
// The text button ("TextButton"): for now the clickable base alone; its labels follow later.
#include "KilnUI/Controls/Button/ButtonControlBase.h"

namespace KilnUI
{
class TextButtonControl : public ButtonControlBase
{
public:
    static constexpr uint8_t kTypeCode = 19;
    // An object from the class's cache, null when no memory is left.
    static TextButtonControl* Create();
    TextButtonControl();
    void DestroyControl() override;
};
} // namespace KilnUI

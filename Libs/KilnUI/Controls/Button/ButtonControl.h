#pragma once
// The textured button ("Button"): for now the clickable base alone; its face follows later.
#include "KilnUI/Controls/Button/ButtonControlBase.h"

namespace KilnUI
{
class ButtonControl : public ButtonControlBase
{
public:
    static constexpr uint8_t kTypeCode = 1;
    // An object from the class's cache, null when no memory is left.
    static ButtonControl* Create();
    ButtonControl();
    void DestroyControl() override;
};
} // namespace KilnUI

#pragma once
// The check box ("CheckBox"): for now the clickable base alone; box, label and check follow later.
#include "KilnUI/Controls/Button/ButtonControlBase.h"

namespace KilnUI
{
class CheckBoxControl : public ButtonControlBase
{
public:
    static constexpr uint8_t kTypeCode = 13;
    // An object from the class's cache, null when no memory is left.
    static CheckBoxControl* Create();
    CheckBoxControl();
    void DestroyControl() override;
};
} // namespace KilnUI

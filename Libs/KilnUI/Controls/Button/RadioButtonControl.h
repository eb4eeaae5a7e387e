#pragma once
// The radio button ("RadioButton"): a check box kept exclusive in its group (groups follow later).
#include "KilnUI/Controls/Button/CheckBoxControl.h"

namespace KilnUI
{
class RadioButtonControl : public CheckBoxControl
{
public:
    static constexpr uint8_t kTypeCode = 21;
    // An object from the class's cache, null when no memory is left.
    static RadioButtonControl* Create();
    RadioButtonControl();
    void DestroyControl() override;
};
} // namespace KilnUI

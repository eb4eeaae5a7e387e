#pragma once
// The radio button ("RadioButton"): a check box in a group where at most one is checked.
// Groups are hashed from the layout file's base name and the "RadioGroup" name, so equal
// names in two files are separate groups; buttons without a name share group 0.
#include "KilnUI/Controls/Button/CheckBoxControl.h"

namespace KilnUI
{
class RadioButtonControl : public CheckBoxControl
{
public:
    static constexpr uint8_t kTypeCode = 21;
    static constexpr size_t kMaxGroupName = 128;

    // An object from the class's cache, null when no memory is left.
    static RadioButtonControl* Create();
    RadioButtonControl();
    ~RadioButtonControl() override;
    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    uint32_t GetMemSize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void DoCallback(int32_t kind) override;
    void SetCheck(bool checked) override;

    uint32_t GetGroupId() const { return m_uGroupId; }
    void OnRadioChanged(const void* record);

private:
    uint32_t m_uGroupId = 0;
    int32_t m_iRadioJoins = 0;
};
} // namespace KilnUI

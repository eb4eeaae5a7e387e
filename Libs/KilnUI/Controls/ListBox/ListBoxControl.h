#pragma once
// "ListBox": a list box with at most one selected entry, kept as a 1-based index (0: none).
#include "KilnUI/Controls/ListBox/ListBoxControlBase.h"

namespace KilnUI
{
class ListBoxControl : public ListBoxControlBase
{
public:
    static constexpr uint8_t kTypeCode = 36;

    // An object from the class's cache, null when no memory is left.
    static ListBoxControl* Create();
    ListBoxControl();
    ~ListBoxControl() override;

    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void ClearEntries() override;
    // Selects the clicked entry and tells the callback; the selected one again changes nothing.
    void OnEntryClicked(const ButtonCallbackData& record) override;

    // Rebuilds the entries, then selects `selectedIndex` without telling the callback.
    void SetEntries(const Lua::Table& entries, uint32_t selectedIndex);
    // Ignored without entries, for the current index and for an index that names no entry.
    void SetSelectedIndex(uint32_t index, bool notify);
    uint32_t GetSelectedIndex() const { return m_uSelectedIndex; }
    // The selected entry, or an empty handle.
    Lua::Table GetSelectedEntry();

private:
    uint32_t m_uSelectedIndex = 0;
};

// The ListBoxControl Lua type (once).
void RegisterListBoxLuaType();
} // namespace KilnUI

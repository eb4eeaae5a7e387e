#pragma once
// "MultiSelectListBox": a list box whose entries each carry their own boolean "Selected"; a
// click on an entry's button toggles it.
#include "KilnUI/Controls/ListBox/ListBoxControlBase.h"

namespace KilnUI
{
class MultiSelectListBoxControl : public ListBoxControlBase
{
public:
    static constexpr uint8_t kTypeCode = 37;

    // An object from the class's cache, null when no memory is left.
    static MultiSelectListBoxControl* Create();
    MultiSelectListBoxControl();
    ~MultiSelectListBoxControl() override;

    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    // Toggles the clicked entry and tells the callback.
    void OnEntryClicked(const ButtonCallbackData& record) override;

    // Rebuilds the entries; an entry without "Selected" gets false, every button shows its
    // entry's state. No callback.
    void SetEntries(const Lua::Table& entries);
    // Sets the entry's "Selected" when it differs, shows it, and with `notify` tells the
    // callback (entry, selected). Equal values change nothing.
    void SetEntrySelected(const Lua::Table& entry, bool selected, bool notify);
    // The same on the entry at `index` (1-based); nothing when there is none.
    void SetIndexSelected(uint32_t index, bool selected, bool notify);
    void ToggleEntrySelected(const Lua::Table& entry, bool notify);
    void ToggleIndexSelected(uint32_t index, bool notify);

    // The truth of the entry's "Selected" (false for anything but a table).
    static bool IsEntrySelected(const Lua::Table& entry);
};

// The MultiSelectListBoxControl Lua type (once).
void RegisterMultiSelectListBoxLuaType();
} // namespace KilnUI

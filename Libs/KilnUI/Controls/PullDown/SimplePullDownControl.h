#pragma once
// "SimplePullDown": a pull-down filled from a Lua list of entry tables. Each entry becomes one
// instance of the "EntryInstance" template, its button labelled with the entry's "Text"; the
// control keeps a 1-based selected index, shows the selected text on its own button and tells
// one Lua callback when the selection changes.
#include "KilnUI/Controls/PullDown/PullDownControl.h"

#include "LuaSystem/Lua/Table.h"

#include <string>

namespace KilnUI
{
class SimplePullDownControl : public PullDownControl
{
public:
    static constexpr uint8_t kTypeCode = 34;

    static SimplePullDownControl* Create();
    SimplePullDownControl();
    ~SimplePullDownControl() override;

    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void OnEntrySelected(const ButtonCallbackData& record) override;

    // Rebuilds the entries from `entries` (integer keys from 1 up to the first nil), then
    // selects `selectedIndex` without telling the callback.
    void SetEntries(const Lua::Table& entries, uint32_t selectedIndex);
    void SetSelectedIndex(uint32_t index, bool notify);
    uint32_t GetSelectedIndex() const { return m_uSelectedIndex; }
    // The entry at the selected index, or an empty handle.
    Lua::Table GetSelectedEntry();
    void SetEntrySelectedCallback(const Lua::Function& callback) { m_EntrySelectedCallback = callback; }
    void ClearEntries();
    const std::string& GetEntryInstanceName() const { return m_EntryInstanceName; }

    // Sets a button's text through its class's setter (button, text button, grid button).
    static void SetButtonText(ControlBase* button, const char* text);

private:
    Lua::Table m_Entries;
    Lua::Function m_EntrySelectedCallback;
    std::string m_EntryInstanceName;
    uint32_t m_uSelectedIndex = 0;
};

// The SimplePullDownControl Lua type (once).
void RegisterSimplePullDownLuaType();
} // namespace KilnUI

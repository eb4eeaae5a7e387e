#pragma once
// The list boxes' common part: a Lua array of entry tables becomes a column of instances of
// one "InstanceData" template, built into a container found among the list box's own
// descendants. Each instance's "Button" reports its left click back here; the derived classes
// keep the selection. The list box itself draws nothing and takes no input.
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Core/ControlRef.h"
#include "LuaSystem/Lua/Function.h"
#include "LuaSystem/Lua/Table.h"
#include "XMLSerialization/Element.h"

namespace KilnUI
{
class ButtonControlBase;
class ScrollPanelControl;
struct ButtonCallbackData;

class ListBoxControlBase : public ControlBase
{
public:
    static constexpr const char* kDefaultEntryInstance = "EntryInstance";
    static constexpr const char* kDefaultListContainer = "ListContainer";

    ListBoxControlBase();
    ~ListBoxControlBase() override;
    // The template handle and Lua references are owned: no copies.
    ListBoxControlBase(const ListBoxControlBase&) = delete;
    ListBoxControlBase& operator=(const ListBoxControlBase&) = delete;

    // Null for anything that is not a list box.
    static ListBoxControlBase* Cast(ControlBase* control);
    static bool IsListBoxTypeCode(uint8_t type);

    void PushSelf(lua_State* state) override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;

    // Destroys the instances and lets go of the entries.
    virtual void ClearEntries();
    // An entry button's left click; the record's Void1 is the entry's 1-based index.
    virtual void OnEntryClicked(const ButtonCallbackData& record) = 0;
    // The list box's size, then the scroll panel's internal size.
    virtual void RefreshLayout();

    // Rebuilds the instances from `entries` (integer keys from 1 up to the first nil) and
    // keeps the array.
    void SetEntries(const Lua::Table& entries);
    void SetEntrySelectedCallback(const Lua::Function& callback);

    // The parts found at build time, null once a script has destroyed them.
    ControlBase* GetListContainer() const { return m_ListContainer.Get(); }
    ScrollPanelControl* GetScrollPanel() const;
    const XML::Element& GetEntryTemplate() const { return m_EntryTemplate; }
    // True while an array of entries is held.
    bool HasEntries() const;

    // The entry's button when it is one of the kinds a list box drives (button, check box,
    // text button, grid button), else null.
    static ButtonControlBase* AsEntryButton(ControlBase* control);

protected:
    // The value at `index` (1-based) of the entries, empty for 0, past the array or without
    // entries; caller holds the Lua lock.
    Lua::Object EntryValue(uint32_t index) const;
    // The same when it is a table.
    Lua::Table EntryAt(uint32_t index) const;
    // Shows an entry's selection on its "Button": a check box's mark, other buttons' selected
    // state. Caller holds the Lua lock.
    static void ShowEntrySelected(const Lua::Table& entry, bool selected);
    // The selection callback with the given arguments, when one is set.
    void NotifyEntrySelected(std::initializer_list<Lua::Argument> arguments);

    Lua::Table m_Entries;
    Lua::Function m_EntrySelectedCallback;
    ControlRef<ControlBase> m_ListContainer;
    ControlRef<ScrollPanelControl> m_ScrollPanel;
    XML::Element m_EntryTemplate;

private:
    static void EntryClickThunk(void* target, const ButtonCallbackData* data);
    void FindContainer(ControlBase* parent, const char* containerName);
    // Builds one instance into the container; its exposed controls go into `instance`.
    void BuildEntryInstance(const Lua::Table& instance);
};

// The ListBoxControlBase Lua type (once).
void RegisterListBoxBaseLuaType();
} // namespace KilnUI

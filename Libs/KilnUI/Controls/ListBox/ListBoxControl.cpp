/*
 * Adds single selection to the shared list box: one index, with 0 for none, and the marking of the
 * entry's button that goes with it. A click arrives through OnEntryClicked and ends in
 * SetSelectedIndex, which moves the mark and may run the script callback. Replacing or clearing
 * the entries resets the index.
 */
#include "KilnUI/Controls/ListBox/ListBoxControl.h"

#include "KilnUI/Controls/Button/ButtonCallbacks.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Lua/Binding.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/LuaLock.h"

#include <new>

namespace KilnUI
{
ListBoxControl* ListBoxControl::Create()
{
    void* memory = GetClassCache(CacheId::ListBoxControl).Take(sizeof(ListBoxControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) ListBoxControl();
    control->SetFlags(POOLED);
    return control;
}

ListBoxControl::ListBoxControl()
{
    m_eType = kTypeCode;
    LuaSystem::LiveObjects::Register(this, "ListBoxControl");
}

ListBoxControl::~ListBoxControl() = default;

void ListBoxControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::ListBoxControl));
}

void ListBoxControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<ListBoxControl>(state, this);
}

void ListBoxControl::ClearEntries()
{
    ListBoxControlBase::ClearEntries();
    // Set directly, since SetSelectedIndex ignores calls once the table is released.
    m_uSelectedIndex = 0;
}

void ListBoxControl::SetEntries(const Lua::Table& entries, uint32_t selectedIndex)
{
    // The base calls the virtual ClearEntries, which zeroes the index. Otherwise reselecting index
    // 2 after a rebuild would count as no change and leave the new button unmarked.
    ListBoxControlBase::SetEntries(entries);
    SetSelectedIndex(selectedIndex, false);
}

void ListBoxControl::SetSelectedIndex(uint32_t index, bool notify)
{
    Lua::Object selected;
    {
        LuaSystem::ScopedLock lock;
        if (!m_Entries.IsTable() || index == m_uSelectedIndex)
            return;
        selected = EntryValue(index);
        // Index 0 passes although its value is nil: it clears the selection.
        if (index != 0 && selected.IsNil())
            return;
        if (m_uSelectedIndex != 0)
            ShowEntrySelected(EntryAt(m_uSelectedIndex), false);
        m_uSelectedIndex = index;
        // An entry that is not a table can be selected too, but has no button to mark.
        if (index != 0 && selected.IsTable())
            ShowEntrySelected(Lua::Table(selected), true);
    }
    if (notify)
        NotifyEntrySelected({Lua::Argument(selected)});
}

Lua::Table ListBoxControl::GetSelectedEntry()
{
    LuaSystem::ScopedLock lock;
    return EntryAt(m_uSelectedIndex);
}

void ListBoxControl::OnEntryClicked(const ButtonCallbackData& record)
{
    // SetSelectedIndex takes this lock again on the same thread, so it has to be re-entrant.
    LuaSystem::ScopedLock lock;
    if (!m_Entries.IsTable() || record.m_iVoid1 < 0)
        return;
    SetSelectedIndex(static_cast<uint32_t>(record.m_iVoid1), true);
}
} // namespace KilnUI

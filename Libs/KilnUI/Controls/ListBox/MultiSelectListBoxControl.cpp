/*
 * Keeps the selection of a multi-select list inside the entry tables themselves, under "Selected",
 * so the control holds no selection list of its own. A click runs from OnEntryClicked through
 * ToggleIndexSelected and ToggleEntrySelected to SetEntrySelected, which writes the field, updates
 * the button and calls the script back. The methods take the Lua lock and then call one another,
 * so the lock has to allow nested taking by one thread.
 */
#include "KilnUI/Controls/ListBox/MultiSelectListBoxControl.h"

#include "KilnUI/Controls/Button/ButtonCallbacks.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Lua/Binding.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/LuaLock.h"
#include "LuaVM/LuaVM.h"

#include <new>

namespace KilnUI
{
namespace
{
// Writes the entry's "Selected"; caller holds the Lua lock.
void WriteSelected(const Lua::Table& entry, bool selected)
{
    lua_State* state = entry.GetState();
    if (!state || !entry.IsTable() || !entry.Push())
        return;
    // lua_setfield takes the boolean off the stack and the final pop removes the table, so the
    // stack ends as it began. The table sits at -2 because the boolean lies above it.
    lua_pushboolean(state, selected ? 1 : 0);
    lua_setfield(state, -2, "Selected");
    lua_pop(state, 1);
}
} // namespace

MultiSelectListBoxControl* MultiSelectListBoxControl::Create()
{
    // The object is built in a block from the class cache, and DestroyControl hands it back to the
    // same cache; both must name the same CacheId.
    void* memory = GetClassCache(CacheId::MultiSelectListBoxControl).Take(sizeof(MultiSelectListBoxControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) MultiSelectListBoxControl();
    control->SetFlags(POOLED);
    return control;
}

MultiSelectListBoxControl::MultiSelectListBoxControl()
{
    m_eType = kTypeCode;
    LuaSystem::LiveObjects::Register(this, "MultiSelectListBoxControl");
}

MultiSelectListBoxControl::~MultiSelectListBoxControl() = default;

void MultiSelectListBoxControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::MultiSelectListBoxControl));
}

void MultiSelectListBoxControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<MultiSelectListBoxControl>(state, this);
}

bool MultiSelectListBoxControl::IsEntrySelected(const Lua::Table& entry)
{
    LuaSystem::ScopedLock lock;
    if (!entry.IsTable())
        return false;
    const Lua::Object field = entry.GetField("Selected");
    lua_State* state = field.GetState();
    if (!state || field.IsNil() || !field.Push())
        return false;
    // Lua truth applies, not a strict boolean: a "Selected" of 0 or "" counts as selected, while
    // nil and false do not.
    const bool selected = lua_toboolean(state, -1) != 0;
    lua_pop(state, 1);
    return selected;
}

void MultiSelectListBoxControl::SetEntries(const Lua::Table& entries)
{
    // The base call has to come first: it stores the array that EntryValue reads and builds the
    // buttons that ShowEntrySelected marks.
    ListBoxControlBase::SetEntries(entries);
    LuaSystem::ScopedLock lock;
    for (uint32_t index = 1;; ++index)
    {
        const Lua::Object value = EntryValue(index);
        if (value.IsNil())
            break;
        // A value that is not a table is skipped without ending the walk; only nil ends it. With
        // {a, 5, b}, entries 1 and 3 are handled.
        if (!value.IsTable())
            continue;
        const Lua::Table entry(value);
        // Only a missing field is written. A value the script supplied, such as 1, stays as it is
        // and is merely shown.
        if (entry.GetField("Selected").IsNil())
        {
            WriteSelected(entry, false);
            ShowEntrySelected(entry, false);
        }
        else
            ShowEntrySelected(entry, IsEntrySelected(entry));
    }
}

void MultiSelectListBoxControl::SetEntrySelected(const Lua::Table& entry, bool selected, bool notify)
{
    {
        // The comparison goes by truth, so selecting an entry whose "Selected" is 1 changes
        // nothing, and neither does deselecting one that lacks the field. The inner block gives up
        // this method's own lock before the callback runs.
        LuaSystem::ScopedLock lock;
        if (!entry.IsTable() || IsEntrySelected(entry) == selected)
            return;
        WriteSelected(entry, selected);
        ShowEntrySelected(entry, selected);
    }
    if (notify)
        NotifyEntrySelected({Lua::Argument(entry), Lua::Argument(selected)});
}

void MultiSelectListBoxControl::SetIndexSelected(uint32_t index, bool selected, bool notify)
{
    LuaSystem::ScopedLock lock;
    // For an index without an entry EntryAt gives an empty table reference, which SetEntrySelected
    // turns away.
    SetEntrySelected(EntryAt(index), selected, notify);
}

void MultiSelectListBoxControl::ToggleEntrySelected(const Lua::Table& entry, bool notify)
{
    // Held across both the read and the write, so no other holder of the lock can change
    // "Selected" between them.
    LuaSystem::ScopedLock lock;
    if (entry.IsTable())
        SetEntrySelected(entry, !IsEntrySelected(entry), notify);
}

void MultiSelectListBoxControl::ToggleIndexSelected(uint32_t index, bool notify)
{
    LuaSystem::ScopedLock lock;
    ToggleEntrySelected(EntryAt(index), notify);
}

void MultiSelectListBoxControl::OnEntryClicked(const ButtonCallbackData& record)
{
    LuaSystem::ScopedLock lock;
    // The sign is tested before the cast, since -1 would become 4294967295. An index of 0 passes
    // here but finds no entry in EntryAt.
    if (!m_Entries.IsTable() || record.m_iVoid1 < 0)
        return;
    ToggleIndexSelected(static_cast<uint32_t>(record.m_iVoid1), true);
}
} // namespace KilnUI

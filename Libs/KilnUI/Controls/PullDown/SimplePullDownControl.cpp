/*
 * Fills a pull-down from a Lua list and keeps the selection in step with it. SetEntries builds one
 * control per list item and stamps its button with the item's 1-based position; a click brings
 * that number back through OnEntrySelected, which hands it to SetSelectedIndex. The list itself
 * stays in Lua, held by a handle, and is read again whenever the selected entry is needed. Lua
 * work that can raise an error runs in protected native calls, and the UI lock is taken before the
 * Lua lock.
 */
#include "KilnUI/Controls/PullDown/SimplePullDownControl.h"

#include "KilnUI/Controls/Button/ButtonControl.h"
#include "KilnUI/Controls/Button/TextButtonControl.h"
#include "KilnUI/Controls/Grid/GridButtonControl.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/ControlPass.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaVM/LuaVM.h"

#include <cstring>
#include <new>
#include <string>

namespace KilnUI
{
namespace
{
// These codes decide which static_cast SetButtonText makes, so each must match what GetType
// returns for its class.
constexpr uint8_t kPlainButtonType = 1;
constexpr uint8_t kTextButtonType = 19;
constexpr uint8_t kGridButtonType = 23;

// Before an entry is built, in one protected call over the entry list (argument 1):
// entries[index] (raw) and a fresh instance table, both kept as references. The entry's
// reference is LUA_REFNIL at the end of the list.
struct EntryFetch
{
    int index;
    int32_t entryRef;
    int32_t instanceRef;
    bool entryIsTable;
};

// Runs inside a protected call because creating tables and references can raise a Lua error.
// Results go back through the context struct, so nothing is returned on the Lua stack.
int FetchEntry(lua_State* state, void* context)
{
    auto* fetch = static_cast<EntryFetch*>(context);
    // A raw read ignores metamethods, so a list that makes up its items through __index ends at
    // its first real gap.
    lua_rawgeti(state, 1, fetch->index);
    if (lua_isnil(state, -1))
    {
        lua_pop(state, 1);
        fetch->entryRef = LUA_REFNIL;
        return 0;
    }
    // Tested before luaL_ref, which pops the value.
    fetch->entryIsTable = lua_istable(state, -1);
    fetch->entryRef = luaL_ref(state, LUA_REGISTRYINDEX);
    lua_createtable(state, 0, 4);
    fetch->instanceRef = luaL_ref(state, LUA_REGISTRYINDEX);
    return 0;
}

// After a table entry is built, in one protected call over the entry (argument 1): its "Text"
// when a string or number, and the entry's button stored as its "Button".
struct EntryLabel
{
    ButtonControlBase* button;
    std::string text;
};

int LabelEntry(lua_State* state, void* context)
{
    auto* label = static_cast<EntryLabel*>(context);
    lua_getfield(state, 1, "Text");
    if (lua_isstring(state, -1))
    {
        // Copied by length while the value is still on the stack, since Lua may free the string
        // once it is popped. A number is converted in its stack slot only; the entry's field stays
        // a number.
        size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        label->text.assign(text, length);
    }
    lua_pop(state, 1);
    // The entry keeps its button, typed as its own class where it has one.
    const uint8_t type = label->button->GetType();
    if (type == kPlainButtonType || type == kTextButtonType || type == kGridButtonType)
        label->button->PushSelf(state);
    else
        TypeExposures::PushInstance<ButtonControlBase>(state, label->button);
    // Pops the pushed button. The assignment can run a __newindex metamethod, another reason for
    // the protected call.
    lua_setfield(state, 1, "Button");
    return 0;
}

// The localized form of an entry's text; false when localization gives nothing.
bool Localized(const std::string& text, LocalizedString& out)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    out = manager ? manager->Localize(text.c_str()) : LocalizeCopy(text.c_str());
    return out.HasText();
}
} // namespace

SimplePullDownControl* SimplePullDownControl::Create()
{
    // The object is constructed in a block from the class cache, and DestroyControl returns it to
    // that same cache, so it must not be freed with delete.
    void* memory = GetClassCache(CacheId::SimplePullDownControl).Take(sizeof(SimplePullDownControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) SimplePullDownControl();
    control->SetFlags(POOLED);
    return control;
}

SimplePullDownControl::SimplePullDownControl()
{
    m_eType = kTypeCode;
    LuaSystem::LiveObjects::Register(this, "SimplePullDownControl");
}

SimplePullDownControl::~SimplePullDownControl()
{
    m_Entries.Release();
    m_EntrySelectedCallback.Release();
}

void SimplePullDownControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::SimplePullDownControl));
}

void SimplePullDownControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<SimplePullDownControl>(state, this);
}

void SimplePullDownControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    // The template name is stored before the base class builds. Without the attribute the name
    // keeps its earlier value.
    char value[kMaxAttributeLength];
    if (ReadAttribute(element, "EntryInstance", value))
        m_EntryInstanceName = value;
    PullDownControl::BuildFromXML(element, context);
}

void SimplePullDownControl::SetButtonText(ControlBase* button, const char* text)
{
    if (!button)
        return;
    switch (button->GetType())
    {
    case kPlainButtonType:
        static_cast<ButtonControl*>(button)->SetText(text);
        break;
    case kTextButtonType:
        static_cast<TextButtonControl*>(button)->SetText(text);
        break;
    case kGridButtonType:
        static_cast<GridButtonControl*>(button)->SetText(text);
        break;
    default:
        break; // other button classes show no text
    }
}

// Replaces the whole list: the old entry controls go first, then each item is fetched, built,
// labelled and stamped. The new list is stored only after the loop, and the selection is applied
// last.
void SimplePullDownControl::SetEntries(const Lua::Table& entries, uint32_t selectedIndex)
{
    // Both locks once for the whole list, in their order (UI first); the steps below take
    // them again only recursively.
    ScopedUILock ui;
    LuaSystem::ScopedLock lua;
    GetStack()->DestroyAllChildren();
    SetButtonText(GetButtonControl(), "");
    // Reset so that SetSelectedIndex below does not take an equal index in the new list for no
    // change. Selecting 0 then returns early and leaves the button blank.
    m_uSelectedIndex = 0;
    lua_State* state = entries.GetState();
    const bool isList = state && entries.IsTable();
    for (int i = 1; isList; ++i)
    {
        EntryFetch fetch{i, LUA_REFNIL, LUA_NOREF, false};
        // Ends the loop at the first nil, and also when the list can't be pushed or the protected
        // call fails. Entries built so far are kept.
        if (!entries.Push() || !LuaSystem::CallNative(state, &FetchEntry, &fetch, 1, 0) || fetch.entryRef == LUA_REFNIL)
            break;
        const Lua::Object entry =
            Lua::Object::FromRef(entries.GetOwnerState(), fetch.entryRef, entries.GetGeneration());
        const Lua::Table instance(
            Lua::Object::FromRef(entries.GetOwnerState(), fetch.instanceRef, entries.GetGeneration()));
        EntryLabel label{nullptr, std::string()};
        BuildEntry(m_EntryInstanceName.c_str(), instance, &label.button);
        // A template without a button leaves its item unlabelled, but the item still uses up its
        // index, so later stamps go on matching the list.
        if (!label.button)
            continue;
        // A failed call may already have read the text; it is dropped and the button keeps the
        // template's text.
        if (fetch.entryIsTable && entry.Push() && !LuaSystem::CallNative(state, &LabelEntry, &label, 1, 0))
            label.text.clear();
        label.button->SetVoid1(i);
        LocalizedString localized;
        if (!label.text.empty() && Localized(label.text, localized))
            SetButtonText(label.button, localized.GetText());
    }
    // Must come before SetSelectedIndex, which looks the entry up in m_Entries.
    m_Entries = entries;
    SetSelectedIndex(selectedIndex, false);
    CalculateInternals();
}

void SimplePullDownControl::SetSelectedIndex(uint32_t index, bool notify)
{
    // Gathered under the Lua lock and used after it is released, so this method does not itself
    // hold that lock while it localizes and sets the button's text.
    Lua::Object entry;
    std::string text;
    bool hasText = false;
    {
        LuaSystem::ScopedLock lock;
        if (!m_Entries.IsTable() || index == m_uSelectedIndex)
            return;
        // Stored even when no table sits at that index; the button is then blanked and the
        // callback gets nil.
        m_uSelectedIndex = index;
        // Lua::Table takes an int, so 0 and values above 0x7FFFFFFF are never looked up:
        // 0x80000000 would turn negative in the cast.
        if (index != 0 && index <= 0x7FFFFFFFu)
            entry = m_Entries.GetIndex(static_cast<int>(index));
        if (entry.IsTable())
        {
            const Lua::Object field = Lua::Table(entry).GetField("Text");
            if (!field.IsNil())
            {
                hasText = true;
                text = field.IsString() ? field.ToString() : std::string();
            }
        }
    }
    if (hasText)
    {
        // A text that gives nothing leaves the button as it is.
        LocalizedString localized;
        if (Localized(text, localized))
            SetButtonText(GetButtonControl(), localized.GetText());
    }
    else
        SetButtonText(GetButtonControl(), "");
    if (!notify || !m_EntrySelectedCallback.HasRef())
        return;
    // The call goes through a copy, because the script may replace the callback while it runs. No
    // member is touched after the call.
    const Lua::Function callback = m_EntrySelectedCallback;
    LuaSystem::ScopedLock lock;
    lua_State* state = callback.GetState();
    if (!state || !callback.IsFunction() || !callback.Push())
        return;
    // Exactly one argument must follow the function, so nil stands in when there is no entry
    // table.
    if (!entry.IsTable() || !entry.Push())
        lua_pushnil(state);
    LuaSystem::ProtectedCall(state, 1, 0);
}

Lua::Table SimplePullDownControl::GetSelectedEntry()
{
    LuaSystem::ScopedLock lock;
    if (m_uSelectedIndex == 0 || m_uSelectedIndex > 0x7FFFFFFFu || !m_Entries.IsTable())
        return Lua::Table();
    const Lua::Object entry = m_Entries.GetIndex(static_cast<int>(m_uSelectedIndex));
    return entry.IsTable() ? Lua::Table(entry) : Lua::Table();
}

void SimplePullDownControl::ClearEntries()
{
    GetStack()->DestroyAllChildren();
    SetButtonText(GetButtonControl(), "");
    CalculateInternals();
    {
        LuaSystem::ScopedLock lock;
        m_Entries.Release();
    }
    // With the index back at 0, choosing the same number in a later list counts as a change. The
    // callback stays set.
    m_uSelectedIndex = 0;
}

void SimplePullDownControl::OnEntrySelected(const ButtonCallbackData& record)
{
    // Read before the base handler runs, as that handler can destroy controls, this one included;
    // hence the check after it.
    const int32_t index = record.m_iVoid1;
    PullDownControl::OnEntrySelected(record);
    if (WasDestroyedInPass(this))
        return;
    bool hasEntries = false;
    {
        LuaSystem::ScopedLock lock;
        hasEntries = m_Entries.IsTable();
    }
    if (hasEntries)
        SetSelectedIndex(static_cast<uint32_t>(index), true);
}
} // namespace KilnUI

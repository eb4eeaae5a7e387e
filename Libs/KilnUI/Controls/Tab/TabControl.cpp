/*
 * Shows one page of a container at a time and keeps the matching tab button selected. BuildFromXML
 * finds the two containers among its descendants and fills m_Pages and m_Buttons, which have the
 * same length and share the page index; each bound button carries that index in Void1. Clicks and
 * the SelectTab methods all end in SwitchTo, which swaps pages and buttons and then calls the Lua
 * callback. The references in both arrays may yield null, so each use checks them.
 */
#include "KilnUI/Controls/Tab/TabControl.h"

#include "KilnUI/Controls/Button/ButtonControlBase.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/LuaLock.h"
#include "XMLSerialization/Element.h"

#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
// Gives strcmp a string even for a control without an ID.
const char* IdOf(const ControlBase* control)
{
    const char* id = control->GetID();
    return id ? id : "";
}

// An overlong value counts as absent, so the caller's default stays.
bool ReadTabAttribute(const XML::Element& element, const char* name, char (&value)[kMaxAttributeLength])
{
    return ReadAttribute(element, name, value) && std::strlen(value) < TabControl::kMaxTabAttribute;
}
} // namespace

TabControl* TabControl::Create()
{
    void* memory = GetClassCache(CacheId::TabControl).Take(sizeof(TabControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) TabControl();
    control->SetFlags(POOLED);
    return control;
}

TabControl::TabControl()
{
    m_eType = kTypeCode;
    LuaSystem::LiveObjects::Register(this, "TabControl");
}

TabControl::~TabControl()
{
    m_TabSelectedCallback.Release();
}

void TabControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::TabControl));
}

void TabControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<TabControl>(state, this);
}

void TabControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    BuildFromStyle(element, context);
    // Has to come before the search for the containers, which walks the children.
    ControlBase::BuildFromXML(element, context);
    char selected[kMaxAttributeLength] = "";
    char pagesName[kMaxAttributeLength] = "TabContainer";
    char buttonsName[kMaxAttributeLength] = "TabButtons";
    char value[kMaxAttributeLength];
    if (ReadTabAttribute(element, "SelectedTab", value))
        std::memcpy(selected, value, sizeof value);
    if (ReadTabAttribute(element, "TabContainer", value))
        std::memcpy(pagesName, value, sizeof value);
    if (ReadTabAttribute(element, "TabButtons", value))
        std::memcpy(buttonsName, value, sizeof value);
    if (GetNumChildren() == 0)
        return;
    ControlBase* buttons = nullptr;
    ControlBase* pages = nullptr;
    FindContainers(this, buttonsName, pagesName, buttons, pages);
    if (!pages || pages->GetNumChildren() == 0)
        return;
    const int32_t count = pages->GetNumChildren();
    m_Pages.assign(static_cast<size_t>(count), ControlRef<ControlBase>());
    // The first page is selected unless an ID matches. There is at least one page here, so the
    // index is valid from the start.
    m_iSelected = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        m_Pages[static_cast<size_t>(i)].Reset(pages->GetChildAt(i));
        // The last page with that ID wins.
        if (std::strcmp(IdOf(pages->GetChildAt(i)), selected) == 0)
            m_iSelected = i;
    }
    // Runs once the selection is final, so that one page is shown and the others are hidden.
    for (int32_t i = 0; i < count; ++i)
        pages->GetChildAt(i)->SetHide(i != m_iSelected);
    // Sized by the pages even when there is no button container, so an index that is valid for
    // m_Pages is valid here too.
    m_Buttons.assign(static_cast<size_t>(count), ControlRef<ButtonControlBase>());
    if (!buttons)
        return;
    BindButtons(buttons);
    // Selects the button directly rather than through SwitchTo, so the Lua callback is not called
    // for the initial page.
    if (ButtonControlBase* button = m_Buttons[static_cast<size_t>(m_iSelected)].Get())
        button->SetSelected(true);
}

// Depth first in child order; a found container is not searched into, nor is another tab
// control; a later match replaces an earlier one.
void TabControl::FindContainers(ControlBase* node, const char* buttonsName, const char* pagesName,
                                ControlBase*& buttons, ControlBase*& pages) const
{
    const int32_t count = node->GetNumChildren();
    for (int32_t i = 0; i < count; ++i)
    {
        ControlBase* child = node->GetChildAt(i);
        if (!child)
            continue;
        const char* id = IdOf(child);
        if (std::strcmp(id, buttonsName) == 0)
            buttons = child;
        else if (std::strcmp(id, pagesName) == 0)
            pages = child;
        else if (child->GetType() != kTypeCode && child->GetNumChildren() > 0)
            FindContainers(child, buttonsName, pagesName, buttons, pages);
    }
}

// Searches the whole subtree, so buttons may sit inside layout controls. A button belongs to the
// page whose ID equals the rest of its own ID after the prefix.
void TabControl::BindButtons(ControlBase* node)
{
    const int32_t count = node->GetNumChildren();
    for (int32_t i = 0; i < count; ++i)
    {
        ControlBase* child = node->GetChildAt(i);
        if (!child)
            continue;
        ButtonControlBase* button = ButtonControlBase::Cast(child);
        const char* id = IdOf(child);
        if (!button || std::strncmp(id, kButtonPrefix, kButtonPrefixLength) != 0)
        {
            BindButtons(child);
            continue;
        }
        // A tab button is never searched into, bound or not.
        const int32_t page = FindTab(id + kButtonPrefixLength);
        if (page < 0)
            continue;
        // The click data brings this number back, and OnTabButtonClick uses it as the page index.
        button->SetVoid1(page);
        button->SetNativeCallback(BUTTON_eLClick, ButtonCallback{this, &TabControl::OnTabButtonClick});
        // When several buttons name the same page, each of them switches to it, but only the last
        // one found is kept here and shown as selected.
        m_Buttons[static_cast<size_t>(page)].Reset(button);
    }
}

// Static, so that it fits a plain function pointer; the target is the tab control given when the
// button was bound.
void TabControl::OnTabButtonClick(void* target, const ButtonCallbackData* data)
{
    if (target && data)
        static_cast<TabControl*>(target)->SelectTabByIndex(data->m_iVoid1);
}

// The first page with the ID wins, and references that yield null are skipped. Returns -1 when
// there is no match.
int32_t TabControl::FindTab(const char* id) const
{
    if (!id)
        id = "";
    for (size_t i = 0; i < m_Pages.size(); ++i)
        if (const ControlBase* page = m_Pages[i].Get(); page && std::strcmp(IdOf(page), id) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

// Looks the page up by identity, not by ID; a control that is not one of the pages is ignored.
void TabControl::SelectTab(ControlBase* page)
{
    if (!page)
        return;
    for (size_t i = 0; i < m_Pages.size(); ++i)
        if (m_Pages[i].Holds(page))
        {
            if (static_cast<int32_t>(i) != m_iSelected)
                SwitchTo(static_cast<int32_t>(i));
            return;
        }
}

// Choosing the current page again does nothing, so the callback reports real changes only.
void TabControl::SelectTabByIndex(int32_t index)
{
    // A button's Void1 can be set by scripts: only indices of pages switch.
    if (index < 0 || index >= GetNumTabs() || index == m_iSelected)
        return;
    SwitchTo(index);
}

void TabControl::SelectTabByID(const char* id)
{
    const int32_t index = FindTab(id);
    if (index >= 0)
        SelectTabByIndex(index);
}

ControlBase* TabControl::GetTab(int32_t index) const
{
    if (index < 0 || index >= GetNumTabs())
        return nullptr;
    return m_Pages[static_cast<size_t>(index)].Get();
}

ButtonControlBase* TabControl::GetTabButton(int32_t index) const
{
    if (index < 0 || index >= GetNumTabs())
        return nullptr;
    return m_Buttons[static_cast<size_t>(index)].Get();
}

ControlBase* TabControl::GetSelectedTab()
{
    return GetTab(m_iSelected);
}

const char* TabControl::GetSelectedTabID() const
{
    // Null means there is no selected page; a page without an ID gives an empty string instead.
    const ControlBase* page = GetTab(m_iSelected);
    return page ? IdOf(page) : nullptr;
}

// Callers make sure that the index is in range and differs from the current one. m_iSelected
// changes only after the old page and button have been looked up through it, and before the
// callback, so a script that asks for the selected tab gets the new one.
void TabControl::SwitchTo(int32_t index)
{
    if (ControlBase* old = GetTab(m_iSelected))
        old->SetHide(true);
    ControlBase* page = GetTab(index);
    if (page)
        page->SetHide(false);
    if (ButtonControlBase* oldButton = GetTabButton(m_iSelected))
        oldButton->SetSelected(false);
    ButtonControlBase* button = GetTabButton(index);
    if (button)
        button->SetSelected(true);
    m_iSelected = index;
    if (!m_TabSelectedCallback.HasRef())
        return;
    // A local copy, so the script may replace the callback or destroy the control during the call;
    // no member is used after this.
    const Lua::Function callback = m_TabSelectedCallback;
    LuaSystem::ScopedLock lock;
    lua_State* state = callback.GetState();
    if (!state || !callback.IsFunction())
        return;
    TypeExposures::PushInstance<ControlBase>(state, page);
    // Each value is taken from the top of the stack and then popped, so the stack is back at its
    // old height before the call.
    const Lua::Object pageValue(state, -1);
    lua_pop(state, 1);
    TypeExposures::PushInstance<ButtonControlBase>(state, button);
    const Lua::Object buttonValue(state, -1);
    lua_pop(state, 1);
    callback.Call({Lua::Argument(pageValue), Lua::Argument(buttonValue)});
}
} // namespace KilnUI

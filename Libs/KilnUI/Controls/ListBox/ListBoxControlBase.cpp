/*
 * Fills a container with one control tree per entry of a script's table and routes clicks back to
 * the list box. BuildFromXML stores the entry template and finds the container and scroll panel.
 * SetEntries then builds an instance per entry, numbers its button and writes that button into the
 * entry's table under "Button", where ShowEntrySelected later looks it up. Script handles are used
 * under the Lua lock, but controls are built outside it.
 */
#include "KilnUI/Controls/ListBox/ListBoxControlBase.h"

#include "KilnUI/Controls/Button/ButtonCallbacks.h"
#include "KilnUI/Controls/Button/ButtonControl.h"
#include "KilnUI/Controls/Button/CheckBoxControl.h"
#include "KilnUI/Controls/Button/TextButtonControl.h"
#include "KilnUI/Controls/Containers/ScrollPanelControl.h"
#include "KilnUI/Controls/Grid/GridButtonControl.h"
#include "KilnUI/Core/ControlFactory.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/LuaLock.h"
#include "LuaVM/LuaVM.h"

#include <cstring>
#include <string>

namespace KilnUI
{
namespace
{
// These must equal what GetType returns for the classes, because the casts below rest on them
// alone.
constexpr uint8_t kButtonType = 1;
constexpr uint8_t kCheckBoxType = 13;
constexpr uint8_t kScrollPanelType = 14;
constexpr uint8_t kTextButtonType = 19;
constexpr uint8_t kGridButtonType = 23;
constexpr uint8_t kListBoxType = 36;
constexpr uint8_t kMultiSelectListBoxType = 37;

// Sets an entry button's text the way its class shows text.
void SetEntryButtonText(ButtonControlBase* button, const char* text)
{
    switch (button->GetType())
    {
    case kButtonType:
        static_cast<ButtonControl*>(button)->SetText(text);
        break;
    case kTextButtonType:
        static_cast<TextButtonControl*>(button)->SetText(text);
        break;
    case kCheckBoxType:
    {
        auto* box = static_cast<CheckBoxControl*>(button);
        // A check box shows its text in an inner button, so the box has to be anchored again once
        // that text changes.
        box->GetTextButton()->SetText(text);
        box->ProcessAnchoring();
        break;
    }
    case kGridButtonType:
        static_cast<GridButtonControl*>(button)->SetText(text);
        break;
    default:
        break;
    }
}

// The control a Lua value holds, or null (no report: any value may stand under "Button").
ControlBase* ControlIn(const Lua::Object& value)
{
    // Callers hold the Lua lock. A successful Push is matched by the single lua_pop, which leaves
    // the stack as it was.
    lua_State* state = value.GetState();
    if (!state || !value.IsTable() || !value.Push())
        return nullptr;
    ControlBase* control = nullptr;
    // Checked before the conversion, because a script may have stored an unrelated table.
    if (TypeExposures::IsTypeOf(state, -1, TypeExposures::ExposedClass<ControlBase>::s_pfnPlainPusher))
        control = TypeExposures::ToObject<ControlBase>(state, -1);
    lua_pop(state, 1);
    return control;
}
} // namespace

ListBoxControlBase::ListBoxControlBase()
{
    LuaSystem::LiveObjects::Register(this, "ListBoxControlBase");
}

ListBoxControlBase::~ListBoxControlBase()
{
    // The template needs no Lua lock. The two script handles are released here because the
    // members' own destructors run after this lock is gone.
    m_EntryTemplate = XML::Element();
    LuaSystem::ScopedLock lock;
    m_EntrySelectedCallback.Release();
    m_Entries.Release();
}

ListBoxControlBase* ListBoxControlBase::Cast(ControlBase* control)
{
    return control && IsListBoxTypeCode(control->GetType()) ? static_cast<ListBoxControlBase*>(control) : nullptr;
}

bool ListBoxControlBase::IsListBoxTypeCode(uint8_t type)
{
    return type == kListBoxType || type == kMultiSelectListBoxType;
}

void ListBoxControlBase::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<ListBoxControlBase>(state, this);
}

ButtonControlBase* ListBoxControlBase::AsEntryButton(ControlBase* control)
{
    if (!control)
        return nullptr;
    const uint8_t type = control->GetType();
    // Keep this list in step with the switch in SetEntryButtonText: a type accepted here but
    // absent there would silently show no text.
    if (type == kButtonType || type == kCheckBoxType || type == kTextButtonType || type == kGridButtonType)
        return static_cast<ButtonControlBase*>(control);
    return nullptr;
}

void ListBoxControlBase::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    BuildFromStyle(element, context);
    ControlBase::BuildFromXML(element, context);
    char entryInstance[kMaxAttributeLength];
    if (!ReadAttribute(element, "EntryInstance", entryInstance))
        std::strcpy(entryInstance, kDefaultEntryInstance);
    char listContainer[kMaxAttributeLength];
    if (!ReadAttribute(element, "ListContainer", listContainer))
        std::strcpy(listContainer, kDefaultListContainer);

    XML::Element block;
    XML::Element next;
    char name[kMaxAttributeLength];
    // The step looks up the next sibling into a second element and then copies it to block, so
    // block is not overwritten while it is being searched from. It runs after continue as well.
    for (bool found = element.FindChild(block, "InstanceData"); found;
         found = block.FindNextSibling(next, "InstanceData"), block = next)
    {
        if (!ReadAttribute(block, "Name", name) || std::strcmp(name, entryInstance) != 0)
            continue;
        XML::Element first;
        // Just the first child of the first block with the wanted name becomes the template. If
        // there is none, m_EntryTemplate keeps what it held.
        if (block.GetFirstChild(first))
            m_EntryTemplate = first;
        break;
    }
    // FindContainer sets just what it finds, so targets from an earlier build must be dropped
    // first.
    m_ListContainer.Reset();
    m_ScrollPanel.Reset();
    FindContainer(this, listContainer);
}

// Walks the tree depth first and does not stop at a match, so the last matching ID and the last
// scroll panel met win. A matched container is not searched inside. One child can be both the
// scroll panel and the container.
void ListBoxControlBase::FindContainer(ControlBase* parent, const char* containerName)
{
    const int32_t count = parent->GetNumChildren();
    for (int32_t i = 0; i < count; ++i)
    {
        ControlBase* child = parent->GetChildAt(i);
        if (!child)
            continue;
        if (child->GetType() == kScrollPanelType)
            m_ScrollPanel.Reset(static_cast<ScrollPanelControl*>(child));
        const char* id = child->GetID();
        if (std::strcmp(id ? id : "", containerName) == 0)
            m_ListContainer.Reset(child);
        else if (child->GetNumChildren() > 0)
            FindContainer(child, containerName);
    }
}

bool ListBoxControlBase::HasEntries() const
{
    LuaSystem::ScopedLock lock;
    return m_Entries.IsTable();
}

Lua::Object ListBoxControlBase::EntryValue(uint32_t index) const
{
    // Indices above INT32_MAX name no entry of a script's array.
    if (index == 0 || index > 0x7FFFFFFFu || !m_Entries.IsTable())
        return Lua::Object();
    return m_Entries.GetIndex(static_cast<int>(index));
}

Lua::Table ListBoxControlBase::EntryAt(uint32_t index) const
{
    const Lua::Object entry = EntryValue(index);
    return entry.IsTable() ? Lua::Table(entry) : Lua::Table();
}

void ListBoxControlBase::EntryClickThunk(void* target, const ButtonCallbackData* data)
{
    // target is the pointer BuildEntryInstance stored as a ListBoxControlBase*, so it must be cast
    // back to exactly that type. The virtual call then reaches the derived list box.
    if (target && data)
        static_cast<ListBoxControlBase*>(target)->OnEntryClicked(*data);
}

ScrollPanelControl* ListBoxControlBase::GetScrollPanel() const
{
    return m_ScrollPanel.Get();
}

void ListBoxControlBase::BuildEntryInstance(const Lua::Table& instance)
{
    ControlBase* container = m_ListContainer.Use(this, "list container");
    if (!container)
        return;
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    ControlBase* built = manager ? manager->BuildControl(m_EntryTemplate, m_pContext)
                                 : BuildControlFromElement(m_EntryTemplate, m_pContext);
    if (!built)
        return;
    // Set before the child is added, so the container already sees that it owns it.
    built->SetFlags(OWNED_BY_PARENT);
    container->AddChild(built);
    Lua::Table exposed = instance;
    // ExposeTree fills the instance table with the tree's controls, which is how the "Button"
    // lookup below can find one.
    if (instance.IsValid())
        built->ExposeTree(exposed, false);
    // Runs after AddChild because a control may read its parent's size in Initialize, as
    // LineControl does.
    built->Initialize();
    ButtonControlBase* button = nullptr;
    {
        LuaSystem::ScopedLock lock;
        button = AsEntryButton(ControlIn(instance.GetField("Button")));
    }
    // A template without a "Button" still shows up as an entry, but clicks on it do not reach the
    // list box.
    if (button)
        button->SetNativeCallback(BUTTON_eLClick, ButtonCallback{this, &ListBoxControlBase::EntryClickThunk});
}

void ListBoxControlBase::SetEntries(const Lua::Table& entries)
{
    // Virtual, so a derived list box drops its selection along with the old controls.
    ClearEntries();
    lua_State* state = entries.GetState();
    // The Lua lock is taken around the script-side steps only: building takes the UI lock,
    // which comes first.
    for (int index = 1; state; ++index)
    {
        Lua::Object entry;
        Lua::Table instance;
        {
            LuaSystem::ScopedLock lock;
            if (!entries.IsTable())
                break;
            entry = entries.GetIndex(index);
            // The first nil ends the list: {a, b, nil, d} builds two entries.
            if (entry.IsNil())
                break;
            // A fresh table for each entry keeps the "Button" of one instance from replacing that
            // of another.
            instance = Lua::Table::Create(state, 0, 4);
        }
        BuildEntryInstance(instance);
        ButtonControlBase* button = nullptr;
        std::string text;
        {
            LuaSystem::ScopedLock lock;
            button = AsEntryButton(ControlIn(instance.GetField("Button")));
            if (!button)
                continue;
            if (entry.IsTable())
            {
                const Lua::Table entryTable(entry);
                const Lua::Object textField = entryTable.GetField("Text");
                if (textField.IsString())
                    text = textField.ToString();
                // Stores the button in the script's own entry table. lua_setfield pops the button
                // and lua_pop the table, so the stack ends balanced.
                if (entryTable.Push())
                {
                    button->PushSelf(state);
                    lua_setfield(state, -2, "Button");
                    lua_pop(state, 1);
                }
            }
        }
        // OnEntryClicked reads this number back as m_iVoid1, which ties a click to its entry.
        button->SetVoid1(index);
        if (!text.empty())
        {
            KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
            const LocalizedString localized = manager ? manager->Localize(text.c_str()) : LocalizeCopy(text.c_str());
            SetEntryButtonText(button, localized.HasText() ? localized.GetText() : "");
        }
    }
    {
        // Stored last: until then HasEntries is false, and a click during the build is ignored by
        // ListBoxControl.
        LuaSystem::ScopedLock lock;
        m_Entries = entries;
    }
    RefreshLayout();
}

void ListBoxControlBase::ClearEntries()
{
    if (ControlBase* container = m_ListContainer.Use(this, "list container"))
        container->DestroyAllChildren();
    RefreshLayout();
    LuaSystem::ScopedLock lock;
    m_Entries.Release();
}

void ListBoxControlBase::RefreshLayout()
{
    // The list box's own size is worked out before the panel measures its content.
    CalculateSize();
    if (ScrollPanelControl* panel = m_ScrollPanel.Use(this, "scroll panel"))
        panel->CalculateInternalSize();
}

void ListBoxControlBase::SetEntrySelectedCallback(const Lua::Function& callback)
{
    LuaSystem::ScopedLock lock;
    m_EntrySelectedCallback = callback;
}

void ListBoxControlBase::ShowEntrySelected(const Lua::Table& entry, bool selected)
{
    // Reads script state without locking, so the caller must hold the Lua lock, as
    // SetSelectedIndex does. Entries without a usable button are skipped.
    if (!entry.IsTable())
        return;
    ButtonControlBase* button = AsEntryButton(ControlIn(entry.GetField("Button")));
    if (!button)
        return;
    if (button->GetType() == kCheckBoxType)
        static_cast<CheckBoxControl*>(button)->SetCheck(selected);
    else
        button->SetSelected(selected);
}

void ListBoxControlBase::NotifyEntrySelected(std::initializer_list<Lua::Argument> arguments)
{
    LuaSystem::ScopedLock lock;
    if (!m_EntrySelectedCallback.HasRef())
        return;
    // The call goes through a copy, so a callback that replaces itself through
    // SetEntrySelectedCallback does not drop the function while it runs.
    const Lua::Function callback = m_EntrySelectedCallback;
    callback.Call(arguments);
}
} // namespace KilnUI

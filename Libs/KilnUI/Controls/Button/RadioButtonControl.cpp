/*
 * Keeps a group to at most one checked button by broadcasting, with no list of members. A button
 * that becomes checked raises RadioChanged with itself as the payload, and listeners with the same
 * group id clear their own check. Listening starts in Initialize and ends in the destructor. A
 * click on an already checked button does not reach the check box code unless ALLOW_CLICK_OFF is
 * set.
 */
#include "KilnUI/Controls/Button/RadioButtonControl.h"

#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/HashName.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Lua/Binding.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "Platform/Utf.h"

#include <cstring>
#include <new>
#include <string>

namespace KilnUI
{
RadioButtonControl* RadioButtonControl::Create()
{
    void* memory = GetClassCache(CacheId::RadioButtonControl).Take(sizeof(RadioButtonControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) RadioButtonControl();
    control->SetFlags(POOLED);
    return control;
}

RadioButtonControl::RadioButtonControl()
{
    m_eType = kTypeCode;
    LuaSystem::LiveObjects::Register(this, "RadioButtonControl");
}

RadioButtonControl::~RadioButtonControl()
{
    // Initialize subscribes on each run, so the count tells how many subscriptions to drop. One
    // left behind would call into a destroyed object.
    for (; m_iRadioJoins > 0; --m_iRadioJoins)
        Events::Unsubscribe<UIEvent::RadioChanged>(
            Events::ListenerDelegate::Bind<&RadioButtonControl::OnRadioChanged>(this));
}

void RadioButtonControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::RadioButtonControl));
}

void RadioButtonControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<RadioButtonControl>(state, this);
}

void RadioButtonControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    BuildFromStyle(element, context);
    char value[kMaxAttributeLength];
    // Group "Quality" in a layout with base name "Options" hashes "Options:Quality"; with no file
    // name the key is ":Quality". A missing name, or one of 128 bytes or more, leaves the id
    // unchanged.
    if (ReadAttribute(element, "RadioGroup", value) && std::strlen(value) < kMaxGroupName)
    {
        // Local to the layout file: its base name, ":" and the group name.
        const char16_t* file = context ? context->GetBaseFileName() : nullptr;
        std::string key = file ? Platform::Utf16ToUtf8(file) : std::string();
        key += ':';
        key += value;
        m_uGroupId = HashName(key.c_str(), key.size());
    }
    if (ReadAttribute(element, "AllowClickOff", value))
        m_uCheckFlags = ParseBool(value) ? (m_uCheckFlags | ALLOW_CLICK_OFF) : (m_uCheckFlags & ~ALLOW_CLICK_OFF);
    CheckBoxControl::BuildFromXML(element, context);
}

void RadioButtonControl::Initialize()
{
    Events::Subscribe<UIEvent::RadioChanged, &RadioButtonControl::OnRadioChanged>(this);
    ++m_iRadioJoins;
    CheckBoxControl::Initialize();
}

void RadioButtonControl::SetCheck(bool checked)
{
    CheckBoxControl::SetCheck(checked);
    // Clearing a check is not broadcast, since it cannot leave two buttons checked.
    if (!checked)
        return;
    UIEvent::RadioChanged::Data payload{this};
    Events::Raise<UIEvent::RadioChanged>(payload);
}

// The payload carries the sender; its group is read from it.
void RadioButtonControl::OnRadioChanged(const void* record)
{
    const auto* data = static_cast<const UIEvent::UIE_RadioChangedData*>(record);
    const auto* sender = data ? static_cast<const RadioButtonControl*>(data->m_pRadioButton) : nullptr;
    // The sender gets its own event too and must stay checked. Listeners already unchecked have
    // nothing to clear.
    if (!sender || sender == this || sender->m_uGroupId != m_uGroupId || !IsChecked())
        return;
    CheckBoxControl::SetCheck(false);
}

void RadioButtonControl::DoCallback(int32_t kind)
{
    if ((m_uCheckFlags & ALLOW_CLICK_OFF) || !IsChecked())
    {
        CheckBoxControl::DoCallback(kind);
        return;
    }
    // The click changes only the look here: the base call is skipped, so the button stays checked.
    SetVisState(VIS_OVER);
}

uint32_t RadioButtonControl::GetMemSize()
{
    // The embedded parts are members, so the class size counts them.
    return GetChildMemSize() + static_cast<uint32_t>(sizeof(RadioButtonControl));
}
} // namespace KilnUI

/*
 * Builds the display texts of key and mouse gestures and decides when two gestures are equal. Both
 * kinds put the modifiers first through one helper and keep the finished text behind a flag.
 */
#include "App/Input/InputGesture.h"

#include "App/Input/KeyNames.h"
#include "AppHost/HostEvent.h"
#include "Localization/Localization.h"

namespace App
{
namespace
{
void AppendModifiers(std::string& out, bool control, bool shift, bool alt)
{
    const int32_t keys[3] = {AppHost::KEY_CONTROL, AppHost::KEY_SHIFT, AppHost::KEY_ALT};
    const bool set[3] = {control, shift, alt};
    // The order is fixed, so control and alt give the two localized names, each followed by a plus
    // sign, ready for the key or button.
    for (int i = 0; i < 3; ++i)
    {
        if (set[i])
            out += Localization::Lookup(GetKeyName(keys[i])).toUTF8() + "+";
    }
}
} // namespace

const char* KeyboardGesture::GetDisplayString()
{
    // The text is built by appending, so the flag must stop a second pass from doubling it.
    if (!m_bDisplayBuilt)
    {
        AppendModifiers(m_Display, m_bControl, m_bShift, m_bAlt);
        // A key without a name adds nothing, which leaves just the modifiers.
        if (const char* name = GetKeyName(m_iKey))
            m_Display += Localization::Lookup(name).toUTF8();
        m_bDisplayBuilt = true;
    }
    return m_Display.c_str();
}

bool KeyboardGesture::Equals(const InputGesture* other) const
{
    // The kind must match before the cast below is valid.
    if (!other || other->GetKind() != kKind)
        return false;
    const auto* key = static_cast<const KeyboardGesture*>(other);
    return key->m_iKey == m_iKey && key->m_bControl == m_bControl && key->m_bShift == m_bShift && key->m_bAlt == m_bAlt;
}

const char* MouseGesture::GetDisplayString()
{
    if (!m_bDisplayBuilt)
    {
        AppendModifiers(m_Display, m_bControl, m_bShift, m_bAlt);
        // The button is promoted to an integer, so button 4 reads "MOUSE 4".
        m_Display += "MOUSE " + std::to_string(m_uButton);
        m_bDisplayBuilt = true;
    }
    return m_Display.c_str();
}

bool MouseGesture::Equals(const InputGesture* other) const
{
    if (!other || other->GetKind() != kKind)
        return false;
    const auto* mouse = static_cast<const MouseGesture*>(other);
    return mouse->m_uButton == m_uButton && mouse->m_bControl == m_bControl && mouse->m_bShift == m_bShift &&
           mouse->m_bAlt == m_bAlt;
}
} // namespace App

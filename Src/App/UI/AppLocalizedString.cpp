/*
 * Hands each argument to the localization string in call order and renders the text only when
 * GetText asks for it. The result stays in a mutable member, so the returned pointer outlives the
 * call.
 */
#include "App/UI/AppLocalizedString.h"

namespace App
{
bool AppLocalizedString::AddArgument(const char* text, size_t length)
{
    if (!text)
        return false;
    // The text need not be terminated: the temporary copy adds the NUL, and an embedded NUL cuts
    // the argument there.
    m_String.PushArgument(std::string(text, length).c_str());
    return true;
}

bool AppLocalizedString::AddArgument(const char* text)
{
    if (!text)
        return false;
    m_String.PushArgument(text);
    return true;
}

bool AppLocalizedString::AddArgument(int32_t value)
{
    m_String.PushArgument(int64_t{value});
    return true;
}

bool AppLocalizedString::AddArgument(int64_t value)
{
    m_String.PushArgument(value);
    return true;
}

bool AppLocalizedString::AddArgument(double value)
{
    m_String.PushArgument(value);
    return true;
}

bool AppLocalizedString::AddArgument(float value)
{
    m_String.PushArgument(static_cast<double>(value));
    return true;
}

const char* AppLocalizedString::GetText() const
{
    m_Utf8 = m_String.toUTF8();
    return m_Utf8.c_str();
}
} // namespace App

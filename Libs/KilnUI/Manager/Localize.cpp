/*
 * Holds text in a reference-counted object and rebuilds it whenever an argument is added. A new
 * object starts with one reference, which the LocalizedString made from it takes over. Copies
 * share the object, so an argument added through one handle shows in the others.
 */
#include "KilnUI/Manager/Localize.h"

#include "Localization/Localization.h"
#include "Platform/Utf.h"

#include <cmath>
#include <cstring>
#include <string>

namespace KilnUI
{
LocalizedText::LocalizedText(const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    m_pText = new char[length + 1];
    if (length)
        std::memcpy(m_pText, text, length);
    m_pText[length] = '\0';
}

LocalizedText::~LocalizedText()
{
    delete[] m_pText;
    delete m_pFormat;
}

void LocalizedText::AddArgument(const char* text)
{
    // The format must be made before Refresh first replaces m_pText, because only the untouched
    // text still has its placeholders.
    if (!m_pFormat)
        m_pFormat = new Localization::String(Platform::Utf8ToUtf16(m_pText));
    m_pFormat->PushArgument(text ? text : "");
    Refresh();
}

void LocalizedText::AddArgument(bool value)
{
    AddArgument(value ? "true" : "false");
}

void LocalizedText::AddArgument(double value)
{
    if (!m_pFormat)
        m_pFormat = new Localization::String(Platform::Utf8ToUtf16(m_pText));
    // Whole numbers in the 53-bit exact range go in as integers ("3", not "3.0").
    constexpr double kExact = 9007199254740992.0;
    // 3.0 goes in as the integer 3 and 2.5 as a double. NaN fails the first comparison and
    // infinities fail the range, so neither reaches the integer cast.
    if (value == std::trunc(value) && value > -kExact && value < kExact)
        m_pFormat->PushArgument(static_cast<int64_t>(value));
    else
        m_pFormat->PushArgument(value);
    Refresh();
}

void LocalizedText::Refresh()
{
    const std::string text = m_pFormat->toUTF8();
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    // Each added argument frees the old buffer, so a pointer from an earlier GetText must not be
    // used afterwards.
    delete[] m_pText;
    m_pText = copy;
}

void LocalizedText::Release()
{
    if (--m_iRefs < 1)
        delete this;
}

LocalizedString::LocalizedString(const LocalizedString& other) : m_pText(other.m_pText)
{
    if (m_pText)
        m_pText->AddRef();
}

LocalizedString& LocalizedString::operator=(const LocalizedString& other)
{
    // Taking the new reference first keeps self-assignment alive: a count of 1 goes to 2 and back
    // to 1, where releasing first would delete the object.
    if (other.m_pText)
        other.m_pText->AddRef();
    if (m_pText)
        m_pText->Release();
    m_pText = other.m_pText;
    return *this;
}

LocalizedString::~LocalizedString()
{
    if (m_pText)
        m_pText->Release();
}

LocalizedString LocalizeCopy(const char* text)
{
    if (!text || !text[0])
        return LocalizedString();
    // No AddRef here: the object's initial count of 1 is the returned handle's reference.
    return LocalizedString(new LocalizedText(text));
}

LocalizedString LocalizeCopy(const char16_t* text)
{
    if (!text || !text[0])
        return LocalizedString();
    const std::string utf8 = Platform::Utf16ToUtf8(std::u16string_view(text));
    return LocalizeCopy(utf8.c_str());
}
} // namespace KilnUI

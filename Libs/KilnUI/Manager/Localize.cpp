#include "KilnUI/Manager/Localize.h"

#include "Platform/Utf.h"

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

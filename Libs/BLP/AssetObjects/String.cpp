#include "BLP/AssetObjects/String.h"

#include <cstring>
#include <utility>

#include "Platform/Memory.h"

namespace AssetObjects
{
namespace
{
constexpr char kEmptyText[1] = {'\0'};
} // namespace

const char* String::EmptyText()
{
    return kEmptyText;
}

String::String() : m_pText(kEmptyText), m_bOwned(false) {}

String::String(const char* text) : String()
{
    Assign(text);
}

String::String(const String& other) : String()
{
    Assign(other.m_pText);
}

String::String(String&& other) noexcept : String()
{
    *this = std::move(other);
}

String& String::operator=(const String& other)
{
    if (this != &other)
        Assign(other.m_pText);
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    if (this == &other)
        return *this;
    Clear();
    m_pText = other.m_pText;
    m_bOwned = other.m_bOwned;
    std::swap(m_String, other.m_String);
    other.m_pText = kEmptyText;
    other.m_bOwned = false;
    other.Clear();
    return *this;
}

String::~String()
{
    Clear();
}

void String::Assign(const char* text)
{
    if (text == m_pText && m_bOwned)
        return;
    if (text == nullptr || text[0] == '\0')
    {
        Clear();
        return;
    }
    const size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(Platform::AllocateAligned(length + 1, 16, __FILE__, __LINE__));
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    Clear();
    if (copy == nullptr)
        return;
    m_pText = copy;
    m_bOwned = true;
    m_String.Assign(copy, static_cast<uint32_t>(length));
}

void String::AssignBorrowed(const char* text, uint32_t length, bool keepCopy)
{
    Clear();
    if (text == nullptr || length == 0 || text[0] == '\0')
        return;
    m_pText = text;
    if (keepCopy)
        m_String.Assign(text, length);
}

void String::Clear()
{
    if (m_bOwned)
        Platform::Free(const_cast<char*>(m_pText));
    m_pText = kEmptyText;
    m_bOwned = false;
    m_String.Clear();
}

bool String::operator==(const String& other) const
{
    return std::strcmp(m_pText, other.m_pText) == 0;
}

bool String::operator==(const char* text) const
{
    return std::strcmp(m_pText, text ? text : kEmptyText) == 0;
}
} // namespace AssetObjects

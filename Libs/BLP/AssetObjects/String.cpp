/*
 * Keeps a text pointer, its hash and a capped length in step, whether the text is borrowed or lies
 * in the string's own storage. Each change of text goes through Clear, which frees an owned text
 * and restores the shared empty one. Copying takes an owned copy even of a borrowed text, while
 * moving hands over the text as it is. Comparing two strings tests the hashes first and reads the
 * texts only when those agree.
 */
#include "BLP/AssetObjects/String.h"

#include <cstring>
#include <utility>

#include "Platform/TextHash.h"

namespace AssetObjects
{
namespace
{
constexpr char kEmptyText[1] = {'\0'};

// HashString of the text up to its terminator or `limit` bytes, whichever comes first; the
// length it hashed goes to `length`.
uint32_t HashUpTo(const char* text, size_t limit, size_t& length)
{
    uint32_t hash = Platform::kFnv1aBasis;
    size_t i = 0;
    // Each byte is widened with its sign, so 0xE9 enters the hash as 0xFFFFFFE9. Changing this for
    // unsigned bytes would give other hashes for any text beyond ASCII.
    for (; i < limit && text[i] != '\0'; ++i)
        hash = (hash ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])))) *
               Platform::kFnv1aPrime;
    length = i;
    return hash;
}

uint16_t ShortLengthOf(size_t length)
{
    // A length of 65534 is kept exactly; 65535 and more all read as kLongText.
    return length < String::kLongText ? static_cast<uint16_t>(length) : String::kLongText;
}
} // namespace

const char* String::EmptyText()
{
    return kEmptyText;
}

String::String() : m_pText(kEmptyText), m_nHash(Platform::kFnv1aBasis), m_nLength(0), m_bOwned(false)
{
}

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
    m_nHash = other.m_nHash;
    m_nLength = other.m_nLength;
    m_bOwned = other.m_bOwned;
    std::swap(m_String, other.m_String);
    // The source gives up the text before its Clear, which would otherwise act as the owner of a
    // text that now belongs here.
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
    // Assigning an owned text to itself has nothing to do. A borrowed one goes on, and so becomes
    // an owned copy.
    if (text == m_pText && m_bOwned)
        return;
    if (text == nullptr || text[0] == '\0')
    {
        Clear();
        return;
    }
    size_t length = 0;
    const uint32_t hash = HashUpTo(text, SIZE_MAX, length);
    // The copy is made before the old text goes: `text` may lie inside it.
    ::String::BasicT<char> copy;
    const bool copied = length <= UINT32_MAX && copy.Assign(text, static_cast<uint32_t>(length));
    Clear();
    if (!copied)
        return;
    ::String::BasicT<char>::Swap(m_String, copy);
    m_pText = m_String.c_str();
    m_nHash = hash;
    m_nLength = ShortLengthOf(length);
    m_bOwned = true;
}

void String::AssignBorrowed(const char* text, uint32_t length, bool keepCopy)
{
    Clear();
    if (text == nullptr || length == 0 || text[0] == '\0')
        return;
    m_pText = text;
    size_t hashed = 0;
    m_nHash = HashUpTo(text, length, hashed);
    m_nLength = ShortLengthOf(hashed);
    if (keepCopy)
        m_String.Assign(text, length);
}

void String::Clear()
{
    // An owned text is m_String's: emptying that releases nothing, so it is freed here.
    if (m_bOwned)
        m_String.Free();
    m_pText = kEmptyText;
    m_nHash = Platform::kFnv1aBasis;
    m_nLength = 0;
    m_bOwned = false;
    m_String.Clear();
}

bool String::operator==(const String& other) const
{
    return m_nHash == other.m_nHash && std::strcmp(m_pText, other.m_pText) == 0;
}

bool String::operator==(const char* text) const
{
    return std::strcmp(m_pText, text ? text : kEmptyText) == 0;
}
} // namespace AssetObjects

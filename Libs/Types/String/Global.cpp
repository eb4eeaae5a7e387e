/*
 * Turns text into interned names by passing it to the process-wide palette and keeping the
 * returned text pointer or id. Formatted text is measured, built in temporary storage and interned
 * like plain text, so the temporary can go afterwards. A null text or failed format resets the
 * value and reports false.
 */
#include "Types/String/Global.h"

#include "Platform/Format.h"
#include "Types/String/BasicT.h"
#include "Types/String/StringPalette.h"

#include <cstdarg>
#include <cstring>

namespace String
{

bool Global::Set(const char* text)
{
    if (text == nullptr)
    {
        m_sz = nullptr;
        return false;
    }
    return Set(text, std::strlen(text));
}

bool Global::Set(const char* text, size_t length)
{
    if (text == nullptr)
    {
        m_sz = nullptr;
        return false;
    }
    m_sz = StringPalette::Get()->FindOrAdd(text, length)->Text();
    return true;
}

bool Global::Format(const char* format, ...)
{
    constexpr int kStackChars = 1024;
    va_list args;
    va_start(args, format);
    va_list sizing;
    va_copy(sizing, args);
    // Measuring uses up the copied list and leaves args fresh for the real print.
    int length = format != nullptr ? Platform::vscprintf(format, sizing) : -1;
    va_end(sizing);
    bool result = false;
    if (length < 0)
    {
        m_sz = nullptr;
    }
    else if (length < kStackChars)
    {
        // A length of 1023 still fits with its terminator; 1024 takes the heap path.
        char buffer[kStackChars];
        Platform::vsnprintf(buffer, sizeof(buffer), format, args);
        result = Set(buffer, static_cast<size_t>(length));
    }
    else
    {
        Basic text;
        if (text.PrintfV(format, args))
            result = Set(text.c_str(), text.Length());
        else
            m_sz = nullptr;
    }
    va_end(args);
    return result;
}

int32_t Global::GetID() const
{
    if (m_sz == nullptr)
        return GlobalID::kNone;
    // Valid only for a pointer the palette returned: the entry header lies just before the text.
    return reinterpret_cast<const PaletteEntry*>(m_sz - sizeof(PaletteEntry))->id;
}

bool GlobalID::FromName(const char* name)
{
    if (name == nullptr)
    {
        m_id = kNone;
        return false;
    }
    m_id = StringPalette::Get()->FindOrAdd(name, std::strlen(name))->id;
    return true;
}

const char* GlobalID::GetString(int32_t id)
{
    if (id == kNone)
        return nullptr;
    return StringPalette::Get()->GetByID(id);
}

} // namespace String

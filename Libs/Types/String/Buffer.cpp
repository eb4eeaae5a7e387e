#include "Types/String/Buffer.h"

#include <cstring>

#include "Platform/Format.h"
#include "Platform/Memory.h"
#include "Platform/WideString.h"

namespace String
{

namespace
{

// Characters of text before the terminator, looking no further than limit.
size_t BoundedLength(const char* text, size_t limit)
{
    return ::strnlen(text, limit);
}
size_t BoundedLength(const char16_t* text, size_t limit)
{
    const size_t length = Platform::wcslen(text);
    return length < limit ? length : limit;
}

} // namespace

template <typename CharT> bool BaseT<CharT>::AssignBounded(const CharT* text, uint32_t length, uint32_t capacity)
{
    if (!text || length == 0)
    {
        ClearText();
        return true;
    }
    const bool fits = length < capacity;
    const uint32_t kept = fits ? length : capacity - 1;
    Platform::memmove(mData, text, size_t(kept) * sizeof(CharT)); // text may be our own
    mData[kept] = 0;
    mLength = kept;
    return fits;
}

template <typename CharT> bool BaseT<CharT>::AssignText(const CharT* text, uint32_t capacity)
{
    if (!text)
    {
        ClearText();
        return true;
    }
    // One past the capacity is enough to know the text does not fit.
    return AssignBounded(text, uint32_t(BoundedLength(text, capacity)), capacity);
}

template <typename CharT> bool BaseT<CharT>::AppendBounded(const CharT* text, uint32_t length, uint32_t capacity)
{
    if (!text || length == 0)
        return true;
    const uint32_t room = mLength + 1 < capacity ? capacity - 1 - mLength : 0;
    const bool fits = length <= room;
    const uint32_t kept = fits ? length : room;
    Platform::memmove(mData + mLength, text, size_t(kept) * sizeof(CharT));
    mLength += kept;
    mData[mLength] = 0;
    return fits;
}

template <typename CharT> bool BaseT<CharT>::AppendText(const CharT* text, uint32_t capacity)
{
    if (!text)
        return true;
    return AppendBounded(text, uint32_t(BoundedLength(text, capacity)), capacity);
}

template <typename CharT>
bool BaseT<CharT>::PrintfBounded(uint32_t capacity, const char* format, va_list args) requires(sizeof(CharT) == 1)
{
    if (!format)
    {
        ClearText();
        return false;
    }
    const int written = Platform::vsnprintf(mData, capacity, format, args);
    if (written >= 0)
    {
        mLength = uint32_t(written);
        return true;
    }
    // Cut (the buffer holds the terminated beginning) or a format error.
    mLength = uint32_t(std::strlen(mData));
    return false;
}

template class BaseT<char>;
template class BaseT<char16_t>;

// The character array follows the 16-byte base on every compiler, as in the shared records.
static_assert(sizeof(Buffer<260, 0>) == 16 + 264);
static_assert(sizeof(Buffer<256, 0>) == 16 + 256);
static_assert(sizeof(WideBuffer<260>) == 16 + 520);

} // namespace String

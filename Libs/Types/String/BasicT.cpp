/*
 * Implements storage, copying, formatting and replacing for a string that is one pointer to its
 * characters, with capacity and length in a header just before them. Capacity counts bytes
 * including the terminator; length counts characters without it. Empty strings can share a
 * sentinel of capacity 0, so writers first pass a capacity check that forces a block of their own.
 * Methods that need more room fill a new block before freeing the old one, because arguments may
 * point into the current text. Each then leaves the terminator and the header length in step.
 */
#include "Types/String/BasicT.h"

#include <cstring>

#include "Platform/CString.h"
#include "Platform/Format.h"
#include "Platform/Memory.h"
#include "Platform/WideString.h"

namespace String
{

static_assert(sizeof(BasicT<char>) == sizeof(void*), "a string is one pointer");
static_assert(sizeof(BasicT<char16_t>) == sizeof(void*), "a string is one pointer");

namespace
{

constexpr uint64_t kMaxCapacity = UINT32_MAX; // the header stores capacities in 32 bits

// Valid only for the first character of a block. The cast to char* makes the subtraction count
// bytes for either character width.
template <typename CharT> BasicHeader* HeaderOf(CharT* chars)
{
    return reinterpret_cast<BasicHeader*>(reinterpret_cast<char*>(chars) - sizeof(BasicHeader));
}

// A null text counts as empty.
size_t TextLength(const char* text)
{
    return text ? std::strlen(text) : 0;
}
size_t TextLength(const char16_t* text)
{
    return text ? Platform::wcslen(text) : 0;
}

const char* Find(const char* text, const char* pattern)
{
    return Platform::strstr(text, pattern);
}
const char16_t* Find(const char16_t* text, const char16_t* pattern)
{
    return Platform::wcsstr(text, pattern);
}

// Bytes for n characters and the terminator.
template <typename CharT> uint64_t BytesFor(uint64_t n)
{
    // Done in 64 bits so that neither the added terminator nor the width can wrap: 5 characters of
    // char16_t need 12 bytes.
    return (n + 1) * sizeof(CharT);
}

// Whether text starts inside the characters [chars, chars + length].
template <typename CharT> bool LiesIn(const CharT* text, const CharT* chars, size_t length)
{
    // Addresses are compared as integers because ordering pointers to unrelated objects is
    // unspecified. The end is inclusive, so a pointer to the terminator counts as inside.
    const auto at = reinterpret_cast<uintptr_t>(text);
    const auto begin = reinterpret_cast<uintptr_t>(chars);
    return text && at >= begin && at <= begin + length * sizeof(CharT);
}

// Matches do not overlap: "aa" occurs twice in "aaaa". patternLength must not be 0, or the search
// would never advance; callers rule out empty patterns first.
template <typename CharT> uint32_t CountIn(const CharT* text, const CharT* pattern, size_t patternLength)
{
    uint32_t count = 0;
    for (const CharT* p = Find(text, pattern); p; p = Find(p + patternLength, pattern))
        ++count;
    return count;
}

} // namespace

// Returns the address just past the header. The characters are uninitialised and no terminator is
// written, so the caller must do both.
template <typename CharT> CharT* BasicT<CharT>::AllocateStorage(uint32_t bytes)
{
    if (bytes == 0)
        return nullptr;
    // Widened before adding, so the header size cannot wrap a 32-bit count.
    void* block = Platform::AllocateAligned(size_t(bytes) + sizeof(BasicHeader), 16, __FILE__, __LINE__);
    if (!block)
        return nullptr;
    auto* header = static_cast<BasicHeader*>(block);
    header->capacity = bytes;
    header->length = 0;
    return reinterpret_cast<CharT*>(header + 1);
}

// Leaves mData as it was; callers must point it elsewhere at once.
template <typename CharT> void BasicT<CharT>::FreeStorage(CharT* chars)
{
    if (!chars)
        return;
    BasicHeader* header = HeaderOf(chars);
    if (header->capacity == 0)
        return; // the shared empty string is never freed
    Platform::Free(header);
}

template <typename CharT> void BasicT<CharT>::Free()
{
    FreeStorage(mData);
    mData = EmptyChars();
}

// Keeps the block and its capacity for reuse, whereas Free gives the block back.
template <typename CharT> void BasicT<CharT>::MakeEmpty() noexcept
{
    if (IsSharedEmpty())
        return; // nothing may write into the sentinel
    mData[0] = 0;
    HeaderOf(mData)->length = 0;
}

template <typename CharT> void BasicT<CharT>::Clear()
{
    MakeEmpty();
}

template <typename CharT> bool BasicT<CharT>::Assign(const CharT* text)
{
    size_t length = TextLength(text);
    // Checked before the length is narrowed to 32 bits below.
    if (BytesFor<CharT>(length) > kMaxCapacity)
    {
        Free();
        return false;
    }
    return Assign(text, uint32_t(length));
}

// Copies exactly length characters, including zeros after the first, so the caller must really
// have that many. A leading zero makes the string empty whatever the length.
template <typename CharT> bool BasicT<CharT>::Assign(const CharT* text, uint32_t length)
{
    if (!text || length == 0 || text[0] == 0)
    {
        MakeEmpty();
        return true;
    }
    const uint64_t bytes = BytesFor<CharT>(length);
    // The sentinel's capacity of 0 always fails this test, so the else branch never writes into
    // it.
    if (Capacity() < bytes)
    {
        CharT* fresh = bytes <= kMaxCapacity ? AllocateStorage(uint32_t(bytes)) : nullptr;
        if (!fresh)
        {
            // On failure the old text is dropped and the string is left empty, unlike in Append.
            Free();
            return false;
        }
        // The old block goes only after the copy, in case the text lies inside it.
        Platform::memcpy(fresh, text, size_t(length) * sizeof(CharT));
        FreeStorage(mData);
        mData = fresh;
    }
    else
    {
        // memmove, because the text may be a later part of this same string.
        Platform::memmove(mData, text, size_t(length) * sizeof(CharT));
    }
    mData[length] = 0;
    HeaderOf(mData)->length = length;
    return true;
}

template <typename CharT> bool BasicT<CharT>::Append(const CharT* text)
{
    size_t count = TextLength(text);
    if (count > UINT32_MAX)
        return false;
    return Append(text, uint32_t(count));
}

// On failure the string keeps its old text.
template <typename CharT> bool BasicT<CharT>::Append(const CharT* text, uint32_t count)
{
    if (count == 0 || !text)
        return true;
    const uint32_t length = Length();
    const uint64_t needed = BytesFor<CharT>(uint64_t(length) + count);
    if (needed > kMaxCapacity)
        return false;
    const size_t countBytes = size_t(count) * sizeof(CharT);
    if (Capacity() < needed)
    {
        // Doubling keeps repeated appends cheap. From 16 bytes, a need of 20 gives 32 and a need
        // of 40 gives 40; when doubling would pass the 32-bit limit, the exact need is used.
        uint64_t grown = 2 * uint64_t(Capacity());
        if (grown < needed)
            grown = needed;
        if (grown > kMaxCapacity)
            grown = needed;
        CharT* fresh = AllocateStorage(uint32_t(grown));
        if (!fresh)
            return false;
        Platform::memcpy(fresh, mData, size_t(length) * sizeof(CharT));
        Platform::memcpy(fresh + length, text, countBytes); // text may lie in the old block
        FreeStorage(mData);
        mData = fresh;
    }
    else
    {
        // Appending a string to itself works: count was fixed beforehand, so overwriting the old
        // terminator does no harm.
        Platform::memmove(mData + length, text, countBytes);
    }
    mData[length + count] = 0;
    HeaderOf(mData)->length = length + count;
    return true;
}

// n is in characters, and growth is exact, not doubled. Even Reserve(0) moves a shared empty
// string to its own block, since the terminator needs room.
template <typename CharT> bool BasicT<CharT>::Reserve(uint32_t n)
{
    const uint64_t bytes = BytesFor<CharT>(n);
    if (Capacity() >= bytes)
        return true;
    if (bytes > kMaxCapacity)
        return false;
    CharT* fresh = AllocateStorage(uint32_t(bytes));
    if (!fresh)
        return false;
    const uint32_t length = Length();
    Platform::memcpy(fresh, mData, BytesFor<CharT>(length)); // with the terminator
    HeaderOf(fresh)->length = length;
    FreeStorage(mData);
    mData = fresh;
    return true;
}

// Also shortens: when n is below the current length the loop does nothing and the new terminator
// cuts the text. Reserve has to come first, as it guarantees a block that may be written.
template <typename CharT> bool BasicT<CharT>::Resize(uint32_t n, CharT fill)
{
    if (!Reserve(n))
        return false;
    for (uint32_t i = Length(); i < n; ++i)
        mData[i] = fill;
    mData[n] = 0;
    HeaderOf(mData)->length = n;
    return true;
}

template <typename CharT> bool BasicT<CharT>::Printf(const char* format, ...) requires(sizeof(CharT) == 1)
{
    va_list args;
    va_start(args, format);
    const bool ok = PrintfV(format, args);
    va_end(args);
    return ok;
}

// Formats twice, once to measure and once to write. Every failure leaves the string empty.
template <typename CharT> bool BasicT<CharT>::PrintfV(const char* format, va_list args) requires(sizeof(CharT) == 1)
{
    if (!format)
    {
        MakeEmpty();
        return false;
    }
    // Measuring uses up an argument list, so it runs on a copy and args stays fresh for the
    // writing pass.
    va_list measure;
    va_copy(measure, args);
    const int count = Platform::vscprintf(format, measure);
    va_end(measure);
    // Zero is a successful empty result; a negative count is a formatting error.
    if (count <= 0)
    {
        MakeEmpty();
        return count == 0;
    }
    const uint64_t bytes = uint64_t(count) + 1;
    if (Capacity() >= bytes)
    {
        // The arguments may point into this very text, so format beside it, never over it.
        char small[512];
        // Results up to 511 characters use the stack buffer; longer ones take a temporary
        // allocation, released below.
        char* scratch = bytes <= sizeof(small) ? small : static_cast<char*>(Platform::Allocate(size_t(bytes)));
        if (!scratch)
        {
            Free();
            return false;
        }
        const int written = Platform::vsnprintf(scratch, size_t(bytes), format, args);
        if (written == count)
            Platform::memcpy(mData, scratch, size_t(bytes));
        if (scratch != small)
            Platform::Free(scratch);
        if (written != count)
        {
            MakeEmpty();
            return false;
        }
        HeaderOf(mData)->length = uint32_t(count);
        return true;
    }
    CharT* target = bytes <= kMaxCapacity ? AllocateStorage(uint32_t(bytes)) : nullptr;
    if (!target)
    {
        Free();
        return false;
    }
    // Into the new block first: the arguments may point into the old one.
    const int written = Platform::vsnprintf(target, size_t(bytes), format, args);
    FreeStorage(mData);
    mData = target;
    if (written != count)
    { // the arguments changed between measuring and writing
        MakeEmpty();
        return false;
    }
    HeaderOf(mData)->length = uint32_t(count);
    return true;
}

// The success flag is dropped, so a failed format looks the same as an empty result.
template <typename CharT> BasicT<CharT> BasicT<CharT>::Format(const char* format, ...) requires(sizeof(CharT) == 1)
{
    BasicT result;
    va_list args;
    va_start(args, format);
    result.PrintfV(format, args);
    va_end(args);
    return result;
}

// A null replacement deletes the matches, and an empty pattern changes nothing. Text that does not
// grow is rewritten in place; growing text goes to a new block or, if the capacity suffices, is
// spread out in place.
template <typename CharT> bool BasicT<CharT>::ReplaceAll(const CharT* pattern, const CharT* replacement)
{
    if (!pattern || !pattern[0] || IsEmpty())
        return true;

    // Working in place would overwrite a pattern or replacement taken from this string.
    const bool patternInside = LiesIn(pattern, mData, Length());
    const bool replacementInside = LiesIn(replacement, mData, Length());
    if (patternInside || replacementInside)
    {
        // These copies outlive the nested call, and they have their own blocks, so the call does
        // not come back here.
        BasicT patternCopy;
        BasicT replacementCopy;
        if ((patternInside && !patternCopy.Assign(pattern)) ||
            (replacementInside && !replacementCopy.Assign(replacement)))
            return false;
        return ReplaceAll(patternInside ? patternCopy.c_str() : pattern,
                          replacementInside ? replacementCopy.c_str() : replacement);
    }
    const CharT* end = mData + Length();

    const size_t patternLength = TextLength(pattern);
    const size_t replacementLength = TextLength(replacement);
    const size_t length = Length();

    if (replacementLength <= patternLength)
    {
        // One pass: everything behind the read position is still the original text.
        CharT* write = mData;
        const CharT* read = mData;
        for (const CharT* hit = Find(read, pattern); hit; hit = Find(read, pattern))
        {
            const size_t keep = size_t(hit - read);
            // Both ranges lie in the same buffer and may overlap.
            if (write != read)
                Platform::memmove(write, read, keep * sizeof(CharT));
            write += keep;
            if (replacementLength)
                Platform::memcpy(write, replacement, replacementLength * sizeof(CharT));
            write += replacementLength;
            read = hit + patternLength;
        }
        // The positions are still equal if nothing matched or both lengths are the same; then the
        // tail, terminator and length are already right. Replacing "--" by "-" in "a--b" ends with
        // write at 2 and read at 3, so "b" moves down one and the length becomes 3.
        if (write != read)
        {
            const size_t tail = size_t(end - read);
            Platform::memmove(write, read, tail * sizeof(CharT));
            write += tail;
            *write = 0;
            HeaderOf(mData)->length = uint32_t(write - mData);
        }
        return true;
    }

    const uint32_t occurrences = CountIn(mData, pattern, patternLength);
    if (occurrences == 0)
        return true;
    // Replacing "-" by " - " in "a-b-c" gives 5 + 2 * 2 = 9 characters.
    const uint64_t newLength = length + uint64_t(replacementLength - patternLength) * occurrences;
    const uint64_t bytes = BytesFor<CharT>(newLength);
    if (bytes > kMaxCapacity)
        return false;

    if (Capacity() < bytes)
    {
        CharT* fresh = AllocateStorage(uint32_t(bytes));
        if (!fresh)
            return false;
        CharT* write = fresh;
        const CharT* read = mData;
        for (const CharT* hit = Find(read, pattern); hit; hit = Find(read, pattern))
        {
            const size_t keep = size_t(hit - read);
            Platform::memcpy(write, read, keep * sizeof(CharT));
            write += keep;
            Platform::memcpy(write, replacement, replacementLength * sizeof(CharT));
            write += replacementLength;
            read = hit + patternLength;
        }
        Platform::memcpy(write, read, BytesFor<CharT>(size_t(end - read))); // with the terminator
        HeaderOf(fresh)->length = uint32_t(newLength);
        FreeStorage(mData);
        mData = fresh;
        return true;
    }

    // Enough room: open a gap at each occurrence by moving the tail right.
    size_t current = length;
    CharT* cursor = mData;
    for (CharT* hit = const_cast<CharT*>(Find(cursor, pattern)); hit; hit = const_cast<CharT*>(Find(cursor, pattern)))
    {
        const size_t at = size_t(hit - mData);
        // Moves everything after the match, terminator included, before the gap is filled. In
        // "a-b-c" the first match is at 1, so 5 - 1 - 1 = 3 characters and the terminator shift
        // right by two.
        Platform::memmove(hit + replacementLength, hit + patternLength, BytesFor<CharT>(current - at - patternLength));
        Platform::memcpy(hit, replacement, replacementLength * sizeof(CharT));
        current += replacementLength - patternLength;
        // Skips the inserted text, so replacing "a" by "aa" does not match its own output and loop
        // forever.
        cursor = hit + replacementLength;
    }
    HeaderOf(mData)->length = uint32_t(current);
    return true;
}

template <typename CharT> bool BasicT<CharT>::operator==(const BasicT& other) const noexcept
{
    const uint32_t length = Length();
    return length == other.Length() && Platform::memcmp(mData, other.mData, size_t(length) * sizeof(CharT)) == 0;
}

// A null text equals an empty string. mData then stands in so that memcmp gets a valid pointer for
// its zero bytes.
template <typename CharT> bool BasicT<CharT>::operator==(const CharT* text) const noexcept
{
    const size_t length = TextLength(text);
    return length == Length() && Platform::memcmp(mData, text ? text : mData, length * sizeof(CharT)) == 0;
}

// The member definitions live in this source file, so these two instantiations are what other
// sources link against.
template class BasicT<char>;
template class BasicT<char16_t>;

uint32_t CountOccurrences(const char* text, const char* pattern)
{
    // An empty pattern must be stopped here, because CountIn could not move past it.
    if (!text || !pattern || !pattern[0])
        return 0;
    return CountIn(text, pattern, TextLength(pattern));
}

uint32_t CountOccurrences(const char16_t* text, const char16_t* pattern)
{
    if (!text || !pattern || !pattern[0])
        return 0;
    return CountIn(text, pattern, TextLength(pattern));
}

} // namespace String

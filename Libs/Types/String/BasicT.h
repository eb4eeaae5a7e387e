#pragma once
// The engine's growable heap string. The value is a single pointer to the characters; the
// capacity (bytes) and length (characters) live in an 8-byte header just before them, so the
// gameplay library can share strings with the program by layout. An empty string points at one
// process-wide sentinel and costs no allocation.

#include <cstdarg>
#include <cstdint>

// The shared empty string: header {0, 0} followed by a zero character (also a zero UTF-16
// unit). Exported from the executable so a loaded gameplay library resolves the same object.
extern "C" __attribute__((visibility("default"))) char* EXP_GetEmptyBasicString() noexcept;

namespace String
{

// Lies in the 8 bytes before the first character of every BasicT (and of the sentinel).
struct BasicHeader
{
    uint32_t capacity; // bytes of character storage, terminator included
    uint32_t length;   // characters, without the terminator
};
static_assert(sizeof(BasicHeader) == 8, "the header layout is shared with the gameplay library");

// CharT is char (UTF-8) or char16_t (UTF-16). Capacities are in bytes for both, so a wide
// string of n characters needs 2n + 2 bytes. Operations that cannot get memory report false:
// assignments and Printf then leave the shared empty string, Append, Reserve, Resize and
// ReplaceAll leave the string as it was. Not thread-safe.
template <typename CharT> class BasicT
{
    static_assert(sizeof(CharT) == 1 || sizeof(CharT) == 2, "narrow or UTF-16 text only");

public:
    using CharType = CharT;

    BasicT() noexcept : mData(EmptyChars()) {}
    explicit BasicT(const CharT* text) : BasicT() { Assign(text); }
    BasicT(const CharT* text, uint32_t length) : BasicT() { Assign(text, length); }
    BasicT(const BasicT& other) : BasicT() { Assign(other.mData, other.Length()); }
    BasicT(BasicT&& other) noexcept : mData(other.mData) { other.mData = EmptyChars(); }
    BasicT& operator=(const BasicT& other)
    {
        if (this != &other)
            Assign(other.mData, other.Length());
        return *this;
    }
    BasicT& operator=(BasicT&& other) noexcept
    {
        Swap(*this, other); // our old storage leaves with `other`
        return *this;
    }
    ~BasicT() { Free(); }

    // Raw storage: a block of bytes + 8 with the capacity recorded and length 0. Returns the
    // character pointer, or null when the heap refuses (or bytes is 0: a block must hold at least
    // a terminator). FreeStorage ignores null and the sentinel.
    static CharT* AllocateStorage(uint32_t bytes);
    static void FreeStorage(CharT* chars);

    // Releases the storage and returns to the shared empty string.
    void Free();

    bool Assign(const CharT* text);
    bool Assign(const CharT* text, uint32_t length);
    bool Append(const CharT* text);
    bool Append(const CharT* text, uint32_t count);
    bool AssignWide(const char16_t* text) requires(sizeof(CharT) == 2) { return Assign(text); }
    bool AssignWide(const char16_t* text, uint32_t count) requires(sizeof(CharT) == 2) { return Assign(text, count); }
    bool AppendWide(const char16_t* text, uint32_t count) requires(sizeof(CharT) == 2) { return Append(text, count); }

    // Makes room for n characters plus the terminator; the content is kept.
    bool Reserve(uint32_t n);
    // Length becomes n: new characters are `fill`, a smaller n cuts the text.
    bool Resize(uint32_t n, CharT fill);
    // Empties the text but keeps the storage.
    void Clear();

    bool Printf(const char* format, ...) requires(sizeof(CharT) == 1) __attribute__((format(printf, 2, 3)));
    bool PrintfV(const char* format, va_list args) requires(sizeof(CharT) == 1);
    static BasicT Format(const char* format, ...) requires(sizeof(CharT) == 1) __attribute__((format(printf, 1, 2)));

    // Replaces every non-overlapping occurrence, left to right; inserted text is never scanned
    // again. A null or empty replacement deletes the occurrences.
    bool ReplaceAll(const CharT* pattern, const CharT* replacement);

    static void Swap(BasicT& a, BasicT& b) noexcept
    {
        CharT* t = a.mData;
        a.mData = b.mData;
        b.mData = t;
    }

    const CharT* c_str() const noexcept { return mData; }
    // Writable characters: only the first Capacity() bytes, and never while IsSharedEmpty().
    CharT* Data() noexcept { return mData; }
    uint32_t Length() const noexcept { return GetHeader()->length; }
    uint32_t Capacity() const noexcept { return GetHeader()->capacity; }
    bool IsEmpty() const noexcept { return Length() == 0; }
    // Real storage always has a capacity of at least one terminator; only the sentinel has 0.
    bool IsSharedEmpty() const noexcept { return Capacity() == 0; }
    CharT operator[](uint32_t i) const noexcept { return mData[i]; }

    bool operator==(const BasicT& other) const noexcept;
    bool operator==(const CharT* text) const noexcept;

private:
    static CharT* EmptyChars() noexcept { return reinterpret_cast<CharT*>(EXP_GetEmptyBasicString()); }
    const BasicHeader* GetHeader() const noexcept
    {
        return reinterpret_cast<const BasicHeader*>(reinterpret_cast<const char*>(mData) - sizeof(BasicHeader));
    }
    void MakeEmpty() noexcept;

    CharT* mData;
};

extern template class BasicT<char>;
extern template class BasicT<char16_t>;

using Basic = BasicT<char>;
using BasicWide = BasicT<char16_t>;

// Non-overlapping occurrences of pattern in text, scanning left to right; 0 for a null or empty
// pattern.
uint32_t CountOccurrences(const char* text, const char* pattern);
uint32_t CountOccurrences(const char16_t* text, const char16_t* pattern);

} // namespace String

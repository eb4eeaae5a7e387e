#pragma once
// Fixed-capacity strings held inline: a pointer to the buffer's own characters, a 32-bit
// length, then the characters. Records that carry such strings are copied by value, so the
// pointer always refers to the object's own array (copies re-aim it). A text that does not
// fit is cut to capacity - 1 characters and the operation reports false. Printf's arguments
// must not point into the buffer it writes.

#include <cstdarg>
#include <cstdint>

namespace String
{

template <typename CharT> class BaseT
{
    static_assert(sizeof(CharT) == 1 || sizeof(CharT) == 2, "narrow or UTF-16 text only");

public:
    const CharT* c_str() const noexcept { return mData; }
    CharT* Data() noexcept { return mData; }
    uint32_t Length() const noexcept { return mLength; }
    bool IsEmpty() const noexcept { return mLength == 0; }

protected:
    explicit BaseT(CharT* storage) noexcept : mData(storage), mLength(0) { storage[0] = 0; }
    BaseT(const BaseT&) = delete;
    BaseT& operator=(const BaseT&) = delete;
    ~BaseT() = default;

    // The bounded work of every Buffer<N>; capacity counts the terminator.
    bool AssignText(const CharT* text, uint32_t capacity); // zero-terminated text
    bool AssignBounded(const CharT* text, uint32_t length, uint32_t capacity);
    bool AppendText(const CharT* text, uint32_t capacity); // zero-terminated text
    bool AppendBounded(const CharT* text, uint32_t length, uint32_t capacity);
    bool PrintfBounded(uint32_t capacity, const char* format, va_list args) requires(sizeof(CharT) == 1);
    void ClearText() noexcept
    {
        mData[0] = 0;
        mLength = 0;
    }

    CharT* mData;
    uint32_t mLength;
};

extern template class BaseT<char>;
extern template class BaseT<char16_t>;

using Base = BaseT<char>;
using WideBase = BaseT<char16_t>;

// N characters of storage, so at most N - 1 characters of text. Tag tells apart otherwise equal
// buffers (for example Buffer<256, 0>); it has no effect on behaviour.
template <uint32_t N, int Tag = 0, typename CharT = char> class Buffer : public BaseT<CharT>
{
    static_assert(N >= 1, "room for the terminator");

public:
    Buffer() noexcept : BaseT<CharT>(mChars) {}
    explicit Buffer(const CharT* text) : Buffer() { Assign(text); }
    Buffer(const Buffer& other) : Buffer() { AssignN(other.c_str(), other.Length()); }
    Buffer& operator=(const Buffer& other)
    {
        if (this != &other)
            AssignN(other.c_str(), other.Length());
        return *this;
    }

    static constexpr uint32_t Capacity() noexcept { return N; }

    // A null text counts as empty.
    bool Assign(const CharT* text) { return this->AssignText(text, N); }
    bool AssignN(const CharT* text, uint32_t length) { return this->AssignBounded(text, length, N); }
    bool Append(const CharT* text) { return this->AppendText(text, N); }
    bool Append(const CharT* text, uint32_t length) { return this->AppendBounded(text, length, N); }
    bool Printf(const char* format, ...) requires(sizeof(CharT) == 1) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        const bool ok = this->PrintfBounded(N, format, args);
        va_end(args);
        return ok;
    }
    bool PrintfV(const char* format, va_list args) requires(sizeof(CharT) == 1)
    {
        return this->PrintfBounded(N, format, args);
    }
    void Clear() noexcept { this->ClearText(); }

private:
    // Kept 8-aligned so the characters start right after the padded base on every compiler.
    alignas(8) CharT mChars[N];
};

template <uint32_t N, int Tag = 0> using WideBuffer = Buffer<N, Tag, char16_t>;

} // namespace String

#include "Types/String/Tokenizer.h"

#include <cstring>

#include "Platform/CString.h"
#include "Platform/Memory.h"

namespace String
{

Tokenizer::Tokenizer() noexcept : mDelimiters(nullptr)
{
    mDelimiters = mDelimiterStorage.c_str();
}

Tokenizer::~Tokenizer()
{
    if (mOwns)
        Platform::Free(mData);
}

bool Tokenizer::SetText(const char* text)
{
    return SetText(text, text ? uint32_t(::strnlen(text, size_t(INT32_MAX))) : 0);
}

bool Tokenizer::SetText(const char* text, uint32_t length)
{
    if (!text)
        length = 0;
    const bool tooLong = length >= uint32_t(INT32_MAX); // the length is kept in 32 signed bits
    if (tooLong)
        length = 0;
    const uint32_t bytes = length + 1;
    if (!mData || !mOwns || mCapacity < bytes)
    {
        char* fresh = static_cast<char*>(Platform::AllocateAligned(bytes, 16, __FILE__, __LINE__));
        if (!fresh)
        {
            if (mData && mOwns)
            { // keep the block, drop the old text
                mData[0] = 0;
                mLength = 0;
            }
            else
            {
                mData = nullptr;
                mLength = 0;
            }
            return false;
        }
        if (length)
            Platform::memcpy(fresh, text, length); // before the old block goes
        if (mOwns)
            Platform::Free(mData);
        mData = fresh;
        mCapacity = bytes;
        mOwns = true;
    }
    else if (length)
    {
        Platform::memmove(mData, text, length);
    }
    mData[length] = 0;
    mLength = int32_t(length);
    return !tooLong;
}

void Tokenizer::SetDelimiters(const char* set)
{
    SetDelimiters(set, false);
}

void Tokenizer::SetDelimiters(const char* set, bool keep)
{
    if (keep && set)
    {
        mDelimiters = set;
        return;
    }
    mDelimiterStorage.Assign(set); // on failure the set is empty: no delimiters
    mDelimiters = mDelimiterStorage.c_str();
}

bool Tokenizer::IsDelimiter(char c) const noexcept
{
    return c != 0 && Platform::strchr(mDelimiters, c) != nullptr;
}

Tokenizer::Iterator Tokenizer::Begin(int32_t mode)
{
    Iterator it;
    if (!mData)
        return it;
    it.mTokenizer = this;
    it.mMode = mode == SkipEmpty ? SkipEmpty : KeepEmpty;
    it.mCursor = -1;
    it.Advance();
    return it;
}

Tokenizer::Iterator Tokenizer::ReverseBegin(int32_t mode)
{
    Iterator it;
    if (!mData || mLength == 0)
        return it;
    it.mTokenizer = this;
    it.mMode = mode == SkipEmpty ? SkipEmpty : KeepEmpty;
    it.mBackward = true;
    it.mCursor = mLength;
    // A forward walk stops when the text ends right after a delimiter; drop that empty token too.
    if (it.mMode == KeepEmpty && IsDelimiter(mData[mLength - 1]))
        it.mCursor = mLength - 1;
    it.Advance();
    return it;
}

void Tokenizer::Iterator::Advance()
{
    if (!mTokenizer)
    {
        mToken = nullptr;
        return;
    }
    if (mBackward)
    {
        AdvanceBackward();
        return;
    }
    const Tokenizer& owner = *mTokenizer;
    char* data = owner.mData;
    const int32_t length = owner.mLength;
    int32_t start = mCursor + 1;
    if (mMode == SkipEmpty)
        while (start < length && owner.IsDelimiter(data[start]))
            ++start;
    if (start >= length)
    {
        mToken = nullptr;
        mCursor = length;
        return;
    }
    int32_t scan = mMode == SkipEmpty ? start + 1 : start;
    while (scan < length && !owner.IsDelimiter(data[scan]))
        ++scan;
    if (scan < length)
        data[scan] = 0;
    mCursor = scan;
    mToken = data + start;
}

void Tokenizer::Iterator::AdvanceBackward()
{
    const Tokenizer& owner = *mTokenizer;
    char* data = owner.mData;
    int32_t end = mCursor;
    if (mMode == SkipEmpty)
        while (end > 0 && owner.IsDelimiter(data[end - 1]))
            --end;
    if (end < 0 || (mMode == SkipEmpty && end == 0))
    {
        mToken = nullptr;
        mCursor = -1;
        return;
    }
    int32_t start = end;
    while (start > 0 && !owner.IsDelimiter(data[start - 1]))
        --start;
    if (end < owner.mLength)
        data[end] = 0;
    mToken = data + start;
    // Keep-empty: the delimiter before the token ends the next one. Skip-empty: the run of
    // delimiters before it is skipped next time.
    mCursor = mMode == SkipEmpty ? start : start - 1;
}

} // namespace String

#pragma once
// Splits a private copy of a text at any of a set of delimiter characters. Each token is
// terminated in place inside the copy, so walking the tokens consumes it: a second walk needs
// SetText again. Not thread-safe.

#include <cstdint>

#include "Types/String/BasicT.h"

namespace String
{

class Tokenizer
{
public:
    enum Mode : int32_t
    {
        SkipEmpty = 0, // runs of delimiters separate tokens; no empty tokens
        KeepEmpty = 1, // every delimiter ends a token; adjacent delimiters give empty tokens
    };

    // Walks forward (from Begin) or backward (from ReverseBegin). The token is null at the end.
    // Valid while the tokenizer lives and until its next SetText.
    class Iterator
    {
    public:
        Iterator() noexcept = default;

        const char* operator*() const noexcept { return mToken; }
        const char* Token() const noexcept { return mToken; }
        bool IsEnd() const noexcept { return mToken == nullptr; }
        Iterator& operator++()
        {
            Advance();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            Advance();
            return before;
        }
        bool operator==(const Iterator& other) const noexcept { return mToken == other.mToken; }

    private:
        friend class Tokenizer;
        void Advance();
        void AdvanceBackward();

        char* mToken = nullptr;
        // Forward: index of the character that ended the last token (-1 before the first).
        // Backward: index one past the next token, -1 when none is left.
        int32_t mCursor = -1;
        Tokenizer* mTokenizer = nullptr;
        int32_t mMode = SkipEmpty;
        bool mBackward = false;
    };

    Tokenizer() noexcept;
    ~Tokenizer();
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    // Copies the text (a null text counts as empty). False when no memory could be had; the
    // tokenizer then holds the empty text.
    bool SetText(const char* text);
    bool SetText(const char* text, uint32_t length);

    // A zero-terminated set of delimiter characters, copied. With keep, a non-null set is used
    // where it lies and must outlive the tokenizer's use of it.
    void SetDelimiters(const char* set);
    void SetDelimiters(const char* set, bool keep);

    // Any mode other than SkipEmpty keeps empty tokens. End() when no text was set.
    Iterator Begin(int32_t mode = SkipEmpty);
    // The same tokens as Begin(mode), last first.
    Iterator ReverseBegin(int32_t mode = SkipEmpty);
    static Iterator End() noexcept { return Iterator(); }

    const char* GetDelimiters() const noexcept { return mDelimiters; }
    int32_t GetLength() const noexcept { return mLength; }

private:
    bool IsDelimiter(char c) const noexcept;

    char* mData = nullptr;
    const char* mDelimiters;
    int32_t mLength = 0;
    uint32_t mCapacity = 0;
    BasicT<char> mDelimiterStorage;
    bool mOwns = false;
};

} // namespace String

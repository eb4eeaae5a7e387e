#pragma once
// A key text with its FNV-1a hash. Keys over literal text refer to it; keys made at run time
// own a heap copy. A copy that cannot be had leaves the key empty (see isComplete).
#include <cstddef>
#include <cstdint>

#include "Platform/TextHash.h"

namespace tamber {

class string;

class staticstring {
public:
    // Marks the compile-time constructor of the key table's constants.
    struct KeyText {};

    staticstring() = default;
    // A key over constant text, hashed by the compiler: a constinit constant needs no code
    // before main and no start-up order.
    template <size_t N>
    consteval staticstring(KeyText, const char (&keyText)[N])
        : text(N > 1 ? keyText : kEmpty), length(N - 1),
          hash(N > 1 ? Platform::HashBytesFNV1aConstexpr(keyText, N - 1) : 0)
    {
    }
    // Owns a copy of the text (null counts as empty).
    explicit staticstring(const char* text);
    // Owns a copy of exactly length bytes (the text needs no NUL of its own).
    staticstring(const char* bytes, uint64_t length);
    staticstring(const staticstring& other);
    staticstring& operator=(const staticstring& other);
    // constexpr, so the key table's constants are destroyed as constants: no exit-time code.
    // A key that owns no text has nothing to give back.
    constexpr ~staticstring()
    {
        if (owned != 0)
            Release();
    }

    // Refers to text that outlives the key (literals): no copy is taken.
    static staticstring literal(const char* text);
    static const staticstring& GetEmpty();
    // FNV-1a 32 of the bytes; 0 for the empty text.
    static uint32_t hashOf(const char* text, uint64_t length);

    void Release();
    string urlEncode() const;

    const char* c_str() const { return text; }
    uint64_t size() const { return length; }
    uint32_t getHash() const { return hash; }
    bool isOwned() const { return owned != 0; }
    // False when a copy of a non-empty text came out empty for want of memory.
    bool isComplete() const { return !failed; }

    // Byte order of the texts (strcmp's); the hash takes no part.
    bool operator<(const staticstring& other) const;
    bool operator==(const staticstring& other) const;

private:
    void copyFrom(const char* source, uint64_t sourceLength, uint32_t sourceHash);

    const char* text = kEmpty;
    uint64_t length = 0;
    uint32_t hash = 0;
    uint8_t owned = 0;
    bool failed = false;

    static const char kEmpty[1];
};

} // namespace tamber

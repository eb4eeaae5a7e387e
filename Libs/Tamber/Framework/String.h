#pragma once
// The SDK's owning text. Memory comes from the SDK memory functions; a string whose buffer
// cannot be had stays as it was (empty for a new one) and the operation reports false.
#include <cstdarg>
#include <cstdint>

namespace tamber {

// The shared empty text: a read-only zero byte that is never freed.
extern const char kEmptyText[1];

class string {
public:
    string() = default;
    string(const char* text); // NOLINT: built from C texts everywhere
    string(const char* bytes, uint64_t length);
    string(const string& other);
    string(string&& other) noexcept;
    string& operator=(const string& other);
    string& operator=(string&& other) noexcept;
    virtual ~string();

    // Room for n characters on an emptied string; n = 0 keeps the shared empty text.
    bool allocate(uint64_t n);
    // Sets the length; grows the buffer as the SDK does (exactly at first, then by 1.618,
    // at least 4), keeping the text when asked. False (and nothing changed) when a buffer
    // cannot be had or the size would overflow.
    bool Resize(uint64_t newLength, bool keep);
    bool assign(const char* bytes, uint64_t length);
    // Room for n characters, the text kept; false (nothing changed) when no buffer can be had.
    bool reserve(uint64_t n);
    void clear();

    static string format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static string formatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
    int64_t toInt64() const;
    // The same two parses as toInt64 (unsigned decimal, else a real in the C form), 0.0 when neither
    // takes the whole text.
    double toDouble() const;

    string append(const char* bytes, uint64_t count) const;
    string prepend(const char* text) const;
    string& appendBytes(const char* bytes, uint64_t count);
    bool appendChar(char c);
    string toLower() const;
    string urlEncode() const;

    const char* c_str() const { return data; }
    uint64_t size() const { return length; }
    bool empty() const { return length == 0; }
    uint64_t getCapacity() const { return capacity; }
    // Byte order of the texts (strcmp's), for map keys.
    bool operator<(const string& other) const;
    bool operator==(const string& other) const;

private:
    void freeBuffer();
    bool reallocate(uint64_t newCapacity, bool keep);

    char* data = const_cast<char*>(kEmptyText);
    uint64_t length = 0;
    uint64_t capacity = 0;
};

// A heap copy (SDK memory) of a C text; null for null or when no memory could be had.
char* duplicateString(const char* text);
// Formats into a caller buffer of bufferSize bytes, at most maxCount characters; the count
// written, or -1 when the result was cut or formatting failed (the buffer then ends with NUL).
int formatToBuffer(char* buffer, uint64_t bufferSize, uint64_t maxCount, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The SDK's growth of a buffer holding needed bytes: max(4, floor(needed * 1.618)) in double
// precision; 0 when the result would not fit 64 bits.
uint64_t grownCapacity(uint64_t needed);

} // namespace tamber

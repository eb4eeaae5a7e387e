#include "Tamber/Framework/String.h"

#include <charconv>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Tamber/Framework/Memory.h"
#include "Tamber/Framework/Utility.h"

namespace tamber {

const char kEmptyText[1] = {0};

uint64_t grownCapacity(uint64_t needed)
{
    const double grown = std::floor(static_cast<double>(needed) * 1.618);
    if (!(grown < 18446744073709551616.0))
        return 0;
    const auto capacity = static_cast<uint64_t>(grown);
    return capacity < 4 ? 4 : capacity;
}

string::string(const char* text)
{
    if (text != nullptr)
        assign(text, std::strlen(text));
}

string::string(const char* bytes, uint64_t count)
{
    assign(bytes, count);
}

string::string(const string& other)
{
    assign(other.data, other.length);
}

string::string(string&& other) noexcept : data(other.data), length(other.length), capacity(other.capacity)
{
    other.data = const_cast<char*>(kEmptyText);
    other.length = 0;
    other.capacity = 0;
}

string& string::operator=(const string& other)
{
    if (this != &other)
        assign(other.data, other.length);
    return *this;
}

string& string::operator=(string&& other) noexcept
{
    if (this != &other) {
        freeBuffer();
        data = other.data;
        length = other.length;
        capacity = other.capacity;
        other.data = const_cast<char*>(kEmptyText);
        other.length = 0;
        other.capacity = 0;
    }
    return *this;
}

string::~string()
{
    freeBuffer();
}

void string::freeBuffer()
{
    if (capacity != 0)
        freeMemory(data);
    data = const_cast<char*>(kEmptyText);
    length = 0;
    capacity = 0;
}

void string::clear()
{
    freeBuffer();
}

bool string::allocate(uint64_t n)
{
    freeBuffer();
    if (n == 0)
        return true;
    if (n == UINT64_MAX)
        return false;
    auto* buffer = static_cast<char*>(allocateWithRetry(n + 1));
    if (buffer == nullptr)
        return false;
    buffer[0] = '\0';
    data = buffer;
    capacity = n + 1;
    return true;
}

bool string::reallocate(uint64_t newCapacity, bool keep)
{
    auto* buffer = static_cast<char*>(allocateWithRetry(newCapacity));
    if (buffer == nullptr)
        return false;
    if (keep && length != 0)
        std::memcpy(buffer, data, length);
    if (capacity != 0)
        freeMemory(data);
    data = buffer;
    capacity = newCapacity;
    return true;
}

bool string::reserve(uint64_t n)
{
    if (n >= UINT64_MAX - 1)
        return false;
    if (n + 1 <= capacity)
        return true;
    if (!reallocate(n + 1, true))
        return false;
    data[length] = '\0';
    return true;
}

bool string::Resize(uint64_t newLength, bool keep)
{
    if (newLength == UINT64_MAX)
        return false;
    const uint64_t needed = newLength + 1;
    // An empty text needs no buffer of its own.
    if (newLength == 0 && capacity == 0)
        return true;
    if (needed > capacity) {
        const uint64_t newCapacity = capacity == 0 ? needed : grownCapacity(needed);
        if (newCapacity == 0 || !reallocate(newCapacity, keep))
            return false;
    }
    length = newLength;
    if (capacity != 0)
        data[length] = '\0';
    return true;
}

bool string::assign(const char* bytes, uint64_t count)
{
    if (bytes == nullptr)
        count = 0;
    // The source may be this string's own text: copy it before a new buffer replaces it.
    if (count != 0 && bytes >= data && bytes < data + capacity) {
        string copy(bytes, count);
        if (copy.length != count)
            return false;
        *this = static_cast<string&&>(copy);
        return true;
    }
    if (!Resize(count, false)) {
        freeBuffer();
        return false;
    }
    if (count != 0)
        std::memcpy(data, bytes, count);
    return true;
}

string string::formatV(const char* format, va_list args)
{
    string result;
    if (format == nullptr)
        return result;
    va_list measure;
    va_copy(measure, args);
    const int count = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (count <= 0 || !result.Resize(static_cast<uint64_t>(count), false))
        return result;
    std::vsnprintf(result.data, result.capacity, format, args);
    return result;
}

string string::format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    string result = formatV(format, args);
    va_end(args);
    return result;
}

int64_t string::toInt64() const
{
    if (length == 0)
        return 0;
    const char* end = nullptr;
    char* stop = nullptr;
    errno = 0;
    const unsigned long long whole = std::strtoull(data, &stop, 10);
    end = stop;
    if (errno == 0 && end != data && *end == '\0')
        return static_cast<int64_t>(whole);
    errno = 0;
    const double number = std::strtod(data, &stop);
    if (stop == data || *stop != '\0' || !std::isfinite(number))
        return 0;
    // Truncated toward zero; values outside int64 are clamped rather than left undefined.
    if (number >= 9223372036854775807.0)
        return INT64_MAX;
    if (number <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(number);
}

double string::toDouble() const
{
    if (length == 0)
        return 0.0;
    char* stop = nullptr;
    errno = 0;
    const unsigned long long whole = std::strtoull(data, &stop, 10);
    if (errno == 0 && stop != data && *stop == '\0')
        return static_cast<double>(static_cast<int64_t>(whole));
    // from_chars reads the C form whatever the process locale.
    double number = 0.0;
    const char* end = data + length;
    const auto parsed = std::from_chars(data, end, number);
    if (parsed.ec != std::errc() || parsed.ptr != end)
        return 0.0;
    return number;
}

string string::append(const char* bytes, uint64_t count) const
{
    string result(*this);
    if (count != 0 && bytes != nullptr)
        result.appendBytes(bytes, count);
    return result;
}

string string::prepend(const char* text) const
{
    if (text == nullptr || *text == '\0')
        return *this;
    string result(text);
    result.appendBytes(data, length);
    return result;
}

string& string::appendBytes(const char* bytes, uint64_t count)
{
    if (bytes == nullptr || count == 0)
        return *this;
    if (count >= UINT64_MAX - length)
        return *this;
    const uint64_t newLength = length + count;
    if (capacity < newLength + 1) {
        const uint64_t newCapacity = grownCapacity(newLength + 1);
        if (newCapacity == 0)
            return *this;
        auto* buffer = static_cast<char*>(allocateWithRetry(newCapacity));
        if (buffer == nullptr)
            return *this;
        if (length != 0)
            std::memcpy(buffer, data, length);
        std::memcpy(buffer + length, bytes, count);
        if (capacity != 0)
            freeMemory(data);
        data = buffer;
        capacity = newCapacity;
    } else {
        std::memmove(data + length, bytes, count);
    }
    length = newLength;
    data[length] = '\0';
    return *this;
}

bool string::appendChar(char c)
{
    const uint64_t oldLength = length;
    if (!Resize(length + 1, true))
        return false;
    data[oldLength] = c;
    return true;
}

string string::toLower() const
{
    string result(*this);
    if (result.length != length)
        return result;
    for (uint64_t i = 0; i < result.length; ++i)
        result.data[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(result.data[i])));
    return result;
}

string string::urlEncode() const
{
    string result;
    Utility::urlencode(data, length, result);
    return result;
}

bool string::operator<(const string& other) const
{
    return std::strcmp(data, other.data) < 0;
}

bool string::operator==(const string& other) const
{
    return length == other.length && std::memcmp(data, other.data, length) == 0;
}

char* duplicateString(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t count = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(allocateWithRetry(count));
    if (copy != nullptr)
        std::memcpy(copy, text, count);
    return copy;
}

int formatToBuffer(char* buffer, uint64_t bufferSize, uint64_t maxCount, const char* format, ...)
{
    if (buffer == nullptr || bufferSize == 0)
        return -1;
    buffer[0] = '\0';
    if (format == nullptr)
        return -1;
    const uint64_t room = maxCount < bufferSize - 1 ? maxCount : bufferSize - 1;
    va_list args;
    va_start(args, format);
    const int count = std::vsnprintf(buffer, room + 1, format, args);
    va_end(args);
    if (count < 0 || static_cast<uint64_t>(count) > room) {
        buffer[room] = '\0';
        return -1;
    }
    return count;
}

} // namespace tamber

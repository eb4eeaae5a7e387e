#include "Tamber/Framework/StaticString.h"

#include <cstring>

#include "Platform/TextHash.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Framework/String.h"
#include "Tamber/Framework/Utility.h"

namespace tamber {

const char staticstring::kEmpty[1] = {0};

uint32_t staticstring::hashOf(const char* bytes, uint64_t count)
{
    if (bytes == nullptr || count == 0)
        return 0;
    return Platform::HashBytesFNV1a(bytes, count);
}

void staticstring::copyFrom(const char* source, uint64_t sourceLength, uint32_t sourceHash)
{
    text = kEmpty;
    length = 0;
    hash = 0;
    owned = 0;
    failed = false;
    auto* copy = static_cast<char*>(allocateWithRetry(sourceLength + 1));
    if (copy == nullptr) {
        failed = sourceLength != 0;
        return;
    }
    std::memcpy(copy, source, sourceLength);
    copy[sourceLength] = '\0';
    text = copy;
    length = sourceLength;
    hash = sourceHash;
    owned = 1;
}

staticstring::staticstring(const char* source)
{
    if (source == nullptr)
        return;
    const uint64_t sourceLength = std::strlen(source);
    // Even "" gets its own one-byte copy, as every run-time key owns its text.
    copyFrom(source, sourceLength, hashOf(source, sourceLength));
}

staticstring::staticstring(const char* bytes, uint64_t count)
{
    if (bytes == nullptr)
        return;
    copyFrom(bytes, count, hashOf(bytes, count));
}

staticstring staticstring::literal(const char* source)
{
    staticstring key;
    if (source != nullptr) {
        key.text = source;
        key.length = std::strlen(source);
        key.hash = hashOf(source, key.length);
    }
    return key;
}

staticstring::staticstring(const staticstring& other)
    : text(other.text), length(other.length), hash(other.hash), owned(0), failed(other.failed)
{
    if (other.owned != 0 && other.text != kEmpty)
        copyFrom(other.text, other.length, other.hash);
}

staticstring& staticstring::operator=(const staticstring& other)
{
    if (this == &other)
        return *this;
    Release();
    if (other.owned != 0 && other.text != kEmpty) {
        copyFrom(other.text, other.length, other.hash);
    } else {
        text = other.text;
        length = other.length;
        hash = other.hash;
        failed = other.failed;
    }
    return *this;
}

void staticstring::Release()
{
    if (owned != 0 && text != kEmpty)
        freeMemory(const_cast<char*>(text));
    text = kEmpty;
    length = 0;
    hash = 0;
    owned = 0;
}

const staticstring& staticstring::GetEmpty()
{
    static const staticstring empty;
    return empty;
}

string staticstring::urlEncode() const
{
    string result;
    Utility::urlencode(text, length, result);
    return result;
}

bool staticstring::operator<(const staticstring& other) const
{
    return std::strcmp(text, other.text) < 0;
}

bool staticstring::operator==(const staticstring& other) const
{
    return length == other.length && std::memcmp(text, other.text, length) == 0;
}

} // namespace tamber

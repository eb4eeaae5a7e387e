#include "Tamber/Framework/Utility.h"

#include <cctype>
#include <climits>
#include <cstring>

#include "Platform/Hash/MD5.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/String.h"

namespace tamber::Utility {
namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool IsHexDigit(unsigned char c)
{
    if (std::isdigit(c))
        return true;
    const int lower = std::tolower(c);
    return lower >= 'a' && lower <= 'f';
}

int HexValue(unsigned char c)
{
    return std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
}

bool IsUrlSafe(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// -1 for a byte outside the alphabet.
int Base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

uint64_t CountBase64Characters(const char* text)
{
    uint64_t n = 0;
    if (text != nullptr)
        while (Base64Value(static_cast<unsigned char>(text[n])) >= 0)
            ++n;
    return n;
}

} // namespace

int compareNoCase(const char* a, const char* b, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i) {
        const int la = std::tolower(static_cast<unsigned char>(a[i]));
        const int lb = std::tolower(static_cast<unsigned char>(b[i]));
        if (la != lb)
            return la - lb;
        if (la == 0)
            return 0;
    }
    return 0;
}

bool hexPairToInt(char high, char low, int& out)
{
    const auto h = static_cast<unsigned char>(high);
    const auto l = static_cast<unsigned char>(low);
    if (!IsHexDigit(h) || !IsHexDigit(l))
        return false;
    out = HexValue(h) * 16 + HexValue(l);
    return true;
}

bool isHexString(const string& text)
{
    const char* c = text.c_str();
    for (uint64_t i = 0; i < text.size(); ++i)
        if (std::strchr("0123456789abcdef", c[i]) == nullptr || c[i] == '\0')
            return false;
    return true;
}

string& urldecode(const char* text, uint64_t length, string& out)
{
    out.clear();
    if (text == nullptr || length == 0)
        return out;
    // The decoded text is never longer than its input.
    if (!out.Resize(length, false))
        return out;
    char* target = const_cast<char*>(out.c_str());
    uint64_t written = 0;
    for (uint64_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '+') {
            target[written++] = ' ';
        } else if (c == '%') {
            int value = 0;
            if (length - i < 3 || !hexPairToInt(text[i + 1], text[i + 2], value)) {
                const int shown = length > INT_MAX ? INT_MAX : static_cast<int>(length);
                Logger::log(3, "urldecode: Malformed URL=%.*s", shown, text);
                out.clear();
                return out;
            }
            target[written++] = static_cast<char>(value);
            i += 2;
        } else {
            target[written++] = static_cast<char>(c);
        }
    }
    out.Resize(written, true);
    return out;
}

string& urlencode(const char* bytes, uint64_t length, string& out)
{
    out.clear();
    if (bytes == nullptr || length == 0)
        return out;
    // Measured first, so the buffer is exactly the encoded size.
    uint64_t encoded = 0;
    for (uint64_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        encoded += IsUrlSafe(c) || c == ' ' ? 1 : 3;
    }
    if (!out.Resize(encoded, false))
        return out;
    char* target = const_cast<char*>(out.c_str());
    uint64_t written = 0;
    for (uint64_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (IsUrlSafe(c)) {
            target[written++] = static_cast<char>(c);
        } else if (c == ' ') {
            target[written++] = '+';
        } else {
            target[written++] = '%';
            target[written++] = kUpperHex[c >> 4];
            target[written++] = kUpperHex[c & 15];
        }
    }
    return out;
}

uint64_t base64EncodedLength(uint64_t length)
{
    if (length > UINT64_MAX - 2)
        return UINT64_MAX;
    const uint64_t groups = (length + 2) / 3;
    if (groups > (UINT64_MAX - 1) / 4)
        return UINT64_MAX;
    return groups * 4 + 1;
}

uint64_t base64Encode(const uint8_t* bytes, uint64_t length, char* out)
{
    uint64_t written = 0;
    uint64_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const uint32_t triple = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out[written++] = kBase64[(triple >> 18) & 63];
        out[written++] = kBase64[(triple >> 12) & 63];
        out[written++] = kBase64[(triple >> 6) & 63];
        out[written++] = kBase64[triple & 63];
    }
    const uint64_t rest = length - i;
    if (rest != 0) {
        const uint32_t triple = (uint32_t{bytes[i]} << 16) | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0);
        out[written++] = kBase64[(triple >> 18) & 63];
        out[written++] = kBase64[(triple >> 12) & 63];
        out[written++] = rest == 2 ? kBase64[(triple >> 6) & 63] : '=';
        out[written++] = '=';
    }
    out[written] = '\0';
    return written + 1;
}

uint64_t base64DecodedLength(const char* text)
{
    const uint64_t n = CountBase64Characters(text);
    return (n + 3) / 4 * 3 + 1;
}

uint64_t base64Decode(const char* text, uint8_t* out)
{
    const uint64_t n = CountBase64Characters(text);
    uint64_t written = 0;
    uint64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t quad = 0;
        for (uint64_t k = 0; k < 4; ++k)
            quad = (quad << 6) | static_cast<uint32_t>(Base64Value(static_cast<unsigned char>(text[i + k])));
        out[written++] = static_cast<uint8_t>(quad >> 16);
        out[written++] = static_cast<uint8_t>(quad >> 8);
        out[written++] = static_cast<uint8_t>(quad);
    }
    const uint64_t rest = n - i;
    if (rest >= 2) {
        uint32_t quad = 0;
        for (uint64_t k = 0; k < 4; ++k)
            quad = (quad << 6) |
                   (k < rest ? static_cast<uint32_t>(Base64Value(static_cast<unsigned char>(text[i + k]))) : 0);
        out[written++] = static_cast<uint8_t>(quad >> 16);
        if (rest == 3)
            out[written++] = static_cast<uint8_t>(quad >> 8);
    }
    out[written] = 0;
    return written;
}

string& lowerHex(const uint8_t* bytes, uint64_t length, string& out)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out.clear();
    for (uint64_t i = 0; i < length; ++i) {
        const char pair[2] = {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 0x0F]};
        out.appendBytes(pair, 2);
    }
    return out;
}

string& md5Hex(const string& text, string& out)
{
    Hash::MD5 md5;
    md5.Update(text.c_str(), text.size());
    md5.Final();
    char hex[33];
    Hash::MD5::ToUpperHexString(md5.GetDigest(), hex, sizeof hex);
    out.assign(hex, 32);
    return out;
}

} // namespace tamber::Utility

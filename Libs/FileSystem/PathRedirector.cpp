/*
 * Provides the default redirection, which hands back the requested path itself, converted or
 * copied into the caller's buffer. Other mappings can override the two virtual overloads.
 */
#include "FileSystem/PathRedirector.h"

#include "Platform/Memory.h"
#include "Platform/Utf.h"
#include "Platform/WideString.h"

#include <cstring>

namespace FileSystem
{

PathRedirector::~PathRedirector() = default;

char16_t* PathRedirector::Redirect(const char* path, char16_t* out, size_t outChars)
{
    // With no room even for a terminator, the buffer is left untouched.
    if (out == nullptr || outChars == 0)
        return out;
    out[0] = 0;
    if (path == nullptr)
        return out;
    size_t written = 0;
    if (Platform::ConvertString(out, outChars, path, std::strlen(path), &written) != Platform::kConvertOk)
        out[0] = 0; // a cut or half-converted path would name another file
    return out;
}

char16_t* PathRedirector::Redirect(const char16_t* path, char16_t* out, size_t outChars)
{
    if (out == nullptr || outChars == 0)
        return out;
    size_t length = 0;
    if (path != nullptr)
        while (length < outChars && path[length] != 0)
            ++length;
    // The count reaches outChars only when no terminator was found in that range: with outChars 4,
    // "abc" fits and "abcd" becomes empty.
    if (length >= outChars)
        length = 0;
    if (length > 0)
        Platform::memmove(out, path, length * sizeof(char16_t));
    // length is below outChars here, so at least one zero is written and terminates the text.
    Platform::MemZero(out + length, (outChars - length) * sizeof(char16_t));
    return out;
}

PathRedirector* PathRedirector::Get()
{
    static PathRedirector instance;
    return &instance;
}

} // namespace FileSystem

#pragma once
// Turns a requested path into the path to open. The UI framework resolves font files
// through it and the Lua system resolves scripts the catalogs do not know. The default
// instance maps every path to itself.
#include <cstddef>

namespace FileSystem
{

class PathRedirector
{
public:
    virtual ~PathRedirector();
    // UTF-8 path converted to UTF-16 into out. A path that does not fit in outChars
    // (terminator included) or does not convert gives an empty string. Returns out.
    virtual char16_t* Redirect(const char* path, char16_t* out, size_t outChars);
    // Copies the path and zero-fills the rest of out; a path that does not fit with its
    // terminator gives an empty string. Returns out.
    virtual char16_t* Redirect(const char16_t* path, char16_t* out, size_t outChars);

    // The process-wide instance, created on the first call (thread-safe).
    static PathRedirector* Get();
};

} // namespace FileSystem

#pragma once
// A path in the form the OS takes: UTF-8 with '/' separators, in a fixed buffer so that no
// file call allocates. A wide path that does not convert (an unpaired surrogate) or does not
// fit leaves the object invalid, and the caller fails the operation instead of handing the
// OS a mangled name. Used by the platform file layer only.
#include <cstddef>

namespace Platform
{

class OsPath
{
public:
    static constexpr size_t kCapacity = 4096; // PATH_MAX

    OsPath() = default;
    explicit OsPath(const char16_t* path) { Set(path); }
    explicit OsPath(const char* path) { Set(path); }

    bool Set(const char16_t* path);
    bool Set(const char* path);

    bool IsValid() const { return m_bValid; }
    const char* Get() const { return m_Buffer; }
    size_t Length() const { return m_uiLength; }

private:
    char m_Buffer[kCapacity] = {};
    size_t m_uiLength = 0;
    bool m_bValid = false;
};

} // namespace Platform

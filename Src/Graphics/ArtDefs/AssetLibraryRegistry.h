#pragma once
// The asset libraries by name (case-sensitive FNV-1a hash). Systems register theirs before
// registering the consumers that need them; the first library of a name stays.
#include <cstdint>
#include <mutex>
#include <unordered_map>

class AssetLibrary;

class AssetLibraryRegistry
{
public:
    static AssetLibraryRegistry& Get();

    AssetLibrary* FindLibrary(const char* name) const;
    void RegisterLibrary(const char* name, AssetLibrary* library);
    // Drops every name of a library that is going away.
    void UnregisterLibrary(const AssetLibrary* library);

private:
    mutable std::mutex m_Lock;
    std::unordered_map<uint32_t, AssetLibrary*> m_Libraries;
};

#pragma once
// The renderer's registry of shader sets by name: systems register the sets they draw with when
// they load and take them out when they release, and the bindings of a set are looked up by
// their name hashes, as the set's state record lays them out (the package's texture slots).
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Graphics
{
class ShaderSetRegistry
{
public:
    static constexpr int32_t kNone = -1;

    // False, with nothing changed, for a null or empty name, a set past the package's last or a
    // name already registered (the first registration stays).
    bool Register(const char* name, uint32_t shaderSet);
    // False when the name is not registered.
    bool Unregister(const char* name);
    // The set registered under the name, kNone when there is none.
    int32_t Find(const char* name) const;
    size_t Count() const;
    // The registered names in registration order, joined by ", ".
    std::string Names() const;

    // The index of the named binding in the set's state record; kNone for a set or name the
    // package does not know.
    static int32_t FindBinding(uint32_t shaderSet, uint32_t nameHash);
    // The name hashes of the set's bindings in record order; first (may be null) is null for none.
    static uint32_t GetBindingHashes(uint32_t shaderSet, const uint32_t** first);

private:
    struct Entry
    {
        std::string name;
        uint32_t shaderSet;
    };
    mutable std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
};

// The program's registry.
ShaderSetRegistry& GetShaderSetRegistry();
} // namespace Graphics

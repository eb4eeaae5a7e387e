/*
 * Keeps a process-wide multimap from object address to type names, so native code can check a
 * pointer before using it as a given type. Registering, removing and checking each hold the same
 * mutex for the whole operation. Names are copied into strings and compared by content, so the
 * caller's text need not outlive the call.
 */
#include "LuaSystem/Exposure/LiveObjects.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace LuaSystem::LiveObjects
{
namespace
{
struct Registry
{
    std::mutex mutex;
    std::unordered_multimap<const void*, std::string> types;
};

Registry& GetRegistry()
{
    static Registry s_registry;
    return s_registry;
}
} // namespace

void Register(const void* object, const char* typeName)
{
    if (!object || !typeName)
        return;
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // One address may carry several names, but a repeated pair adds nothing, so a single
    // Unregister undoes any number of equal Register calls.
    const auto [first, last] = registry.types.equal_range(object);
    for (auto it = first; it != last; ++it)
        if (it->second == typeName)
            return;
    registry.types.emplace(object, typeName);
}

void Unregister(const void* object, const char* typeName)
{
    if (!object || !typeName)
        return;
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto [first, last] = registry.types.equal_range(object);
    for (auto it = first; it != last; ++it)
        if (it->second == typeName)
        {
            // Erasing invalidates the iterator, so the loop must end here.
            registry.types.erase(it);
            return;
        }
}

void UnregisterAll(const void* object)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.types.erase(object);
}

bool IsLive(const void* object, const char* typeName)
{
    if (!object || !typeName)
        return false;
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto [first, last] = registry.types.equal_range(object);
    for (auto it = first; it != last; ++it)
        if (it->second == typeName)
            return true;
    return false;
}
} // namespace LuaSystem::LiveObjects

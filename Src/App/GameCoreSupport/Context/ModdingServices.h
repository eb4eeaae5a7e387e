#pragma once
// What the libraries below modding read of it: the framework under its lock, the content
// files a resource lists, the gameplay scripts the mods asked for, and the mod records of a
// configuration. Modding installs its filler with the application, so Get() is non-null
// exactly while the application exists; with none there, callers answer "no mods".
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Data
{
class TypedVariant;
class TypedVariantMap;
} // namespace Data
namespace Modding
{
class Framework;
} // namespace Modding

namespace App
{
class ModdingServices
{
public:
    // Every user of the framework outside the content runs holds this lock.
    using ScopedLock = std::unique_lock<std::recursive_mutex>;

    // The installed filler, or null.
    static ModdingServices* Get();
    // Installs `services` (null removes the one installed); the caller keeps it alive.
    static void Install(ModdingServices* services);

    virtual ScopedLock Lock() = 0;
    // The framework, or null before modding started.
    virtual Modding::Framework* GetFramework() = 0;
    // The enabled mods changed: the content configuration needs a new run.
    virtual void SetConfigurationDirty() = 0;
    // The full paths of a resource's content files; returns the count.
    virtual uint32_t ListContentFiles(const char* name, std::vector<std::u16string>& files) = 0;
    // The gameplay scripts the mods' components asked for (full paths).
    virtual uint32_t GetGameplayScriptCount() = 0;
    virtual const char16_t* GetGameplayScriptPath(uint32_t index) = 0;
    // Appends the record of the installed mod with that row id to the list under listKey;
    // the list's element count.
    virtual uint32_t GetModRecord(Data::TypedVariantMap& map, uint32_t listKey, int64_t modRowId) = 0;
    // The list under key as the mod list JSON text.
    virtual void WriteModListJson(std::string& out, const Data::TypedVariantMap& map,
                                  const Data::TypedVariant& key) = 0;

protected:
    ~ModdingServices() = default;
};
} // namespace App

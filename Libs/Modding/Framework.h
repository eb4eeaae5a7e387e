#pragma once
// Stand-in for the modding framework, replaced by the modding subsystem: it is created and
// deleted, and lists no enabled mods (so no mod files either).
#include <cstdint>
#include <string>
#include <vector>

namespace Modding
{
class Framework
{
public:
    // Always succeeds.
    static Framework* Create();
    static void Delete(Framework* framework);

    void ListEnabledMods(std::vector<int64_t>& rowIds) const;
    // The paths of the mod's files.
    void ListModFiles(int64_t rowId, std::vector<std::string>& paths) const;
    static bool PathEndsWith(const char* path, const char* suffix);
    // Appends a line to "Modding.log".
    static void Log(const char* text);

private:
    Framework() = default;
};
} // namespace Modding

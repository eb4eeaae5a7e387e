#pragma once
// Stand-in for the modding framework, replaced by the modding framework core (the mods
// database and its queries): it is created and deleted, lists no mod files, and answers the
// mod queries from an in-memory list of mods that tests fill (empty in the program).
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

    // Row ids of the enabled mods, in list order.
    void ListEnabledMods(std::vector<int64_t>& rowIds) const;
    // The mod id of the row; false when there is no such row.
    bool GetModIdByModRowId(int64_t rowId, std::string& modId) const;
    // The first installed row with that mod id; false when none.
    bool GetFirstModRowIdByModId(const char* modId, int64_t& rowId) const;
    // The paths of the mod's files.
    void ListModFiles(int64_t rowId, std::vector<std::string>& paths) const;
    static bool PathEndsWith(const char* path, const char* suffix);
    // Appends a line to "Modding.log".
    static void Log(const char* text);

    // The stand-in's installed mods.
    void AddModForTests(int64_t rowId, const char* modId, bool enabled);
    void ClearModsForTests() { m_Mods.clear(); }

private:
    Framework() = default;

    struct Mod
    {
        int64_t rowId;
        std::string modId;
        bool enabled;
    };
    std::vector<Mod> m_Mods;
};
} // namespace Modding

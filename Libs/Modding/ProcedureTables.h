#pragma once
// The stored procedures the mods database must hold, per context, in the order their presence
// is checked: name, the parameters a caller binds and the columns a row gives. The framework's
// start-up check, the loader's check and the shape test all walk these tables.
#include <cstdint>

namespace Modding
{
struct RequiredProcedure
{
    const char* name;
    int32_t parameters;
    int32_t columns;
};

inline constexpr const char* kModdingContext = "Modding";
inline constexpr const char* kLoadModContext = "Modding_LoadMod";

inline constexpr RequiredProcedure kModdingProcedures[] = {
    {"EnableModByModRowId", 1, 0},
    {"DisableModByModRowId", 1, 0},
    {"GetModIdExists", 1, 1},
    {"GetModRowIdExists", 1, 1},
    {"GetModIdEnabled", 1, 1},
    {"GetModRowIdEnabled", 1, 1},
    {"GetFirstModRowIdByModId", 1, 1},
    {"GetModIdByModRowId", 1, 1},
    {"GetVersionByModRowId", 1, 1},
    {"ListModRowIds", 0, 1},
    {"ListDistinctModIds", 0, 1},
    {"ListEnabledMods", 0, 1},
    {"ListSettingsByModRowId", 1, 1},
    {"GetSettingIdBySettingRowId", 1, 1},
    {"GetModRowIdBySettingRowId", 1, 1},
    {"GetSettingTypeValueBySettingRowId", 1, 1},
    {"ListComponentsByModRowId", 1, 1},
    {"GetComponentIdByComponentRowId", 1, 1},
    {"GetModRowIdByComponentRowId", 1, 1},
    {"GetComponentTypeValueByComponentRowId", 1, 1},
    {"GetModPropertyByModRowIdAndName", 2, 1},
    {"GetComponentPropertyByComponentRowIdAndName", 2, 1},
    {"GetSettingPropertyBySettingRowIdAndName", 2, 1},
    {"ListPathsByComponentRowId", 1, 1},
    {"ListPathsByModRowId", 1, 1},
    {"ListPathsBySettingRowId", 1, 1},
    {"PathExistsByModRowId", 2, 1},
    {"GetPathByModRowId", 1, 1},
    {"ListScannedFiles", 0, 2},
    {"DeleteScannedFile", 1, 0},
    {"AddScannedFile", 2, 0},
};

// "GetComponentId" must exist but is never called: its shape is not fixed (-1).
inline constexpr RequiredProcedure kLoadModProcedures[] = {
    {"AddModRelation", 4, 0},       {"AddFile", 2, 0},          {"AddMod", 3, 0},
    {"AddProperty", 3, 0},          {"AddLocalizedText", 4, 0}, {"GetFileId", 2, 1},
    {"GetComponentId", -1, -1},     {"AddSetting", 3, 0},       {"AddSettingFile", 3, 0},
    {"AddSettingProperty", 3, 0},   {"AddComponent", 3, 0},     {"AddComponentFile", 3, 0},
    {"AddComponentProperty", 3, 0},
};

// Names of the procedures the framework's own operations run, by position in the table above.
enum ModdingProcedure : uint32_t
{
    kEnableModByModRowId,
    kDisableModByModRowId,
    kGetModIdExists,
    kGetModRowIdExists,
    kGetModIdEnabled,
    kGetModRowIdEnabled,
    kGetFirstModRowIdByModId,
    kGetModIdByModRowId,
    kGetVersionByModRowId,
    kListModRowIds,
    kListDistinctModIds,
    kListEnabledMods,
    kListSettingsByModRowId,
    kGetSettingIdBySettingRowId,
    kGetModRowIdBySettingRowId,
    kGetSettingTypeValueBySettingRowId,
    kListComponentsByModRowId,
    kGetComponentIdByComponentRowId,
    kGetModRowIdByComponentRowId,
    kGetComponentTypeValueByComponentRowId,
    kGetModPropertyByModRowIdAndName,
    kGetComponentPropertyByComponentRowIdAndName,
    kGetSettingPropertyBySettingRowIdAndName,
    kListPathsByComponentRowId,
    kListPathsByModRowId,
    kListPathsBySettingRowId,
    kPathExistsByModRowId,
    kGetPathByModRowId,
    kListScannedFiles,
    kDeleteScannedFile,
    kAddScannedFile,
    kModdingProcedureCount
};
static_assert(kModdingProcedureCount == sizeof(kModdingProcedures) / sizeof(kModdingProcedures[0]));
} // namespace Modding

#pragma once
// Where the program's databases come from, relative to the working folder (the program's own
// folder in the run tree), and the builds that make them from content files. Each build
// fills the connection it is given and fails when it loaded no content file at all, so an
// empty or missing content folder is never taken for a built database.
#include <string>

namespace Database
{
class IDatabaseConnection1;
}

namespace ContentBuilds
{
inline constexpr const char16_t* kConfigurationPrebuilt = u"../../Assets/Database/Configuration.sqlite";
inline constexpr const char16_t* kConfigurationData = u"../../Assets/Configuration/Data/";
inline constexpr const char16_t* kGameplayPrebuilt = u"../../Assets/Database/Gameplay.sqlite";
inline constexpr const char16_t* kGameplayData = u"../../Assets/Gameplay/Data/";
inline constexpr const char16_t* kLocalizationPrebuilt = u"../../Assets/Text/Localization.sqlite";
inline constexpr const char16_t* kModdingPrebuilt = u"../../Assets/Database/Modding.sqlite";
inline constexpr const char16_t* kModdingScript = u"../../Assets/Database/Modding.sql";

// Schema files (dataFolder + "/Schema", recursive), then the remaining XML of the folder, in
// code-unit order; no transaction. A file that fails is skipped.
bool BuildConfiguration(Database::IDatabaseConnection1* connection, const char16_t* dataFolder);
// Schema files (dataFolder + "Schema", not recursive) in one transaction, then the data files in
// another with deferred foreign keys. When that commit fails the data is loaded again with
// foreign keys off, which the connection keeps.
bool BuildGameplay(Database::IDatabaseConnection1* connection, const char16_t* dataFolder);
// The schema and data scripts (both required), the text XML and SQL of the asset folders and
// of documentsFolder + "/Text/" (skipped when empty), then the post-processing script.
bool BuildLocalization(Database::IDatabaseConnection1* connection, const std::u16string& documentsFolder);
// Modding.sql, with Make_Hash registered.
bool BuildModding(Database::IDatabaseConnection1* connection);
} // namespace ContentBuilds

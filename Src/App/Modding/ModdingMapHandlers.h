#pragma once
// "Map" and "WorldBuilder" settings: a mod's maps become rows of the configuration database's
// Maps table, and world-builder maps add the values they support to MapSupportedValues.
#include "Modding/Interfaces.h"

#include <cstdint>
#include <string>

namespace Database
{
class IDatabaseConnection1;
}

namespace App
{
Modding::SettingHandler* CreateMapSettingHandler();
Modding::SettingHandler* CreateWorldBuilderSettingHandler();

// Reads one map file's players, size and ruleset domain into MapSupportedValues of the
// configuration database; version is the map's DBVersion (0 without one). False when the file
// is not a readable map (not a database, or no ModProperties table).
bool ReadMapSettings(Database::IDatabaseConnection1* configuration, const char* mapPath,
                     Database::IDatabaseConnection1* map, int32_t& version, std::string& domain);
} // namespace App

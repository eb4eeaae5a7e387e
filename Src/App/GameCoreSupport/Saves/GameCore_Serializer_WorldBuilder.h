#pragma once
// Map files of a map-editing game (".Vlq6Map"): the gameplay library writes and reads its map
// as a database file of its own. The program moves that file between the library and the
// save locations through one temporary file, <documents>/Temp/WorldBuilderTemp.db, adds its
// MetaData rows on save, and on load imports the game configuration the map carries.
//
// A map file is the database's bytes unchanged: no header, magic or version is added.
#include <cstdint>

#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"

namespace Data
{
class TypedVariantMap;
}

namespace Database
{
class IDatabaseConnection1;
}

namespace Serialization
{
class OutputStream;
}

namespace GameCoreSerializer
{
constexpr const char16_t* kMapTempFileName = u"WorldBuilderTemp.db";
// A map database whose DBVersion is at most this carries no game configuration.
constexpr int64_t kMapDatabaseVersionWithoutConfiguration = 2;

// The save of a map-editing game: has the library write the map, then stores it like a game
// save (local file or cloud slot). The result for SaveComplete: 0, 3 (no such location) or 4.
int DoWorldBuilderMapSave(const SaveRequest& request, const char16_t* name);
// Has the library write the map database and appends its bytes to stream. False when the
// temporary file cannot be cleared or read, or an append fails.
bool SaveMapDatabase(Serialization::OutputStream& stream, const char16_t* name);
// The three MetaData rows: MetaDataVersion 1, AppVersion and (with a name) DisplayName.
void WriteMapMetaData(Database::IDatabaseConnection1* connection, const char16_t* name);
// Writes the stream's bytes into the temporary map database: 0, or 5 when the file cannot be
// cleared, created or written.
int StoreMapDatabaseFile(LoadedStream* stream);
// The load of a map (Unserialize for map files); a null stream is the loaded stream. Posts
// LoadComplete with the result: 0 loaded, 5 when the file cannot be stored or the library
// does not know the map.
int LoadWorldBuilderMap(LoadedStream* stream);
// Reads the GameConfig rows into map: each ID's leading hexadecimal digits (1 to 8 of them)
// are the key, each Value the JSON form of a typed value. A value that cannot be converted
// removes its key. Always true.
bool ImportGameConfiguration(Database::IDatabaseConnection1* connection, Data::TypedVariantMap& map);
// The key of a GameConfig ID: its leading hexadecimal digits after any white space; false
// when there is none or more than 8 of them.
bool ParseMapConfigurationKey(const char* text, uint32_t& key);
} // namespace GameCoreSerializer

#pragma once
// The script libraries over the application's databases: "DB" (queries that may only read,
// hashes, query counts), "GameInfo" (see GameInfo.h) and "GlobalParameters" (the tuning
// values, each a number or a string).
#include "LuaVM/LuaVM.h"

namespace Database
{
class DatabaseQuery;
class IDatabaseConnection1;
} // namespace Database

namespace LuaDatabaseLibraries
{
// Gives a script thread the three libraries, in this order: "DB", "GameInfo",
// "GlobalParameters".
void Register(lua_State* mainState, lua_State* thread);
// The open functions: each returns the new library table.
int OpenDB(lua_State* state);
int OpenGameInfo(lua_State* state);
int OpenGlobalParameters(lua_State* state);

// The application's connections; null before the databases exist.
Database::IDatabaseConnection1* GameplayConnection();
Database::IDatabaseConnection1* ConfigurationConnection();

// Pushes the value of a column of the current row: integer (read as 32 bits), real, text,
// boolean (an integer column declared BOOLEAN), or nil for NULL, blobs and absent text.
void PushColumnValue(lua_State* state, Database::DatabaseQuery* query, int column);
// The same with the boolean question already answered: `asBoolean` pushes the column as a
// boolean whatever its type.
void PushColumnValueAs(lua_State* state, Database::DatabaseQuery* query, int column, bool asBoolean);

namespace Test
{
// Replaces the application's connections until ClearConnections.
void SetConnections(Database::IDatabaseConnection1* gameplay, Database::IDatabaseConnection1* configuration);
void ClearConnections();
} // namespace Test
} // namespace LuaDatabaseLibraries

#pragma once
// The one writer of saved-game entries as Lua tables: the results of save-list queries and
// the header of the game being played.
#include <cstdint>
#include <string>
#include <vector>

struct lua_State;
struct SaveListEntry;

namespace App::SaveListTable
{
// The longest entry name, in UTF-16 units.
constexpr size_t kMaxNameUnits = 259;

// Pushes an array (1..n in list order) of entry tables.
void Push(lua_State* state, const std::vector<SaveListEntry>& entries);
// The entry's display name, else the file name of its path (extension kept), at most 259
// units and never split inside a character.
std::string EntryName(const SaveListEntry& entry);
} // namespace App::SaveListTable

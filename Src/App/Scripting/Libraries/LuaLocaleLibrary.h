#pragma once
// The scripts' "Locale" library: text keys, composed texts and byte-exact UTF-8 helpers.
// Texts are read as (pointer, length), so they may hold NUL bytes.
#include "LuaVM/LuaVM.h"

#include <cstddef>
#include <cstdint>

namespace LuaLocaleLibrary
{
// Gives the script thread a read-only view of "Locale" (built once in the main state).
void Register(lua_State* mainState, lua_State* thread);
// Returns the new library table.
int Open(lua_State* state);

// The UTF-8 walks behind Length, SubString, IsUTF8 and IsNilOrWhitespace.
// Characters: each lead byte and its continuation count, while the position is inside.
size_t Utf8Length(const char* text, size_t length);
// Byte range [begin, end) of characters first..last (1-based, inclusive; negative counts
// from the end, last <= 0 means the end); begin == end for an empty result.
void Utf8SubRange(const char* text, size_t length, int64_t first, int64_t last, bool hasFirst, bool hasLast,
                  size_t& begin, size_t& end);
bool IsUtf8(const char* text, size_t length);
// True when every decoded code point is white space; a lead byte whose continuation bytes
// would pass the end counts as a code point by itself.
bool IsWhitespaceOnly(const char* text, size_t length);
} // namespace LuaLocaleLibrary

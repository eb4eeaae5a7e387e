#pragma once
// "LocalizeAndSetText" as every control with a text reads it from Lua: the key at 2, the
// values from 3 on put into the localized text.
struct lua_State;

namespace KilnUI
{
class LocalizedString;

// False when no key was given (the caller clears its text). Raises the Lua argument error for a
// value that is not a boolean, number or string, before anything is localized.
bool LocalizeFromLua(lua_State* state, LocalizedString& text);
} // namespace KilnUI

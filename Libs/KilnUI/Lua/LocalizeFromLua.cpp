/*
 * Builds a localized text from the arguments of a Lua call. The values are walked twice: the first
 * pass only checks their types, and the second adds them in order once the key has been looked up.
 */
#include "KilnUI/Lua/LocalizeFromLua.h"

#include "KilnUI/Manager/Localize.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaVM/LuaVM.h"

namespace KilnUI
{
bool LocalizeFromLua(lua_State* state, LocalizedString& text)
{
    const int top = lua_gettop(state);
    if (top < 2)
        return false;
    const char* key = luaL_checkstring(state, 2);
    for (int i = 3; i <= top; ++i)
    {
        const int type = lua_type(state, i);
        // luaL_argerror does not return, so a refused value leaves the caller's text unchanged.
        if (type != LUA_TBOOLEAN && type != LUA_TNUMBER && type != LUA_TSTRING)
            luaL_argerror(state, i, "Argument must be [boolean, number, or string].");
    }
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    text = manager ? manager->Localize(key) : LocalizeCopy(key);
    for (int i = 3; i <= top; ++i)
    {
        // The exact type decides, so the string "5" is added as text and not as a number.
        const int type = lua_type(state, i);
        if (type == LUA_TBOOLEAN)
            text.AddArgument(lua_toboolean(state, i) != 0);
        else if (type == LUA_TNUMBER)
            text.AddArgument(static_cast<double>(lua_tonumber(state, i)));
        else
            text.AddArgument(lua_tostring(state, i));
    }
    return true;
}
} // namespace KilnUI

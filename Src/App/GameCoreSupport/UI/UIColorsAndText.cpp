// The UI table's colour and text functions.
#include <string>

#include "App/GameCoreSupport/UI/UIFunctions.h"
#include "LuaVM/LuaVM.h"

namespace App::UIFunctions
{
// Every brace comes out escaped exactly once: "\{" first becomes "{", then every "{" "\{".
int SanitizeText(lua_State* state)
{
    size_t length = 0;
    const char* text = luaL_checklstring(state, 1, &length);
    if (length == 0)
        return 0;
    std::string result;
    result.reserve(length + 8);
    for (size_t i = 0; i < length; ++i)
    {
        if (text[i] == '\\' && i + 1 < length && text[i + 1] == '{')
            continue; // the brace that follows is escaped below
        if (text[i] == '{')
            result += '\\';
        result += text[i];
    }
    lua_pushlstring(state, result.data(), result.size());
    return 1;
}
} // namespace App::UIFunctions

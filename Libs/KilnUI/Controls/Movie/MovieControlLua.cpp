// The MovieControl Lua type: bound members through the binder, raw functions for SetMovie and
// SetMaskTexture, which take optional or alternative arguments.
#include "KilnUI/Controls/Movie/MovieControl.h"

#include "KilnUI/Lua/Binding.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"

namespace KilnUI
{
namespace
{
// Fetches the control from argument 1. A null result has already been reported to Lua, so callers
// only need to return.
MovieControl* MovieSelf(lua_State* state, const char* qualified)
{
    MovieControl* control = TypeExposures::ToObject<MovieControl>(state, 1);
    if (!control)
        TypeExposures::ReportNullObject(state, qualified);
    return control;
}
} // namespace

// Lua arguments are the control, the name and an optional loop flag. With fewer than two nothing
// is returned; otherwise the result is a boolean telling whether the movie opened.
int MovieControl::lSetMovie(lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    MovieControl* control = MovieSelf(state, "MovieControl::SetMovie");
    if (!control)
    {
        lua_pushboolean(state, 0);
        return 1;
    }
    // A non-text name fails the open after the current movie is closed.
    const char* name =
        lua_type(state, 2) == LUA_TSTRING || lua_type(state, 2) == LUA_TNUMBER ? lua_tostring(state, 2) : nullptr;
    const bool opened = control->SetMovie(name);
    // A missing third argument reads as false, so a successful open without it turns looping off.
    // After a failed open the loop flag keeps its value.
    if (opened)
        control->SetMovieLoop(lua_toboolean(state, 3) != 0);
    lua_pushboolean(state, opened ? 1 : 0);
    return 1;
}

// Accepts either (name) or (x, y, name) after the control and returns nothing to Lua, even when
// the texture is not found.
int MovieControl::lSetMaskTexture(lua_State* state)
{
    MovieControl* control = MovieSelf(state, "MovieControl::SetMaskTexture");
    if (!control || lua_gettop(state) < 2)
        return 0;
    // The count includes the control itself, so more than 3 means that x, y and a name are all
    // present.
    if (lua_gettop(state) > 3 && lua_type(state, 2) == LUA_TNUMBER && lua_type(state, 3) == LUA_TNUMBER &&
        (lua_type(state, 4) == LUA_TSTRING || lua_type(state, 4) == LUA_TNUMBER))
    {
        // The texture comes first because the offset is written to the quad's mask, which may not
        // exist before.
        control->SetMaskTexture(lua_tostring(state, 4));
        control->SetMaskOffsetVal(Platform::NarrowToFloat(lua_tonumber(state, 2)),
                                  Platform::NarrowToFloat(lua_tonumber(state, 3)));
        return 0;
    }
    // lua_tostring gives null for anything but a string or number, and the mask is then left as it
    // is.
    if (const char* name = lua_tostring(state, 2))
        control->SetMaskTexture(name);
    return 0;
}

namespace
{
using VoidBool = void (MovieControl::*)(bool);
using BoolVoid = bool (MovieControl::*)();
using VoidFloat = void (MovieControl::*)(float);
using VoidFloat2 = void (MovieControl::*)(float, float);
using VoidVector2 = void (MovieControl::*)(const ZhqVector2&);
using VoidVoid = void (MovieControl::*)();
using VoidFunction = void (MovieControl::*)(Lua::Function);
// The method list is included twice with different macro bodies: here each entry defines its row,
// and in RegisterMovieControlLuaType the same entry adds that row to the descriptor.
#define MOVIE_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(MovieControl, luaName, member, kind, constness)
#define MOVIE_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/MovieControl.methods.def"
#undef MOVIE_METHOD
#undef MOVIE_RAW
} // namespace

void RegisterMovieControlLuaType()
{
    using Exposed = TypeExposures::ExposedClass<MovieControl>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // Entries already present mean the type is registered, so a second call adds no duplicates.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("MovieControl");
#define MOVIE_METHOD(luaName, member, kind, constness)                                                                 \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_##luaName>());
#define MOVIE_RAW(luaName, function) TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<Row_##luaName>());
#include "KilnUI/Lua/MovieControl.methods.def"
#undef MOVIE_METHOD
#undef MOVIE_RAW
    Exposed::SetBase<ControlBase>();
}
} // namespace KilnUI

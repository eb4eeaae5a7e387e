// The ImageControl Lua type: bound members through the binder, raw functions for the methods
// with optional or alternative arguments.
#include "KilnUI/Controls/Image/ImageControl.h"

#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Textures/UITextureInfo.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"

namespace KilnUI
{
namespace
{
// Fetches the object from argument 1 and reports a null one under the given method name. Callers
// still have to test the result.
ImageControl* ImageSelf(lua_State* state, const char* qualified)
{
    ImageControl* control = TypeExposures::ToObject<ImageControl>(state, 1);
    if (!control)
        TypeExposures::ReportNullObject(state, qualified);
    return control;
}

float ArgumentFloat(lua_State* state, int index)
{
    return Platform::NarrowToFloat(lua_tonumber(state, index));
}

// The (x, y, name) form: two numbers, then a string or a number.
bool HasOffsetForm(lua_State* state)
{
    // lua_type looks at the real type, so a numeric string such as "12" does not count as an
    // offset. The name may be a number because lua_tostring converts it.
    return lua_gettop(state) > 3 && lua_type(state, 2) == LUA_TNUMBER && lua_type(state, 3) == LUA_TNUMBER &&
           (lua_type(state, 4) == LUA_TSTRING || lua_type(state, 4) == LUA_TNUMBER);
}
} // namespace

// Unlike the two setters below, this one reports no null object: a script just gets false, as it
// does for an unknown icon. A missing name raises a Lua error.
int ImageControl::lSetIcon(lua_State* state)
{
    ImageControl* control = TypeExposures::ToObject<ImageControl>(state, 1);
    const char* name = luaL_checkstring(state, 2);
    const lua_Integer size = luaL_optinteger(state, 3, 0);
    // The range is checked before the cast, since -1 would otherwise turn into 4294967295. An
    // omitted size is 0, which SetIcon takes as the control's width.
    const bool done = control && size >= 0 && size <= 0x7FFFFFFF && control->SetIcon(name, static_cast<uint32_t>(size));
    lua_pushboolean(state, done ? 1 : 0);
    return 1;
}

int ImageControl::lSetTexture(lua_State* state)
{
    ImageControl* control = ImageSelf(state, "ImageControl::SetTexture");
    if (!control || lua_gettop(state) < 2)
        return 0;
    // Tested before the plain form, because lua_tostring would accept the number in argument 2 and
    // look up a texture named "10" for a call with (10, 20, name).
    if (HasOffsetForm(state))
    {
        control->SetTexture(lua_tostring(state, 4));
        // The offset applies even when the name is not found.
        control->m_Quad.SetTextureOffsetVal(ArgumentFloat(state, 2), ArgumentFloat(state, 3));
        return 0;
    }
    // A nil or table argument gives null here and leaves the texture as it is. The script gets no
    // result in either form.
    if (const char* name = lua_tostring(state, 2))
        control->SetTexture(name);
    return 0;
}

int ImageControl::lSetMaskTexture(lua_State* state)
{
    ImageControl* control = ImageSelf(state, "ImageControl::SetMaskTexture");
    if (!control || lua_gettop(state) < 2)
        return 0;
    if (HasOffsetForm(state))
    {
        // The mask goes first because the offset is applied to the quad's current mask info and is
        // dropped without one. If the name is unknown, the offset moves the mask already in place.
        control->SetMaskTexture(lua_tostring(state, 4));
        control->SetMaskOffsetVal(ArgumentFloat(state, 2), ArgumentFloat(state, 3));
        return 0;
    }
    if (const char* name = lua_tostring(state, 2))
        control->SetMaskTexture(name);
    return 0;
}

namespace
{
using VoidBool = void (ImageControl::*)(bool);
using BoolVoidConst = bool (ImageControl::*)() const;
using BoolVoid = bool (ImageControl::*)();
using VoidFloat = void (ImageControl::*)(float);
using VoidFloat2 = void (ImageControl::*)(float, float);
using VoidVector2 = void (ImageControl::*)(const ZhqVector2&);
using VoidVoid = void (ImageControl::*)();
// The method list is included twice with different macro bodies. This pass defines a row per
// method, and the pass in RegisterImageControlLuaType turns each row into an entry, so a new
// method needs only one line in the list.
#define IMAGE_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(ImageControl, luaName, member, kind, constness)
#define IMAGE_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/ImageControl.methods.def"
#undef IMAGE_METHOD
#undef IMAGE_RAW
} // namespace

void RegisterImageControlLuaType()
{
    using Exposed = TypeExposures::ExposedClass<ImageControl>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // A filled descriptor means the type is already registered, so calling this again adds no
    // duplicate entries.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("ImageControl");
#define IMAGE_METHOD(luaName, member, kind, constness)                                                                 \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_##luaName>());
#define IMAGE_RAW(luaName, function) TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<Row_##luaName>());
#include "KilnUI/Lua/ImageControl.methods.def"
#undef IMAGE_METHOD
#undef IMAGE_RAW
    Exposed::SetBase<ControlBase>();
}
} // namespace KilnUI

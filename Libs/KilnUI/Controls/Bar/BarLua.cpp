// The Lua types of the bars.
#include "KilnUI/Controls/Bar/BarControl.h"
#include "KilnUI/Controls/Bar/TextureBarControl.h"

#include "KilnUI/Lua/Binding.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"

namespace KilnUI
{
namespace
{
// Exactly one number after self, as a colour (its low 32 bits); anything else does nothing.
bool BarColorArgument(lua_State* state, BarControl*& bar, uint32_t& color)
{
    if (lua_gettop(state) != 2)
        return false;
    // The count includes self, so 2 means one argument. `bar` and `color` may be used only when
    // this returns true.
    bar = TypeExposures::ToObject<BarControl>(state, 1);
    if (!bar)
        return false;
    // Wrapped instead of cast, because casting a negative or too large floating-point number to an
    // unsigned integer is undefined in C++.
    color = Platform::WrapToUInt32(lua_tonumber(state, 2));
    return true;
}
} // namespace

int BarControl::lSetFGColor(lua_State* state)
{
    BarControl* bar = nullptr;
    uint32_t color = 0;
    if (BarColorArgument(state, bar, color))
        bar->SetFGColor(color);
    return 0;
}

int BarControl::lSetBGColor(lua_State* state)
{
    BarControl* bar = nullptr;
    uint32_t color = 0;
    if (BarColorArgument(state, bar, color))
        bar->SetBGColor(color);
    return 0;
}

int BarControl::lSetColorByName(lua_State* state)
{
    // Extra arguments are ignored here, unlike in the two colour setters, which insist on the
    // exact count.
    if (lua_gettop(state) < 2)
        return 0;
    BarControl* bar = TypeExposures::ToObject<BarControl>(state, 1);
    // A name that is not a string or number arrives as null, and SetColorByName then falls back to
    // its default colours.
    if (bar)
        bar->SetColorByName(lua_tostring(state, 2));
    return 0;
}

// (name), or (x, y, name) with the texture offset set after the texture; nothing is pushed.
int TextureBarControl::lSetTexture(lua_State* state)
{
    TextureBarControl* bar = TypeExposures::ToObject<TextureBarControl>(state, 1);
    if (!bar)
        return 0;
    // Self is counted too: 2 is the (name) form and 4 the (x, y, name) form. Other counts change
    // nothing.
    const int count = lua_gettop(state);
    if (count == 2)
    {
        if (const char* name = lua_tostring(state, 2))
            bar->SetTexture(name);
    }
    else if (count == 4 && lua_isnumber(state, 2) && lua_isnumber(state, 3))
    {
        if (const char* name = lua_tostring(state, 4))
        {
            bar->SetTexture(name);
            // SetTexture applies the percents again, which rewrites the quads' texture offsets for
            // bars filling up or left. Setting the offset last makes x and y the values both quads
            // end with. It is set even if the texture was not found.
            bar->SetTextureOffsetVal(static_cast<float>(lua_tonumber(state, 2)),
                                     static_cast<float>(lua_tonumber(state, 3)));
        }
    }
    return 0;
}

namespace BarRows
{
using VoidFloat = void (BarControl::*)(float);
// The method list is included twice under different macros: here each line defines a row, and in
// RegisterBarLuaTypes each line adds that row to the type. The macros are undefined after each
// pass so that the next can define them anew.
#define BAR_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(BarControl, luaName, member, kind, constness)
#define BAR_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/BarControl.methods.def"
#undef BAR_METHOD
#undef BAR_RAW
} // namespace BarRows

namespace TextureBarRows
{
using FloatVoid = float (TextureBarControl::*)();
using VoidFloat = void (TextureBarControl::*)(float);
using VoidFloatFloat = void (TextureBarControl::*)(float, float);
using VoidUInt = void (TextureBarControl::*)(uint32_t);
// These rows have a namespace of their own because aliases such as VoidFloat stand for members of
// a different class here, and a method name found in both lists would otherwise define the same
// row twice.
#define TEXTURE_BAR_METHOD(luaName, member, kind, constness)                                                           \
    KILN_TYPE_ROW(TextureBarControl, luaName, member, kind, constness)
#define TEXTURE_BAR_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/TextureBarControl.methods.def"
#undef TEXTURE_BAR_METHOD
#undef TEXTURE_BAR_RAW
} // namespace TextureBarRows

void RegisterBarLuaTypes()
{
    using Exposed = TypeExposures::ExposedClass<BarControl>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // Entries mean that an earlier call has run; going on would add each row again. This one test
    // also covers the texture bar, which is registered in the same call.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("BarControl");
// Only the name matters in this pass, since the row defined above already carries the member, kind
// and constness.
#define BAR_METHOD(luaName, member, kind, constness)                                                                   \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<BarRows::Row_##luaName>());
#define BAR_RAW(luaName, function)                                                                                     \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<BarRows::Row_##luaName>());
#include "KilnUI/Lua/BarControl.methods.def"
#undef BAR_METHOD
#undef BAR_RAW
    Exposed::SetBase<ControlBase>();

    using ExposedTexture = TypeExposures::ExposedClass<TextureBarControl>;
    TypeExposures::TypeDescriptor& texture = ExposedTexture::GetTypeDescriptor();
    ExposedTexture::SetName("TextureBarControl");
#define TEXTURE_BAR_METHOD(luaName, member, kind, constness)                                                           \
    TypeExposures::AddEntry(texture, TypeExposures::MakeEntry<TextureBarRows::Row_##luaName>());
#define TEXTURE_BAR_RAW(luaName, function)                                                                             \
    TypeExposures::AddEntry(texture, TypeExposures::MakeRawEntry<TextureBarRows::Row_##luaName>());
#include "KilnUI/Lua/TextureBarControl.methods.def"
#undef TEXTURE_BAR_METHOD
#undef TEXTURE_BAR_RAW
    // Both bar types sit directly under ControlBase, so a method added to the BarControl list does
    // not reach this type; it needs a line in its own list.
    ExposedTexture::SetBase<ControlBase>();
}
} // namespace KilnUI

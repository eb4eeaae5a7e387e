// The Lua types of the animation controls: "AnimControl" (based on "ControlBase") and the
// four animations based on it. Bound members through the binder; raw functions for the
// methods that read their own arguments.
#include "KilnUI/Controls/Anim/AlphaAnim.h"
#include "KilnUI/Controls/Anim/FlipAnim.h"
#include "KilnUI/Controls/Anim/ScrollAnim.h"
#include "KilnUI/Controls/Anim/SlideAnim.h"
#include "KilnUI/Lua/Binding.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"

#include <strings.h>

namespace TypeExposures::Detail
{
// The cycle kind has no type name of its own: its signature text keeps the binder's default.
template <> struct Convert<KilnUI::AnimControl::AnimCycleType>
{
    static constexpr const char* kText = "Unknown_Type";
    // The cycle kind reaches scripts as its plain number, so CYCLE_BOUNCE is read as 2. The
    // specialization has to be declared before the binder first uses Convert for this type, so it
    // must stay ahead of the rows below.
    static void Push(lua_State* state, KilnUI::AnimControl::AnimCycleType value) { lua_pushnumber(state, value); }
};
} // namespace TypeExposures::Detail

namespace KilnUI
{
namespace
{
// Gives argument 1 as the animation, or null when the script passed no argument at all; the raw
// functions that use it do nothing on null.
AnimControl* AnimSelf(lua_State* state)
{
    return lua_gettop(state) >= 1 ? TypeExposures::ToObject<AnimControl>(state, 1) : nullptr;
}

struct CycleName
{
    const char* name;
    AnimControl::AnimCycleType cycle;
};
// Each row carries its own value because the codes have a gap (there is no 4), so the position in
// the table is not the code. "Bump" is accepted here, though the "Cycle" attribute does not read
// it.
constexpr CycleName kCycleNames[] = {
    {"Once", AnimControl::CYCLE_ONCE},     {"Repeat", AnimControl::CYCLE_REPEAT},
    {"Bounce", AnimControl::CYCLE_BOUNCE}, {"OneBounce", AnimControl::CYCLE_ONE_BOUNCE},
    {"Bump", AnimControl::CYCLE_BUMP},
};
} // namespace

// Takes a number or a name. The test is on the real Lua type, so the text "2" is compared with the
// names, matches none and changes nothing, while the number 2.9 is cut to 2. A number without a
// case of its own, such as 4, falls to the default branch of Update.
int AnimControl::lSetCycleType(lua_State* state)
{
    AnimControl* anim = AnimSelf(state);
    if (!anim || lua_gettop(state) < 2)
        return 0;
    if (lua_type(state, 2) == LUA_TNUMBER)
    {
        // Unchecked, as scripts rely on; the conversion itself is defined for any number.
        anim->m_eCycle = static_cast<AnimCycleType>(Platform::TruncateToInt32(lua_tonumber(state, 2)));
        return 0;
    }
    if (lua_type(state, 2) != LUA_TSTRING)
        return 0;
    const char* text = lua_tostring(state, 2);
    for (const CycleName& row : kCycleNames)
        if (strcasecmp(text, row.name) == 0)
        {
            anim->m_eCycle = row.cycle;
            break;
        }
    return 0;
}

int AnimControl::lSetToEnd(lua_State* state)
{
    AnimControl* anim = AnimSelf(state);
    if (!anim)
        return 0;
    // The notify argument is optional and counts as false when left out. Lua truth applies: only
    // nil and false are false, so a 0 asks for the callbacks.
    anim->SetToEnd(lua_gettop(state) >= 2 && lua_toboolean(state, 2) != 0);
    return 0;
}

int FlipAnim::lSetTexture(lua_State* state)
{
    FlipAnim* anim = lua_gettop(state) >= 1 ? TypeExposures::ToObject<FlipAnim>(state, 1) : nullptr;
    if (!anim || lua_gettop(state) < 2)
        return 0;
    const int type = lua_type(state, 2);
    // lua_tostring turns a number argument into text in place on the Lua stack, so a texture may
    // be named by digits. The result of SetTexture is dropped; the script gets no return value.
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        anim->SetTexture(lua_tostring(state, 2));
    return 0;
}

namespace
{
using VoidVoid = void (AnimControl::*)();
using VoidFloat = void (AnimControl::*)(float);
using VoidInt = void (AnimControl::*)(int32_t);
using VoidIntInt = void (AnimControl::*)(int32_t, int32_t);
using BoolVoid = bool (AnimControl::*)();
using IntVoid = int32_t (AnimControl::*)();
using FloatVoid = float (AnimControl::*)();
using CycleVoidConst = AnimControl::AnimCycleType (AnimControl::*)() const;
using VoidFunction = void (AnimControl::*)(Lua::Function);

namespace AnimRows
{
// The same .def list is read twice. Here each line declares a row inside AnimRows; further down,
// with the macros redefined, the same line becomes a call that adds this row to the type's
// descriptor. A line added to the .def therefore reaches both readings.
#define ANIM_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(AnimControl, luaName, member, kind, constness)
#define ANIM_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/AnimControl.methods.def"
#undef ANIM_METHOD
#undef ANIM_RAW
} // namespace AnimRows

namespace AlphaRows
{
using VoidVector = void (AlphaAnim::*)(ZhqVector2);
using VoidFloatFloat = void (AlphaAnim::*)(float, float);
using BoolText = bool (AlphaAnim::*)(const char*);
// Only ANIM_METHOD is defined for this reading, so an ANIM_RAW line in this .def would need a
// definition here as well, as in FlipRows.
#define ANIM_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(AlphaAnim, luaName, member, kind, constness)
#include "KilnUI/Lua/AlphaAnim.methods.def"
#undef ANIM_METHOD
} // namespace AlphaRows

namespace FlipRows
{
using VoidInt = void (FlipAnim::*)(int32_t);
// The VoidInt declared here hides the AnimControl alias of the same name in the enclosing
// namespace, so inside FlipRows it means a member of FlipAnim.
#define ANIM_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(FlipAnim, luaName, member, kind, constness)
#define ANIM_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/FlipAnim.methods.def"
#undef ANIM_METHOD
#undef ANIM_RAW
} // namespace FlipRows

namespace ScrollRows
{
using VoidVector = void (ScrollAnim::*)(ZhqVector2);
using VoidFloatFloat = void (ScrollAnim::*)(float, float);
using BoolText = bool (ScrollAnim::*)(const char*);
using BoolTextText = bool (ScrollAnim::*)(const char*, const char*);
// The aliases repeat names from AlphaRows with another class: a member pointer type includes its
// class, so the two sets cannot be shared.
#define ANIM_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(ScrollAnim, luaName, member, kind, constness)
#include "KilnUI/Lua/ScrollAnim.methods.def"
#undef ANIM_METHOD
} // namespace ScrollRows

namespace SlideRows
{
using VoidFloatFloat = void (SlideAnim::*)(float, float);
#define ANIM_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(SlideAnim, luaName, member, kind, constness)
#include "KilnUI/Lua/SlideAnim.methods.def"
#undef ANIM_METHOD
} // namespace SlideRows

// The second reading. These lines expand inside the Register functions and use two names found
// there: descriptor, the table to fill, and Rows, the namespace that holds the rows of that class.
#define ANIM_METHOD(luaName, member, kind, constness)                                                                  \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Rows::Row_##luaName>());
#define ANIM_RAW(luaName, function)                                                                                    \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<Rows::Row_##luaName>());

// Each returns false when the type was registered already.
template <typename C> bool BeginType(const char* name)
{
    using Exposed = TypeExposures::ExposedClass<C>;
    // A filled entry table marks a type as registered, so a second call leaves its name, entries
    // and base alone. The mark appears only once the caller has added its first entry.
    if (Exposed::GetTypeDescriptor().m_uNumEntries != 0)
        return false;
    Exposed::SetName(name);
    return true;
}

void RegisterAnimControlType()
{
    if (!BeginType<AnimControl>("AnimControl"))
        return;
    namespace Rows = AnimRows;
    // A reference, so that the entries land in the very descriptor whose count BeginType inspects.
    TypeExposures::TypeDescriptor& descriptor = TypeExposures::ExposedClass<AnimControl>::GetTypeDescriptor();
#include "KilnUI/Lua/AnimControl.methods.def"
    TypeExposures::ExposedClass<AnimControl>::SetBase<ControlBase>();
}

void RegisterAlphaAnimType()
{
    if (!BeginType<AlphaAnim>("AlphaAnim"))
        return;
    namespace Rows = AlphaRows;
    // Rows must name the namespace that belongs to the included .def. With another one, a row
    // missing there would not compile, and a method name both have would bind the other class's
    // row.
    TypeExposures::TypeDescriptor& descriptor = TypeExposures::ExposedClass<AlphaAnim>::GetTypeDescriptor();
#include "KilnUI/Lua/AlphaAnim.methods.def"
    TypeExposures::ExposedClass<AlphaAnim>::SetBase<AnimControl>();
}

void RegisterFlipAnimType()
{
    if (!BeginType<FlipAnim>("FlipAnim"))
        return;
    namespace Rows = FlipRows;
    TypeExposures::TypeDescriptor& descriptor = TypeExposures::ExposedClass<FlipAnim>::GetTypeDescriptor();
#include "KilnUI/Lua/FlipAnim.methods.def"
    // The base is the exposed AnimControl, not ControlBase, so the chain runs FlipAnim,
    // AnimControl, ControlBase.
    TypeExposures::ExposedClass<FlipAnim>::SetBase<AnimControl>();
}

void RegisterScrollAnimType()
{
    if (!BeginType<ScrollAnim>("ScrollAnim"))
        return;
    namespace Rows = ScrollRows;
    TypeExposures::TypeDescriptor& descriptor = TypeExposures::ExposedClass<ScrollAnim>::GetTypeDescriptor();
#include "KilnUI/Lua/ScrollAnim.methods.def"
    TypeExposures::ExposedClass<ScrollAnim>::SetBase<AnimControl>();
}

void RegisterSlideAnimType()
{
    if (!BeginType<SlideAnim>("SlideAnim"))
        return;
    namespace Rows = SlideRows;
    // The .def brings in its lines as statements, so the include has to stay inside the function
    // body, after Rows and descriptor.
    TypeExposures::TypeDescriptor& descriptor = TypeExposures::ExposedClass<SlideAnim>::GetTypeDescriptor();
#include "KilnUI/Lua/SlideAnim.methods.def"
    TypeExposures::ExposedClass<SlideAnim>::SetBase<AnimControl>();
}
#undef ANIM_METHOD
#undef ANIM_RAW
} // namespace

// Registers AnimControl first, then the four types that name it as their base. A repeated call
// adds nothing once each type has an entry, because BeginType turns it away type by type.
void RegisterAnimLuaTypes()
{
    RegisterAnimControlType();
    RegisterAlphaAnimType();
    RegisterFlipAnimType();
    RegisterScrollAnimType();
    RegisterSlideAnimType();
}
} // namespace KilnUI

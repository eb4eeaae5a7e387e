#pragma once
// The generic binding of UI classes to Lua: per class, its descriptor and four slots (the
// pushers of its plain and const metatables and its two type names); instance pushes,
// checked casts, and per method a thunk and a signature describer generated from the
// member's type. Include it only where a class's method table is defined.
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "KilnUI/Lua/TypeDescriptor.h"
#include "LuaSystem/Exposure/RegistrationCallbacks.h"
#include "LuaSystem/Lua/Function.h"
#include "LuaSystem/Lua/Table.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaVM/LuaVM.h"
#include "Types/Math/ZhqVector.h"

namespace TypeExposures
{

// What the generic, non-template steps need to know of one class.
struct ClassSlots
{
    MetatablePusher* plainPusher;
    MetatablePusher* constPusher;
    const char* const* typeName;
    const char* const* constTypeName;
};

bool IsTypeOf(lua_State* state, int index, MetatablePusher pusher);
// The checked cast: a table of the class (or a derived class; with constForm also of the
// const types) whose `CData` is an object listed live under the class's name. Reports and
// gives null otherwise.
void* ToObjectChecked(lua_State* state, int index, const ClassSlots& slots, bool constForm);
void PushInstanceWith(lua_State* state, void* object, MetatablePusher pusher);

// Thunk reports.
void ReportArgumentCount(const char* qualifiedName, int found, int expected);
void ReportInvalidArgument(const char* qualifiedName);
// A call on a destroyed (or never given) object: reported once per call site (the calling
// script's file and line) and UI frame, so a script calling it in a loop cannot flood the log.
void ReportNullObject(lua_State* state, const char* qualifiedName);
// A new UI frame: every call site may report once more.
void BeginReportFrame();
// Raises a Lua error when the object at argument 1 was destroyed during the running pass.
void RefuseDestroyedSelf(lua_State* state, const char* qualifiedName);
// Pushes the signature text.
int PushSignature(lua_State* state, const char* returnText, const char* returnMark, const char* name,
                  const char* const* parameterTexts, const char* const* parameterMarks, int count, bool isConst);

template <typename C> struct ExposedClass
{
    static inline MetatablePusher s_pfnPlainPusher = nullptr;
    static inline MetatablePusher s_pfnConstPusher = nullptr;
    static inline const char* s_pszTypeName = "Unknown_Type";
    static inline const char* s_pszConstTypeName = "Unknown_Type";

    static TypeDescriptor& GetTypeDescriptor()
    {
        static TypeDescriptor* s_descriptor = InitTypeDescriptor();
        return *s_descriptor;
    }
    static void PushLuaTypeTableAlt(lua_State* state) { PushClassMetatable(GetTypeDescriptor(), state, false); }
    static void PushLuaTypeTable(lua_State* state) { PushClassMetatable(GetTypeDescriptor(), state, true); }
    static void RegisterLuaType(lua_State* state, int) { RegisterType(GetTypeDescriptor(), state); }
    static const ClassSlots& Slots()
    {
        static constexpr ClassSlots s_slots{&s_pfnPlainPusher, &s_pfnConstPusher, &s_pszTypeName, &s_pszConstTypeName};
        return s_slots;
    }
    // The type-name step.
    static void SetName(const char* name)
    {
        TypeDescriptor& descriptor = GetTypeDescriptor();
        SetTypeName(descriptor, name);
        s_pszTypeName = descriptor.m_pszTypeName;
        s_pszConstTypeName = descriptor.m_szConstTypeName;
    }
    // The base-type step.
    template <typename Base> static void SetBase()
    {
        TypeDescriptor& descriptor = GetTypeDescriptor();
        descriptor.m_pfnPushBaseType = &ExposedClass<Base>::PushLuaTypeTableAlt;
        descriptor.m_pfnPushConstBaseType = &ExposedClass<Base>::PushLuaTypeTable;
    }

private:
    static TypeDescriptor* InitTypeDescriptor()
    {
        static TypeDescriptor s_storage;
        s_storage.m_uNumEntries = 0;
        s_storage.m_pszTypeName = "Unknown";
        s_storage.m_szConstTypeName[0] = 0;
        s_storage.m_pfnPushBaseType = nullptr;
        s_storage.m_pfnPushConstBaseType = nullptr;
        s_pfnPlainPusher = &PushLuaTypeTableAlt;
        s_pfnConstPusher = &PushLuaTypeTable;
        AddRegistrationCallback(&RegisterLuaType);
        return &s_storage;
    }
};

template <typename C> C* ToObject(lua_State* state, int index)
{
    ExposedClass<C>::GetTypeDescriptor();
    return static_cast<C*>(ToObjectChecked(state, index, ExposedClass<C>::Slots(), false));
}

template <typename C> C* ToObjectConst(lua_State* state, int index)
{
    ExposedClass<C>::GetTypeDescriptor();
    return static_cast<C*>(ToObjectChecked(state, index, ExposedClass<C>::Slots(), true));
}

template <typename C> void PushInstance(lua_State* state, C* object)
{
    ExposedClass<C>::GetTypeDescriptor();
    PushInstanceWith(state, static_cast<void*>(object), ExposedClass<C>::s_pfnPlainPusher);
}

template <typename C> void PushInstanceConst(lua_State* state, const C* object)
{
    ExposedClass<C>::GetTypeDescriptor();
    PushInstanceWith(state, const_cast<void*>(static_cast<const void*>(object)), ExposedClass<C>::s_pfnConstPusher);
}

// ---- Argument and result conversions.
namespace Detail
{
int32_t ToInt(lua_State* state, int index);
uint32_t ToUInt(lua_State* state, int index);
float ToFloat(lua_State* state, int index);
ZhqVector2 ToVector2(lua_State* state, int index);
ZhqVector3 ToVector3(lua_State* state, int index);
void PushVector2(lua_State* state, const ZhqVector2& value);
// Reports a value that is not a function (with the call stack); false then.
bool CheckFunction(lua_State* state, int index);

template <typename T> struct Convert;

template <> struct Convert<bool>
{
    static constexpr const char* kText = "bool";
    static bool From(lua_State* state, int index) { return lua_toboolean(state, index) != 0; }
    static void Push(lua_State* state, bool value) { lua_pushboolean(state, value); }
};
template <> struct Convert<int32_t>
{
    static constexpr const char* kText = "int";
    static int32_t From(lua_State* state, int index) { return ToInt(state, index); }
    static void Push(lua_State* state, int32_t value) { lua_pushnumber(state, value); }
};
template <> struct Convert<uint32_t>
{
    static constexpr const char* kText = "uint";
    static uint32_t From(lua_State* state, int index) { return ToUInt(state, index); }
    static void Push(lua_State* state, uint32_t value) { lua_pushnumber(state, value); }
};
template <> struct Convert<float>
{
    static constexpr const char* kText = "float";
    static float From(lua_State* state, int index) { return ToFloat(state, index); }
    static void Push(lua_State* state, float value) { lua_pushnumber(state, value); }
};
template <> struct Convert<const char*>
{
    static constexpr const char* kText = "const char";
    static const char* From(lua_State* state, int index) { return lua_tostring(state, index); }
    static void Push(lua_State* state, const char* value)
    {
        if (value)
            lua_pushstring(state, value);
        else
            lua_pushnil(state);
    }
};
template <> struct Convert<ZhqVector2>
{
    static constexpr const char* kText = "ZhqVector2";
    static ZhqVector2 From(lua_State* state, int index) { return ToVector2(state, index); }
    static void Push(lua_State* state, const ZhqVector2& value) { PushVector2(state, value); }
};
template <> struct Convert<ZhqVector3>
{
    static constexpr const char* kText = "ZhqVector3";
    static ZhqVector3 From(lua_State* state, int index) { return ToVector3(state, index); }
};
// A function argument must be a function: otherwise the method is not called.
template <> struct Convert<Lua::Function>
{
    static constexpr const char* kText = "function";
    static bool Check(lua_State* state, int index) { return CheckFunction(state, index); }
    static Lua::Function From(lua_State* state, int index) { return Lua::Function(state, index); }
};
template <> struct Convert<Lua::Table>
{
    static constexpr const char* kText = "table";
    // Anything but a table reads as no table: methods see an invalid handle, never a handle to
    // nil that they would index.
    static Lua::Table From(lua_State* state, int index)
    {
        return lua_istable(state, index) ? Lua::Table(state, index) : Lua::Table();
    }
    // Onto this state's stack, whichever thread of the VM the handle was taken in.
    static void Push(lua_State* state, const Lua::Table& value)
    {
        if (value.HasRef())
            lua_rawgeti(state, LUA_REGISTRYINDEX, value.GetRef());
        else
            lua_pushnil(state);
    }
};
template <typename T> constexpr bool kHasCheck = requires(lua_State* state)
{
    Convert<T>::Check(state, 1);
};

template <typename C> struct Convert<C*>
{
    static C* From(lua_State* state, int index) { return ToObject<C>(state, index); }
    static void Push(lua_State* state, C* value) { PushInstance<C>(state, value); }
};

template <typename T> const char* TypeText()
{
    using D = std::decay_t<T>;
    if constexpr (!std::is_same_v<T, D>)
        return TypeText<D>();
    else if constexpr (std::is_void_v<T>)
        return "void";
    else if constexpr (std::is_pointer_v<T> && std::is_class_v<std::remove_pointer_t<T>>)
        return ExposedClass<std::remove_cv_t<std::remove_pointer_t<T>>>::s_pszTypeName;
    else
        return Convert<T>::kText;
}

template <typename T> constexpr const char* PointerMark()
{
    return std::is_pointer_v<std::decay_t<T>> ? "*" : "";
}

template <typename M> struct MemberTraits;
template <typename C, typename R, typename... A> struct MemberTraits<R (C::*)(A...)>
{
    using Class = C;
    using Result = R;
    using Arguments = std::tuple<A...>;
    static constexpr bool kConst = false;
    static constexpr int kCount = sizeof...(A);
};
template <typename C, typename R, typename... A> struct MemberTraits<R (C::*)(A...) const>
{
    using Class = C;
    using Result = R;
    using Arguments = std::tuple<A...>;
    static constexpr bool kConst = true;
    static constexpr int kCount = sizeof...(A);
};

template <typename C, typename Row, typename Result, typename... A, size_t... I>
int Invoke(lua_State* state, C* object, std::tuple<A...>*, std::index_sequence<I...>)
{
    // Arguments that must have a type (functions) are checked before anything is called.
    bool valid = true;
    (
        [&] {
            if constexpr (kHasCheck<std::decay_t<A>>)
                valid = Convert<std::decay_t<A>>::Check(state, static_cast<int>(I) + 2) && valid;
        }(),
        ...);
    if (!valid)
    {
        ReportInvalidArgument(Row::kQualified);
        return 0;
    }
    // Every argument is converted before the call, left to right.
    std::tuple<std::decay_t<A>...> arguments{Convert<std::decay_t<A>>::From(state, static_cast<int>(I) + 2)...};
    if constexpr (std::is_void_v<Result>)
    {
        (object->*Row::kMember)(std::get<I>(arguments)...);
        return 0;
    }
    else
    {
        Result result = (object->*Row::kMember)(std::get<I>(arguments)...);
        Convert<std::decay_t<Result>>::Push(state, result);
        return 1;
    }
}
} // namespace Detail

// One method's thunk: checks the count, casts the object, converts, calls, pushes.
template <typename Row> int InvokeMethod(lua_State* state)
{
    using Traits = Detail::MemberTraits<std::remove_const_t<decltype(Row::kMember)>>;
    using C = typename Traits::Class;
    const int top = lua_gettop(state);
    if (top != Traits::kCount + 1)
    {
        ReportArgumentCount(Row::kQualified, top, Traits::kCount);
        return 0;
    }
    C* object = Traits::kConst ? ToObjectConst<C>(state, 1) : ToObject<C>(state, 1);
    if (!object)
    {
        RefuseDestroyedSelf(state, Row::kQualified);
        ReportNullObject(state, Row::kQualified);
        return 0;
    }
    return Detail::Invoke<C, Row, typename Traits::Result>(
        state, object, static_cast<typename Traits::Arguments*>(nullptr), std::make_index_sequence<Traits::kCount>{});
}

template <typename Row> int DescribeMethod(lua_State* state)
{
    using Traits = Detail::MemberTraits<std::remove_const_t<decltype(Row::kMember)>>;
    using R = typename Traits::Result;
    return [&]<typename... A>(std::tuple<A...>*) {
        const char* texts[] = {Detail::TypeText<A>()..., nullptr};
        const char* marks[] = {Detail::PointerMark<A>()..., nullptr};
        return PushSignature(state, Detail::TypeText<R>(), Detail::PointerMark<R>(), Row::kName, texts, marks,
                             Traits::kCount, Traits::kConst);
    }(static_cast<typename Traits::Arguments*>(nullptr));
}

template <typename Row> MemberEntry MakeEntry()
{
    using Traits = Detail::MemberTraits<std::remove_const_t<decltype(Row::kMember)>>;
    static_assert(Traits::kConst == Row::kConst, "the const column matches the member");
    return MemberEntry{Row::kName, -1, &LuaSystem::Guarded<&InvokeMethod<Row>>,
                       &LuaSystem::Guarded<&DescribeMethod<Row>>, static_cast<uint8_t>(Row::kConst ? 1 : 0)};
}

// A raw Lua C function of a class: it reads its own arguments; its signature text is
// "CFunction: " and its name.
int PushRawSignature(lua_State* state, const char* name);
template <typename Row> int DescribeRawFunction(lua_State* state)
{
    return PushRawSignature(state, Row::kName);
}
// A raw function refuses a destroyed object before it reads its own arguments. By function,
// so classes that share a raw function share its thunk; the name comes from the call.
const char* CalledName(lua_State* state);
template <lua_CFunction F> int InvokeRaw(lua_State* state)
{
    RefuseDestroyedSelf(state, CalledName(state));
    return F(state);
}
template <typename Row> MemberEntry MakeRawEntry()
{
    return MemberEntry{Row::kName, -1, &LuaSystem::Guarded<&InvokeRaw<Row::kFunction>>,
                       &LuaSystem::Guarded<&DescribeRawFunction<Row>>, static_cast<uint8_t>(Row::kConst ? 1 : 0)};
}

} // namespace TypeExposures

// A raw function row: KILN_RAW_ROW(luaName, function, Const/Plain).
#define KILN_RAW_ROW(luaName, function, constness)                                                                     \
    struct Row_##luaName                                                                                               \
    {                                                                                                                  \
        static constexpr const char* kName = #luaName;                                                                 \
        static constexpr lua_CFunction kFunction = function;                                                           \
        static constexpr bool kConst = ::TypeExposures::k##constness;                                                  \
    };

// A class's method rows: one struct per row, then the entries in row order.
//   #define KILN_ROW(luaName, member, kind, constness) ...
#define KILN_TYPE_ROW(Class, luaName, member, kind, constness)                                                         \
    struct Row_##luaName                                                                                               \
    {                                                                                                                  \
        static constexpr const char* kName = #luaName;                                                                 \
        static constexpr const char* kQualified = #Class "::" #luaName;                                                \
        static constexpr kind kMember = &Class::member;                                                                \
        static constexpr bool kConst = ::TypeExposures::k##constness;                                                  \
    };

namespace TypeExposures
{
constexpr bool kConst = true;
constexpr bool kPlain = false;
} // namespace TypeExposures

#pragma once
// The one reflection mechanism. A type describes itself with one short table,
//
//     AUREVANT_REFLECT(Game::Unit, Game::Thing,
//         AUREVANT_FIELD(m_iHealth)
//         AUREVANT_FIELD(m_sName, Reflection::Attr::Name("Name")))
//
// written at global namespace scope (use `void` for no base), and Serialization::GetTypeInfo<T>
// walks it once: it builds the base first, registers the type's name with the type registry,
// builds the field table with the fields' own descriptors and attribute records, and publishes
// the record. The function-local static makes one thread build while others wait, and the
// registration happens before publication. Enums use AUREVANT_REFLECT_ENUM; primitives,
// fixed arrays and pointers have generic getters.
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "Serialization/Package/PackageHandler.h"
#include "Serialization/Reflection/FieldAttributes.h"
#include "Serialization/Reflection/TypeInfo.h"
#include "Serialization/TypeRegistry.h"

namespace Serialization
{
template <class T> struct Reflect; // composite types (AUREVANT_REFLECT)
// Types stored in packages whose first word is the virtual table (AUREVANT_PACKAGE_VTABLE).
template <class T> struct PackageVirtualTable
{
    static constexpr bool value = false;
};
// Pointee classes stored with their own class (AUREVANT_PACKAGE_DYNAMIC_TYPE, Package/DynamicType.h):
// a pointer to one records the object's class by name and loads as that class.
template <class T> struct PackageDynamicType
{
    static constexpr bool value = false;
};
template <class T> void WritePolymorphicPointer(void* field, PackageFieldContext context);
template <class T> void ReadPolymorphicPointer(void* field, PackageFieldContext context);
template <class E> struct ReflectEnum; // enums (AUREVANT_REFLECT_ENUM)
template <class T, class Enable = void> struct Descriptor;

template <class T> inline const Reflection::TypeInfo* GetTypeInfo()
{
    return Descriptor<std::remove_cv_t<T>>::Get();
}

// Writes the type's interned name into `out`.
template <class T> inline void GetTypeName(String::Global& out)
{
    out = GetTypeInfo<T>()->name;
}

template <class E> const EnumTable* GetEnumTable();

struct EnumConstant
{
    int32_t value;
    const char* name;
};

namespace Detail
{
// Collects one type's fields and attribute records; Finish() stores them, terminated by the
// NullType entry, in memory that lives until exit.
class FieldTableBuilder
{
public:
    FieldTableBuilder() = default;
    ~FieldTableBuilder();
    FieldTableBuilder(const FieldTableBuilder&) = delete;
    FieldTableBuilder& operator=(const FieldTableBuilder&) = delete;

    void AddField(const Reflection::TypeInfo* type, const char* name, size_t offset,
                  const Reflection::Attr::Item* items, uint32_t itemCount);
    void Finish(Reflection::TypeInfo& info);

private:
    Reflection::FieldInfo* m_fields = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};

template <class T> class FieldWriter
{
public:
    explicit FieldWriter(FieldTableBuilder& builder) : m_builder(builder) {}

    template <class F, class... A> void Add(const char* name, size_t offset, A... attributes)
    {
        const Reflection::Attr::Item items[sizeof...(A) + 1] = {attributes..., Reflection::Attr::Item{}};
        m_builder.AddField(GetTypeInfo<F>(), name, offset, items, sizeof...(A));
    }

private:
    FieldTableBuilder& m_builder;
};

// Name built from a format (for template instances), interned.
String::Global FormatName(const char* format, const char* a, uint32_t n);

template <class B> inline const Reflection::TypeInfo* BaseInfo()
{
    if constexpr (std::is_void_v<B>)
        return nullptr;
    else
        return GetTypeInfo<B>();
}

template <class T> void ConstructDefault(void* storage)
{
    ::new (storage) T();
}

template <class T> void ConstructZero(void* storage)
{
    __builtin_memset(storage, 0, sizeof(T));
}

template <class T> constexpr uint32_t TraitsOf()
{
    return std::is_polymorphic_v<T> ? Reflection::TRAIT_POLYMORPHIC : 0u;
}

template <class T> const char* ReflectedName()
{
    return Reflect<T>::Name;
}

template <class T>
concept HasReflectTable = requires
{
    Reflect<T>::Name;
};

// The name of T without building T's descriptor when T describes itself with a table, so
// templates over T (pointers, ptr64, vectors) may appear inside T itself.
template <class T> const char* TypeNameText()
{
    if constexpr (HasReflectTable<T>)
        return Reflect<T>::Name;
    else
        return GetTypeInfo<T>()->name.m_sz;
}

// Registers T's name with T's getter; builds only types without a table of their own.
template <class T> void RegisterPointee();

// The address every instance carries in its first word, taken once from a constructed one.
template <class T> const void* VirtualTableOf()
{
    static_assert(std::is_polymorphic_v<T> && std::is_default_constructible_v<T>,
                  "package-stored polymorphic types are default-constructible");
    alignas(T) unsigned char storage[sizeof(T)];
    T* object = ::new (storage) T();
    const void* table = nullptr;
    __builtin_memcpy(&table, static_cast<const void*>(object), sizeof(table));
    object->~T();
    return table;
}

// Pointer fields of packages: "T*" and ptr64<T> share these (Package/Wrappers.cpp).
void RegisterPointerHandlers(String::Global name, PackageHandlerFunction write, PackageHandlerFunction read);
void WritePointerField(void* field, const PackageFieldContext& context, TypeProvider pointee);
void ReadPointerField(void* field, const PackageFieldContext& context, TypeProvider pointee);

template <class P> void WritePointer(void* field, PackageFieldContext context)
{
    WritePointerField(field, context, &Descriptor<P>::Get);
}
template <class P> void ReadPointer(void* field, PackageFieldContext context)
{
    ReadPointerField(field, context, &Descriptor<P>::Get);
}

// Fixed arrays of records: each element written and resolved as its type, in index order
// (Package/Wrappers.cpp). Arrays of plain values need neither and register nothing.
void WriteFixedArrayField(void* field, const PackageFieldContext& context, TypeProvider element, uint32_t count);
void ReadFixedArrayField(void* field, const PackageFieldContext& context, TypeProvider element, uint32_t count);

template <class T, size_t N> void WriteFixedArray(void* field, PackageFieldContext context)
{
    WriteFixedArrayField(field, context, &Descriptor<T>::Get, uint32_t(N));
}
template <class T, size_t N> void ReadFixedArray(void* field, PackageFieldContext context)
{
    ReadFixedArrayField(field, context, &Descriptor<T>::Get, uint32_t(N));
}

// "T*" and ptr64<T> of a class stored with its own class take the dynamic-type handlers.
template <class P> void RegisterPointerHandlersOf(String::Global name)
{
    if constexpr (PackageDynamicType<P>::value)
        RegisterPointerHandlers(name, &WritePolymorphicPointer<P>, &ReadPolymorphicPointer<P>);
    else
        RegisterPointerHandlers(name, &WritePointer<P>, &ReadPointer<P>);
}
} // namespace Detail

// Composite types described by AUREVANT_REFLECT.
template <class T, class Enable> struct Descriptor
{
    static const Reflection::TypeInfo* Get()
    {
        static const Reflection::TypeInfo* const s_pInfo = Build();
        return s_pInfo;
    }

private:
    static const Reflection::TypeInfo* Build()
    {
        using R = Reflect<T>;
        static Reflection::TypeInfo s_info{};
        s_info.base = Detail::BaseInfo<typename R::Base>();
        TypeRegistry::Instance().Register(R::Name, &Get);
        s_info.name = String::Global(R::Name);
        s_info.size = sizeof(T);
        s_info.traits = Detail::TraitsOf<T>();
        s_info.construct = &Detail::ConstructDefault<T>;
        if constexpr (PackageVirtualTable<T>::value)
            s_info.operations = Detail::VirtualTableOf<T>();
        Detail::FieldTableBuilder builder;
        Detail::FieldWriter<T> writer(builder);
        R::Describe(writer);
        builder.Finish(s_info);
        return &s_info;
    }
};

// Fixed-size arrays: "%s[%u]" of the element's name; the element type in `underlying`.
template <class T, size_t N> struct Descriptor<T[N], void>
{
    static const Reflection::TypeInfo* Get()
    {
        static const Reflection::TypeInfo* const s_pInfo = Build();
        return s_pInfo;
    }

private:
    static void Construct(void* storage)
    {
        for (size_t i = 0; i < N; ++i)
            ::new (static_cast<T*>(storage) + i) T();
    }

    static const Reflection::TypeInfo* Build()
    {
        static Reflection::TypeInfo s_info{};
        const Reflection::TypeInfo* element = GetTypeInfo<T>();
        String::Global name = Detail::FormatName("%s[%u]", element->name.m_sz, static_cast<uint32_t>(N));
        TypeRegistry::Instance().Register(name, &Get);
        s_info.name = name;
        // An array of arrays of values (float[4][4]) names the value as its element: it is
        // size / element size values, copied as bytes.
        if constexpr (std::is_array_v<T> && std::is_arithmetic_v<std::remove_all_extents_t<T>>)
            s_info.underlying = GetTypeInfo<std::remove_all_extents_t<T>>();
        else
            s_info.underlying = element;
        s_info.size = sizeof(T[N]);
        s_info.traits = Reflection::TRAIT_FIXED_ARRAY;
        s_info.construct = &Construct;
        if constexpr (!std::is_arithmetic_v<T> && !std::is_enum_v<T>)
            Detail::RegisterPointerHandlers(name, &Detail::WriteFixedArray<T, N>, &Detail::ReadFixedArray<T, N>);
        Detail::FieldTableBuilder builder;
        builder.Finish(s_info);
        return &s_info;
    }
};

// Pointers to reflected composite types: "%s*". The pointee is registered by name with its
// own getter but not built, so types may point at each other in cycles.
template <class T> struct Descriptor<T*, std::enable_if_t<!std::is_void_v<T>>>
{
    static const Reflection::TypeInfo* Get()
    {
        static const Reflection::TypeInfo* const s_pInfo = Build();
        return s_pInfo;
    }

private:
    static const Reflection::TypeInfo* Build()
    {
        using P = std::remove_cv_t<T>;
        static Reflection::TypeInfo s_info{};
        Detail::RegisterPointee<P>();
        String::Global name = Detail::FormatName("%s*", Detail::TypeNameText<P>(), 0);
        TypeRegistry::Instance().Register(name, &Get);
        Detail::RegisterPointerHandlersOf<P>(name);
        s_info.name = name;
        s_info.size = sizeof(T*);
        s_info.traits = Reflection::TRAIT_POINTER;
        s_info.construct = &Detail::ConstructZero<T*>;
        Detail::FieldTableBuilder builder;
        builder.Finish(s_info);
        return &s_info;
    }
};

// Enums: the constant table first, then the record (traits 8, `underlying` the integer type).
template <class E> struct Descriptor<E, std::enable_if_t<std::is_enum_v<E>>>
{
    static const Reflection::TypeInfo* Get()
    {
        static const Reflection::TypeInfo* const s_pInfo = Build();
        return s_pInfo;
    }

private:
    static const Reflection::TypeInfo* Build()
    {
        static Reflection::TypeInfo s_info{};
        GetEnumTable<E>();
        s_info.underlying = GetTypeInfo<std::underlying_type_t<E>>();
        TypeRegistry::Instance().Register(ReflectEnum<E>::Name, &Get);
        s_info.name = String::Global(ReflectEnum<E>::Name);
        s_info.size = sizeof(E);
        s_info.traits = Reflection::TRAIT_ENUM;
        s_info.construct = &Detail::ConstructZero<E>;
        Detail::FieldTableBuilder builder;
        builder.Finish(s_info);
        return &s_info;
    }
};

namespace Detail
{
// Interns the constants' names and registers the table under the enum's name.
void BuildEnumTable(EnumTable& table, EnumEntry* entries, const EnumConstant* constants, uint32_t count,
                    const char* name);
} // namespace Detail

template <class E> const EnumTable* GetEnumTable()
{
    static const EnumTable* const s_pTable = [] {
        using R = ReflectEnum<E>;
        constexpr uint32_t count = sizeof(R::Constants) / sizeof(R::Constants[0]);
        static EnumEntry s_entries[count];
        static EnumTable s_table{};
        Detail::BuildEnumTable(s_table, s_entries, R::Constants, count, R::Name);
        return &s_table;
    }();
    return s_pTable;
}

template <class T> void Detail::RegisterPointee()
{
    if constexpr (Detail::HasReflectTable<T>)
        TypeRegistry::Instance().Register(Reflect<T>::Name, &Descriptor<T>::Get);
    else
        GetTypeInfo<T>();
}

// The primitives: traits 4, no fields, registered under these names.
// X(C++ type, name)
#define SERIALIZATION_PRIMITIVE_TYPES(X)                                                                               \
    X(int8_t, "int8")                                                                                                  \
    X(char, "char")                                                                                                    \
    X(uint8_t, "uint8")                                                                                                \
    X(int16_t, "int16")                                                                                                \
    X(uint16_t, "uint16")                                                                                              \
    X(char16_t, "char16")                                                                                              \
    X(int32_t, "int32")                                                                                                \
    X(uint32_t, "uint32")                                                                                              \
    X(char32_t, "char32")                                                                                              \
    X(int64_t, "int64")                                                                                                \
    X(uint64_t, "uint64")                                                                                              \
    X(float, "float")                                                                                                  \
    X(double, "double")                                                                                                \
    X(bool, "bool")

#define SERIALIZATION_PRIMITIVE_DECLARE(TYPE, NAME)                                                                    \
    template <> struct Descriptor<TYPE, void>                                                                          \
    {                                                                                                                  \
        static const Reflection::TypeInfo* Get();                                                                      \
    };
SERIALIZATION_PRIMITIVE_TYPES(SERIALIZATION_PRIMITIVE_DECLARE)
#undef SERIALIZATION_PRIMITIVE_DECLARE

// "void": an untyped pointee, the built-in descriptor.
template <> struct Descriptor<void, void>
{
    static const Reflection::TypeInfo* Get() { return TypeInfo::Void(); }
};

// The interned strings: "String::Global" has its one field m_sz (ptr64<char>), "String::GlobalID"
// is a plain 32-bit value; both are written and read whole by the package string handlers.
template <> struct Descriptor<String::Global, void>
{
    static const Reflection::TypeInfo* Get();
};
template <> struct Descriptor<String::GlobalID, void>
{
    static const Reflection::TypeInfo* Get();
};
// Type descriptors stored in packages by name.
template <> struct Descriptor<const Reflection::TypeInfo*, void>
{
    static const Reflection::TypeInfo* Get();
};
} // namespace Serialization

#define AUREVANT_REFLECT_NAMED(TYPE, NAME, BASE, ...)                                                                  \
    template <> struct Serialization::Reflect<TYPE>                                                                    \
    {                                                                                                                  \
        using Self = TYPE;                                                                                             \
        using Base = BASE;                                                                                             \
        static constexpr const char* Name = NAME;                                                                      \
        template <class W> static void Describe([[maybe_unused]] W& w)                                                 \
        {                                                                                                              \
            _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")                    \
                __VA_ARGS__ _Pragma("GCC diagnostic pop")                                                              \
        }                                                                                                              \
    };

// The type's name is its qualified name as written.
#define AUREVANT_REFLECT(TYPE, BASE, ...) AUREVANT_REFLECT_NAMED(TYPE, #TYPE, BASE, __VA_ARGS__)

#define AUREVANT_FIELD(MEMBER, ...)                                                                                    \
    w.template Add<decltype(Self::MEMBER)>(#MEMBER, offsetof(Self, MEMBER) __VA_OPT__(, ) __VA_ARGS__);

//     AUREVANT_REFLECT_ENUM(String::Encoding, {0, "String::ASCII"}, {1, "String::UTF8"})
#define AUREVANT_REFLECT_ENUM(TYPE, ...)                                                                               \
    template <> struct Serialization::ReflectEnum<TYPE>                                                                \
    {                                                                                                                  \
        static constexpr const char* Name = #TYPE;                                                                     \
        static constexpr Serialization::EnumConstant Constants[] = {__VA_ARGS__};                                      \
    };

// Marks a polymorphic type stored in packages: its descriptor records the virtual table,
// which the package loader writes back into every object it reads. Single inheritance
// with the table at offset 0 only. Write at global namespace scope.
#define AUREVANT_PACKAGE_VTABLE(TYPE)                                                                                  \
    template <> struct Serialization::PackageVirtualTable<TYPE>                                                        \
    {                                                                                                                  \
        static constexpr bool value = true;                                                                            \
    };

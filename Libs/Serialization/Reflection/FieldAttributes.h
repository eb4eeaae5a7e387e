#pragma once
// Field attribute kinds, their payload records, one query per kind, and the attribute
// items that reflection tables write beside a field (Reflection::Attr).
// The kind texts are shared vocabulary (some are misspelt, and must stay so).
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Serialization/Handler.h"
#include "Serialization/Package/PackageHandler.h"
#include "Serialization/Reflection/TypeInfo.h"

// X(identifier, kind text, payload record)
#define REFLECTION_ATTRIBUTE_KINDS(X)                                                                                  \
    X(XMLSerialization, "XMLSerializationAttribute", HandlerAttribute)                                                 \
    X(XMLDeserialization, "XMLDeserializationAttribute", HandlerAttribute)                                             \
    X(XMLSerializationIgnore, "XMLSerializationIgnoreAttribute", FieldAttribute)                                       \
    X(XMLSerializationNoRead, "XMLSerializationNoReadAttribute", FieldAttribute)                                       \
    X(XMLSerializationNoWrite, "XMLSerializationNoWriteAttribute", FieldAttribute)                                     \
    X(XMLSerializationName, "XMLSerializationNameAttribtue", TextAttribute)                                            \
    X(XMLSerializationLegacyName, "XMLSerializationLegacyNameAttribtue", TextAttribute)                                \
    X(XMLSerializationLegacyLoad, "XMLSerializationLegacyLoadAttribute", LegacyLoadAttribute)                          \
    X(DefaultValue, "DefaultValueAttribute", DefaultValueAttribute)                                                    \
    X(Serialization, "SerializationAttribute", HandlerAttribute)                                                       \
    X(Deserialization, "DeserializationAttribute", HandlerAttribute)                                                   \
    X(SerializationIgnore, "SerializationIgnoreAttribute", FieldAttribute)                                             \
    X(ResourceShare, "ResourceShareAttribute", ResourceShareAttribute)                                                 \
    X(CookerIgnore, "CookerIgnoreAttribute", FieldAttribute)

namespace Reflection
{
enum class AttributeKind : uint32_t
{
#define REFLECTION_KIND_ENUM(ID, TEXT, RECORD) ID,
    REFLECTION_ATTRIBUTE_KINDS(REFLECTION_KIND_ENUM)
#undef REFLECTION_KIND_ENUM
        Count
};

// The kind's name and its palette id (interned once, thread-safely).
const char* GetAttributeKindName(AttributeKind kind);
uint32_t GetAttributeKindId(AttributeKind kind);

struct HandlerAttribute : FieldAttribute
{
    Serialization::Handler handler;
};

struct TextAttribute : FieldAttribute
{
    const char* text; // NUL-terminated, static
};

struct LegacyLoadAttribute : FieldAttribute
{
    Serialization::Handler handler;
    uint32_t version;
    uint32_t padding2;
};

// Called with the field's address and the stored word when the field's element is missing.
using DefaultFunction = void (*)(void* value, uint64_t word);

struct DefaultValueAttribute : FieldAttribute
{
    uint64_t word;
    Serialization::Handler handler; // function is a DefaultFunction

    void Apply(void* value) const
    {
        if (handler.function != nullptr)
            reinterpret_cast<DefaultFunction>(handler.function)(value, word);
    }
};

// How a resource field is shared when written to a package (mode 0 private, 1 once per
// share id, 2 referred to only).
struct ResourceShareAttribute : FieldAttribute
{
    int32_t mode;
    int32_t shareId;
};

static_assert(sizeof(HandlerAttribute) == 32, "id, next, function, invoker");

// First attribute of `kind` in the list starting at `first`, or null.
const FieldAttribute* FindAttribute(const FieldAttribute* first, AttributeKind kind);
// The next attribute of the same kind after `attribute`, or null.
const FieldAttribute* FindNextAttribute(const FieldAttribute* attribute);

// One query per kind: Find<Identifier>Attribute(field) -> first record of that kind or null.
#define REFLECTION_KIND_QUERY(ID, TEXT, RECORD)                                                                        \
    inline const RECORD* Find##ID##Attribute(const FieldInfo* field)                                                   \
    {                                                                                                                  \
        return field ? static_cast<const RECORD*>(FindAttribute(field->attributes, AttributeKind::ID)) : nullptr;      \
    }
REFLECTION_ATTRIBUTE_KINDS(REFLECTION_KIND_QUERY)
#undef REFLECTION_KIND_QUERY

namespace Attr
{
// What a reflection table says about a field; turned into attribute records once, when the
// type's descriptor is built.
struct Item
{
    AttributeKind kind = AttributeKind::Count; // Count: no attribute
    const char* text = nullptr;
    Serialization::Handler handler;
    uint64_t word = 0;
    uint32_t version = 0;
};

inline Item Kind(AttributeKind kind)
{
    Item s;
    s.kind = kind;
    return s;
}
inline Item Ignore()
{
    return Kind(AttributeKind::XMLSerializationIgnore);
}
inline Item NoRead()
{
    return Kind(AttributeKind::XMLSerializationNoRead);
}
inline Item NoWrite()
{
    return Kind(AttributeKind::XMLSerializationNoWrite);
}
inline Item CookerIgnore()
{
    return Kind(AttributeKind::CookerIgnore);
}
// Binary packages: skip the field, or handle it with a function of its own.
inline Item PackageIgnore()
{
    return Kind(AttributeKind::SerializationIgnore);
}
inline Item PackageWriter(Serialization::PackageHandlerFunction fn)
{
    Item s = Kind(AttributeKind::Serialization);
    s.handler = Serialization::MakePackageHandler(fn);
    return s;
}
inline Item PackageReader(Serialization::PackageHandlerFunction fn)
{
    Item s = Kind(AttributeKind::Deserialization);
    s.handler = Serialization::MakePackageHandler(fn);
    return s;
}
// A mode of 0 keeps the share id at 0.
inline Item ResourceShare(int32_t mode, int32_t shareId)
{
    Item s = Kind(AttributeKind::ResourceShare);
    s.word = uint32_t(mode) | (mode != 0 ? uint64_t(uint32_t(shareId)) << 32 : 0);
    return s;
}

// Element name used instead of the field name.
inline Item Name(const char* text)
{
    Item s = Kind(AttributeKind::XMLSerializationName);
    s.text = text;
    return s;
}
// A further element name accepted when reading.
inline Item LegacyName(const char* text)
{
    Item s = Kind(AttributeKind::XMLSerializationLegacyName);
    s.text = text;
    return s;
}
inline Item XmlWriter(Serialization::XmlHandlerFunction fn)
{
    Item s = Kind(AttributeKind::XMLSerialization);
    s.handler = Serialization::Handler::Make(fn);
    return s;
}
inline Item XmlReader(Serialization::XmlHandlerFunction fn)
{
    Item s = Kind(AttributeKind::XMLDeserialization);
    s.handler = Serialization::Handler::Make(fn);
    return s;
}
// Reader for elements written with `version`.
inline Item LegacyLoad(Serialization::XmlHandlerFunction fn, uint32_t version)
{
    Item s = Kind(AttributeKind::XMLSerializationLegacyLoad);
    s.handler = Serialization::Handler::Make(fn);
    s.version = version;
    return s;
}
inline Item DefaultFn(DefaultFunction fn, uint64_t word = 0)
{
    Item s = Kind(AttributeKind::DefaultValue);
    s.handler.function = reinterpret_cast<Serialization::AnyFunction>(fn);
    s.word = word;
    return s;
}

namespace Detail
{
template <class T> void CopyDefault(void* value, uint64_t word)
{
    std::memcpy(value, &word, sizeof(T));
}
} // namespace Detail

// A constant default of a small plain type (stored in the attribute's word).
template <class T> Item Default(T value)
{
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(uint64_t),
                  "Default() stores the value in one word; use DefaultFn otherwise");
    uint64_t word = 0;
    std::memcpy(&word, &value, sizeof(T));
    return DefaultFn(&Detail::CopyDefault<T>, word);
}
} // namespace Attr
} // namespace Reflection

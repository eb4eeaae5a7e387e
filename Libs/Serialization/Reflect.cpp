/*
 * Builds the runtime type descriptors and enum tables and registers them by name.
 * FieldTableBuilder gathers fields and their attribute chains in a scratch array, and Finish
 * copies them into a terminated table owned by the descriptor. The descriptors of primitives,
 * String::Global and String::GlobalID are each built on the first call of Get and kept in
 * function-local statics.
 */
#include "Serialization/Reflect.h"

#include "Serialization/Package/Ptr64.h"

#include <cstdio>
#include <cstring>

namespace Serialization
{
namespace Detail
{
namespace
{
// Attribute records live as long as the descriptors that point at them: until exit.
template <class R> R* NewRecord()
{
    void* p = Platform::Allocate(sizeof(R));
    if (p == nullptr)
        return nullptr;
    // The zeroed `next` ends the attribute chain until AddField links another record. No
    // constructor runs, so R must be usable as plain zeroed bytes.
    std::memset(p, 0, sizeof(R));
    return static_cast<R*>(p);
}

// Turns one declared item into a heap record of the shape its kind needs. Null means an allocation
// failed or the kind is Count, and AddField then links nothing for that item.
Reflection::FieldAttribute* MakeAttribute(const Reflection::Attr::Item& item)
{
    using namespace Reflection;
    FieldAttribute* record = nullptr;
    switch (item.kind)
    {
    // These four kinds share one record shape; only the id set at the end tells them apart.
    case AttributeKind::XMLSerialization:
    case AttributeKind::XMLDeserialization:
    case AttributeKind::Serialization:
    case AttributeKind::Deserialization:
        if (auto* r = NewRecord<HandlerAttribute>())
        {
            r->handler = item.handler;
            record = r;
        }
        break;
    case AttributeKind::XMLSerializationName:
    case AttributeKind::XMLSerializationLegacyName:
        if (auto* r = NewRecord<TextAttribute>())
        {
            r->text = item.text ? item.text : "";
            record = r;
        }
        break;
    case AttributeKind::XMLSerializationLegacyLoad:
        if (auto* r = NewRecord<LegacyLoadAttribute>())
        {
            r->handler = item.handler;
            r->version = item.version;
            record = r;
        }
        break;
    case AttributeKind::DefaultValue:
        if (auto* r = NewRecord<DefaultValueAttribute>())
        {
            r->word = item.word;
            r->handler = item.handler;
            record = r;
        }
        break;
    case AttributeKind::ResourceShare:
        if (auto* r = NewRecord<ResourceShareAttribute>())
        {
            // One 64-bit word carries both values: 0x0000000700000002 gives mode 2 and shareId 7.
            // A half of 0xFFFFFFFF comes out as -1.
            r->mode = int32_t(uint32_t(item.word));
            r->shareId = int32_t(uint32_t(item.word >> 32));
            record = r;
        }
        break;
    case AttributeKind::Count:
        return nullptr;
    // Kinds without a payload get a bare record, where the id alone carries the meaning.
    default:
        record = NewRecord<FieldAttribute>();
        break;
    }
    if (record != nullptr)
        record->id = GetAttributeKindId(item.kind);
    return record;
}
} // namespace

// Frees only the scratch array; Finish has copied the entries, and the attribute records they
// point at stay alive.
FieldTableBuilder::~FieldTableBuilder()
{
    Platform::Free(m_fields);
}

void FieldTableBuilder::AddField(const Reflection::TypeInfo* type, const char* name, size_t offset,
                                 const Reflection::Attr::Item* items, uint32_t itemCount)
{
    // Grows while one slot is still free: the first field allocates 16 slots, and the 16th already
    // doubles them to 32.
    if (m_count + 1 >= m_capacity)
    {
        uint32_t capacity = m_capacity ? m_capacity * 2 : 16;
        auto* fields =
            static_cast<Reflection::FieldInfo*>(Platform::Allocate(sizeof(Reflection::FieldInfo) * capacity));
        if (fields == nullptr)
            return;
        if (m_count)
            std::memcpy(static_cast<void*>(fields), m_fields, sizeof(Reflection::FieldInfo) * m_count);
        // Freed only after the copy, so a failed allocation above leaves the earlier fields
        // intact.
        Platform::Free(m_fields);
        m_fields = fields;
        m_capacity = capacity;
    }
    Reflection::FieldInfo& field = m_fields[m_count++];
    std::memset(static_cast<void*>(&field), 0, sizeof(field));
    field.type = type;
    field.name = String::Global(name);
    field.offset = static_cast<uint32_t>(offset);

    // Linked in the order written, so the first of a kind is found first.
    const Reflection::FieldAttribute** tail = &field.attributes;
    for (uint32_t i = 0; i < itemCount; ++i)
    {
        // `tail` is the link to fill next: the field's own head at first, then the `next` of the
        // last record. A null record leaves it where it is, so the chain has no gap.
        if (Reflection::FieldAttribute* record = MakeAttribute(items[i]))
        {
            *tail = record;
            tail = &record->next;
        }
    }
}

void FieldTableBuilder::Finish(Reflection::TypeInfo& info)
{
    const uint32_t count = m_count;
    // One entry more than the fields, for the terminator. A type without fields still gets a table
    // with that single entry.
    auto* fields = static_cast<Reflection::FieldInfo*>(Platform::Allocate(sizeof(Reflection::FieldInfo) * (count + 1)));
    if (fields == nullptr)
    {
        info.fields = nullptr;
        info.fieldCount = 0;
        return;
    }
    if (count)
        std::memcpy(static_cast<void*>(fields), m_fields, sizeof(Reflection::FieldInfo) * count);
    Reflection::FieldInfo& end = fields[count];
    std::memset(static_cast<void*>(&end), 0, sizeof(end));
    end.type = TypeInfo::NullType();
    end.name = end.type->name;

    uint32_t n = 0;
    // Counts up to the first entry of the null type; the terminator guarantees that the loop ends.
    // Three ordinary fields make a table of four and a fieldCount of 3.
    while (!TypeInfo::Matches(&fields[n], TypeInfo::NullType()))
        ++n;
    info.fields = fields;
    info.fieldCount = n;
}

// `n` is passed even when the format has no place for it, as in "LinearAlloc::LinearBlock<%s>";
// printf functions ignore surplus arguments.
String::Global FormatName(const char* format, const char* a, uint32_t n)
{
    char buffer[1024];
    int length = std::snprintf(buffer, sizeof(buffer), format, a ? a : "", n);
    if (length < 0)
        return String::Global("");
    // snprintf returns the full length even when it cuts the text. 1023 characters still fit
    // beside the terminator; 1024 take the path below.
    if (static_cast<size_t>(length) < sizeof(buffer))
        return String::Global(buffer, static_cast<uint32_t>(length));
    // Long template names: format once more into a block of the right size.
    char* big = static_cast<char*>(Platform::Allocate(static_cast<size_t>(length) + 1));
    if (big == nullptr)
        return String::Global("");
    std::snprintf(big, static_cast<size_t>(length) + 1, format, a ? a : "", n);
    String::Global name(big, static_cast<uint32_t>(length));
    Platform::Free(big);
    return name;
}

// `entries` is the caller's storage for at least `count` elements. The table keeps that pointer
// and the registry gets the table's address, so both must outlive their use there.
void BuildEnumTable(EnumTable& table, EnumEntry* entries, const EnumConstant* constants, uint32_t count,
                    const char* name)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        entries[i].value = constants[i].value;
        entries[i].padding = 0;
        entries[i].name = String::Global(constants[i].name);
        entries[i].reserved = 0;
    }
    table.entries = entries;
    table.count = count;
    TypeRegistry::Instance().RegisterEnum(name, &table);
}

namespace
{
template <class T> void ZeroConstruct(void* storage)
{
    std::memset(storage, 0, sizeof(T));
}

// The static s_info exists once per T, so Build should run once per T; the static in each Get sees
// to that.
template <class T> struct Primitive
{
    static const Reflection::TypeInfo* Build(const char* name, TypeProvider self,
                                             Reflection::ConstructFunction construct, uint32_t traits)
    {
        static Reflection::TypeInfo s_info{};
        TypeRegistry::Instance().Register(name, self);
        s_info.name = String::Global(name);
        s_info.size = sizeof(T);
        s_info.traits = traits;
        s_info.construct = construct;
        // Finishing an empty builder still yields the terminator entry, so code that walks fields
        // needs no special case for primitives.
        FieldTableBuilder builder;
        builder.Finish(s_info);
        return &s_info;
    }
};

// Runs the constructor through placement new, where the other primitives are merely zero-filled.
void ConstructGlobal(void* storage)
{
    ::new (storage) String::Global("");
}

void ConstructGlobalID(void* storage)
{
    ::new (storage) String::GlobalID();
}
} // namespace
} // namespace Detail

// Defines Get for one listed type. The local static makes the first call build the descriptor,
// once even when threads race, and later calls return the same pointer.
#define SERIALIZATION_PRIMITIVE_DEFINE(TYPE, NAME)                                                                     \
    const Reflection::TypeInfo* Descriptor<TYPE, void>::Get()                                                          \
    {                                                                                                                  \
        static const Reflection::TypeInfo* const s_pInfo =                                                             \
            Detail::Primitive<TYPE>::Build(NAME, &Get, &Detail::ZeroConstruct<TYPE>, Reflection::TRAIT_PLAIN_VALUE);   \
        return s_pInfo;                                                                                                \
    }
SERIALIZATION_PRIMITIVE_TYPES(SERIALIZATION_PRIMITIVE_DEFINE)
#undef SERIALIZATION_PRIMITIVE_DEFINE

const Reflection::TypeInfo* Descriptor<String::Global, void>::Get()
{
    // Built by hand because it has a field. Its traits stay 0, so unlike the primitives it is not
    // marked as a plain value.
    static const Reflection::TypeInfo* const s_pInfo = [] {
        static Reflection::TypeInfo s_info{};
        // The text reference's type first, then the record with its one field.
        const Reflection::TypeInfo* text = GetTypeInfo<ptr64<char>>();
        TypeRegistry::Instance().Register("String::Global", &Get);
        s_info.name = String::Global("String::Global");
        s_info.size = sizeof(String::Global);
        s_info.construct = &Detail::ConstructGlobal;
        Detail::FieldTableBuilder builder;
        builder.AddField(text, "m_sz", offsetof(String::Global, m_sz), nullptr, 0);
        builder.Finish(s_info);
        return &s_info;
    }();
    return s_pInfo;
}

// A palette id is a plain 32-bit value to the converters.
const Reflection::TypeInfo* Descriptor<String::GlobalID, void>::Get()
{
    static const Reflection::TypeInfo* const s_pInfo = Detail::Primitive<String::GlobalID>::Build(
        "String::GlobalID", &Get, &Detail::ConstructGlobalID, Reflection::TRAIT_PLAIN_VALUE);
    return s_pInfo;
}
} // namespace Serialization

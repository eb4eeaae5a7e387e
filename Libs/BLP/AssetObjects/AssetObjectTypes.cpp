// Every descriptor of the asset objects and every custom XML reader and writer they use, in
// one table. The first call of any public getter builds them all, handlers first, so no
// read or write plan is compiled without them.
#include <cstring>

#include "BLP/AssetObjects/AssetObjectReflection.h"
#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/Element.h"

namespace AssetObjects
{
using Serialization::HandlerContext;

namespace
{
// Longest class name ReadValues will look up: 256 characters pass, 257 make it skip the value.
constexpr uint32_t kMaxClassNameLength = 256;

// The handler context carries an untyped pointer, so this cast is right for read handlers alone.
// The result can be null, and callers check it before they allocate.
XMLSerialization::ReadContext* ContextOf(const HandlerContext& context)
{
    return static_cast<XMLSerialization::ReadContext*>(context.context);
}

// Modes 1 and 2 leave fields marked "CookerIgnoreAttribute" reset.
bool Skipped(const HandlerContext& context)
{
    // Without a read context or a field there is nothing to skip, so a handler called with a null
    // field reads its value in any mode.
    const XMLSerialization::ReadContext* read = ContextOf(context);
    return read != nullptr && read->SkipsIgnoredFields() && context.field != nullptr &&
           Reflection::FindCookerIgnoreAttribute(context.field) != nullptr;
}

// Accepts the field's own name, then its XML name, then its legacy names, so a document using an
// older tag is not reported as having an unknown member.
bool NamesField(const Reflection::FieldInfo& field, const char* name, uint32_t length)
{
    // The tag is given by pointer and length, so the length is compared before the bytes. An
    // attribute without text matches nothing.
    const auto same = [&](const char* text) {
        return text != nullptr && std::strlen(text) == length && std::memcmp(text, name, length) == 0;
    };
    if (same(field.name.m_sz))
        return true;
    if (const Reflection::TextAttribute* rename = Reflection::FindXMLSerializationNameAttribute(&field))
        if (same(rename->text))
            return true;
    // A field can carry several legacy names; the loop steps through them until one matches.
    for (const Reflection::FieldAttribute* legacy = Reflection::FindXMLSerializationLegacyNameAttribute(&field);
         legacy != nullptr; legacy = Reflection::FindNextAttribute(legacy))
        if (same(static_cast<const Reflection::TextAttribute*>(legacy)->text))
            return true;
    return false;
}

} // namespace

// Looks at direct children only and changes nothing in the element or the record. Without a
// context there is nowhere to put the notes, so it returns at once.
void NoteUnknownMembers(const XML::Element& element, const Reflection::TypeInfo* type,
                        XMLSerialization::ReadContext* read)
{
    if (read == nullptr || type == nullptr)
        return;
    XML::Element child;
    // The same handle is source and destination of GetNextSibling, so it moves along the children
    // in place.
    for (bool more = element.GetFirstChild(child); more; more = child.GetNextSibling(child))
    {
        const char* name = nullptr;
        uint32_t length = 0;
        if (!child.GetName(name, length))
            continue;
        bool known = false;
        // Climbs from the type to its bases. For a FloatValue, m_fValue is found on the first
        // level and m_ParamName on the second, in Value.
        for (const Reflection::TypeInfo* level = type; level != nullptr && !known; level = level->base)
            for (uint32_t i = 0; i < level->fieldCount && !known; ++i)
                known = NamesField(level->fields[i], name, length);
        if (!known)
            read->NoteValue(child, "is not a member the reader knows; it is ignored");
    }
}

namespace
{

bool ReadString(void* value, XML::Element& element, HandlerContext context)
{
    auto& string = *static_cast<String*>(value);
    // Cleared first, so that a skipped field or a missing or empty text attribute, none of which
    // is an error, gives an empty string instead of the previous one.
    string.Clear();
    if (Skipped(context))
        return true;
    XMLSerialization::Attribute attribute;
    const char* text = nullptr;
    uint32_t length = 0;
    if (!element.FindAttribute(attribute, "text", 4) || !attribute.GetValue(text, length) || length == 0)
        return true;
    XMLSerialization::ReadContext* read = ContextOf(context);
    // The context is needed from here on, as the copy's memory comes from it; an empty string can
    // be read without one.
    if (read == nullptr)
        return false;
    // Widened before adding the terminator: in 32 bits a length of 4,294,967,295 plus 1 would wrap
    // to 0.
    auto* copy = static_cast<char*>(read->Allocate(size_t(length) + 1));
    if (copy == nullptr)
        return false;
    std::memcpy(copy, text, length);
    // The source text comes with a length, while c_str() users such as strcmp need the terminating
    // zero. The length passed on below leaves it out.
    copy[length] = '\0';
    string.AssignBorrowed(copy, length, read->KeepsStringCopies());
    return true;
}

// An empty string still gets its text attribute, and ReadString turns that back into an empty
// string.
bool WriteString(void* value, XML::Element& element, HandlerContext)
{
    XMLSerialization::Attribute attribute;
    return element.AddAttribute(attribute) && attribute.SetName("text", 4) &&
           attribute.SetValueString(static_cast<const String*>(value)->c_str());
}

// Gives list items their common tag. The list readers take items by position and do not check this
// tag.
bool AddElementChild(XML::Element& parent, XML::Element& child)
{
    return parent.AddChild(child) && child.SetName("Element", 7);
}

// Reads the enum by its text. It fails if the element has no value to give, not if the text is
// unknown.
template <class E> bool ReadEnum(void* value, XML::Element& element, HandlerContext)
{
    const char* text = nullptr;
    uint32_t length = 0;
    if (!element.GetValue(text, length))
        return false;
    const Serialization::EnumTable* table = Serialization::GetEnumTable<E>();
    for (uint32_t i = 0; i < table->count; ++i)
    {
        const char* name = table->entries[i].name.m_sz;
        // Equal length is required first, so "BLP" does not match "BLP_ENTRY". "ARTDEF_REF"
        // matches its entry and stores 9.
        if (std::strlen(name) == length && std::memcmp(name, text, length) == 0)
        {
            *static_cast<E*>(value) = static_cast<E>(table->entries[i].value);
            return true;
        }
    }
    return true; // an unknown name keeps the constructed value
}

template <class E> bool WriteEnum(void* value, XML::Element& element, HandlerContext)
{
    ::String::Global name;
    // Uses the same table as ReadEnum, so a listed value reads back as itself.
    Serialization::EnumToString(name, static_cast<int32_t>(*static_cast<const E*>(value)),
                                Serialization::GetEnumTable<E>());
    return element.SetValueString(name.m_sz);
}

// A collection: its first child is the name, every later one an element.
bool ReadCollection(void* value, XML::Element& element, HandlerContext context)
{
    auto& collection = *static_cast<ArtDefCollection*>(value);
    // Reading replaces the contents; without this the new elements would be added behind the old
    // ones.
    collection.Destroy();
    if (Skipped(context))
        return true;
    XMLSerialization::ReadContext* read = ContextOf(context);
    XML::Element child;
    // An element without children is a valid empty collection, and it needs no context.
    if (!element.GetFirstChild(child))
        return true;
    if (read == nullptr)
        return false;
    // The first child is taken as the name whatever its tag. The null field keeps a skip mark on
    // the collection's field from being applied to the name.
    if (!ReadString(&collection.m_CollectionName, child, HandlerContext{context.context, nullptr}))
        return false;
    const Reflection::TypeInfo* elementType = Serialization::GetTypeInfo<ArtDefElement>();
    XML::Element next;
    // Starts at the sibling after the name, so three children give two elements. Two handles are
    // used because child must stay on the current node until the next one has been fetched.
    for (; child.GetNextSibling(next); child = next)
    {
        void* memory = read->Allocate(sizeof(ArtDefElement));
        if (memory == nullptr)
            return false;
        auto* item = ::new (memory) ArtDefElement();
        // The element joins the collection before it is read. From then on the collection destroys
        // it, even if the read below fails; only when the append fails must it be destroyed by
        // hand.
        if (!collection.AppendElement(item, ArenaSource::Of(*read)))
        {
            item->~ArtDefElement();
            return false;
        }
        XMLSerialization::ReadObject(item, elementType, next, read);
        // ReadObject reports through the context, not by a return value. The elements read so far
        // stay in the collection, and ReadRoot resets the whole set on failure.
        if (read->HasFailed())
            return false;
        NoteUnknownMembers(next, elementType, read);
    }
    return true;
}

bool WriteCollection(void* value, XML::Element& element, HandlerContext context)
{
    const auto& collection = *static_cast<const ArtDefCollection*>(value);
    XML::Element name;
    // The name has to be written before any element, because ReadCollection finds it by position.
    // The number 16 is the length of the tag and must change with it.
    if (!element.AddChild(name) || !name.SetName("m_CollectionName", 16) ||
        !WriteString(const_cast<String*>(&collection.m_CollectionName), name, context))
        return false;
    const Reflection::TypeInfo* elementType = Serialization::GetTypeInfo<ArtDefElement>();
    bool ok = true;
    collection.ForEachElement([&](const ArtDefElement& item) {
        XML::Element child;
        // ForEachElement cannot be stopped, so after a failure ok turns the remaining calls into
        // no-ops.
        if (ok && (ok = AddElementChild(element, child)))
            XMLSerialization::WriteObject(&item, elementType, child, context.context);
    });
    return ok;
}

// Values: each child names its class by its first attribute; only kinds of Value are built.
bool ReadValues(Container<Value>& values, XML::Element& element, HandlerContext context)
{
    values.Destroy();
    if (Skipped(context))
        return true;
    XMLSerialization::ReadContext* read = ContextOf(context);
    if (read == nullptr)
        return false;
    const Reflection::TypeInfo* base = Serialization::GetTypeInfo<Value>();
    XML::Element child;
    for (bool more = element.GetFirstChild(child); more; more = child.GetNextSibling(child))
    {
        XMLSerialization::Attribute attribute;
        const char* text = nullptr;
        uint32_t length = 0;
        // The class is taken from the first attribute whatever its name. A value without a usable
        // class is noted and passed over, so one bad entry does not fail the document.
        if (!child.GetFirstAttribute(attribute) || !attribute.GetValue(text, length) || length == 0 ||
            length > kMaxClassNameLength)
        {
            read->NoteValue(child, "names no value class; it is skipped");
            continue;
        }
        const Reflection::TypeInfo* type =
            Serialization::TypeRegistry::Instance().FindTypeInfo(::String::Global(text, length));
        // These checks come before any memory is taken. The class name comes from the document and
        // could be that of any registered type, while the pointer is stored as a Value*, so the
        // type must derive from Value, be constructible and be at least as large.
        if (type == nullptr || !type->IsDerivedFrom(base) || type->construct == nullptr || type->size < sizeof(Value))
        {
            read->NoteValue(child, "is of a class that is not a kind of value; it is skipped");
            continue;
        }
        // Rounds the size up to a multiple of 16: 40 becomes 55 / 16 * 16 = 48, and 48 stays 48.
        void* memory = read->Allocate((type->size + 15u) / 16u * 16u);
        // No slot is taken if the memory is missing. If the slot fails, the memory has not been
        // constructed yet, so there is nothing to destroy.
        Value** slot = memory ? values.Append(ArenaSource::Of(*read)) : nullptr;
        if (slot == nullptr)
            return false;
        type->construct(memory);
        *slot = static_cast<Value*>(memory);
        // The value is already in the container, so a failed read leaves it there to be destroyed
        // with the rest. It is read by its own type, which brings in the fields of the derived
        // kind.
        XMLSerialization::ReadObject(memory, type, child, read);
        if (read->HasFailed())
            return false;
        NoteUnknownMembers(child, type, read);
    }
    return true;
}

bool WriteValues(const Container<Value>& values, XML::Element& element, HandlerContext context)
{
    bool ok = true;
    values.ForEach([&](const Value* value) {
        XML::Element child;
        XMLSerialization::Attribute attribute;
        // Null entries are left out of the document and do not count as failures. After a failed
        // step the remaining values are passed over, as ForEach runs to the end.
        if (!ok || value == nullptr)
            return;
        const Reflection::TypeInfo* type = value->GetTypeInfo();
        // The class must stay the first attribute, since ReadValues looks at no other.
        ok = AddElementChild(element, child) && child.AddAttribute(attribute) && attribute.SetName("class", 5) &&
             attribute.SetValueString(type->name.m_sz);
        if (ok)
            XMLSerialization::WriteObject(value, type, child, context.context);
    });
    return ok;
}

// A value set and a version are written as leaves, so their records keep the order of
// their fields in the documents.
bool ReadValueSet(void* value, XML::Element& element, HandlerContext context)
{
    auto& set = *static_cast<ValueSet*>(value);
    XML::Element values;
    // A set without this child is accepted and left as it was.
    if (!element.FindChild(values, "m_Values", 8))
        return true;
    // Looked up once and kept. Passing this field on makes ReadValues judge skipping by the
    // attributes of m_Values, not by those of the field that holds the set.
    static const Reflection::FieldInfo* const s_pField =
        Serialization::GetTypeInfo<ValueSet>()->FindField(::String::Global("m_Values"));
    NoteUnknownMembers(element, Serialization::GetTypeInfo<ValueSet>(), ContextOf(context));
    // Fills the values only; the field index is built later, by the resolves.
    return ReadValues(set.m_Values, values, HandlerContext{context.context, s_pField});
}

bool WriteValueSet(void* value, XML::Element& element, HandlerContext context)
{
    // The values go one level down, under the m_Values tag that ReadValueSet searches for; 8 is
    // the length of that tag.
    XML::Element values;
    return element.AddChild(values) && values.SetName("m_Values", 8) &&
           WriteValues(static_cast<const ValueSet*>(value)->m_Values, values, context);
}

// Pairs a tag with a pointer to member, so that reader and writer share one table and cannot
// differ in names.
struct VersionField
{
    const char* name;
    int32_t VersionInfo::*member;
};
// The order here is the order of writing. Reading goes by name, so a document may hold the parts
// in another order.
constexpr VersionField kVersionFields[] = {
    {"major", &VersionInfo::major},
    {"minor", &VersionInfo::minor},
    {"build", &VersionInfo::build},
    {"revision", &VersionInfo::revision},
};

bool ReadVersion(void* value, XML::Element& element, HandlerContext)
{
    auto& version = *static_cast<VersionInfo*>(value);
    for (const VersionField& field : kVersionFields)
    {
        XML::Element child;
        // A part that is absent keeps its value: with just major and minor present, build and
        // revision are not touched.
        if (element.FindChild(child, field.name))
            child.ReadInt32(version.*field.member);
    }
    return true;
}

bool WriteVersion(void* value, XML::Element& element, HandlerContext)
{
    const auto& version = *static_cast<const VersionInfo*>(value);
    for (const VersionField& field : kVersionFields)
    {
        XML::Element child;
        // The first step that fails ends the writing and is reported as false.
        if (!element.AddChild(child) || !child.SetNameString(field.name) || !child.SetValueInt(version.*field.member))
            return false;
    }
    return true;
}

// One custom type with its handlers. The text must equal the name in the type's descriptor, or the
// handlers are registered under a name that is not looked up.
struct HandlerRow
{
    const char* type;
    Serialization::XmlHandlerFunction read;
    Serialization::XmlHandlerFunction write;
};

const Reflection::TypeInfo* BuildAll()
{
    // Containers have no rows here, because their descriptors register their own handlers when
    // they are built.
    const HandlerRow rows[] = {
        {"AssetObjects::String", &ReadString, &WriteString},
        {"AssetObjects::ValueType", &ReadEnum<ValueType>, &WriteEnum<ValueType>},
        {"AssetObjects::InstanceType", &ReadEnum<InstanceType>, &WriteEnum<InstanceType>},
        {"AssetObjects::ArtDefCollection", &ReadCollection, &WriteCollection},
        {"AssetObjects::ValueSet", &ReadValueSet, &WriteValueSet},
        {"AssetObjects::VersionInfo", &ReadVersion, &WriteVersion},
    };
    for (const HandlerRow& row : rows)
    {
        XMLSerialization::GetReaderRegistry().Register(row.type, Serialization::Handler::Make(row.read));
        XMLSerialization::GetWriterRegistry().Register(row.type, Serialization::Handler::Make(row.write));
    }
    using Serialization::GetTypeInfo;
    // Asking for a descriptor builds it, which is how value classes become known to the registry
    // that ReadValues searches by class name. A new kind of value belongs in this list, and
    // ArtDefSet must stay last.
    const Reflection::TypeInfo* all[] = {
        GetTypeInfo<String>(),
        GetTypeInfo<ValueType>(),
        GetTypeInfo<InstanceType>(),
        GetTypeInfo<Value>(),
        GetTypeInfo<FloatValue>(),
        GetTypeInfo<IntValue>(),
        GetTypeInfo<BoolValue>(),
        GetTypeInfo<RGBValue>(),
        GetTypeInfo<StringValue>(),
        GetTypeInfo<ObjectValue>(),
        GetTypeInfo<Coord2DValue>(),
        GetTypeInfo<Coord3DValue>(),
        GetTypeInfo<BLPEntryValue>(),
        GetTypeInfo<ArtDefReferenceValue>(),
        GetTypeInfo<CollectionValue>(),
        GetTypeInfo<ValueSet>(),
        GetTypeInfo<ArtDefCollection>(),
        GetTypeInfo<ArtDefElement>(),
        GetTypeInfo<VersionInfo>(),
        GetTypeInfo<GameArtID>(),
        GetTypeInfo<ArtDefDependencyData>(),
        GetTypeInfo<ConsumerDependencyData>(),
        GetTypeInfo<LibraryData>(),
        GetTypeInfo<GameDependencyData>(),
        GetTypeInfo<ArtDefSet>(),
    };
    // Picks the last entry: with 25 in the list this is index 24, the ArtDefSet descriptor.
    return all[sizeof(all) / sizeof(all[0]) - 1];
}
} // namespace

// BuildAll runs inside this static's initialisation, so it must not call a public getter, which
// would come back here before the first call has finished. That is why it uses
// Serialization::GetTypeInfo directly.
void EnsureAssetObjectTypes()
{
    static const Reflection::TypeInfo* const s_pSet = BuildAll();
    (void)s_pSet;
}

template <class T> bool ReadContainer(void* value, XML::Element& element, HandlerContext context)
{
    auto& container = *static_cast<Container<T>*>(value);
    // Decided at compile time. A container of pointers holds values of mixed classes and needs the
    // class lookup of ReadValues; other containers hold items of one known type in place.
    if constexpr (Container<T>::kPointers)
        return ReadValues(container, element, context);
    else
    {
        container.Destroy();
        if (Skipped(context))
            return true;
        XMLSerialization::ReadContext* read = ContextOf(context);
        if (read == nullptr)
            return false;
        const Reflection::TypeInfo* type = Serialization::GetTypeInfo<T>();
        XML::Element child;
        for (bool more = element.GetFirstChild(child); more; more = child.GetNextSibling(child))
        {
            // The item is appended first and read in place, so nothing is copied, and after a
            // failed read it is still the container's to destroy.
            T* item = container.Append(ArenaSource::Of(*read));
            if (item == nullptr)
                return false;
            XMLSerialization::ReadObject(item, type, child, read);
            if (read->HasFailed())
                return false;
        }
        return true;
    }
}

template <class T> bool WriteContainer(void* value, XML::Element& element, HandlerContext context)
{
    const auto& container = *static_cast<const Container<T>*>(value);
    // Mirrors the choice in ReadContainer, so that pointer containers get the class attribute
    // their reader needs.
    if constexpr (Container<T>::kPointers)
        return WriteValues(container, element, context);
    else
    {
        const Reflection::TypeInfo* type = Serialization::GetTypeInfo<T>();
        bool ok = true;
        container.ForEach([&](const T& item) {
            XML::Element child;
            // Stops adding children after the first failure, though ForEach still visits the
            // remaining items.
            if (ok && (ok = AddElementChild(element, child)))
                XMLSerialization::WriteObject(&item, type, child, context.context);
        });
        return ok;
    }
}

// The template bodies are visible in this source alone, so each element type is instantiated here
// for the descriptors that other sources use.
#define ASSET_CONTAINER_HANDLERS(T)                                                                                    \
    template bool ReadContainer<T>(void*, XML::Element&, HandlerContext);                                              \
    template bool WriteContainer<T>(void*, XML::Element&, HandlerContext);
// Value is the row that takes the pointer branch, as ReadValues and WriteValues accept no other
// container type.
ASSET_CONTAINER_HANDLERS(Value)
ASSET_CONTAINER_HANDLERS(String)
ASSET_CONTAINER_HANDLERS(GameArtID)
ASSET_CONTAINER_HANDLERS(ArtDefDependencyData)
ASSET_CONTAINER_HANDLERS(ConsumerDependencyData)
ASSET_CONTAINER_HANDLERS(LibraryData)
ASSET_CONTAINER_HANDLERS(ArtDefCollection)
#undef ASSET_CONTAINER_HANDLERS

#define ASSET_VALUE_GETTERS(KIND)                                                                                      \
    const Reflection::TypeInfo* KIND::GetTypeInfo() const                                                              \
    {                                                                                                                  \
        EnsureAssetObjectTypes();                                                                                      \
        return Serialization::GetTypeInfo<KIND>();                                                                     \
    }
ASSET_VALUE_GETTERS(Value)
ASSET_VALUE_GETTERS(FloatValue)
ASSET_VALUE_GETTERS(IntValue)
ASSET_VALUE_GETTERS(BoolValue)
ASSET_VALUE_GETTERS(RGBValue)
ASSET_VALUE_GETTERS(StringValue)
ASSET_VALUE_GETTERS(ObjectValue)
ASSET_VALUE_GETTERS(Coord2DValue)
ASSET_VALUE_GETTERS(Coord3DValue)
ASSET_VALUE_GETTERS(BLPEntryValue)
ASSET_VALUE_GETTERS(ArtDefReferenceValue)
ASSET_VALUE_GETTERS(CollectionValue)
ASSET_VALUE_GETTERS(ArtDefSet)
#undef ASSET_VALUE_GETTERS

#define ASSET_KIND_NAME(KIND)                                                                                          \
    ::String::Global& KIND::GetTypeName(::String::Global& out) const                                                   \
    {                                                                                                                  \
        out = GetTypeInfo()->name;                                                                                     \
        return out;                                                                                                    \
    }
ASSET_KIND_NAME(FloatValue)
ASSET_KIND_NAME(IntValue)
ASSET_KIND_NAME(BoolValue)
ASSET_KIND_NAME(RGBValue)
ASSET_KIND_NAME(StringValue)
ASSET_KIND_NAME(ObjectValue)
ASSET_KIND_NAME(Coord2DValue)
ASSET_KIND_NAME(Coord3DValue)
ASSET_KIND_NAME(BLPEntryValue)
ASSET_KIND_NAME(ArtDefReferenceValue)
ASSET_KIND_NAME(ArtDefSet)
#undef ASSET_KIND_NAME

const Reflection::TypeInfo* GetValueTypeInfo()
{
    // The getters below follow one pattern: registration first, then the lookup. Calling
    // Serialization::GetTypeInfo alone could hand out a descriptor before the custom handlers
    // exist.
    EnsureAssetObjectTypes();
    return Serialization::GetTypeInfo<Value>();
}

const Reflection::TypeInfo* GetValueContainerTypeInfo()
{
    // This container is not itself in BuildAll's list; its descriptor adds its handlers when it is
    // first built.
    EnsureAssetObjectTypes();
    return Serialization::GetTypeInfo<Container<Value>>();
}

const Reflection::TypeInfo* GetValueSetTypeInfo()
{
    EnsureAssetObjectTypes();
    return Serialization::GetTypeInfo<ValueSet>();
}

const Reflection::TypeInfo* GetArtDefSetTypeInfo()
{
    // The ArtDefSet constructor calls this getter as well, so the types are registered once a set
    // exists.
    EnsureAssetObjectTypes();
    return Serialization::GetTypeInfo<ArtDefSet>();
}

const Reflection::TypeInfo* GetGameDependencyDataTypeInfo()
{
    // Dependency data can be read without an ArtDefSet having been constructed, so the
    // registration cannot be left to that constructor.
    EnsureAssetObjectTypes();
    return Serialization::GetTypeInfo<GameDependencyData>();
}

const Reflection::TypeInfo* GetVersionInfoTypeInfo()
{
    EnsureAssetObjectTypes();
    return Serialization::GetTypeInfo<VersionInfo>();
}
} // namespace AssetObjects

/*
 * Tells the reflection layer which fields each asset record has, which record it derives from and
 * which text stands for each enum value. Plain records are read and written from these field
 * lists, while a few types, such as String and ArtDefCollection, list no fields because custom
 * handlers registered under their names treat them whole. All containers share one descriptor
 * template that registers its own handlers when it is first built. The type names must agree
 * across descriptors, handlers and documents, since lookups go by that text.
 */
#pragma once
// The descriptor tables of the asset objects: include where a record that holds asset
// objects describes itself. Any public getter (AssetObjects::GetArtDefSetTypeInfo, ...)
// registers the handlers; call one before reading or writing.
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Serialization/Reflect.h"
#include "XMLSerialization/Serializer.h"

namespace AssetObjects
{
// Declared here so that the container descriptor below can take its address. The body is in
// AssetObjectTypes.cpp and is instantiated there per element type, so a container of a new type
// needs a row in that list or the program does not link.
template <class T> bool ReadContainer(void* value, XML::Element& element, Serialization::HandlerContext context);
template <class T> bool WriteContainer(void* value, XML::Element& element, Serialization::HandlerContext context);
// Builds everything on the first call; later calls do no more work. It has to run before a read or
// write that relies on the custom handlers.
void EnsureAssetObjectTypes();
// Notes in the read context each child tag of the element that names no field of the type or
// its bases (a misspelt member, one of a newer format): it is read past as before.
void NoteUnknownMembers(const XML::Element& element, const Reflection::TypeInfo* type,
                        XMLSerialization::ReadContext* read);
} // namespace AssetObjects

// Container<T>: "Container<" + element name + ">", zero-filled, handlers of its own.
template <class T> struct Serialization::Descriptor<Container<T>, void>
{
    // The local static makes Build run once, even if several threads ask first at the same time,
    // and gives every caller the same pointer.
    static const Reflection::TypeInfo* Get()
    {
        static const Reflection::TypeInfo* const s_pInfo = Build();
        return s_pInfo;
    }

private:
    // Registers the reader, the writer and the getter under one name, so a lookup by type name
    // finds all three. For an element type whose text is AssetObjects::Value the name is
    // "Container<AssetObjects::Value>".
    static const Reflection::TypeInfo* Build()
    {
        // Static because its address is handed out for the rest of the run.
        static Reflection::TypeInfo s_info{};
        String::Global name = Detail::FormatName("Container<%s>", Detail::TypeNameText<T>(), 0);
        XMLSerialization::GetReaderRegistry().Register(name, Handler::Make(&AssetObjects::ReadContainer<T>));
        XMLSerialization::GetWriterRegistry().Register(name, Handler::Make(&AssetObjects::WriteContainer<T>));
        // The getter itself is passed, not its result: s_pInfo is still being initialised at this
        // point, and calling Get from here would enter that initialisation again.
        TypeRegistry::Instance().Register(name, &Get);
        s_info.name = name;
        s_info.size = sizeof(Container<T>);
        // An all-zero container must therefore stay a valid empty one; a new member that needs
        // another starting value would break this.
        s_info.construct = &Detail::ConstructZero<Container<T>>;
        // Finished without a field, since the two handlers deal with the contents.
        Detail::FieldTableBuilder builder;
        builder.Finish(s_info);
        return &s_info;
    }
};

// In the lists below the second argument is the base, void for none. Value kinds must name Value
// there, because ReadValues skips a class that does not derive from it. In the enum tables the
// number is the stored value and the text is what documents hold, so "RGB" reads as 3. Members
// left out, such as m_nId and m_Path of an element, are not part of the document form.
AUREVANT_REFLECT(AssetObjects::String, void)
AUREVANT_REFLECT_ENUM(AssetObjects::ValueType, {0, "FLOAT"}, {1, "INT"}, {2, "BOOL"}, {3, "RGB"}, {4, "STRING"},
                      {5, "OBJECT"}, {6, "COORD2D"}, {7, "COORD3D"}, {8, "BLP_ENTRY"}, {9, "ARTDEF_REF"},
                      {10, "COLLECTION"})
AUREVANT_REFLECT_ENUM(AssetObjects::InstanceType, {11, "INVALID"}, {0, "ASSET"}, {1, "MATERIAL"}, {2, "GEOMETRY"},
                      {3, "TEXTURE"}, {4, "ANIMATION"}, {5, "DSG"}, {6, "ANALYTIC_LIGHT"}, {7, "ENVIRONMENT_LIGHT"},
                      {8, "LIGHT_RIG"}, {9, "PARTICLE_EFFECT"}, {10, "BEHAVIOR"})

AUREVANT_REFLECT(AssetObjects::Value, void, AUREVANT_FIELD(m_ParamName))
AUREVANT_REFLECT(AssetObjects::FloatValue, AssetObjects::Value, AUREVANT_FIELD(m_fValue))
AUREVANT_REFLECT(AssetObjects::IntValue, AssetObjects::Value, AUREVANT_FIELD(m_nValue))
AUREVANT_REFLECT(AssetObjects::BoolValue, AssetObjects::Value, AUREVANT_FIELD(m_bValue))
AUREVANT_REFLECT(AssetObjects::RGBValue, AssetObjects::Value,
                 AUREVANT_FIELD(m_r) AUREVANT_FIELD(m_g) AUREVANT_FIELD(m_b))
AUREVANT_REFLECT(AssetObjects::StringValue, AssetObjects::Value, AUREVANT_FIELD(m_Value))
AUREVANT_REFLECT(AssetObjects::ObjectValue, AssetObjects::Value,
                 AUREVANT_FIELD(m_ObjectName) AUREVANT_FIELD(m_eObjectType))
AUREVANT_REFLECT(AssetObjects::Coord2DValue, AssetObjects::Value, AUREVANT_FIELD(m_x) AUREVANT_FIELD(m_y))
AUREVANT_REFLECT(AssetObjects::Coord3DValue, AssetObjects::Value,
                 AUREVANT_FIELD(m_x) AUREVANT_FIELD(m_y) AUREVANT_FIELD(m_z))
AUREVANT_REFLECT(AssetObjects::BLPEntryValue, AssetObjects::Value,
                 AUREVANT_FIELD(m_EntryName) AUREVANT_FIELD(m_XLPClass) AUREVANT_FIELD(m_XLPPath)
                     AUREVANT_FIELD(m_BLPPackage) AUREVANT_FIELD(m_LibraryName))
AUREVANT_REFLECT(AssetObjects::ArtDefReferenceValue, AssetObjects::Value,
                 AUREVANT_FIELD(m_ElementName) AUREVANT_FIELD(m_RootCollectionName) AUREVANT_FIELD(m_ArtDefPath)
                     AUREVANT_FIELD(m_CollectionIsLocked) AUREVANT_FIELD(m_TemplateName))
AUREVANT_REFLECT(AssetObjects::CollectionValue, AssetObjects::Value,
                 AUREVANT_FIELD(m_eObjectType) AUREVANT_FIELD(m_eValueType) AUREVANT_FIELD(m_Values))
AUREVANT_REFLECT(AssetObjects::ValueSet, void, AUREVANT_FIELD(m_Values))

AUREVANT_REFLECT(AssetObjects::ArtDefCollection, void)
AUREVANT_REFLECT(AssetObjects::ArtDefElement, void,
                 AUREVANT_FIELD(m_ChildCollections) AUREVANT_FIELD(m_Name) AUREVANT_FIELD(m_Fields)
                     AUREVANT_FIELD(m_AppendMergedParameterCollections))
AUREVANT_REFLECT(AssetObjects::VersionInfo, void,
                 AUREVANT_FIELD(major) AUREVANT_FIELD(minor) AUREVANT_FIELD(build) AUREVANT_FIELD(revision))
AUREVANT_REFLECT(AssetObjects::ArtDefSet, void,
                 AUREVANT_FIELD(m_TemplateName) AUREVANT_FIELD(m_RootCollections)
                     AUREVANT_FIELD(m_Version, Reflection::Attr::CookerIgnore()))

AUREVANT_REFLECT(AssetObjects::GameArtID, void, AUREVANT_FIELD(name) AUREVANT_FIELD(id))
AUREVANT_REFLECT(AssetObjects::ArtDefDependencyData, void,
                 AUREVANT_FIELD(ArtDefPath) AUREVANT_FIELD(ArtDefDependencyPaths))
AUREVANT_REFLECT(AssetObjects::ConsumerDependencyData, void,
                 AUREVANT_FIELD(ConsumerName) AUREVANT_FIELD(ArtDefDependencyPaths) AUREVANT_FIELD(LibraryDependencies)
                     AUREVANT_FIELD(LoadsLibraries))
AUREVANT_REFLECT(AssetObjects::LibraryData, void, AUREVANT_FIELD(LibraryName) AUREVANT_FIELD(PackageDependencies))
AUREVANT_REFLECT(AssetObjects::GameDependencyData, void,
                 AUREVANT_FIELD(ID) AUREVANT_FIELD(RequiredGameArtIDs) AUREVANT_FIELD(SystemDependencies)
                     AUREVANT_FIELD(ArtDefDependencies) AUREVANT_FIELD(LibraryDependencies))

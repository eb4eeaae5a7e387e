// Whole documents: the root element is named after the record's type and holds its fields.
#include <cstring>
#include <new>

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/AssetObjects/AssetObjectReflection.h"
#include "Serialization/Reflection/TypeInfo.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"
#include "XMLSerialization/ReadContext.h"
#include "XMLSerialization/Serializer.h"

namespace AssetObjects
{
namespace
{
// GetName yields a pointer and a length, so the lengths are compared first and memcmp then reads
// no further than either name.
bool RootIs(XML::Element& root, const Reflection::TypeInfo* type)
{
    const char* name = nullptr;
    uint32_t length = 0;
    return type != nullptr && root.GetName(name, length) && length == std::strlen(type->name.m_sz) &&
           std::memcmp(name, type->name.m_sz, length) == 0;
}

// Reads into an object whose previous contents `reset` drops; a failed read resets again.
template <class T, class R>
bool ReadRoot(T& object, const Reflection::TypeInfo* type, XML::Element& root, XMLSerialization::ReadContext& context,
              R reset)
{
    // Resetting before the name check means that a wrong root also leaves the object empty.
    reset(object);
    if (!RootIs(root, type))
        return false;
    // The failure flag belongs to the context, which may have served earlier reads. It is cleared
    // to judge this read alone and set again afterwards: after an earlier failure, a good read
    // returns true and the context still reports failed.
    const bool failedBefore = context.HasFailed();
    context.ResetFailure();
    XMLSerialization::ReadObject(&object, type, root, &context);
    const bool failed = context.HasFailed();
    if (failedBefore)
        context.MarkFailed();
    // Drops whatever was read before the failure.
    if (failed)
        reset(object);
    return !failed;
}

// Adds a new child under the handle the document returns and names it after the type, which is the
// name RootIs compares on reading.
bool WriteRoot(const void* object, const Reflection::TypeInfo* type, XMLSerialization::Document& document)
{
    XML::Element top;
    XML::Element root;
    if (!document.GetDocumentElement(top) || !top.AddChild(root) || !root.SetNameString(type->name.m_sz))
        return false;
    XMLSerialization::WriteObject(object, type, root, nullptr);
    return true;
}

void ResetDependencies(GameDependencyData& data)
{
    // Destroying and rebuilding in place returns every member to its constructed state; the
    // object's address stays the same.
    data.~GameDependencyData();
    ::new (&data) GameDependencyData();
}
} // namespace

bool ReadArtDefSet(ArtDefSet& set, XML::Element& root, XMLSerialization::ReadContext& context)
{
    if (!ReadRoot(set, GetArtDefSetTypeInfo(), root, context, [](ArtDefSet& s) { s.Reset(); }))
        return false;
    // Covers the root's direct children. Elements and values further down are checked by the
    // handlers that read them.
    NoteUnknownMembers(root, GetArtDefSetTypeInfo(), &context);
    return true;
}

bool ReadGameDependencyData(GameDependencyData& data, XML::Element& root, XMLSerialization::ReadContext& context)
{
    return ReadRoot(data, GetGameDependencyDataTypeInfo(), root, context, &ResetDependencies);
}

bool WriteArtDefSet(const ArtDefSet& set, XMLSerialization::Document& document)
{
    return WriteRoot(&set, GetArtDefSetTypeInfo(), document);
}

bool WriteGameDependencyData(const GameDependencyData& data, XMLSerialization::Document& document)
{
    return WriteRoot(&data, GetGameDependencyDataTypeInfo(), document);
}
} // namespace AssetObjects

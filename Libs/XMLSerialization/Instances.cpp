#include "XMLSerialization/Instances.h"

#include <cstring>

#include "Platform/Memory.h"
#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Serializer.h"

namespace XMLSerialization
{
namespace
{
constexpr char kInstances[] = "Instances";
constexpr uint32_t kInstancesLength = sizeof(kInstances) - 1;

// Instances reading instances recurse without the tree getting deeper: a file whose
// instances each refer to the next would otherwise exhaust the stack.
constexpr uint32_t kMaxInstanceNesting = 256;
thread_local uint32_t t_uiInstanceNesting = 0;

struct NestingGuard
{
    NestingGuard() { ++t_uiInstanceNesting; }
    ~NestingGuard() { --t_uiInstanceNesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

bool FitsSlot(const Reflection::TypeInfo* type, const Reflection::TypeInfo* expected)
{
    return type != nullptr && expected != nullptr && (type == expected || type->IsDerivedFrom(expected));
}
} // namespace

bool WritePointerInstance(const void* object, const Reflection::TypeInfo* type, const char* name, XML::Element& element,
                          void* context)
{
    if (type == nullptr || name == nullptr || name[0] == '\0')
        return false;
    Document* document = element.GetDocument();
    XML::Element top;
    if (document == nullptr || !document->GetDocumentElement(top))
        return false;

    XML::Element instances;
    if (!top.FindChild(instances, kInstances, kInstancesLength))
    {
        if (!top.AddChild(instances) || !instances.SetName(kInstances, kInstancesLength))
            return false;
    }
    const uint32_t length = static_cast<uint32_t>(std::strlen(name));
    XML::Element instance;
    if (instances.FindChild(instance, name, length))
        return true; // each instance is written once

    Attribute typeAttribute;
    if (!instances.AddChild(instance) || !instance.SetName(name, length) || !instance.AddAttribute(typeAttribute) ||
        !typeAttribute.SetName("Type", 4) || !typeAttribute.SetValueString(type->name.m_sz))
        return false;
    WriteObject(object, type, instance, context);
    return true;
}

bool ReadPointerInstance(void** slot, const Reflection::TypeInfo* expected, XML::Element& element, void* context)
{
    if (slot == nullptr)
        return false;
    *slot = nullptr;

    const char* name = nullptr;
    uint32_t nameLength = 0;
    if (!element.GetValue(name, nameLength) || nameLength == 0)
        return false;
    Document* document = element.GetDocument();
    XML::Element instance;
    Attribute typeAttribute;
    if (document == nullptr || !document->FindInstance(instance, name, nameLength) ||
        !instance.FindAttribute(typeAttribute, "Type", 4))
        return false;

    // Claims live beside the tree; a "Claimed" attribute in the file means nothing.
    void* claimed = nullptr;
    const Reflection::TypeInfo* claimedType = nullptr;
    if (document->FindClaim(instance.GetNode(), &claimed, &claimedType))
    {
        if (!FitsSlot(claimedType, expected))
            return false;
        *slot = claimed;
        return true;
    }

    const char* typeName = nullptr;
    uint32_t typeLength = 0;
    if (!typeAttribute.GetValueAscii(typeName, typeLength) || typeLength == 0)
        return false;
    const Reflection::TypeInfo* type =
        Serialization::TypeRegistry::Instance().FindTypeInfo(String::Global(typeName, typeLength));
    // The file names the type, the caller's slot decides what may go into it.
    if (!FitsSlot(type, expected) || type->size == 0)
        return false;
    // Objects already read resolve at any depth; a new one past the limit is refused.
    if (t_uiInstanceNesting >= kMaxInstanceNesting)
        return false;

    void* object = Platform::Allocate(type->size);
    if (object == nullptr)
        return false;
    if (type->construct != nullptr)
        type->construct(object);
    else
        std::memset(object, 0, type->size);
    // Claimed before reading, so an instance that refers to itself resolves to itself.
    if (!document->AddClaim(instance.GetNode(), object, type))
    {
        Platform::Free(object);
        return false;
    }
    *slot = object;
    NestingGuard nested;
    ReadObject(object, type, instance, context);
    return true;
}
} // namespace XMLSerialization

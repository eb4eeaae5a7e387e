// Checking and binding asset values, and the messages of what they report.
#include "BLP/AssetObjects/Diagnostics.h"

#include "BLP/AssetObjects/Values.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace AssetObjects
{
namespace
{
char* FormatInto(const TextAllocator& allocator, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Formats in two passes: the first only measures, the second writes into memory of exactly that
// size, so a 12-character message asks for 13 bytes. Null when measuring fails or no memory is
// given.
char* FormatInto(const TextAllocator& allocator, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list counting;
    // vsnprintf uses up the list it is given, so the measuring pass needs a copy of its own.
    va_copy(counting, args);
    const int length = std::vsnprintf(nullptr, 0, format, counting);
    va_end(counting);
    char* text = nullptr;
    if (length >= 0 && allocator.allocate != nullptr)
        text = static_cast<char*>(allocator.allocate(allocator.user, size_t(length) + 1, 16));
    if (text != nullptr)
        std::vsnprintf(text, size_t(length) + 1, format, args);
    va_end(args);
    return text;
}

// Turns null into an empty string, because %s must not be given null.
const char* Text(const char* text)
{
    return text != nullptr ? text : "";
}

const char* ParamName(const ParamDesc* param)
{
    return param != nullptr ? Text(param->name) : "";
}

// A null parameter accepts nothing, and so does one with an empty class list. A null class name is
// compared as an empty one.
bool Accepts(const ParamDesc* param, const char* className)
{
    if (param == nullptr)
        return false;
    return param->acceptedClasses.FindIf([&](const String& accepted) { return accepted == Text(className); }) !=
           nullptr;
}

// The result is false on a mismatch even when memory ran out and no record could be added.
bool Check(const Value& value, ValueType expected, DiagnosticList& diagnostics)
{
    if (value.m_eType == expected)
        return true;
    diagnostics.Add<CorruptObjectDiagnostic>(&value);
    return false;
}
} // namespace

char* CorruptObjectDiagnostic::Format(const TextAllocator& allocator) const
{
    // Prints just the address and reads nothing from the value, whose type code has already proved
    // wrong.
    return FormatInto(allocator, "Corrupt object at address: %p.  THIS IS VERY BAD!\n",
                      static_cast<const void*>(m_pValue));
}

// The record holds pointers, not copies, so the value and the parameter must still exist when the
// message is formatted.
char* MissingEntityDiagnostic::Format(const TextAllocator& allocator) const
{
    return FormatInto(allocator, "Entity: '%s' bound to parameter: '%s' does not exist.\n",
                      m_pValue != nullptr ? m_pValue->m_ObjectName.c_str() : "", ParamName(m_pParam));
}

char* RejectedClassDiagnostic::Format(const TextAllocator& allocator) const
{
    const char* className = m_pEntity != nullptr && m_pEntity->classDesc != nullptr ? m_pEntity->classDesc->name : "";
    return FormatInto(
        allocator, "Entity: '%s' has class: '%s', but is bound to parameter: '%s' which does not accept this class.\n",
        m_pEntity != nullptr ? Text(m_pEntity->name) : "", Text(className), ParamName(m_pParam));
}

char* UnknownClassDiagnostic::Format(const TextAllocator& allocator) const
{
    return FormatInto(allocator, "Object: '%s' has class '%s' but no class with this name exists\n",
                      m_pEntity != nullptr ? Text(m_pEntity->name) : "", Text(m_pClassName));
}

void DiagnosticList::Clear()
{
    // The list stores plain pointers, whose destruction does nothing to the records behind them.
    // Their destructors must run here, before Destroy releases the arena that holds both the
    // records and the slots.
    m_Records.ForEach([](Diagnostic* record) {
        if (record != nullptr)
            record->~Diagnostic();
    });
    m_Records.Destroy();
}

void Value::ResolveObjects(const ObjectResolver&) const
{
}

bool Value::Validate(DiagnosticList&) const
{
    return true;
}

bool Value::Bind(DiagnosticList&, const Container<const Entity*>&, const void*)
{
    return true;
}

// Kinds without a fixed type code to check always validate.
#define ASSET_CHECKED_KIND(KIND, TYPE)                                                                                 \
    bool KIND::Validate(DiagnosticList& diagnostics) const                                                             \
    {                                                                                                                  \
        return Check(*this, ValueType::TYPE, diagnostics);                                                             \
    }
#define ASSET_UNCHECKED_KIND(KIND)                                                                                     \
    bool KIND::Validate(DiagnosticList&) const                                                                         \
    {                                                                                                                  \
        return true;                                                                                                   \
    }
// A checked kind compares its own type code only; for a collection this does not descend into the
// items.
ASSET_CHECKED_KIND(FloatValue, FLOAT)
ASSET_CHECKED_KIND(IntValue, INT)
ASSET_CHECKED_KIND(BoolValue, BOOL)
ASSET_CHECKED_KIND(RGBValue, RGB)
ASSET_CHECKED_KIND(StringValue, STRING)
ASSET_CHECKED_KIND(ObjectValue, OBJECT)
ASSET_CHECKED_KIND(CollectionValue, COLLECTION)
ASSET_UNCHECKED_KIND(Coord2DValue)
ASSET_UNCHECKED_KIND(Coord3DValue)
ASSET_UNCHECKED_KIND(BLPEntryValue)
ASSET_UNCHECKED_KIND(ArtDefReferenceValue)
#undef ASSET_CHECKED_KIND
#undef ASSET_UNCHECKED_KIND

void ObjectValue::ResolveObjects(const ObjectResolver& resolver) const
{
    // An unset reference, with no name or an INVALID type, is not reported to the resolver.
    if (m_ObjectName.IsEmpty() || m_eObjectType == InstanceType::INVALID || resolver.resolve == nullptr)
        return;
    resolver.resolve(resolver.user, m_eObjectType, m_ObjectName.c_str());
}

// Passes the resolver on to each item, so references inside nested collections are reached too.
// Null slots, which Append leaves until a value is stored, are skipped.
void CollectionValue::ResolveObjects(const ObjectResolver& resolver) const
{
    m_Values.ForEach([&](const Value* value) {
        if (value != nullptr)
            value->ResolveObjects(resolver);
    });
}

// Looks up the named entity and stores a pointer to it once its class is known and accepted. Each
// failure adds one kind of record: 18 for no entity, 23 for no class, 19 for a class not accepted.
// The context is not read here, only handed to the records.
bool ObjectValue::Bind(DiagnosticList& diagnostics, const Container<const Entity*>& entities, const void* context)
{
    // Cleared before any return, so a failed bind cannot leave the entity of an earlier one.
    m_pObject = nullptr;
    // An unset reference counts as success, so true does not imply that m_pObject is set.
    if (m_ObjectName.IsEmpty() || m_eObjectType == InstanceType::INVALID)
        return true;
    // m_pParamDesc carries no type of its own; it must be null or point at a ParamDesc.
    const auto* param = static_cast<const ParamDesc*>(m_pParamDesc);
    // Type and name must both match, so an entity of the same name but another type is passed
    // over. With duplicates the first in the list wins.
    const Entity* const* found = entities.FindIf([&](const Entity* entity) {
        return entity != nullptr && entity->instanceType == m_eObjectType && m_ObjectName == Text(entity->name);
    });
    if (found == nullptr)
    {
        diagnostics.Add<MissingEntityDiagnostic>(param, this, context);
        return false;
    }
    const Entity* entity = *found;
    // This test must come before the acceptance check, which reads the name through classDesc.
    if (entity->classDesc == nullptr)
    {
        diagnostics.Add<UnknownClassDiagnostic>(entity->instanceType, entity->className, entity);
        return false;
    }
    if (!Accepts(param, entity->classDesc->name))
    {
        diagnostics.Add<RejectedClassDiagnostic>(param, this, context, entity);
        return false;
    }
    // The entity is not copied, so it must outlive the use of this pointer.
    m_pObject = const_cast<Entity*>(entity);
    return true;
}
} // namespace AssetObjects

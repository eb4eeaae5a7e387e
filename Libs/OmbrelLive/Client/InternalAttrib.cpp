/*
 * Appends typed name-and-value records to a vector and looks them up by name; the typed adders go
 * through Add, which checks the name and sets the kind, then fill the one value field of that
 * kind.
 */
#include "OmbrelLive/Client/InternalAttrib.h"

#include "OmbrelLive/Core/Log.h"

#include <cstring>

namespace OmbrelLive
{
InternalAttrib::Attribute* InternalAttrib::Add(const char* name, int32_t kind)
{
    if (!name || !*name)
    {
        Log(__FILE__, __LINE__, 0, "Add: Invalid attribute name");
        return nullptr;
    }
    // The returned pointer is good only until the next Add, since growing the vector can move the
    // records.
    Attribute& attribute = m_attributes.emplace_back();
    attribute.name = name;
    attribute.kind = kind;
    return &attribute;
}

bool InternalAttrib::AddString(const char* name, const char* text)
{
    Attribute* attribute = Add(name, kText);
    if (attribute)
        attribute->text = text ? text : "";
    return attribute != nullptr;
}

bool InternalAttrib::AddInt64(const char* name, int64_t value)
{
    Attribute* attribute = Add(name, kInt64);
    if (attribute)
        attribute->int64 = value;
    return attribute != nullptr;
}

bool InternalAttrib::AddUInt64(const char* name, uint64_t value)
{
    Attribute* attribute = Add(name, kUInt64);
    if (attribute)
        attribute->uint64 = value;
    return attribute != nullptr;
}

bool InternalAttrib::AddFloat(const char* name, float value)
{
    Attribute* attribute = Add(name, kFloat);
    if (attribute)
        attribute->real = value;
    return attribute != nullptr;
}

const InternalAttrib::Attribute* InternalAttrib::Find(const char* name) const
{
    // Add does not look for duplicates, so with two records of one name the earlier one is found.
    for (const Attribute& attribute : m_attributes)
        if (name && attribute.name == name)
            return &attribute;
    return nullptr;
}
} // namespace OmbrelLive

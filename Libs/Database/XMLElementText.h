#pragma once
// Private to the XML-to-SQL loader: names and texts of XML nodes as string views.
#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/Element.h"

#include <string_view>

namespace Database
{
inline std::string_view NameOf(const XMLSerialization::Handle& node)
{
    const char* text = nullptr;
    uint32_t length = 0;
    if (!node.GetName(text, length) || !text)
        return {};
    return {text, length};
}

inline std::string_view ValueOf(const XMLSerialization::Handle& node)
{
    const char* text = nullptr;
    uint32_t length = 0;
    if (!node.GetValue(text, length) || !text)
        return {};
    return {text, length};
}

// False when the element has no attribute of that name.
inline bool FindAttributeText(const XML::Element& element, const char* name, std::string_view& out)
{
    XMLSerialization::Attribute attribute;
    if (!element.FindAttribute(attribute, name))
        return false;
    out = ValueOf(attribute);
    return true;
}

// The flag keeps its value when the attribute is absent or cannot be read as a boolean.
inline void ReadAttributeFlag(const XML::Element& element, const char* name, bool& flag)
{
    XMLSerialization::Attribute attribute;
    if (element.FindAttribute(attribute, name))
        attribute.ReadBool(flag);
}

// Step a handle to the following node; false at the end. (The handle calls clear their
// output before reading their own node, so they cannot step in place.)
inline bool ToNextAttribute(XMLSerialization::Attribute& attribute)
{
    XMLSerialization::Attribute next;
    const bool found = attribute.GetNext(next);
    attribute = next;
    return found;
}

inline bool ToNextSibling(XML::Element& element)
{
    XML::Element next;
    const bool found = element.GetNextSibling(next);
    element = next;
    return found;
}

inline bool ToNextSibling(XML::Element& element, const char* name)
{
    XML::Element next;
    const bool found = element.FindNextSibling(next, name);
    element = next;
    return found;
}

inline int PrintLength(std::string_view text)
{
    return static_cast<int>(text.size());
}
} // namespace Database

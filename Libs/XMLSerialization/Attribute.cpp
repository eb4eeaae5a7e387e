/*
 * Gives access to one rapidxml attribute through an untyped node pointer. Reads hand out pointers
 * to the library's own text, while writes first copy the new text into the pool of the document
 * found by climbing from the attribute's parent. On an empty handle the calls return false, and
 * those that yield another handle also reset it.
 */
#include "XMLSerialization/Attribute.h"

#include "XMLSerialization/Element.h"
#include "XMLSerialization/LibraryDocument.h"

namespace XMLSerialization
{
namespace
{
NodeAttribute* AsAttribute(void* p)
{
    return static_cast<NodeAttribute*>(p);
}
} // namespace

Attribute Attribute::FromNode(void* attribute)
{
    return Attribute(attribute);
}

bool Attribute::GetName(const char*& text, uint32_t& length) const
{
    if (m_pNode == nullptr)
        return false;
    // The document is parsed without string terminators, so the text is not NUL-terminated at its
    // end and is usable only together with the length.
    text = AsAttribute(m_pNode)->name();
    length = static_cast<uint32_t>(AsAttribute(m_pNode)->name_size());
    return true;
}

bool Attribute::GetValue(const char*& text, uint32_t& length) const
{
    if (m_pNode == nullptr)
        return false;
    text = AsAttribute(m_pNode)->value();
    length = static_cast<uint32_t>(AsAttribute(m_pNode)->value_size());
    return true;
}

bool Attribute::SetName(const char* text, uint32_t length)
{
    if (m_pNode == nullptr)
        return false;
    // An attribute without a parent, or in a tree that no document heads, has no pool to copy
    // into, so the call fails and the old name stays.
    LibraryDocument* document = DocumentOf(AsAttribute(m_pNode)->parent());
    if (document == nullptr)
        return false;
    // The library stores the pointer it is given, so the copy must live as long as the document.
    // Null text gives an empty name whatever the length, and length 0 means empty here, not
    // NUL-terminated as in FindNext.
    const char* copy = CopyToPool(document, text ? text : "", text ? length : 0);
    if (copy == nullptr)
        return false;
    AsAttribute(m_pNode)->name(copy, text ? length : 0);
    return true;
}

bool Attribute::SetValue(const char* text, uint32_t length)
{
    if (m_pNode == nullptr)
        return false;
    LibraryDocument* document = DocumentOf(AsAttribute(m_pNode)->parent());
    if (document == nullptr)
        return false;
    const char* copy = CopyToPool(document, text ? text : "", text ? length : 0);
    if (copy == nullptr)
        return false;
    AsAttribute(m_pNode)->value(copy, text ? length : 0);
    return true;
}

bool Attribute::GetNext(Attribute& out) const
{
    out = Attribute();
    if (m_pNode == nullptr || AsAttribute(m_pNode)->parent() == nullptr)
        return false;
    out = Attribute(AsAttribute(m_pNode)->next_attribute());
    return out.IsValid();
}

bool Attribute::FindNext(Attribute& out, const char* name, uint32_t length) const
{
    out = Attribute();
    if (m_pNode == nullptr)
        return false;
    // The search starts after this attribute and does not wrap round: from the first x in x, y, x
    // it finds the third.
    for (NodeAttribute* a = AsAttribute(m_pNode)->next_attribute(); a != nullptr; a = a->next_attribute())
    {
        if (NameMatches(a->name(), a->name_size(), name, length))
        {
            out = Attribute(a);
            return true;
        }
    }
    return false;
}

bool Attribute::GetElement(XML::Element& out) const
{
    out = XML::Element::FromNode(m_pNode ? AsAttribute(m_pNode)->parent() : nullptr);
    return out.IsValid();
}
} // namespace XMLSerialization

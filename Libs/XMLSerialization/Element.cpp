/*
 * Walks and edits a RapidXML tree through handles that hold a single node pointer. Reads and
 * searches work directly on the node and hand out its own text pointers and lengths, so no text is
 * copied on the way out. Changes first look up the library document the node belongs to, because
 * new nodes and text must come from that document's pool, and they fail when there is none. A
 * rename is also reported to the owning Document, whose instance index depends on names.
 */
#include "XMLSerialization/Element.h"

#include <new>

#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/LibraryDocument.h"

namespace XML
{
using XMLSerialization::LibraryDocument;
using XMLSerialization::Node;
using XMLSerialization::NodeAttribute;

namespace
{
Node* AsNode(void* p)
{
    return static_cast<Node*>(p);
}
} // namespace

Element Element::FromNode(void* node)
{
    return Element(node);
}

bool Element::GetName(const char*& text, uint32_t& length) const
{
    if (m_pNode == nullptr)
        return false;
    text = AsNode(m_pNode)->name();
    length = static_cast<uint32_t>(AsNode(m_pNode)->name_size());
    return true;
}

bool Element::GetValue(const char*& text, uint32_t& length) const
{
    if (m_pNode == nullptr)
        return false;
    text = AsNode(m_pNode)->value();
    length = static_cast<uint32_t>(AsNode(m_pNode)->value_size());
    return true;
}

// The node keeps just the pointer and length it is given, so the text goes into the pool first and
// the caller's buffer may be reused afterwards. A failed copy leaves the old name in place.
// Replaced text is not handed back before the document is cleared, so repeated renames can grow
// the pool.
bool Element::SetName(const char* text, uint32_t length)
{
    LibraryDocument* document = XMLSerialization::DocumentOf(AsNode(m_pNode));
    if (document == nullptr)
        return false;
    // Null text counts as empty whatever length came with it, so CopyToPool is not asked to read
    // from a null pointer.
    const uint32_t n = text ? length : 0;
    const char* copy = XMLSerialization::CopyToPool(document, text, n);
    if (copy == nullptr)
        return false;
    AsNode(m_pNode)->name(copy, n);
    // Must follow the assignment above: without this call FindInstance could go on answering from
    // an index built on the old name.
    if (document->owner != nullptr)
        document->owner->NoteRenamed(m_pNode);
    return true;
}

// Same copy-then-assign order as SetName, but with no notice to the owner, since the instance
// index is keyed by names and not by values.
bool Element::SetValue(const char* text, uint32_t length)
{
    LibraryDocument* document = XMLSerialization::DocumentOf(AsNode(m_pNode));
    if (document == nullptr)
        return false;
    const uint32_t n = text ? length : 0;
    const char* copy = XMLSerialization::CopyToPool(document, text, n);
    if (copy == nullptr)
        return false;
    AsNode(m_pNode)->value(copy, n);
    return true;
}

// Pass a different handle as `out`: it is cleared before m_pNode is read, so searching into the
// handle itself would find it invalid and fail. FindNextSibling, FindAttribute's neighbour for
// nodes, follows the same rule.
bool Element::FindChild(Element& out, const char* name, uint32_t length) const
{
    out = Element();
    if (m_pNode == nullptr)
        return false;
    for (Node* child = AsNode(m_pNode)->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (XMLSerialization::NameMatches(child->name(), child->name_size(), name, length))
        {
            out = Element(child);
            return true;
        }
    }
    return false;
}

bool Element::FindNextSibling(Element& out, const char* name, uint32_t length) const
{
    out = Element();
    if (m_pNode == nullptr)
        return false;
    for (Node* next = AsNode(m_pNode)->next_sibling(); next != nullptr; next = next->next_sibling())
    {
        if (XMLSerialization::NameMatches(next->name(), next->name_size(), name, length))
        {
            out = Element(next);
            return true;
        }
    }
    return false;
}

bool Element::GetFirstChild(Element& out) const
{
    out = Element(m_pNode ? AsNode(m_pNode)->first_node() : nullptr);
    return out.IsValid();
}

// The sibling is read before `out` is assigned, so a loop may step in place with
// `e.GetNextSibling(e)`.
bool Element::GetNextSibling(Element& out) const
{
    out = Element(m_pNode ? AsNode(m_pNode)->next_sibling() : nullptr);
    return out.IsValid();
}

bool Element::GetParent(Element& out) const
{
    out = Element(m_pNode ? AsNode(m_pNode)->parent() : nullptr);
    return out.IsValid();
}

bool Element::FindAttribute(XMLSerialization::Attribute& out, const char* name, uint32_t length) const
{
    out = XMLSerialization::Attribute();
    if (m_pNode == nullptr)
        return false;
    for (NodeAttribute* a = AsNode(m_pNode)->first_attribute(); a != nullptr; a = a->next_attribute())
    {
        if (XMLSerialization::NameMatches(a->name(), a->name_size(), name, length))
        {
            out = XMLSerialization::Attribute::FromNode(a);
            return true;
        }
    }
    return false;
}

bool Element::GetFirstAttribute(XMLSerialization::Attribute& out) const
{
    return FindAttribute(out, nullptr, 0);
}

uint32_t Element::CountAttributes() const
{
    uint32_t count = 0;
    if (m_pNode != nullptr)
    {
        for (NodeAttribute* a = AsNode(m_pNode)->first_attribute(); a != nullptr; a = a->next_attribute())
            ++count;
    }
    return count;
}

uint32_t Element::CountChildren(int32_t depth) const
{
    if (m_pNode == nullptr || depth == 0 || depth < -1)
        return 0;
    // Iterative walk: trees built through AddChild have no depth limit.
    Node* root = AsNode(m_pNode);
    uint32_t count = 0;
    // Depth of `node` below the root. For a root with children A and B, where A holds A1, depth 1
    // counts A, may not descend to A1, moves on to B and returns 2; depth -1 counts A, A1 and B
    // and returns 3.
    int32_t level = 0;
    Node* node = root;
    for (;;)
    {
        Node* child = (depth == -1 || level < depth) ? node->first_node() : nullptr;
        if (child != nullptr)
        {
            node = child;
            ++level;
            ++count;
            continue;
        }
        // Climbs until some ancestor has an unvisited sibling. Testing for the root first keeps
        // the walk inside this subtree, as the root's own siblings must not be counted.
        while (node != root && node->next_sibling() == nullptr)
        {
            node = node->parent();
            --level;
        }
        if (node == root)
            return count;
        node = node->next_sibling();
        ++count;
    }
}

bool Element::AddChild(Element& out)
{
    out = Element();
    LibraryDocument* document = XMLSerialization::DocumentOf(AsNode(m_pNode));
    if (document == nullptr)
        return false;
    // RapidXML's pool reports exhaustion by throwing, which becomes a plain false here. `out` is
    // assigned last, so it stays invalid on that path.
    try
    {
        Node* child = document->allocate_node(rapidxml::node_element);
        AsNode(m_pNode)->append_node(child);
        out = Element(child);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

bool Element::AddAttribute(XMLSerialization::Attribute& out)
{
    out = XMLSerialization::Attribute();
    LibraryDocument* document = XMLSerialization::DocumentOf(AsNode(m_pNode));
    if (document == nullptr)
        return false;
    try
    {
        NodeAttribute* attribute = document->allocate_attribute();
        AsNode(m_pNode)->append_attribute(attribute);
        out = XMLSerialization::Attribute::FromNode(attribute);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

XMLSerialization::Document* Element::GetDocument() const
{
    LibraryDocument* document = XMLSerialization::DocumentOf(AsNode(m_pNode));
    return document ? document->owner : nullptr;
}
} // namespace XML

#pragma once
// Handle on an element (or on the document node itself).
#include "XMLSerialization/Handle.h"

namespace XMLSerialization
{
class Attribute;
class Document;
} // namespace XMLSerialization

namespace XML
{
class Element : public XMLSerialization::Handle
{
public:
    Element() = default;
    Element(const Element& other) = default;
    Element& operator=(const Element& other) = default;
    ~Element() override = default;

    // Wraps a library node (rapidxml::xml_node<char>*).
    static Element FromNode(void* node);

    bool GetName(const char*& text, uint32_t& length) const override;
    bool GetValue(const char*& text, uint32_t& length) const override;
    bool SetName(const char* text, uint32_t length) override;
    bool SetValue(const char* text, uint32_t length) override;

    // Name searches compare lengths, then bytes (case-sensitive). Length 0 means a
    // NUL-terminated name; a null name matches the first node.
    bool FindChild(Element& out, const char* name, uint32_t length = 0) const;
    bool FindNextSibling(Element& out, const char* name, uint32_t length = 0) const;
    bool GetFirstChild(Element& out) const;
    bool GetNextSibling(Element& out) const;
    bool GetParent(Element& out) const;
    bool FindAttribute(XMLSerialization::Attribute& out, const char* name, uint32_t length = 0) const;
    bool GetFirstAttribute(XMLSerialization::Attribute& out) const;
    uint32_t CountAttributes() const;
    // Descendants at most `depth` levels below: 1 the children, -1 all; 0 or another
    // negative depth gives 0.
    uint32_t CountChildren(int32_t depth) const;
    // Appends a new element (empty name and value) or attribute. The out handle is invalid
    // when this one is, or when its node belongs to no document.
    bool AddChild(Element& out);
    bool AddAttribute(XMLSerialization::Attribute& out);

    // The document that owns this node, or null for a detached node.
    XMLSerialization::Document* GetDocument() const;

private:
    explicit Element(void* node) : Handle(node) {}
};
} // namespace XML

#pragma once
// Handle on an attribute of an element.
#include "XMLSerialization/Handle.h"

namespace XML
{
class Element;
}

namespace XMLSerialization
{
class Attribute : public Handle
{
public:
    Attribute() = default;
    Attribute(const Attribute&) = default;
    Attribute& operator=(const Attribute&) = default;
    ~Attribute() override = default;

    // Wraps a library attribute (rapidxml::xml_attribute<char>*).
    static Attribute FromNode(void* attribute);

    bool GetName(const char*& text, uint32_t& length) const override;
    bool GetValue(const char*& text, uint32_t& length) const override;
    bool SetName(const char* text, uint32_t length) override;
    bool SetValue(const char* text, uint32_t length) override;

    // The next attribute of the same element; none when it has no element.
    bool GetNext(Attribute& out) const;
    // The next attribute with exactly this name (length 0: NUL-terminated; null: any).
    bool FindNext(Attribute& out, const char* name, uint32_t length = 0) const;
    bool GetElement(XML::Element& out) const;

private:
    explicit Attribute(void* node) : Handle(node) {}
};
} // namespace XMLSerialization

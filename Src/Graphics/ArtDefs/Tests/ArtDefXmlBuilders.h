/*
 * Returns XML text that callers join by plain string appending and nest from the inside out:
 * values into Element, elements into Collection, and collections into another Element's children
 * or into ArtTest::ArtDefDocument. Names and texts are inserted unescaped, so they must already be
 * valid inside a quoted attribute.
 */
#pragma once
// Small builders of art-definition XML (elements, collections and typed values) and a reader of
// fixture files, for tests that write their art documents by hand.
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"

#include <fstream>
#include <sstream>
#include <string>

namespace ArtXml
{
// Unlike ArtTest::ElementXml, it can hold child collections. The children argument takes
// Collection text, not bare elements.
inline std::string Element(const std::string& name, const std::string& values = "", const std::string& children = "")
{
    return "<Element><m_ChildCollections>" + children + "</m_ChildCollections><m_Name text=\"" + name +
           "\"/><m_Fields><m_Values>" + values + "</m_Values></m_Fields></Element>";
}
inline std::string Collection(const std::string& name, const std::string& elements = "")
{
    return ArtTest::CollectionXml(name, elements);
}
inline std::string Float(const std::string& name, float value)
{
    return ArtTest::FloatXml(name, value);
}
inline std::string Int(const std::string& name, int value)
{
    return "<Element class=\"AssetObjects::IntValue\"><m_nValue>" + std::to_string(value) +
           "</m_nValue><m_ParamName text=\"" + name + "\"/></Element>";
}
inline std::string Bool(const std::string& name, bool value)
{
    // The std::string around the choice is needed: without it, two character pointers would be
    // added, which does not compile.
    return "<Element class=\"AssetObjects::BoolValue\"><m_bValue>" + std::string(value ? "true" : "false") +
           "</m_bValue><m_ParamName text=\"" + name + "\"/></Element>";
}
inline std::string Text(const std::string& name, const std::string& value)
{
    return "<Element class=\"AssetObjects::StringValue\"><m_ParamName text=\"" + name + "\"/><m_Value text=\"" + value +
           "\"/></Element>";
}
// The parameter's name comes first and the element referred to second, the reverse of their order
// in the text.
inline std::string Ref(const std::string& name, const std::string& element)
{
    return "<Element class=\"AssetObjects::ArtDefReferenceValue\"><m_ElementName text=\"" + element +
           "\"/><m_RootCollectionName text=\"\"/><m_ParamName text=\"" + name + "\"/></Element>";
}
inline std::string Rgb(const std::string& name, int r, int g, int b)
{
    return "<Element class=\"AssetObjects::RGBValue\"><m_r>" + std::to_string(r) + "</m_r><m_g>" + std::to_string(g) +
           "</m_g><m_b>" + std::to_string(b) + "</m_b><m_ParamName text=\"" + name + "\"/></Element>";
}
// The whole file, empty when it does not read.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A missing file adds no characters, so it gives the same result as an existing empty one;
    // tests that care must check the text.
    text << in.rdbuf();
    return text.str();
}
} // namespace ArtXml

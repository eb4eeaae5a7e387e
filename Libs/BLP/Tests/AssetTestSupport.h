#pragma once
// Shared by the asset-object tests: documents parsed from a text or a fixture, printed back,
// checked with xmllint, and sets read with their own read context.
#include <memory>
#include <string>
#include <vector>

#include "BLP/AssetObjects/ArtDefSet.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"
#include "XMLSerialization/ReadContext.h"

namespace AssetTest
{
struct Parsed
{
    explicit Parsed(const std::string& text);
    std::vector<char> buffer;
    XMLSerialization::Document document;
    XML::Element root;
    bool ok = false;
};

std::string Fixture(const char* name);
std::string Print(const XMLSerialization::Document& document);
// Empty when xmllint accepts the text (or is not installed: `available` false).
std::string Xmllint(const std::string& text, bool& available);

// A set read from a text with a context of its own; the context outlives the set.
struct LoadedSet
{
    explicit LoadedSet(const std::string& text, uint32_t mode = 0);
    std::unique_ptr<XMLSerialization::ReadContext> context;
    std::unique_ptr<AssetObjects::ArtDefSet> set;
    bool ok = false;
};

std::string WriteSet(const AssetObjects::ArtDefSet& set);
// An artdef document of one template whose root collections are given as XML.
std::string SetText(const char* templateName, const std::string& collections);
// A collection's XML: name, then elements' XML.
std::string CollectionText(const char* name, const std::string& elements);
// An element's XML: name, value XML, child collections' XML, append flag.
std::string ElementText(const char* name, const std::string& values, const std::string& children = "",
                        bool append = false);
std::string FloatText(const char* name, float value);
std::string IntText(const char* name, int value);
std::string ReferenceText(const char* name, const char* root, const char* element, const char* templateName = "");
} // namespace AssetTest

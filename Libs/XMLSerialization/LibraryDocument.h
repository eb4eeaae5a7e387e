#pragma once
// Internal: the RapidXML document behind an XMLSerialization::Document and the node helpers
// shared by the handle classes. Not for use outside this library.
#include <cstddef>
#include <cstdint>

#include <rapidxml/rapidxml.hpp>

namespace XMLSerialization
{
class Document;

using Node = rapidxml::xml_node<char>;
using NodeAttribute = rapidxml::xml_attribute<char>;

struct LibraryDocument : rapidxml::xml_document<char>
{
    Document* owner = nullptr;
};

// The document whose tree holds the node, or null when its topmost ancestor is no document.
LibraryDocument* DocumentOf(Node* node);

// Name test of the Find operations: length 0 means NUL-terminated; null matches anything.
bool NameMatches(const char* nodeName, size_t nodeLength, const char* name, uint32_t length);

// Copies text into the document's pool; null when the pool cannot grow.
const char* CopyToPool(LibraryDocument* document, const char* text, uint32_t length);
} // namespace XMLSerialization

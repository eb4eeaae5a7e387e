#pragma once
// Helpers of the XML tests: parse a copy of a text, print a document, check it with xmllint.
#include <string>
#include <vector>

#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"

namespace XmlTest
{
struct ParsedText
{
    explicit ParsedText(const std::string& text);
    std::vector<char> buffer;
    XMLSerialization::Document document;
    XML::Element root;
    bool ok = false;
};

// The document as text (rapidxml's printer, no indentation).
std::string Print(const XMLSerialization::Document& document);
// Runs `xmllint --noout` on the text; the tool's output on failure, empty on success.
// Sets `available` false when xmllint cannot be run.
std::string Xmllint(const std::string& text, bool& available);
// A unique temporary file path (the file exists, empty).
std::string TempPath();
} // namespace XmlTest

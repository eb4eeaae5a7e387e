/*
 * Turns text into parsed documents and sets, and sets back into text, so that tests can compare
 * XML as plain strings. Parsed owns the characters its document was parsed from; LoadedSet uses a
 * temporary one to fill a set, and WriteSet goes the other way through Print. The XML builders
 * nest: values go into ElementText, elements into CollectionText and collections into SetText.
 * They paste names in without escaping, so an argument must already be valid inside a quoted XML
 * attribute.
 */
#include "AssetTestSupport.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_print.hpp>

#include "XMLSerialization/LibraryDocument.h"

namespace AssetTest
{
Parsed::Parsed(const std::string& text) : buffer(text.begin(), text.end())
{
    // rapidxml needs zero-terminated, writable text and leaves its nodes pointing into it, so the
    // buffer is a member declared before the document and outlives it.
    buffer.push_back('\0');
    ok = document.Parse(buffer.data()) && document.GetRootElement(root);
}

std::string Fixture(const char* name)
{
    // A fixture that can't be opened gives an empty string, not an error, so a wrong name shows up
    // later as a failed parse.
    std::ifstream in(std::string(AUREVANT_SOURCE_DIR) + "/Libs/BLP/Tests/Fixtures/AssetObjects/" + name,
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Print(const XMLSerialization::Document& document)
{
    std::string out;
    rapidxml::print(std::back_inserter(out), *document.GetLibraryDocument(), rapidxml::print_no_indenting);
    return out;
}

std::string Xmllint(const std::string& text, bool& available)
{
    available = true;
    // mkstemp replaces the six X characters in place, so this must be a writable array and not a
    // string literal.
    char path[] = "/tmp/assetxmlXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "no temporary file";
    const ssize_t written = write(fd, text.data(), text.size());
    close(fd);
    const std::string command = std::string("xmllint --noout '") + path + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    unlink(path);
    // A child that didn't exit normally, for instance one killed by a signal, becomes -1 and so
    // counts as a rejection.
    const int rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // 127 is the shell's exit code for a command it can't find.
    if (rc == 127)
    {
        available = false;
        return "";
    }
    if (written != static_cast<ssize_t>(text.size()))
        return "short write";
    return rc == 0 ? "" : "xmllint rejected the document";
}

LoadedSet::LoadedSet(const std::string& text, uint32_t mode)
    : context(std::make_unique<XMLSerialization::ReadContext>(mode)), set(std::make_unique<AssetObjects::ArtDefSet>())
{
    Parsed parsed(text);
    // When the text doesn't parse, the set is left as constructed and ok is false.
    ok = parsed.ok && AssetObjects::ReadArtDefSet(*set, parsed.root, *context);
}

std::string WriteSet(const AssetObjects::ArtDefSet& set)
{
    XMLSerialization::Document document;
    if (!AssetObjects::WriteArtDefSet(set, document))
        return "";
    return Print(document);
}

std::string SetText(const char* templateName, const std::string& collections)
{
    return std::string("<AssetObjects::ArtDefSet><m_TemplateName text=\"") + templateName + "\"/><m_RootCollections>" +
           collections + "</m_RootCollections></AssetObjects::ArtDefSet>";
}

std::string CollectionText(const char* name, const std::string& elements)
{
    return std::string("<Element><m_CollectionName text=\"") + name + "\"/>" + elements + "</Element>";
}

std::string ElementText(const char* name, const std::string& values, const std::string& children, bool append)
{
    return "<Element><m_ChildCollections>" + children + "</m_ChildCollections><m_Name text=\"" + name +
           "\"/><m_Fields><m_Values>" + values + "</m_Values></m_Fields><m_AppendMergedParameterCollections>" +
           (append ? "true" : "false") + "</m_AppendMergedParameterCollections></Element>";
}

std::string FloatText(const char* name, float value)
{
    char number[32];
    // %g keeps six significant digits: 0.1f becomes "0.1", but 1234567 becomes "1.23457e+06".
    std::snprintf(number, sizeof(number), "%g", value);
    return std::string("<Element class=\"AssetObjects::FloatValue\"><m_ParamName text=\"") + name + "\"/><m_fValue>" +
           number + "</m_fValue></Element>";
}

std::string IntText(const char* name, int value)
{
    return std::string("<Element class=\"AssetObjects::IntValue\"><m_ParamName text=\"") + name + "\"/><m_nValue>" +
           std::to_string(value) + "</m_nValue></Element>";
}

std::string ReferenceText(const char* name, const char* root, const char* element, const char* templateName)
{
    // The parameter name also makes the path: "Ref" gives "Ref.artdef".
    return std::string("<Element class=\"AssetObjects::ArtDefReferenceValue\"><m_ParamName text=\"") + name +
           "\"/><m_ElementName text=\"" + element + "\"/><m_RootCollectionName text=\"" + root +
           "\"/><m_ArtDefPath text=\"" + name + ".artdef\"/><m_TemplateName text=\"" + templateName + "\"/></Element>";
}
} // namespace AssetTest

// Element names, attribute values and first texts of the document model, compared with
// Python's xml.etree on the same files.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"

namespace
{
// Derived from the source path the compiler was given, so the fixtures are found beside this
// source. The path needs a '/' in it, and a relative one gives a relative result.
std::string FixtureDir()
{
    std::string file = __FILE__;
    return file.substr(0, file.rfind('/')) + "/Fixtures/";
}

// Tabs and newlines separate fields and records in a dump, so they must not appear raw in a value.
// The backslash is doubled to keep the result unambiguous: a real newline gives one backslash and
// n, a backslash followed by n gives two and n.
std::string Escape(const char* text, uint32_t length)
{
    std::string out;
    for (uint32_t i = 0; i < length; ++i)
    {
        switch (text[i])
        {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += text[i];
        }
    }
    return out;
}

// Same line format as Fixtures/etree_dump.py.
void Dump(const XML::Element& element, int depth, std::string& out)
{
    // Writes depth, name, attributes and text as one line, parts separated by tabs, and then the
    // children in document order, so a parent comes before its descendants.
    const char* text = nullptr;
    uint32_t length = 0;
    element.GetName(text, length);
    out += std::to_string(depth) + "\t" + std::string(text, length) + "\t";
    XMLSerialization::Attribute attribute;
    bool first = true;
    // The loop relies on handles staying invalid when there is no first or next attribute; it
    // tests the handle and not the results.
    for (element.GetFirstAttribute(attribute); attribute.IsValid();)
    {
        const char* value = nullptr;
        uint32_t valueLength = 0;
        attribute.GetName(text, length);
        attribute.GetValue(value, valueLength);
        out += (first ? "" : " ") + std::string(text, length) + "=" + Escape(value, valueLength);
        first = false;
        XMLSerialization::Attribute next;
        attribute.GetNext(next);
        attribute = next;
    }
    // Fetched only now, because the attribute loop reuses these two variables for names.
    element.GetValue(text, length);
    out += "\t" + Escape(text, length) + "\n";
    XML::Element child;
    for (element.GetFirstChild(child); child.IsValid();)
    {
        Dump(child, depth + 1, out);
        XML::Element next;
        child.GetNextSibling(next);
        child = next;
    }
}

// A failed load and a document without a root both give an empty dump, so callers must look at the
// flag as well. The path is widened byte by byte and has to be ASCII.
std::string OurDump(const std::string& path, bool& parsed)
{
    XMLSerialization::Document document;
    std::u16string wide(path.begin(), path.end());
    parsed = document.LoadFile(wide.c_str());
    std::string out;
    XML::Element root;
    if (parsed && document.GetRootElement(root))
        Dump(root, 0, out);
    return out;
}

// Runs the script once over all the files (starting Python is the slow part).
std::map<std::string, std::string> PythonDumps(const std::vector<std::string>& paths, bool& ran)
{
    std::string command = "python3 '" + FixtureDir() + "etree_dump.py'";
    for (const std::string& path : paths)
        command += " '" + path + "'";
    command += " 2>/dev/null";
    std::map<std::string, std::string> dumps;
    FILE* pipe = popen(command.c_str(), "r");
    ran = pipe != nullptr;
    if (!pipe)
        return dumps;
    std::string out;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0)
        out.append(chunk, n);
    // Zero only when the script ran to a normal end. When python3 is missing the shell still
    // starts, and its nonzero exit status is what reports that.
    ran = pclose(pipe) == 0;

    std::string* current = nullptr;
    size_t start = 0;
    while (start < out.size())
    {
        size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(start, end - start);
        // A line starting with "== " names the file whose dump follows; other lines are added to
        // the current dump. Dump lines begin with a depth, so they can't be taken for such a
        // header, and lines before the first header are dropped.
        if (line.rfind("== ", 0) == 0)
            current = &dumps[line.substr(3)];
        else if (current != nullptr)
            *current += line + "\n";
        start = end + 1;
    }
    return dumps;
}

// Holds our full expected dump. The flag chooses what is asked of Python: a parse error, or merely
// a dump that differs.
struct KnownDifference
{
    const char* name;
    const char* ours;
    bool pythonRejects;
};

// Where the two parsers part, by design of the document model.
const KnownDifference kKnownDifferences[] = {
    // Closing names are not compared with the opening ones.
    {"known-mismatched-close.xml", "0\ta\t\t\n1\tb\t\ttext\n", true},
    // Several top-level elements may follow one another; the first is the root.
    {"known-two-roots.xml", "0\tfirst\tx=1\t\n", true},
    // CDATA content is skipped, etree makes it text.
    {"known-cdata-text.xml", "0\ta\t\t\n", false},
    // The value is the first run of character data; etree joins the runs around a comment.
    {"known-interrupted-text.xml", "0\ta\t\tbefore\n", false},
};

const char* const kMatchingFixtures[] = {"entities.xml", "layout.xml"};

TEST(XmlEtreeComparison, FixturesAgreeExceptForTheKnownDifferences)
{
    std::vector<std::string> paths;
    for (const char* name : kMatchingFixtures)
        paths.push_back(FixtureDir() + name);
    for (const KnownDifference& c : kKnownDifferences)
        paths.push_back(FixtureDir() + c.name);
    bool ran = false;
    std::map<std::string, std::string> python = PythonDumps(paths, ran);
    ASSERT_TRUE(ran) << "python3 is needed for this test";

    for (const char* name : kMatchingFixtures)
    {
        SCOPED_TRACE(name);
        const std::string path = FixtureDir() + name;
        bool parsed = false;
        const std::string ours = OurDump(path, parsed);
        EXPECT_TRUE(parsed);
        // Indexing the map creates an empty entry for a path the script did not report, so without
        // this check two empty dumps would pass as agreement.
        EXPECT_FALSE(ours.empty());
        EXPECT_EQ(ours, python[path]);
    }
    for (const KnownDifference& c : kKnownDifferences)
    {
        SCOPED_TRACE(c.name);
        const std::string path = FixtureDir() + c.name;
        bool parsed = false;
        // This call has to come first, since it sets the flag checked next.
        EXPECT_EQ(OurDump(path, parsed), c.ours);
        EXPECT_TRUE(parsed);
        if (c.pythonRejects)
        {
            EXPECT_EQ(python[path], "PARSE-ERROR\n");
        }
        else
        {
            // Fails once the two dumps agree, so an entry can't stay in the table after its
            // difference is gone.
            EXPECT_NE(python[path], c.ours);
        }
    }
}
} // namespace

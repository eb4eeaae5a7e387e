/*
 * Parses test text in memory, turns a document back into text, and has the external xmllint tool
 * judge a text through a temporary file, so that its verdict does not depend on rapidxml.
 */
#include "XmlTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_print.hpp>

#include "XMLSerialization/LibraryDocument.h"

namespace XmlTest
{
ParsedText::ParsedText(const std::string& text) : buffer(text.begin(), text.end())
{
    // rapidxml needs a writable, zero-terminated text and leaves names and values pointing into
    // it. The buffer therefore has to outlive the document, which its earlier place among the
    // members ensures.
    buffer.push_back('\0');
    ok = document.Parse(buffer.data());
    document.GetRootElement(root);
}

std::string Print(const XMLSerialization::Document& document)
{
    std::string out;
    rapidxml::print(std::back_inserter(out), *document.GetLibraryDocument(), rapidxml::print_no_indenting);
    return out;
}

std::string TempPath()
{
    char pattern[] = "/tmp/xmltestXXXXXX";
    int fd = mkstemp(pattern);
    if (fd >= 0)
        close(fd);
    return pattern;
}

std::string Xmllint(const std::string& text, bool& available)
{
    available = true;
    const std::string path = TempPath();
    const std::string report = path + ".out";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    const std::string command = "xmllint --noout '" + path + "' >'" + report + "' 2>&1";
    const int status = std::system(command.c_str());
    // A command ended by a signal has no exit code and becomes -1: a failure, but not the 127 that
    // marks a missing tool.
    const int rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (rc == 127)
        available = false; // the shell found no xmllint
    std::string output;
    if (rc != 0)
    {
        output = "xmllint failed";
        if (FILE* r = std::fopen(report.c_str(), "rb"))
        {
            char chunk[512];
            size_t n;
            output += ": ";
            while ((n = std::fread(chunk, 1, sizeof(chunk), r)) > 0)
                output.append(chunk, n);
            std::fclose(r);
        }
    }
    std::remove(path.c_str());
    std::remove(report.c_str());
    return output;
}
} // namespace XmlTest

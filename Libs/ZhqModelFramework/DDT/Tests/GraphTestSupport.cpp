/*
 * Builds, prints, checks and round-trips graph documents and packages for the tests. Text goes
 * through ParsedGraph into a document, or NewDocument gives an empty one to write into;
 * PrintDocument turns a document back into text, and CheckWithOracles hands that text to two
 * outside programs through files under /tmp. For packages, Assemble yields the bytes and
 * LoadedGraph::From loads them, with LoadCopies handing out memory and freeing what is left at the
 * end. What From returns may be used only while its LoadedGraph lives.
 */
#include "GraphTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_print.hpp>

#include "PackageTool/PackageAssembler.h"
#include "Serialization/Streams/PackageMemoryStream.h"
#include "XMLSerialization/LibraryDocument.h"

namespace DDTTest
{
std::string DataPath(const char* name)
{
    // The data directory is found from the compile-time path of this source, so the tests need the
    // source tree in place when they run.
    const std::string file = __FILE__;
    return file.substr(0, file.rfind('/')) + "/Data/" + name;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

ParsedGraph::ParsedGraph(const std::string& text) : buffer(text.begin(), text.end())
{
    // The parser gets a bare pointer, so only this terminator tells it where the text ends.
    buffer.push_back('\0');
    ok = document.Parse(buffer.data()) && document.GetRootElement(root);
}

NewDocument::NewDocument(const char* rootName)
{
    XML::Element top;
    document.GetDocumentElement(top);
    top.AddChild(root);
    root.SetNameString(rootName);
}

std::string PrintDocument(const XMLSerialization::Document& document)
{
    std::string out;
    rapidxml::print(std::back_inserter(out), *document.GetLibraryDocument(), rapidxml::print_no_indenting);
    return out;
}

namespace
{
// Runs the command; its output when it fails, empty when it exits 0.
std::string RunChecked(const std::string& command)
{
    // The process id keeps test processes that run side by side from overwriting each other's
    // report.
    const std::string report = "/tmp/ddt-oracle-" + std::to_string(getpid()) + ".out";
    const int status = std::system((command + " >'" + report + "' 2>&1").c_str());
    std::string output;
    // Death by a signal counts as failure too. A missing tool also lands here, because the shell
    // then exits with 127.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        output = command + ": " + ReadFile(report);
    std::remove(report.c_str());
    return output;
}
} // namespace

std::string CheckWithOracles(const std::string& text, const char* mode)
{
    char pattern[] = "/tmp/ddt-graph-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0)
        return "no temporary file";
    // The serializer writes "Instances" beside the graph element: one wrapper makes one root.
    const std::string wrapped = "<Document>" + text + "</Document>";
    const bool written = write(fd, wrapped.data(), wrapped.size()) == ssize_t(wrapped.size());
    close(fd);
    std::string output = written ? "" : "short write";
    if (output.empty())
        output = RunChecked(std::string("xmllint --noout '") + pattern + "'");
    if (output.empty())
        output = RunChecked("python3 '" + DataPath("graph_oracle.py") + "' " + mode + " '" + pattern + "'");
    std::remove(pattern);
    return output;
}

LabelContext::LabelContext(bool labels)
{
    static const int s_present = 1;
    if (labels)
        SetEntry(String::Global("Text"), &s_present);
}

LoadCopies::~LoadCopies()
{
    for (void* p : m_live)
        Platform::Free(p);
}

void* LoadCopies::Allocate(size_t size, size_t alignment)
{
    void* p = Platform::AllocateAligned(size, alignment);
    std::lock_guard<std::mutex> hold(m_lock);
    m_live.push_back(p);
    return p;
}

void LoadCopies::Free(void* pointer)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // A pointer that is not in the list is ignored, so only memory handed out by Allocate and
    // still live is freed.
    for (size_t i = 0; i < m_live.size(); ++i)
        if (m_live[i] == pointer)
        {
            Platform::Free(pointer);
            m_live.erase(m_live.begin() + long(i));
            return;
        }
}

Bytes Assemble(const void* root, const Reflection::TypeInfo* type)
{
    Bytes bytes;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT cannot return from a function with a result; after
    // a failure the caller still gets the bytes as they stand.
    EXPECT_TRUE(PackageTool::AssemblePackage(bytes, root, type, {}, &error)) << error;
    return bytes;
}

LoadedGraph::LoadedGraph() : block(Platform::GetDefaultAllocator(), 0)
{
    context.SetObjectAllocator(&copies);
    std::memset(root, 0, sizeof(root));
    Serialization::PackageManager::Get().RegisterPackageMemory(&block);
}

LoadedGraph::~LoadedGraph()
{
    // Runs before the members are destroyed, so the manager lets go of the block while it still
    // exists.
    Serialization::PackageManager::Get().UnregisterPackageMemory(&block);
}

void* LoadedGraph::From(const Bytes& bytes, const Reflection::TypeInfo* type)
{
    Serialization::PackageMemoryStream stream(bytes.data(), bytes.size());
    Serialization::LoadPackage(result, root, type, nullptr, &stream, &block, &context);
    return result.object;
}
} // namespace DDTTest

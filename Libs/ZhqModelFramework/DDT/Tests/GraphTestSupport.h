#pragma once
// Helpers of the graph tests: documents from text, printed documents checked by xmllint and by
// the Python reader in Data/, and package round trips through the assembler and the loader.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "Serialization/Package/PackageContext.h"
#include "Serialization/Package/PackageManager.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"
#include "XMLSerialization/ReadContext.h"

namespace DDTTest
{
std::string DataPath(const char* name);
std::string ReadFile(const std::string& path);

// A document parsed from a copy of the text; `root` is its first element.
struct ParsedGraph
{
    explicit ParsedGraph(const std::string& text);
    std::vector<char> buffer;
    XMLSerialization::Document document;
    XML::Element root;
    bool ok = false;
};

// A new document with one top-level element of that name.
struct NewDocument
{
    explicit NewDocument(const char* rootName);
    XMLSerialization::Document document;
    XML::Element root;
};

std::string PrintDocument(const XMLSerialization::Document& document);
// Empty when `xmllint --noout` and Data/graph_oracle.py (with `mode`) accept the text, else
// their output.
std::string CheckWithOracles(const std::string& text, const char* mode);

// A read context that keeps editor labels ("Text" entry), or one that does not.
struct LabelContext : XMLSerialization::ReadContext
{
    explicit LabelContext(bool labels);
};

// Frees every object a load copied out of the package.
class LoadCopies final : public Platform::Allocator
{
public:
    ~LoadCopies();
    void* Allocate(size_t size, size_t alignment) override;
    void Free(void* pointer) override;

private:
    std::mutex m_lock;
    std::vector<void*> m_live;
};

using Bytes = std::vector<uint8_t>;

Bytes Assemble(const void* root, const Reflection::TypeInfo* type);

struct LoadedGraph
{
    LoadedGraph();
    ~LoadedGraph();
    LoadedGraph(const LoadedGraph&) = delete;
    LoadedGraph& operator=(const LoadedGraph&) = delete;

    // Null and a reason in Serialization::GetLastLoadError on failure.
    void* From(const Bytes& bytes, const Reflection::TypeInfo* type);

    LoadCopies copies;
    Platform::MemoryBuffer block;
    Serialization::PackageContext context;
    Serialization::LoadResult result;
    alignas(16) uint8_t root[512];
};
} // namespace DDTTest

#pragma once
// Types and helpers shared by the package tests: a reflected graph that exercises every
// field encoding, a 4-byte resource type with counting handlers, and loading from bytes with
// a tracking allocator that frees every copy the load made.
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "PackageTool/PackageAssembler.h"
#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "Serialization/Package/PackageContext.h"
#include "Serialization/Package/PackageManager.h"
#include "Serialization/Package/ResourceTypes.h"
#include "Serialization/Package/ValueTypes.h"
#include "Serialization/Package/Vector.h"
#include "Serialization/Streams/PackageMemoryStream.h"

namespace PkgTest
{
struct Leaf
{
    int32_t a = 0;
    float b = 0.0f;
};

struct Shape
{
    virtual ~Shape() = default;
    virtual int32_t Sides() const { return 0; }
    int32_t m_iSides = 0;
};

struct Square : Shape
{
    int32_t Sides() const override { return 4; }
    float m_fEdge = 0.0f;
};

// A 4-byte resource handle; its blob is the value modulo 1000 (so 7 and 1007 share bytes).
struct Handle
{
    uint32_t id = 0;
};

enum class Color : int32_t
{
    Red = 0,
    Green = 1,
    Blue = 2
};

struct Graph
{
    Types::Vector<Leaf, Serialization::PackageVectorPolicy> leaves;
    ptr64<Leaf> first;
    ptr64<Leaf> second;
    Leaf* third = nullptr;
    String::Global five{""};
    String::Global empty{""};
    String::GlobalID id;
    ZhqBoundBox box{};
    ptr64<Square> square;
    Handle h1, h2, h3;
    Color color = Color::Red;
};

struct Node
{
    ptr64<Node> next;
    int32_t value = 0;
};

struct Plain16
{
    uint32_t a, b, c, d;
};

// A resource whose blob is one of two texts with equal FNV-1a hashes.
struct TextHandle
{
    uint32_t id = 0;
};

struct TextPair
{
    TextHandle a, b;
};

struct PlainRoot
{
    Types::Vector<Plain16, Serialization::PackageVectorPolicy> items;
};
} // namespace PkgTest

AUREVANT_REFLECT(PkgTest::Leaf, void, AUREVANT_FIELD(a) AUREVANT_FIELD(b))
AUREVANT_REFLECT(PkgTest::Shape, void, AUREVANT_FIELD(m_iSides))
AUREVANT_REFLECT(PkgTest::Square, PkgTest::Shape, AUREVANT_FIELD(m_fEdge))
AUREVANT_PACKAGE_VTABLE(PkgTest::Shape)
AUREVANT_PACKAGE_VTABLE(PkgTest::Square)
AUREVANT_REFLECT(PkgTest::Handle, void, AUREVANT_FIELD(id))
AUREVANT_REFLECT_ENUM(PkgTest::Color, {0, "PkgTest::Red"}, {1, "PkgTest::Green"}, {2, "PkgTest::Blue"})
AUREVANT_REFLECT(PkgTest::Graph, void,
                 AUREVANT_FIELD(leaves) AUREVANT_FIELD(first) AUREVANT_FIELD(second) AUREVANT_FIELD(third)
                     AUREVANT_FIELD(five) AUREVANT_FIELD(empty) AUREVANT_FIELD(id) AUREVANT_FIELD(box)
                         AUREVANT_FIELD(square) AUREVANT_FIELD(h1) AUREVANT_FIELD(h2)
                             AUREVANT_FIELD(h3, Reflection::Attr::ResourceShare(2, 77)) AUREVANT_FIELD(color))
AUREVANT_REFLECT(PkgTest::Node, void, AUREVANT_FIELD(next) AUREVANT_FIELD(value))
AUREVANT_REFLECT(PkgTest::Plain16, void, AUREVANT_FIELD(a) AUREVANT_FIELD(b) AUREVANT_FIELD(c) AUREVANT_FIELD(d))
AUREVANT_REFLECT(PkgTest::PlainRoot, void, AUREVANT_FIELD(items))
AUREVANT_REFLECT(PkgTest::TextHandle, void, AUREVANT_FIELD(id))
AUREVANT_REFLECT(PkgTest::TextPair, void, AUREVANT_FIELD(a) AUREVANT_FIELD(b))

namespace PkgTest
{
// Counters of the test resource handlers.
struct ResourceCounters
{
    std::mutex lock;
    uint32_t deserialized = 0;
    uint32_t referencedShared = 0; // reference calls with count 2 and no record
    uint32_t referencedFields = 0;
    std::vector<int32_t> workers;
};
ResourceCounters& Counters();

// Registers PkgTest::Handle as a resource type (once; `runAsJob` is updated each call).
void RegisterHandle(bool runAsJob = false);
void RegisterTextHandle();

// Frees everything it handed out when destroyed.
class TrackingAllocator final : public Platform::Allocator
{
public:
    ~TrackingAllocator();
    void* Allocate(size_t size, size_t alignment) override;
    void Free(void* pointer) override;
    size_t Live();

private:
    std::mutex m_lock;
    std::vector<void*> m_live;
};

// A load from bytes: the root in aligned storage, the package block, the copies.
struct Load
{
    Load();
    ~Load();
    bool From(const std::vector<uint8_t>& bytes, const Reflection::TypeInfo* expected,
              Serialization::PackageContext* context = nullptr);
    template <class T> T* Root() { return static_cast<T*>(result.object); }

    Serialization::LoadResult result;
    TrackingAllocator copies;
    Platform::MemoryBuffer block;
    Serialization::PackageContext context;
    alignas(16) uint8_t root[512];
};

// The writer test graph, built from caller-owned storage; `leaves` is released by the caller.
void BuildGraph(Graph& graph, Square& square);
std::vector<uint8_t> Assemble(const void* root, const Reflection::TypeInfo* type,
                              const PackageTool::AssembleOptions& options = {});

// Reads like a file: every read copies, so resources go through scratch blocks.
class CopyingStream final : public Serialization::InputStream
{
public:
    explicit CopyingStream(const std::vector<uint8_t>& bytes) : m_inner(bytes.data(), bytes.size()) {}
    bool IsValid() const override { return m_inner.IsValid(); }
    uint64_t GetSize() const override { return m_inner.GetSize(); }
    uint64_t GetPosition() const override { return m_inner.GetPosition(); }
    void SetPosition(uint64_t p) override { m_inner.SetPosition(p); }
    uint64_t Read(const Serialization::ReadRequest& request, Platform::MemoryBuffer& buffer, bool) override
    {
        return m_inner.Read(request, buffer, true);
    }

private:
    Serialization::PackageMemoryStream m_inner;
};

// Runs Tools/PackageTool/package_format.py with args; returns the exit code.
int RunPackageTool(const std::string& args, std::string& output);
} // namespace PkgTest

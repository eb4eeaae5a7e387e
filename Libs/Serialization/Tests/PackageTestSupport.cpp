/*
 * Registers two test resource types, builds the sample graph, turns it into package bytes and
 * loads such bytes back. A test registers its handle type first, since writing and loading both go
 * through the handlers installed here. Loading changes the values on purpose, so a test can tell a
 * deserialized handle from one copied as it was. The handlers share one set of counters behind a
 * lock, and a load owns the block and the copies that its objects live in.
 */
#include "PackageTestSupport.h"

#include <cstdio>
#include <sys/wait.h>

#include "Platform/Jobs/JobManager.h"

namespace PkgTest
{
ResourceCounters& Counters()
{
    // One instance serves the whole process and nothing here resets it, so counts add up over the
    // loads of a run.
    static ResourceCounters s_counters;
    return s_counters;
}

namespace
{
void SerializeHandle(Platform::MemoryBuffer& buffer, uint64_t value, Serialization::PackageContext*)
{
    const uint32_t bytes = uint32_t(value % 1000);
    buffer.Reserve(4);
    buffer.Append(&bytes, 4);
}

uint64_t* DeserializeHandle(uint64_t* slot, Platform::MemoryBuffer& buffer, Serialization::PackageContext*,
                            int32_t worker, String::Global)
{
    uint32_t bytes = 0;
    // A blob shorter than 4 bytes leaves the count at 0, and the handle then loads as 5000. A full
    // one gives 5000 plus the stored value, so 7 and 1007 both load as 5007.
    if (buffer.Size() >= 4)
        std::memcpy(&bytes, buffer.Data(), 4);
    *slot = 5000 + bytes;
    std::lock_guard<std::mutex> guard(Counters().lock);
    ++Counters().deserialized;
    Counters().workers.push_back(worker);
    return slot;
}

void ReferenceHandle(uint64_t, uint32_t count, const Serialization::ResourceHandlerRecord* record)
{
    std::lock_guard<std::mutex> guard(Counters().lock);
    // A null record with any count other than 2 lands in the field counter too.
    if (record == nullptr && count == 2)
        ++Counters().referencedShared;
    else
        ++Counters().referencedFields;
}
} // namespace

void RegisterHandle(bool runAsJob)
{
    Serialization::ResourceRegistration registration;
    registration.runAsJob = runAsJob ? 1 : 0;
    registration.serialize = &SerializeHandle;
    registration.deserialize = &DeserializeHandle;
    registration.reference = &ReferenceHandle;
    Serialization::RegisterResourceType(Serialization::GetTypeInfo<Handle>(), registration);
}

void RegisterTextHandle()
{
    // Static storage lets the lambda below use the table without a capture, which it needs to
    // convert to a plain function pointer.
    static const char* const kTexts[] = {"Type222314", "Type1090000"};
    Serialization::ResourceRegistration registration;
    registration.serialize = [](Platform::MemoryBuffer& buffer, uint64_t value, Serialization::PackageContext*) {
        // Value 1 picks the first text and 2 the second. The length leaves out the terminator, so
        // the blobs are 10 and 11 bytes.
        const char* text = kTexts[(value - 1) & 1];
        buffer.Reserve(std::strlen(text));
        buffer.Append(text, std::strlen(text));
    };
    registration.deserialize = [](uint64_t* slot, Platform::MemoryBuffer& buffer, Serialization::PackageContext*,
                                  int32_t, String::Global) {
        *slot = buffer.Size(); // 10 or 11 tells the two apart
        return slot;
    };
    Serialization::RegisterResourceType(Serialization::GetTypeInfo<TextHandle>(), registration);
}

TrackingAllocator::~TrackingAllocator()
{
    // No lock is taken, so threads that allocate from here must be done by now.
    for (void* p : m_live)
        Platform::Free(p);
}

void* TrackingAllocator::Allocate(size_t size, size_t alignment)
{
    void* p = Platform::AllocateAligned(size, alignment);
    std::lock_guard<std::mutex> guard(m_lock);
    // A failed allocation is passed on as null but not recorded.
    if (p)
        m_live.push_back(p);
    return p;
}

void TrackingAllocator::Free(void* pointer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A pointer that is not in the list, null included, is ignored.
    for (size_t i = 0; i < m_live.size(); ++i)
    {
        if (m_live[i] == pointer)
        {
            m_live.erase(m_live.begin() + long(i));
            Platform::Free(pointer);
            return;
        }
    }
}

size_t TrackingAllocator::Live()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_live.size();
}

Load::Load() : block(Platform::GetDefaultAllocator(), 0)
{
    // The context refers to this object's own allocator, which is declared before the context and
    // so outlives it.
    context.SetObjectAllocator(&copies);
    std::memset(root, 0, sizeof(root));
    Serialization::PackageManager::Get().RegisterPackageMemory(&block);
}

Load::~Load()
{
    // The body runs before the members are destroyed, so the block still exists while it is
    // unregistered.
    Serialization::PackageManager::Get().UnregisterPackageMemory(&block);
}

bool Load::From(const std::vector<uint8_t>& bytes, const Reflection::TypeInfo* expected,
                Serialization::PackageContext* ctx)
{
    // A caller's context is pointed at this load's allocator as well, and must not allocate
    // through it once the load is gone.
    if (ctx != nullptr)
        ctx->SetObjectAllocator(&copies);
    Serialization::PackageMemoryStream stream(bytes.data(), bytes.size());
    Serialization::LoadPackage(result, root, expected, nullptr, &stream, &block, ctx ? ctx : &context);
    return result.object != nullptr;
}

void BuildGraph(Graph& graph, Square& square)
{
    for (int32_t i = 0; i < 4; ++i)
        graph.leaves.PushBack(Leaf{i * 10, float(i) + 0.5f});
    // Static, so the two pointers to it stay valid after this function returns. Both name one
    // object, which the writer should store once.
    static Leaf s_shared{42, 4.25f};
    graph.first = &s_shared;
    graph.second = &s_shared;
    // Taken after the last PushBack, because growing the vector could move its elements.
    graph.third = &graph.leaves[2];
    graph.five = String::Global("hello");
    graph.empty = String::Global("");
    graph.id.FromName("package id text");
    graph.box = ZhqBoundBox{{1, 2, 3}, {4, 5, 6}};
    square.m_iSides = 4;
    square.m_fEdge = 2.5f;
    graph.square = &square;
    graph.h1.id = 7;
    graph.h2.id = 1007; // same bytes as 7
    graph.h3.id = 9;
    graph.color = Color::Blue;
}

std::vector<uint8_t> Assemble(const void* root, const Reflection::TypeInfo* type,
                              const PackageTool::AssembleOptions& options)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!PackageTool::AssemblePackage(bytes, root, type, options, &error))
        std::fprintf(stderr, "assemble failed: %s\n", error.c_str());
    return bytes;
}

int RunPackageTool(const std::string& args, std::string& output)
{
    // The arguments reach the shell as they stand and are split at spaces. Python's error text is
    // merged into the output, so a failing test can print it.
    const std::string command =
        std::string("python3 '") + AUREVANT_SOURCE_DIR + "/Tools/PackageTool/package_format.py' " + args + " 2>&1";
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[512];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, got);
    const int status = pclose(pipe);
    // A tool ended by a signal has no exit code and gives -1, the same as a pipe that could not be
    // opened.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace PkgTest

#pragma once
// The process-wide owner of what binary package loading shares between calls: the registry
// of package memory, the cached per-type reader and writer plans with their step table, and
// the resource handler map. LoadPackage reads one package from a stream.
#include <cstdint>

#include "Platform/SpinLock.h"
#include "Serialization/AddressMap.h"
#include "Serialization/Handler.h"
#include "Types/String/Global.h"

namespace Platform
{
class Allocator;
class MemoryBuffer;
} // namespace Platform
namespace Reflection
{
struct TypeInfo;
struct FieldInfo;
} // namespace Reflection

namespace Serialization
{
class InputStream;
class PackageContext;
class PackageReader;
class PackageWriter;
struct ReaderPlan;
struct WriterPlan;
struct PlanStep;
struct StepList;
struct ResourceHandlerRecord;

struct LoadResult
{
    void* object = nullptr;
    const Reflection::TypeInfo* type = nullptr;
};

class PackageManager
{
public:
    static PackageManager& Get();

    void RegisterPackageMemory(Platform::MemoryBuffer* buffer);
    void UnregisterPackageMemory(Platform::MemoryBuffer* buffer);
    bool IsPackageMemory(const void* pointer) const;

    // Plans are built on first use and cached per type name; null when the type needs no work.
    const ReaderPlan* FindReaderPlan(const Reflection::TypeInfo* type);
    const WriterPlan* FindWriterPlan(const Reflection::TypeInfo* type);
    void ResolveObject(PackageReader& reader, void* object, const ReaderPlan* plan, const Reflection::FieldInfo* field);
    // ResolveObject on `count` objects `stride` bytes apart, stopping at the first failure.
    void ResolveObjects(PackageReader& reader, uint8_t* objects, uint64_t stride, uint64_t count,
                        const ReaderPlan* plan);
    void WriteObject(PackageWriter& writer, void* object, const WriterPlan* plan, const Reflection::FieldInfo* field);

    void SetResourceHandler(const ResourceHandlerRecord& record);
    bool FindResourceHandler(String::Global typeName, ResourceHandlerRecord& out) const;

    // The full load (see LoadPackage below for the parameters).
    void LoadPackage(LoadResult& result, void* destination, const Reflection::TypeInfo* expectedType,
                     Platform::MemoryBuffer* rootBuffer, Platform::MemoryBuffer* packageBlock, InputStream& source,
                     PackageContext& context);

    PackageManager(const PackageManager&) = delete;
    PackageManager& operator=(const PackageManager&) = delete;

private:
    PackageManager();
    ~PackageManager();

    const ReaderPlan* BuildReaderPlanLocked(const Reflection::TypeInfo* type);
    const WriterPlan* BuildWriterPlanLocked(const Reflection::TypeInfo* type);
    // Stores both runs of a plan, each closed by an empty step, side by side in one chunk, and
    // the flat run when one is given.
    bool StoreStepRuns(const StepList& handlers, const StepList& nested, const PlanStep*& handlerRun,
                       const PlanStep*& nestedRun, const StepList* flat = nullptr, const PlanStep** flatRun = nullptr);

    // Package memory: registered buffers, searched linearly.
    mutable Platform::ReaderWriterSpinLock m_memoryLock;
    Platform::MemoryBuffer** m_ppMemory = nullptr;
    uint32_t m_uiMemoryCount = 0;
    uint32_t m_uiMemoryCapacity = 0;

    // Plans are built under the write lock. Their steps live in chunks that never move or go
    // away, and a plan is published only after its steps are written, so a loader holding a
    // plan walks its steps with no lock: taking one per step was most of a large load's time.
    static constexpr uint32_t kStepChunkSize = 1024;
    mutable Platform::ReaderWriterSpinLock m_planLock;
    PlanStep* m_pStepChunk = nullptr;
    uint32_t m_uiStepChunkUsed = 0;
    uint32_t m_uiStepChunkCapacity = 0;
    AddressMap<ReaderPlan*, 63> m_readerPlans;
    AddressMap<WriterPlan*, 63> m_writerPlans;

    mutable Platform::ReaderWriterSpinLock m_handlerLock;
    AddressMap<ResourceHandlerRecord*, 15> m_resourceHandlers;
};

bool IsPackageMemory(const void* pointer);
void CreatePackageMemoryBuffer(Platform::MemoryBuffer* buffer, Platform::Allocator* allocator);
void CreateEmptyPackageMemoryBuffer(Platform::MemoryBuffer* buffer);
void DestroyPackageMemoryBuffer(Platform::MemoryBuffer* buffer);

// Reads one package from `source` (positioned at the package base). `destination` receives the
// root (null: it is built in `rootBuffer`); `expectedType` may be null only when the package
// names its root type; `packageBlock` receives the package block stripe and becomes the
// caller's resident memory. Failure gives {null, null} and a reason in GetLastLoadError.
void LoadPackage(LoadResult& result, void* destination, const Reflection::TypeInfo* expectedType,
                 Platform::MemoryBuffer* rootBuffer, InputStream* source, Platform::MemoryBuffer* packageBlock,
                 PackageContext* context);
// Builds the root in memory from `allocator`, handed to the caller on success.
void LoadPackageOwned(LoadResult& result, Platform::Allocator* allocator, InputStream* source,
                      Platform::MemoryBuffer* packageBlock, PackageContext* context);

// Why the last load on this thread failed, or the first field it refused and loaded as null
// ("" after a load that took everything).
const char* GetLastLoadError();

// What the last load on this thread did with its resources, for tests and tools.
struct LoadStats
{
    uint32_t scratchBlocks = 0;         // blocks put into the scratch pool
    uint32_t resourcesRead = 0;         // blobs read from the source
    uint32_t resourcesShared = 0;       // found through the ResourceLinker
    uint32_t jobsQueued = 0;            // handlers run as jobs
    const void* typeInfoData = nullptr; // where the nested type-info stripe was read to
};
const LoadStats& GetLastLoadStats();
} // namespace Serialization

#pragma once
// The reading side of package fields: the reader a load sets up, and the slot through which a
// pointer-like field's allocation number becomes a real pointer.
#include <cstdint>

#include "Serialization/Package/PackageFormat.h"

class CrossPackageLinker;
namespace Platform
{
class Allocator;
class MemoryBuffer;
} // namespace Platform

namespace Serialization
{
class PackageContext;
class TypeConverter;
struct ReaderPlan;
struct ResourceHandlerRecord;

// One resource of a load: the value its handler made and how many fields took it.
struct ResourceEntry
{
    uint64_t value;
    uint32_t referenceCount;
    uint32_t typeIndex;
};

class PackageReader
{
public:
    static constexpr uint32_t kMaxDepth = 512;

    const PackageAllocation* allocations = nullptr;
    const Reflection::TypeInfo** types = nullptr; // per allocation, the running type
    void** resolved = nullptr;
    uint8_t* owned = nullptr; // kOwnedCopy, kPackageStringBlock flags
    uint32_t allocationCount = 0;
    Platform::MemoryBuffer* packageBlock = nullptr;
    Platform::MemoryBuffer* tempData = nullptr;
    ResourceEntry* resources = nullptr;
    uint32_t resourceCount = 0;
    const ResourceHandlerRecord* resourceHandlers = nullptr; // by type index
    const String::Global* resourceTypeNames = nullptr;       // by type index
    TypeConverter* converter = nullptr;
    PackageContext* context = nullptr;
    CrossPackageLinker* crossLinker = nullptr;
    String::Global linkerView;
    Platform::Allocator* objectAllocator = nullptr;
    uint32_t depth = 0;

    // Memory for an object copied out of the package (freed again if the load fails).
    void* AllocateObject(uint64_t bytes);
    void FreeObject(void* object);

    // Flags of owned[]: resolved points at a copy this load made (freed if the load fails);
    // resolved is the block of a package string (its characters start 8 bytes in).
    static constexpr uint8_t kOwnedCopy = 1;
    static constexpr uint8_t kPackageStringBlock = 2;

    // The first failure wins; handlers stop working once the reader has failed.
    void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A field loaded as null (or empty) instead of what the package claims; the load goes on.
    // The first reason, failure or refusal, is what GetLastLoadError reports.
    void Refuse(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool HasFailed() const { return m_bFailed; }

    // Names published once the load succeeds.
    bool AddPublication(String::Global name, void* object);
    void Publish();
    void FreeOwnedCopies();
    // An object a handler made on the heap (a file read from the package's bytes) that the
    // loaded records own once the load succeeds: `release` frees it if the load fails. False
    // without memory (the caller frees it).
    bool AddMadeObject(void* object, void (*release)(void*));
    void ReleaseMadeObjects();
    void ReleaseTables();

private:
    struct Publication
    {
        const char* name;
        void* object;
    };
    bool m_bFailed = false;
    Publication* m_pPublications = nullptr;
    uint32_t m_uiPublications = 0;
    uint32_t m_uiPublicationCapacity = 0;
    struct MadeObject
    {
        void* object;
        void (*release)(void*);
    };
    MadeObject* m_pMade = nullptr;
    uint32_t m_uiMade = 0;
    uint32_t m_uiMadeCapacity = 0;
};

class ResourceSlot
{
public:
    ResourceSlot(PackageReader& reader, void* field);

    // The allocation's type is `expected` or derives from it, and it holds `bytes` bytes of
    // the running layout at least; otherwise the load fails and the field becomes null.
    bool Expect(const Reflection::TypeInfo* expected, uint64_t bytes);
    const Reflection::TypeInfo* GetType() const;

    void CopyIn(void* destination, uint64_t size);
    void* Commit();
    void Assign(void* pointer);
    void Finish();

    PackageReader& reader;
    uint64_t* field;
    const uint8_t* data = nullptr;
    void* pointer = nullptr;
    String::Global linkName;
    uint32_t elementCount = 1;
    uint64_t userData = 0;
    uint32_t number = 0;
    uint8_t done = 1;
    uint8_t inPackageBlock = 0;
};

// Runs the type's reader plan on one object.
void ResolveResource(PackageReader& reader, void* object, const Reflection::TypeInfo* type);
const ReaderPlan* FindTypeHandler(const Reflection::TypeInfo* type);
void ResolveResourceWithHandler(PackageReader& reader, void* object, const ReaderPlan* plan,
                                const Reflection::FieldInfo* field);
} // namespace Serialization

#pragma once
// The writing side of package fields: records every object written as an allocation, copies
// its bytes into one of two stripes and replaces pointers by allocation numbers.
#include <cstdint>

#include "Serialization/Linker/ResourceList.h"
#include "Serialization/Package/PackageArena.h"
#include "Serialization/Package/PackageFormat.h"

namespace Serialization
{
class PackageContext;
class TypeCollector;

class PackageWriter
{
public:
    explicit PackageWriter(PackageContext* context = nullptr, TypeCollector* collector = nullptr);
    ~PackageWriter();
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

    // Writes the root object at offset 0 of the temp data stripe, then everything it reaches.
    // Pointers back to the root share one record over those bytes, which loads as the root itself.
    bool WriteRoot(const void* object, const Reflection::TypeInfo* type);
    // Stores the type names of every record as string allocations; call once, at the end.
    bool Finish();

    // Raw bytes (type uint8, count = size) without the duplicate search; stripe 0 or 1.
    void* AllocateBytes(void* field, uint32_t size, uint32_t stripe, uint32_t alignment);
    void SetUserData(uint32_t number, uint64_t value);
    // Objects other packages link to by name; mode 1 stores no data, only the name.
    void SetLinkName(const void* object, String::Global name, uint32_t mode);

    // The first failure wins; everything written after it is unreliable.
    void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool HasFailed() const { return m_szError[0] != '\0'; }
    const char* GetError() const { return m_szError; }

    uint32_t GetRecordCount() const { return m_uiRecordCount; }
    PackageAllocation& GetRecord(uint32_t number) { return m_pRecords[number - 1]; }
    // The stored form of a record: sTypeName holds its string allocation's number.
    void GetStoredRecord(uint32_t number, PackageAllocation& out) const;

    PackageArena& GetStripe(uint32_t stripe) { return stripe == 0 ? m_packageBlock : m_tempData; }
    uint32_t GetPackageBlockAlignment() const { return m_uiPackageBlockAlignment; }
    PackageContext* GetContext() const { return m_pContext; }
    TypeCollector* GetCollector() const { return m_pCollector; }
    ResourceList& GetResourceList() { return m_resources; }

    // Resource fields already written in this package: (type name, value) -> number.
    uint32_t FindResourceNumber(String::Global typeName, uint64_t value) const;
    void SetResourceNumber(String::Global typeName, uint64_t value, uint32_t number);

    // Pointer levels written by recursion before copies are queued instead (see SerializeResource).
    static constexpr uint32_t kInlineDepth = 128;

    struct Impl;

private:
    friend void SerializeResource(PackageWriter&, void*, const Reflection::TypeInfo*);
    friend void* AllocateResource(PackageWriter&, const Reflection::TypeInfo*, void*, uint32_t, uint32_t, uint32_t);
    uint32_t AppendRecord(const PackageAllocation& record);
    void* Store(PackageAllocation& record, const void* source, uint32_t size, uint32_t stripe, uint32_t alignment);

    PackageContext* m_pContext;
    TypeCollector* m_pCollector;
    PackageAllocation* m_pRecords = nullptr;
    uint64_t* m_pStoredNames = nullptr; // after Finish
    uint32_t m_uiRecordCount = 0;
    uint32_t m_uiRecordCapacity = 0;
    PackageArena m_packageBlock;
    PackageArena m_tempData;
    uint32_t m_uiPackageBlockAlignment = 16;
    ResourceList m_resources;
    Impl* m_pImpl;
    char m_szError[256] = {};
};

// Records the pointee of `field` (an 8-byte word holding its address) as `count` objects of
// `type` and puts the allocation's number in the field. Returns the stored copy when a new one
// was made, else null (null pointer, already stored, element of a stored array, linked only).
// A pointer into a stored object that is neither that object (or a base of it) nor one of its
// elements has no number: it fails the write instead of being stored as null.
void* AllocateResource(PackageWriter& writer, const Reflection::TypeInfo* type, void* field, uint32_t count,
                       uint32_t stripe, uint32_t alignment);
// Runs the type's writer plan on a stored copy and clears its virtual-table word. Copies
// reached more than kInlineDepth pointer levels down are written when the outermost call
// returns, so a long chain needs no deep stack.
void SerializeResource(PackageWriter& writer, void* copy, const Reflection::TypeInfo* type);
} // namespace Serialization

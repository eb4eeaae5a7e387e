#pragma once
// Opaque resources: a 1, 2, 4 or 8-byte handle in a reflected field stands for something its
// own code saves and loads (a model file, say). A registered resource type's fields are
// written as resource numbers, the resources as blobs beside the object data, and on loading
// each blob goes to the type's deserialize handler, on a job worker when the type asks for it.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Serialization/Handler.h"
#include "Serialization/Reflect.h"

namespace Platform
{
class MemoryBuffer;
}

namespace Serialization
{
class PackageContext;
struct ResourceHandlerRecord;

// Writes the resource's bytes into the empty buffer.
using ResourceSerializeFunction = void (*)(Platform::MemoryBuffer& buffer, uint64_t value, PackageContext* context);
// Makes the resource from the blob; returns the address of its 8-byte value.
using ResourceDeserializeFunction = uint64_t* (*)(uint64_t* resultSlot, Platform::MemoryBuffer& buffer,
                                                  PackageContext* context, int32_t workerIndex,
                                                  String::Global viewName);
// Told of every field that takes the resource (count = the new reference count), and with
// count 2 and a null record of a resource found through the ResourceLinker.
using ResourceReferenceFunction = void (*)(uint64_t value, uint32_t count, const ResourceHandlerRecord* record);
// Frees a resource its deserialize handler made, when the load that made it fails.
using ResourceReleaseFunction = void (*)(uint64_t value);

struct ResourceRegistration
{
    uint8_t runAsJob = 0;
    ResourceSerializeFunction serialize = nullptr;
    ResourceDeserializeFunction deserialize = nullptr;
    ResourceReferenceFunction reference = nullptr;
    ResourceReleaseFunction release = nullptr;
};

struct ResourceHandlerRecord
{
    String::Global typeName;
    uint8_t runAsJob = 0;
    Handler serialize;
    Handler deserialize;
    Handler reference;
    ResourceReleaseFunction release = nullptr;

    void CallSerialize(Platform::MemoryBuffer& buffer, uint64_t value, PackageContext* context) const;
    uint64_t* CallDeserialize(uint64_t* resultSlot, Platform::MemoryBuffer& buffer, PackageContext* context,
                              int32_t workerIndex, String::Global viewName) const;
    void CallReference(uint64_t value, uint32_t count, const ResourceHandlerRecord* record) const;
};

// Inserts or replaces the type's handler record; types of 1, 2, 4 or 8 bytes also get the
// field handlers of their width.
void RegisterResourceType(const Reflection::TypeInfo* type, const ResourceRegistration& registration);

// How resources are shared when a package is written, found in the writer's context.
class ResourceContext
{
public:
    struct Mode
    {
        int32_t mode;
        int32_t shareId;
    };

    int32_t m_iDefaultMode = 1;
    std::vector<std::pair<String::Global, int32_t>> m_TypeModes;
    std::map<std::pair<const char*, uint64_t>, Mode> m_Objects;
    bool m_bTracking = false;
    std::vector<std::pair<String::Global, uint64_t>> m_Written;
    std::map<std::pair<const char*, uint32_t>, std::vector<uint64_t>> m_ByShareId;

    Mode Query(String::Global typeName, uint64_t value) const;
};

// The read completion the loader puts into every resource read (Package/PackageLoader.cpp).
void DeserializeResourceJob(void* jobRecord, Platform::MemoryBuffer& buffer);
} // namespace Serialization

AUREVANT_REFLECT(Serialization::ResourceContext, void)

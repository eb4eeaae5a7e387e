/*
 * Turns resource fields, integers of 1, 2, 4 or 8 bytes, into resource numbers when a package is
 * written and back into live values when it is read. RegisterResourceType stores the type's
 * callbacks and registers the field handlers that match its size. On writing, the handler picks a
 * sharing mode, serializes the resource into a blob and adds it to the writer's list or reuses an
 * entry there. On reading, it only looks up a value, so the reader's entry must be filled before
 * the field is processed.
 */
#include "Serialization/Package/ResourceTypes.h"

#include <cstring>

#include "Platform/MemoryBuffer.h"
#include "Platform/TempHeap.h"
#include "Platform/TextHash.h"
#include "Serialization/CustomSerializerRegistry.h"
#include "Serialization/Package/PackageContext.h"
#include "Serialization/Package/PackageManager.h"
#include "Serialization/Package/PackageReader.h"
#include "Serialization/Package/PackageWriter.h"

namespace Serialization
{
namespace
{
using SerializeInvoker = void (*)(AnyFunction, Platform::MemoryBuffer&, uint64_t, PackageContext*);
using DeserializeInvoker = uint64_t* (*)(AnyFunction, uint64_t*, Platform::MemoryBuffer&, PackageContext*, int32_t,
                                         String::Global);
using ReferenceInvoker = void (*)(AnyFunction, uint64_t, uint32_t, const ResourceHandlerRecord*);

// The three invokers cast the stored pointer back to its real signature before calling it. Each
// must stay paired with the callback kind it was registered for, since a call through a wrong
// function type is undefined.
void InvokeSerialize(AnyFunction f, Platform::MemoryBuffer& buffer, uint64_t value, PackageContext* context)
{
    reinterpret_cast<ResourceSerializeFunction>(f)(buffer, value, context);
}

uint64_t* InvokeDeserialize(AnyFunction f, uint64_t* slot, Platform::MemoryBuffer& buffer, PackageContext* context,
                            int32_t worker, String::Global view)
{
    return reinterpret_cast<ResourceDeserializeFunction>(f)(slot, buffer, context, worker, view);
}

void InvokeReference(AnyFunction f, uint64_t value, uint32_t count, const ResourceHandlerRecord* record)
{
    reinterpret_cast<ResourceReferenceFunction>(f)(value, count, record);
}

template <class F> Handler MakeHandler(F function, AnyFunction invoker)
{
    Handler h;
    if (function != nullptr)
    {
        h.function = reinterpret_cast<AnyFunction>(function);
        h.invoker = invoker;
    }
    return h;
}

uint64_t ReadWidth(const void* field, uint32_t width)
{
    // Zeroed first, because only the low width bytes are filled on a little-endian machine: the
    // bytes 34 12 with width 2 read as 0x1234.
    uint64_t value = 0;
    std::memcpy(&value, field, width);
    return value;
}

void WriteWidth(void* field, uint32_t width, uint64_t value)
{
    std::memcpy(field, &value, width);
}

template <uint32_t W> void WriteResourceField(void* value, PackageFieldContext context)
{
    auto& writer = *static_cast<PackageWriter*>(context.owner);
    const uint64_t v = ReadWidth(value, W);
    if (v == 0 || context.field == nullptr || writer.HasFailed())
    {
        WriteWidth(value, W, 0);
        return;
    }
    const String::Global typeName = context.field->type->name;
    // A value met again under the same type takes the number it got the first time, whatever the
    // sharing mode, and is not serialized twice.
    if (uint32_t known = writer.FindResourceNumber(typeName, v))
    {
        WriteWidth(value, W, known);
        return;
    }

    // An attribute on the field wins over the ResourceContext. With neither, mode 1 and share id 0
    // remain, which means sharing by content.
    int32_t mode = 1, shareId = 0;
    ResourceContext* resourceContext =
        context.context ? static_cast<ResourceContext*>(context.context->FindObject(GetTypeInfo<ResourceContext>()))
                        : nullptr;
    if (const Reflection::ResourceShareAttribute* a = Reflection::FindResourceShareAttribute(context.field))
    {
        mode = a->mode;
        shareId = a->mode != 0 ? a->shareId : 0;
    }
    else if (resourceContext != nullptr)
    {
        const ResourceContext::Mode m = resourceContext->Query(typeName, v);
        mode = m.mode;
        shareId = m.shareId;
    }

    ResourceList& list = writer.GetResourceList();
    uint32_t number = 0;
    if (mode == 2)
    {
        // Mode 2 stores no blob: the entry is only a reference by type and share id, so no handler
        // is needed and nothing is tracked.
        number = list.AddReference(typeName, uint32_t(shareId));
    }
    else
    {
        ResourceHandlerRecord record;
        if (!PackageManager::Get().FindResourceHandler(typeName, record))
        {
            writer.Fail("no resource handler for %s", typeName.m_sz);
            return;
        }
        // The resource list keeps the blob, and its allocator, until the package is done.
        static Platform::TempHeapAllocator s_allocator;
        Platform::MemoryBuffer buffer(&s_allocator, 0);
        record.CallSerialize(buffer, v, context.context);
        const uint32_t size = uint32_t(buffer.Size());
        // Key 0 means not shared. Mode 0 always ends up there, while mode 1 uses its share id or,
        // if that is 0, a hash of the blob. A hash that happens to be 0 also leaves the resource
        // on its own.
        uint32_t key = mode == 1 ? uint32_t(shareId) : 0;
        bool hashed = false;
        if (mode == 1 && key == 0)
        {
            key = Platform::HashBytesFNV1a(buffer.Data(), size);
            hashed = true;
        }
        bool reused = false;
        if (key != 0)
        {
            if (uint32_t found = list.Find(typeName, key))
            {
                // An explicit share id names one resource; a hash only proposes one.
                const ResourceAllocationDesc& desc = list.GetDesc(found);
                // A reused entry needs a matching size and matching bytes when the key is a hash.
                // Size is tested first, which keeps memcmp within both blobs and skips it for
                // empty ones.
                if (!hashed ||
                    (desc.dwSize == size && (size == 0 || std::memcmp(list.GetBlob(found), buffer.Data(), size) == 0)))
                {
                    number = found;
                    reused = true;
                }
                else
                {
                    key = 0; // a collision: stored on its own, never merged
                }
            }
        }
        if (!reused)
        {
            number = list.AddResource(buffer, typeName, key);
            if (number == 0)
            {
                writer.Fail("out of memory for resource %s", typeName.m_sz);
                return;
            }
            // Entered only for a non-zero key, so that later resources can find this one. After a
            // collision the earlier entry keeps the key.
            if (key != 0)
                list.Set(typeName, key, number);
        }
        if (resourceContext != nullptr && resourceContext->m_bTracking)
        {
            // Only values that added a resource are listed as written, while the share id list
            // also receives values that reused one. Two values with equal blobs thus give one
            // entry in m_Written and two under the same key.
            if (!reused)
                resourceContext->m_Written.emplace_back(typeName, v);
            if (key != 0)
                resourceContext->m_ByShareId[{typeName.m_sz, key}].push_back(v);
        }
    }
    if (number == 0)
    {
        writer.Fail("out of memory for resource %s", typeName.m_sz);
        return;
    }
    // Remembered only once the number is known to be valid, so a failed write leaves no entry
    // behind.
    writer.SetResourceNumber(typeName, v, number);
    WriteWidth(value, W, number);
}

// The field holds a 1-based resource number on entry and the live value on return, so it must be
// processed once only; a second run would take the value for a number. A number beyond
// resourceCount clears the field.
template <uint32_t W> void ReadResourceField(void* value, PackageFieldContext context)
{
    auto& reader = *static_cast<PackageReader*>(context.owner);
    const uint64_t n = ReadWidth(value, W);
    if (n == 0)
        return;
    if (n > reader.resourceCount || reader.HasFailed())
    {
        WriteWidth(value, W, 0);
        return;
    }
    ResourceEntry& entry = reader.resources[n - 1];
    // The numbers carry no type, so the entry's type name is compared with the field's before the
    // value is used.
    if (context.field != nullptr && reader.resourceTypeNames[entry.typeIndex] != context.field->type->name)
    {
        reader.Fail("resource %u is a %s where a %s is expected", uint32_t(n),
                    reader.resourceTypeNames[entry.typeIndex].m_sz, context.field->type->name.m_sz);
        WriteWidth(value, W, 0);
        return;
    }
    WriteWidth(value, W, entry.value);
    const ResourceHandlerRecord& record = reader.resourceHandlers[entry.typeIndex];
    // The count is raised before the call, so the callback sees 1 for the first field that uses
    // the resource, 2 for the second.
    if (!record.reference.IsEmpty())
        record.CallReference(entry.value, ++entry.referenceCount, &record);
}

struct WidthRow
{
    uint32_t width;
    PackageHandlerFunction write;
    PackageHandlerFunction read;
};
const WidthRow kWidths[] = {
    {1, &WriteResourceField<1>, &ReadResourceField<1>},
    {2, &WriteResourceField<2>, &ReadResourceField<2>},
    {4, &WriteResourceField<4>, &ReadResourceField<4>},
    {8, &WriteResourceField<8>, &ReadResourceField<8>},
};
} // namespace

void ResourceHandlerRecord::CallSerialize(Platform::MemoryBuffer& buffer, uint64_t value, PackageContext* context) const
{
    if (serialize.invoker)
        reinterpret_cast<SerializeInvoker>(serialize.invoker)(serialize.function, buffer, value, context);
}

uint64_t* ResourceHandlerRecord::CallDeserialize(uint64_t* resultSlot, Platform::MemoryBuffer& buffer,
                                                 PackageContext* context, int32_t workerIndex,
                                                 String::Global viewName) const
{
    // Null here means that the type has no deserialize callback; otherwise the callback's own
    // result is passed on.
    if (!deserialize.invoker)
        return nullptr;
    return reinterpret_cast<DeserializeInvoker>(deserialize.invoker)(deserialize.function, resultSlot, buffer, context,
                                                                     workerIndex, viewName);
}

void ResourceHandlerRecord::CallReference(uint64_t value, uint32_t count, const ResourceHandlerRecord* record) const
{
    if (reference.invoker)
        reinterpret_cast<ReferenceInvoker>(reference.invoker)(reference.function, value, count, record);
}

void RegisterResourceType(const Reflection::TypeInfo* type, const ResourceRegistration& registration)
{
    if (type == nullptr)
        return;
    ResourceHandlerRecord record;
    record.typeName = type->name;
    record.runAsJob = registration.runAsJob;
    record.serialize = MakeHandler(registration.serialize, reinterpret_cast<AnyFunction>(&InvokeSerialize));
    record.deserialize = MakeHandler(registration.deserialize, reinterpret_cast<AnyFunction>(&InvokeDeserialize));
    record.reference = MakeHandler(registration.reference, reinterpret_cast<AnyFunction>(&InvokeReference));
    record.release = registration.release;
    PackageManager::Get().SetResourceHandler(record);
    // A type whose size is not in the table, such as 16 bytes, keeps its resource handler but gets
    // no field handlers here.
    for (const WidthRow& row : kWidths)
    {
        if (row.width == type->size)
        {
            GetSerializerRegistry().Register(type->name, MakePackageHandler(row.write));
            GetDeserializerRegistry().Register(type->name, MakePackageHandler(row.read));
        }
    }
}

// The most specific setting wins: an entry for this very object, then the first entry for its
// type, then the default. Only an object entry can carry a share id, so mode 1 from the other two
// leads to sharing by content.
ResourceContext::Mode ResourceContext::Query(String::Global typeName, uint64_t value) const
{
    auto it = m_Objects.find({typeName.m_sz, value});
    if (it != m_Objects.end())
        return it->second;
    for (const auto& entry : m_TypeModes)
    {
        if (entry.first == typeName)
            return Mode{entry.second, 0};
    }
    return Mode{m_iDefaultMode, 0};
}
} // namespace Serialization

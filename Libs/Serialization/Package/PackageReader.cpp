/*
 * Turns the allocation numbers stored in loaded fields into pointers and keeps track of what a
 * load made, so that it can be published or undone. A slot built on a field settles it at once
 * when the allocation is already resolved, lies inside a parent array or is found by name in the
 * linker. Otherwise it stays open, and the handler closes it with CopyIn, Commit, Assign or
 * Finish, which record the result in resolved[]. Allocation numbers start at 1, so number - 1
 * indexes allocations, types, resolved and owned alike.
 */
#include "Serialization/Package/PackageReader.h"

#include <cstdarg>
#include <cstring>

#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "Serialization/Linker/CrossPackageLinker.h"
#include "Serialization/Package/PackageManager.h"

namespace Serialization
{
namespace Detail
{
void SetLoadError(const char* format, va_list args); // Package/PackageLoader.cpp
}

void* PackageReader::AllocateObject(uint64_t bytes)
{
    // The second test matters where size_t is narrower than 64 bits: the cast below would
    // otherwise cut the size down and give a block that is too small.
    if (bytes == 0 || bytes > SIZE_MAX)
        return nullptr;
    Platform::Allocator* allocator = objectAllocator ? objectAllocator : Platform::GetDefaultAllocator();
    return allocator->Allocate(size_t(bytes), 16);
}

void PackageReader::FreeObject(void* object)
{
    // The same choice as in AllocateObject, so objectAllocator must not change between the two
    // calls.
    Platform::Allocator* allocator = objectAllocator ? objectAllocator : Platform::GetDefaultAllocator();
    allocator->Free(object);
}

void PackageReader::Fail(const char* format, ...)
{
    // Later failures return before formatting, so they cannot replace the message of the first
    // one.
    if (m_bFailed)
        return;
    m_bFailed = true;
    va_list args;
    va_start(args, format);
    Detail::SetLoadError(format, args);
    va_end(args);
}

// Leaves m_bFailed alone, so slots built afterwards still resolve; after Fail they would all
// become null.
void PackageReader::Refuse(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Detail::SetLoadError(format, args);
    va_end(args);
}

namespace
{
// Room for one more item in a list that doubles; false without memory.
template <class T> bool MakeRoom(T*& list, uint32_t count, uint32_t& capacity)
{
    if (count < capacity)
        return true;
    // Capacities run 8, 16, 32 and so on: the ninth item finds count 8 equal to capacity 8 and
    // grows the list to 16.
    const uint32_t grown = capacity ? capacity * 2 : 8;
    auto* larger = static_cast<T*>(Platform::Reallocate(list, sizeof(T) * grown));
    // The list and capacity change only after success, so the caller's old pair still belongs
    // together after a failure.
    if (larger == nullptr)
        return false;
    list = larger;
    capacity = grown;
    return true;
}
} // namespace

bool PackageReader::AddPublication(String::Global name, void* object)
{
    if (!MakeRoom(m_pPublications, m_uiPublications, m_uiPublicationCapacity))
        return false;
    // Keeps just the character pointer, from which Publish rebuilds the String::Global, so the
    // text must live until then.
    m_pPublications[m_uiPublications++] = {name.m_sz, object};
    return true;
}

bool PackageReader::AddMadeObject(void* object, void (*release)(void*))
{
    if (!MakeRoom(m_pMade, m_uiMade, m_uiMadeCapacity))
        return false;
    m_pMade[m_uiMade++] = {object, release};
    return true;
}

// Releases in the order of adding. It has to run before ReleaseTables, which drops the list
// without calling any release function; the zeroed count makes a second call do nothing.
void PackageReader::ReleaseMadeObjects()
{
    for (uint32_t i = 0; i < m_uiMade; ++i)
        m_pMade[i].release(m_pMade[i].object);
    m_uiMade = 0;
}

void PackageReader::Publish()
{
    if (crossLinker != nullptr)
    {
        for (uint32_t i = 0; i < m_uiPublications; ++i)
        {
            String::Global name;
            name.m_sz = m_pPublications[i].name;
            crossLinker->Add(name, linkerView, m_pPublications[i].object);
        }
    }
    // The names are dropped even without a linker, so a second call publishes nothing twice.
    m_uiPublications = 0;
}

void PackageReader::FreeOwnedCopies()
{
    if (resolved == nullptr || owned == nullptr)
        return;
    for (uint32_t i = 0; i < allocationCount; ++i)
    {
        // Pointers into the package block or from the linker carry no kOwnedCopy flag and are left
        // alone. Clearing both entries keeps a second call from freeing a copy again.
        if ((owned[i] & kOwnedCopy) && resolved[i])
            FreeObject(resolved[i]);
        owned[i] = 0;
        resolved[i] = nullptr;
    }
}

void PackageReader::ReleaseTables()
{
    Platform::Free(m_pPublications);
    m_pPublications = nullptr;
    m_uiPublications = m_uiPublicationCapacity = 0;
    Platform::Free(m_pMade);
    m_pMade = nullptr;
    m_uiMade = m_uiMadeCapacity = 0;
}

// --- slots ---

ResourceSlot::ResourceSlot(PackageReader& r, void* f) : reader(r), field(static_cast<uint64_t*>(f))
{
    number = uint32_t(*field);
    // With an allocationCount of 5, numbers 1 to 5 are accepted and 6 gives a null field. `done`
    // keeps its initial 1 on this path, so a later Finish changes nothing.
    if (number == 0 || number > reader.allocationCount || reader.HasFailed())
    {
        *field = 0;
        number = 0;
        return;
    }
    const PackageAllocation& record = reader.allocations[number - 1];
    elementCount = record.dwElementCount;
    userData = record.qwUserData;
    // Fields with the same number share one object this way. Null in resolved[] means unresolved,
    // so an allocation that was settled as null is looked at again for the next field.
    if (void* known = reader.resolved[number - 1])
    {
        pointer = known;
        *field = reinterpret_cast<uint64_t>(known);
        inPackageBlock = record.byStripe == PackageAllocation::kPackageBlock;
        return;
    }
    if (record.wParentAlloc != 0 && record.byAllocType != PackageAllocation::kLinkedByName)
    {
        // An element of a stored array: an address inside the parent once that is resolved.
        const uint32_t parent = record.wParentAlloc;
        // The parent has to be resolved before its elements: if it is not, this field becomes null
        // without failing the load.
        void* base = reader.resolved[parent - 1];
        if (base == nullptr)
        {
            *field = 0;
            return;
        }
        const uint64_t size = reader.types[parent - 1]->size;
        // Offset 3 with elements of 24 bytes gives base + 72, and a parent of 10 elements leaves 7
        // from there on. The address is not put in resolved[], so FreeOwnedCopies never meets a
        // pointer into the middle of a block.
        pointer = static_cast<uint8_t*>(base) + uint64_t(record.dwOffset) * size;
        elementCount = reader.allocations[parent - 1].dwElementCount - record.dwOffset;
        *field = reinterpret_cast<uint64_t>(pointer);
        inPackageBlock = reader.allocations[parent - 1].byStripe == PackageAllocation::kPackageBlock;
        return;
    }
    if (record.byAllocType == PackageAllocation::kLinkedByName)
    {
        // For a link by name, wParentAlloc is the number of the allocation that holds the text,
        // not of an array, which is why the branch above leaves this kind out.
        const PackageAllocation& nameRecord = reader.allocations[record.wParentAlloc - 1];
        const uint8_t* text = (nameRecord.byStripe == PackageAllocation::kPackageBlock ? reader.packageBlock->Data()
                                                                                       : reader.tempData->Data()) +
                              nameRecord.dwOffset;
        linkName = String::Global(reinterpret_cast<const char*>(text)); // NUL checked by the loader
        void* published = nullptr;
        // A published object replaces the stored data and is not flagged as owned. When none is
        // found, linkName stays set and Assign queues this load's own object under it.
        if (reader.crossLinker != nullptr && reader.crossLinker->Find(linkName, &published))
        {
            pointer = published;
            reader.resolved[number - 1] = published;
            *field = reinterpret_cast<uint64_t>(published);
            return;
        }
    }
    // From here the slot is open. A block pointee can be used where it lies, but resolved[] learns
    // of it only when the slot is closed; a temp data pointee leaves the field null until it is
    // copied out.
    done = 0;
    if (record.byStripe == PackageAllocation::kPackageBlock)
    {
        data = reader.packageBlock->Data() + record.dwOffset;
        pointer = const_cast<uint8_t*>(data);
        *field = reinterpret_cast<uint64_t>(pointer);
        inPackageBlock = 1;
    }
    else if (record.byStripe == PackageAllocation::kTempData)
    {
        data = reader.tempData->Data() + record.dwOffset;
        *field = 0;
    }
    else
    {
        *field = 0;
        done = 1;
        reader.resolved[number - 1] = nullptr;
    }
}

const Reflection::TypeInfo* ResourceSlot::GetType() const
{
    return number ? reader.types[number - 1] : nullptr;
}

bool ResourceSlot::Expect(const Reflection::TypeInfo* expected, uint64_t)
{
    // Null fits any type, so an empty slot passes.
    if (number == 0 || (done && pointer == nullptr))
        return true;
    const Reflection::TypeInfo* type = GetType();
    if (type == expected || (type != nullptr && type->IsDerivedFrom(expected)))
        return true;
    reader.Fail("allocation %u is a %s where a %s is expected", number, type ? type->name.m_sz : "?",
                expected ? expected->name.m_sz : "?");
    *field = 0;
    pointer = nullptr;
    // Marked as settled so that a later Finish does not put the pointer back.
    done = 1;
    return false;
}

void ResourceSlot::CopyIn(void* destination, uint64_t size)
{
    if (destination != nullptr && data != nullptr && size)
        std::memcpy(destination, data, size_t(size));
    // The flag makes FreeOwnedCopies pass this block to FreeObject, so `destination` must come
    // from AllocateObject. A null destination gets no flag and simply settles the field as null.
    if (destination != nullptr)
        reader.owned[number - 1] |= PackageReader::kOwnedCopy;
    Assign(destination);
}

// Keeps the pointee where it is, which suits a package block slot; an open temp data slot has no
// pointer yet and would become null.
void* ResourceSlot::Commit()
{
    Assign(pointer);
    return pointer;
}

void ResourceSlot::Assign(void* p)
{
    pointer = p;
    if (number != 0)
        reader.resolved[number - 1] = p;
    *field = reinterpret_cast<uint64_t>(p);
    done = 1;
    // linkName is set only for allocations linked by name, so ordinary ones are never queued. The
    // object reaches the linker later, through Publish.
    if (!linkName.IsEmpty() && reader.crossLinker != nullptr && p != nullptr)
        reader.AddPublication(linkName, p);
}

// Closes a slot its handler left open: a block pointee stays in place, and a temp data one that
// was not copied becomes null.
void ResourceSlot::Finish()
{
    if (!done)
        Assign(inPackageBlock ? pointer : nullptr);
}

void ResolveResource(PackageReader& reader, void* object, const Reflection::TypeInfo* type)
{
    PackageManager::Get().ResolveObject(reader, object, PackageManager::Get().FindReaderPlan(type), nullptr);
}

const ReaderPlan* FindTypeHandler(const Reflection::TypeInfo* type)
{
    return PackageManager::Get().FindReaderPlan(type);
}

void ResolveResourceWithHandler(PackageReader& reader, void* object, const ReaderPlan* plan,
                                const Reflection::FieldInfo* field)
{
    // A null plan stands for a type that needs no work.
    if (plan != nullptr)
        PackageManager::Get().ResolveObject(reader, object, plan, field);
}
} // namespace Serialization

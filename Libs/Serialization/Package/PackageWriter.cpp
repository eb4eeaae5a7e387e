/*
 * Copies an object graph into two byte stripes and replaces each pointer it follows by a 1-based
 * allocation number. WriteRoot places the root first, then SerializeResource runs the type's
 * writer plan over the stored copy. For a pointer field, AllocateResource either finds the number
 * of memory already stored or copies the pointee and adds a record. Bytes are copied before their
 * pointers are replaced, so the numbers land in the copies and not in the source objects. Finish
 * comes last and stores the type names the same way. After a failure, allocation calls only clear
 * their field.
 */
#include "Serialization/Package/PackageWriter.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Serialization/Package/PackageManager.h"
#include "Serialization/Package/TypeCollector.h"

namespace Serialization
{
struct PackageWriter::Impl
{
    struct Element
    {
        uint32_t number;
        uint32_t index;
    };
    struct Range
    {
        uint32_t number;
        uintptr_t start;
        uintptr_t end;
        const Reflection::TypeInfo* type; // element type of the stored allocation
        // Element records already made for this range, so that two pointers to one element share a
        // number.
        std::vector<Element> elements;
    };
    // A stored copy whose own fields are still to be written.
    struct Pending
    {
        void* copy;
        const Reflection::TypeInfo* type;
    };
    struct Link
    {
        String::Global name;
        uint32_t mode;
    };

    // A range is listed under each page it touches, modulo 256, so the one bucket of an address
    // holds every range that contains it. Unrelated ranges share buckets, so a hit still needs its
    // bounds compared.
    std::vector<uint32_t> buckets[256]; // range indices by 256-byte page
    std::vector<Range> ranges;
    std::unordered_map<const void*, Link> links;
    std::map<std::pair<const char*, uint64_t>, uint32_t> resourceNumbers;
    // Pointer links are followed recursively up to kInlineDepth, so ordinary graphs are laid
    // out depth first; copies reached deeper wait here, which keeps long chains off the stack.
    std::vector<Pending> pending;
    uint32_t depth = 0;
    // The root sits at offset 0 of the temp data without a record; a pointer back to it gets
    // one on first use, so the loader can hand back the loaded root rather than a copy.
    uintptr_t rootStart = 0;
    // Set together with rootStart. A non-null pointer can equal rootStart only after that, so
    // AllocateResource uses rootType without a null test.
    const Reflection::TypeInfo* rootType = nullptr;
    uint32_t rootNumber = 0;

    void AddRange(uint32_t number, uintptr_t start, uintptr_t end, const Reflection::TypeInfo* type)
    {
        const uint32_t index = uint32_t(ranges.size());
        ranges.push_back(Range{number, start, end, type, {}});
        const uintptr_t first = start >> 8, last = end >> 8;
        // A range touching 256 pages or more belongs in every bucket, and the loop below would
        // list a longer one twice in some. A range from 0x1000 to 0x1250 has first 0x10 and last
        // 0x12 and goes into buckets 16, 17 and 18.
        if (last - first >= 255)
        {
            for (auto& bucket : buckets)
                bucket.push_back(index);
            return;
        }
        for (uintptr_t page = first; page <= last; ++page)
            buckets[page & 255].push_back(index);
    }
};

PackageWriter::PackageWriter(PackageContext* context, TypeCollector* collector)
    : m_pContext(context), m_pCollector(collector), m_pImpl(new Impl)
{
}

PackageWriter::~PackageWriter()
{
    delete m_pImpl;
    Platform::Free(m_pRecords);
    Platform::Free(m_pStoredNames);
}

void PackageWriter::Fail(const char* format, ...)
{
    if (HasFailed())
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(m_szError, sizeof(m_szError), format, args);
    va_end(args);
    // HasFailed looks only at the first character, so a message that formats to nothing needs a
    // substitute text to count as a failure.
    if (m_szError[0] == '\0')
        std::snprintf(m_szError, sizeof(m_szError), "write failed");
}

// Returns the record's 1-based number, or 0 when memory runs out, as 0 is the null reference.
// Growth (64, 128, 256 and so on) can move the array, so a reference from GetRecord must not be
// used after this call.
uint32_t PackageWriter::AppendRecord(const PackageAllocation& record)
{
    if (m_uiRecordCount == m_uiRecordCapacity)
    {
        const uint32_t capacity = m_uiRecordCapacity ? m_uiRecordCapacity * 2 : 64;
        auto* records =
            static_cast<PackageAllocation*>(Platform::Reallocate(m_pRecords, sizeof(PackageAllocation) * capacity));
        if (records == nullptr)
        {
            Fail("out of memory for allocation records");
            return 0;
        }
        m_pRecords = records;
        m_uiRecordCapacity = capacity;
    }
    std::memcpy(static_cast<void*>(&m_pRecords[m_uiRecordCount]), &record, sizeof(record));
    return ++m_uiRecordCount;
}

void* PackageWriter::Store(PackageAllocation& record, const void* source, uint32_t size, uint32_t stripe,
                           uint32_t alignment)
{
    PackageArena& arena = GetStripe(stripe);
    const uint32_t total = arena.GetTotal();
    // With total 20 and alignment 16 the padding is 12 and the data starts at 32. With total 32
    // the outer modulo turns 16 into 0.
    const uint32_t padding = (alignment - total % alignment) % alignment;
    // Summed in 64 bits, because a 32-bit sum could wrap and pass the test.
    if (uint64_t(total) + padding + size > UINT32_MAX)
    {
        Fail("stripe %u grows beyond 4 GiB", stripe);
        return nullptr;
    }
    auto* memory = static_cast<uint8_t*>(arena.Allocate(padding + size));
    if (memory == nullptr)
    {
        Fail("out of memory for stripe %u", stripe);
        return nullptr;
    }
    std::memset(memory, 0, padding);
    if (size)
        std::memcpy(memory + padding, source, size);
    record.dwOffset = total + padding;
    // Offsets are aligned only relative to the start of the block, so the block itself has to be
    // placed at the largest alignment used inside it.
    if (stripe == PackageAllocation::kPackageBlock && alignment > m_uiPackageBlockAlignment)
        m_uiPackageBlockAlignment = alignment;
    return memory + padding;
}

// Tries the root, then the ranges already stored, then a new allocation. Each path overwrites the
// field with a number or 0, so the address must not be needed afterwards. A returned copy still
// holds source addresses in its own pointer fields until SerializeResource has run on it.
void* AllocateResource(PackageWriter& writer, const Reflection::TypeInfo* type, void* field, uint32_t count,
                       uint32_t stripe, uint32_t alignment)
{
    auto* word = static_cast<uint64_t*>(field);
    if (alignment < 16 || (alignment & (alignment - 1)) != 0)
        alignment = 16;
    const uintptr_t start = uintptr_t(*word);
    if (start == 0 || writer.HasFailed())
    {
        *word = 0;
        return nullptr;
    }
    const uint64_t size64 = uint64_t(type->size) * count;
    if (size64 > UINT32_MAX)
    {
        writer.Fail("allocation of %u %s is larger than 4 GiB", count, type->name.m_sz);
        *word = 0;
        return nullptr;
    }
    const uint32_t size = uint32_t(size64);
    PackageWriter::Impl& impl = *writer.m_pImpl;

    // The root has no entry in the range table, so it is matched here by address and type. A
    // pointer to its first member can have the same address but another type, and goes on to the
    // search below.
    if (start == impl.rootStart && count == 1 && (type == impl.rootType || impl.rootType->IsDerivedFrom(type)))
    {
        if (impl.rootNumber == 0)
        {
            PackageAllocation record;
            record.byStripe = PackageAllocation::kTempData;
            record.dwOffset = 0;
            record.dwAllocSize = impl.rootType->size;
            record.dwElementCount = 1;
            record.sTypeName = impl.rootType->name;
            impl.rootNumber = writer.AppendRecord(record);
        }
        *word = impl.rootNumber;
        return nullptr;
    }

    for (uint32_t index : impl.buckets[(start >> 8) & 255])
    {
        PackageWriter::Impl::Range& range = impl.ranges[index];
        // The loader accepts a stored allocation for a pointer of its own type or of a base.
        const bool sameType = range.type == type;
        const bool baseType = range.type != nullptr && range.type->IsDerivedFrom(type);
        // An exact match covers a whole stored object or array. A base smaller than the stored
        // object ends earlier, fails this test and is resolved in the next one.
        if (range.start == start && range.end == start + size && (sameType || baseType))
        {
            *word = range.number;
            return nullptr;
        }
        if (range.start <= start && start + size <= range.end)
        {
            const PackageAllocation& parent = writer.GetRecord(range.number);
            const uint32_t elementSize = parent.dwElementCount ? parent.dwAllocSize / parent.dwElementCount : 0;
            *word = 0;
            // A base-class pointer to a stored derived object (or element) reads back as that object.
            const bool elementPointer = (sameType && elementSize == size) || (baseType && count == 1);
            // Four 24-byte elements give an elementSize of 24: a pointer to one element at byte 48
            // becomes element 2, one at byte 50 fails. A run of two elements fails as well, its
            // size being 48. Objects linked by name only have a dwElementCount of 0, hence
            // elementSize 0, and refuse pointers to their inside.
            if (elementSize == 0 || !elementPointer || (start - range.start) % elementSize != 0)
            {
                // Only starts of objects and elements have allocation numbers; a null here would
                // silently drop the link.
                writer.Fail("a pointer to %u %s falls inside allocation %u (%u %s) at byte %llu and is neither it "
                            "nor one of its elements; it cannot be stored",
                            count, type->name.m_sz, range.number, parent.dwElementCount, parent.sTypeName.m_sz,
                            static_cast<unsigned long long>(start - range.start));
                return nullptr;
            }
            const uint32_t element = uint32_t((start - range.start) / elementSize);
            if (baseType && count == 1 && parent.dwElementCount == 1)
            {
                *word = range.number; // the single stored object itself
                return nullptr;
            }
            for (const auto& e : range.elements)
            {
                if (e.index == element)
                {
                    *word = e.number;
                    return nullptr;
                }
            }
            if (range.number > 0xFFFF)
            {
                writer.Fail("allocation %u is too far for an element record (parent numbers are 16-bit)", range.number);
                return nullptr;
            }
            // Copied by value, because parent refers into the record array, which AppendRecord may
            // move. Size, count and type name stay those of the whole array, while dwOffset now
            // holds an element index instead of a byte offset.
            PackageAllocation record = parent;
            record.byAllocType = PackageAllocation::kStored;
            record.wParentAlloc = uint16_t(range.number);
            record.dwOffset = element;
            const uint32_t number = writer.AppendRecord(record);
            impl.ranges[index].elements.push_back({number, element});
            *word = number;
            return nullptr;
        }
    }

    PackageAllocation record;
    record.byStripe = uint8_t(stripe);
    record.dwAllocSize = size;
    record.dwElementCount = count;
    record.sTypeName = type->name;
    void* result = nullptr;
    bool storeData = true;
    auto link = impl.links.find(reinterpret_cast<const void*>(start));
    if (link != impl.links.end())
    {
        uint64_t nameWord = reinterpret_cast<uint64_t>(link->second.name.m_sz);
        const uint32_t mode = link->second.mode;
        // The name goes first because its number is needed in wParentAlloc. It is matched by
        // address like other memory, so objects given the same name string share one allocation.
        AllocateResource(writer, GetTypeInfo<char>(), &nameWord, uint32_t(std::strlen(link->second.name.m_sz) + 1),
                         PackageAllocation::kTempData, 16);
        if (nameWord > 0xFFFF)
        {
            writer.Fail("link name allocation %u is too far (parent numbers are 16-bit)", uint32_t(nameWord));
            *word = 0;
            return nullptr;
        }
        record.byAllocType = PackageAllocation::kLinkedByName;
        record.wParentAlloc = uint16_t(nameWord);
        // The result stays null, so the caller has no copy to serialize. The range is still added
        // below, and later pointers to the object find this number.
        if (mode == 1)
        {
            record.byStripe = PackageAllocation::kNoData;
            record.dwOffset = record.dwAllocSize = record.dwElementCount = 0;
            storeData = false;
        }
    }
    if (storeData)
    {
        result = writer.Store(record, reinterpret_cast<const void*>(start), size, stripe, alignment);
        if (result == nullptr)
        {
            *word = 0;
            return nullptr;
        }
    }
    if (writer.GetCollector() != nullptr)
        writer.GetCollector()->AddType(type);
    const uint32_t number = writer.AppendRecord(record);
    *word = number;
    // Added before the caller follows the copy's own pointers, so a cycle from A to B and back
    // finds A's number instead of storing A again.
    impl.AddRange(number, start, start + size, type);
    return result;
}

namespace
{
void WriteCopy(PackageWriter& writer, void* copy, const Reflection::TypeInfo* type)
{
    if (writer.GetCollector() != nullptr)
        writer.GetCollector()->AddType(type);
    PackageManager& manager = PackageManager::Get();
    manager.WriteObject(writer, copy, manager.FindWriterPlan(type), nullptr);
    if (type->operations != nullptr)
        std::memset(copy, 0, sizeof(void*));
}
} // namespace

void SerializeResource(PackageWriter& writer, void* copy, const Reflection::TypeInfo* type)
{
    if (copy == nullptr || type == nullptr)
        return;
    PackageWriter::Impl& impl = *writer.m_pImpl;
    // In a chain of 300 objects, numbers 1 to 128 are written by recursion and 129 is queued. The
    // outermost call then writes 129 to 256, and after those 257 to 300.
    if (impl.depth >= PackageWriter::kInlineDepth)
    {
        // Stored copies stay where they are (arena blocks never move), so this can wait.
        impl.pending.push_back({copy, type});
        return;
    }
    ++impl.depth;
    WriteCopy(writer, copy, type);
    --impl.depth;
    if (impl.depth != 0)
        return;
    while (!impl.pending.empty() && !writer.HasFailed())
    {
        // Taken by value and popped first, because WriteCopy can queue more copies and move the
        // vector. Raising the depth to 1 keeps nested calls from draining the queue themselves.
        const PackageWriter::Impl::Pending next = impl.pending.back();
        impl.pending.pop_back();
        ++impl.depth;
        WriteCopy(writer, next.copy, next.type);
        --impl.depth;
    }
    impl.pending.clear();
}

bool PackageWriter::WriteRoot(const void* object, const Reflection::TypeInfo* type)
{
    if (object == nullptr || type == nullptr || m_tempData.GetTotal() != 0)
    {
        Fail("the root is written once, first");
        return false;
    }
    void* copy = m_tempData.Allocate(type->size);
    if (copy == nullptr)
    {
        Fail("out of memory for the root");
        return false;
    }
    std::memcpy(copy, object, type->size);
    // This is the address of the source object, not of the copy, because pointers in the graph
    // hold source addresses. It has to be set before the root's fields are written, or a pointer
    // back to the root would not be recognized.
    m_pImpl->rootStart = reinterpret_cast<uintptr_t>(object);
    m_pImpl->rootType = type;
    SerializeResource(*this, copy, type);
    return !HasFailed();
}

// The first pass runs until the growing record list is covered. With one record of type A, record
// 2 holds the text of A's name and record 3 the text "char"; record 3 is itself a char allocation,
// finds its name already stored, and the pass ends.
bool PackageWriter::Finish()
{
    // Type names become string allocations, which add records of their own ("char").
    for (uint32_t i = 0; i < m_uiRecordCount && !HasFailed(); ++i)
    {
        uint64_t word = reinterpret_cast<uint64_t>(m_pRecords[i].sTypeName.m_sz);
        AllocateResource(*this, GetTypeInfo<char>(), &word, uint32_t(std::strlen(m_pRecords[i].sTypeName.m_sz) + 1),
                         PackageAllocation::kTempData, 16);
    }
    if (m_resources.HasTooManyTypes())
        Fail("more than %u resource types", kMaxResourceTypes);
    if (HasFailed())
        return false;
    Platform::Free(m_pStoredNames);
    m_pStoredNames = static_cast<uint64_t*>(Platform::Allocate(sizeof(uint64_t) * (m_uiRecordCount + 1)));
    if (m_pStoredNames == nullptr)
    {
        Fail("out of memory");
        return false;
    }
    // Every name is stored by now, so this pass only looks numbers up and adds no records; the
    // table sized above therefore fits.
    for (uint32_t i = 0; i < m_uiRecordCount; ++i)
    {
        uint64_t word = reinterpret_cast<uint64_t>(m_pRecords[i].sTypeName.m_sz);
        AllocateResource(*this, GetTypeInfo<char>(), &word, uint32_t(std::strlen(m_pRecords[i].sTypeName.m_sz) + 1),
                         PackageAllocation::kTempData, 16);
        m_pStoredNames[i] = word;
    }
    return !HasFailed();
}

void PackageWriter::GetStoredRecord(uint32_t number, PackageAllocation& out) const
{
    std::memcpy(static_cast<void*>(&out), &m_pRecords[number - 1], sizeof(out));
    // The pointer member carries an allocation number here and must not be read as text. It is
    // null as long as Finish has not created the table.
    out.sTypeName.m_sz = m_pStoredNames ? reinterpret_cast<const char*>(m_pStoredNames[number - 1]) : nullptr;
}

void* PackageWriter::AllocateBytes(void* field, uint32_t size, uint32_t stripe, uint32_t alignment)
{
    auto* word = static_cast<uint64_t*>(field);
    if (stripe > 1 || *word == 0 || HasFailed())
    {
        *word = 0;
        return nullptr;
    }
    if (alignment < 16 || (alignment & (alignment - 1)) != 0)
        alignment = 16;
    PackageAllocation record;
    record.byStripe = uint8_t(stripe);
    record.dwAllocSize = size;
    record.dwElementCount = size;
    record.sTypeName = GetTypeInfo<uint8_t>()->name;
    // No range is added for these bytes, so a later pointer to them is not matched to this record.
    void* copy = Store(record, reinterpret_cast<const void*>(*word), size, stripe, alignment);
    if (copy == nullptr)
    {
        *word = 0;
        return nullptr;
    }
    *word = AppendRecord(record);
    return copy;
}

void PackageWriter::SetUserData(uint32_t number, uint64_t value)
{
    if (number != 0 && number <= m_uiRecordCount)
        m_pRecords[number - 1].qwUserData = value;
}

void PackageWriter::SetLinkName(const void* object, String::Global name, uint32_t mode)
{
    // Links are consulted only when an object is first stored, so the name must be set before the
    // object is reached. A second call for the same object replaces both name and mode.
    if (object != nullptr && !name.IsEmpty())
        m_pImpl->links[object] = Impl::Link{name, mode};
}

uint32_t PackageWriter::FindResourceNumber(String::Global typeName, uint64_t value) const
{
    // The key compares the name's address, not its text, so callers have to pass the same name
    // string each time. 0 means not written yet.
    auto it = m_pImpl->resourceNumbers.find({typeName.m_sz, value});
    return it == m_pImpl->resourceNumbers.end() ? 0 : it->second;
}

void PackageWriter::SetResourceNumber(String::Global typeName, uint64_t value, uint32_t number)
{
    m_pImpl->resourceNumbers[{typeName.m_sz, value}] = number;
}
} // namespace Serialization

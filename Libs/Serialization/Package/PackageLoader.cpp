// LoadPackage: reads one package from a stream. Every count, offset and size in the file is
// checked against the bytes it describes before it is used; a failure returns the null pair,
// frees what the load copied, and leaves a reason in GetLastLoadError.
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "Platform/Jobs/JobExports.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/TempHeap.h"
#include "Serialization/Linker/CrossPackageLinker.h"
#include "Serialization/Linker/ResourceLinker.h"
#include "Serialization/Package/PackageContext.h"
#include "Serialization/Package/PackageManager.h"
#include "Serialization/Package/PackageReader.h"
#include "Serialization/Package/ResourceScratchPool.h"
#include "Serialization/Package/ResourceTypes.h"
#include "Serialization/Package/TypeCollector.h"
#include "Serialization/Package/TypeConverter.h"
#include "Serialization/Package/TypeInfoStripe.h"
#include "Serialization/Streams/InputStream.h"

namespace Serialization
{
namespace
{
// The first failure recorded on this thread wins: SetError and SetLoadError write only while the
// text is empty, so the deepest cause survives the broader messages that callers add on the way
// out. The outermost load empties it again.
thread_local char t_error[256];
thread_local LoadStats t_stats;
// Counts the loads open on this thread. Inside the outermost Loader it reads 1, which is how the
// code below decides whether to touch t_stats, so a nested type-info load leaves the figures of
// the outer one alone.
thread_local uint32_t t_depth = 0;
thread_local uint64_t t_limit = UINT64_MAX; // end of the parent's type-info stripe for a nested load

// LoadTypeInfo refuses a type-info stripe once this depth is reached: loads at depth 1 and 2 may
// carry one, while a load at depth 3 must have none and takes its layouts from the running types.
constexpr uint32_t kMaxLoadDepth = 3; // a package and two levels of nested type-info stripes
constexpr uint32_t kMaxPackageBlockAlignment = 4096;

// Returns false so that a failing step can record its reason and leave in one statement. The
// attribute lets the compiler check the arguments against the format.
bool SetError(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool SetError(const char* format, ...)
{
    if (t_error[0] == '\0')
    {
        va_list args;
        va_start(args, format);
        std::vsnprintf(t_error, sizeof(t_error), format, args);
        va_end(args);
    }
    return false;
}

// Shared by the resource jobs of one load. The members are atomic so that completions and jobs may
// touch them from other threads; ReadStripes trusts the values only after WaitForJobs.
struct LoadState
{
    std::atomic<bool> blobFailed{false};
    std::atomic<uint32_t> jobsQueued{0};
    std::atomic<uint32_t> completed{0}; // reads whose completion callback ran
};

// Carries one resource from its read request to its deserialized value. IssueResources constructs
// these in one raw array and passes their addresses to the source as user values, so a job must
// stay where it is until WaitForJobs has returned.
struct ResourceJob final : Platform::Job
{
    ResourceHandlerRecord handler;
    ResourceEntry* entry = nullptr;
    Platform::JobSet* set = nullptr;
    LoadState* load = nullptr;
    PackageContext* context = nullptr;
    String::Global view;
    String::Global typeName;
    ResourceLinker* linker = nullptr;
    int32_t loaderWorker = 0;
    uint32_t shareId = 0;
    uint32_t expectedSize = 0;
    bool runAsJob = false;
    Platform::MemoryBuffer buffer;

    void Execute(int32_t workerIndex) override
    {
        // The handler gets a local slot and returns a pointer to the value, which may be that
        // slot, so the value is copied into the entry before this function returns. A null return
        // is stored as 0, which Cleanup reads as nothing to release.
        uint64_t slot = 0;
        const uint64_t* value = handler.CallDeserialize(&slot, buffer, context, workerIndex, view);
        entry->value = value ? *value : 0;
        // The blob has served its purpose once the handler returns. Releasing it here, and not in
        // Cleanup, keeps its bytes from being held for the rest of the load.
        buffer.Release();
        if (shareId != 0 && linker != nullptr)
            linker->Add(typeName, shareId, view, entry->value, expectedSize);
    }
};

bool IsPowerOfTwo(uint32_t v)
{
    // Subtracting 1 flips the lowest set bit and the bits below it, so the AND is zero when there
    // was a single set bit: 16 & 15 is 0, but 12 & 11 is 8. Zero would pass that test and is
    // excluded separately.
    return v != 0 && (v & (v - 1)) == 0;
}

// One load of one package. Run takes the steps in a fixed order, each relying on what the earlier
// ones checked or filled in, and the destructor undoes whatever was reached, so a step may return
// false at any point without freeing anything held in a member.
class Loader
{
public:
    Loader(LoadResult& result, void* destination, const Reflection::TypeInfo* expected,
           Platform::MemoryBuffer* rootBuffer, Platform::MemoryBuffer* packageBlock, InputStream& source,
           PackageContext& context, uint64_t limit)
        : m_result(result), m_pDestination(destination), m_pExpected(expected), m_pRootBuffer(rootBuffer),
          m_pPackageBlock(packageBlock), m_source(source), m_context(context), m_uiLimit(limit),
          m_typeInfoBuffer(&m_tempAllocator, 0), m_resourceStripe(&m_tempAllocator, 0), m_tempData(&m_tempAllocator, 0)
    {
    }
    ~Loader() { Cleanup(); }

    bool Run();

private:
    bool ReadHeader();
    bool FindRootType();
    bool LoadTypeInfo();
    bool PrepareResources();
    bool IssueResources();
    bool ReadStripes();
    bool SetUpAllocations();
    bool ValidateStored(uint32_t number, const PackageAllocation& record);
    // A pointer back to the root is written as a record describing the root's own bytes (the
    // start of the temp data). It stands for the loaded root, so it is neither copied nor converted.
    bool IsRootRecord(uint32_t index) const
    {
        // Offset 0 of the temp data is where the root itself lies, so an ordinary allocation there
        // would be refused as an overlap; this exact match is what exempts a record from that
        // check. It reads m_ppTypes[index], so that entry must have been filled first.
        const PackageAllocation& r = m_pRecords[index];
        return r.dwOffset == 0 && r.byStripe == PackageAllocation::kTempData &&
               r.byAllocType == PackageAllocation::kStored && r.wParentAlloc == 0 && r.dwElementCount == 1 &&
               m_ppTypes[index] == m_pRootType && r.dwAllocSize == m_uiStoredRoot;
    }
    bool ResolveTypeNames();
    // The overlap check of every allocation's extent by sorting them: for records out of order.
    bool CheckExtentsSorted();
    const Reflection::TypeInfo* TypeOfRecord(uint32_t index);
    // The name and type of the last record looked up by TypeOfRecord. Names are interned, so
    // comparing the pointer is enough to recognise a run of records of one type.
    const char* m_pLastTypeName = nullptr;
    const Reflection::TypeInfo* m_pLastType = nullptr;
    bool ResolveRoot();
    void WaitForJobs();
    void Cleanup();

    uint64_t StripeEnd(uint32_t stripe) const
    {
        // Relative to the start of the package, not of the source. The sum is taken in 64 bits: a
        // start of 4294967280 with a size of 32 gives 4294967312, where 32 bits would wrap to 16
        // and pass the bounds check.
        return uint64_t(m_header.stripes[stripe].uiStart) + m_header.stripes[stripe].uiSize;
    }
    const uint8_t* StripeData(uint8_t stripe) const
    {
        // Whatever is not the package block is taken for temp data, so callers must rule out
        // kNoData first.
        return stripe == PackageAllocation::kPackageBlock ? m_pPackageBlock->Data() : m_tempData.Data();
    }
    uint64_t StripeSize(uint8_t stripe) const
    {
        return stripe == PackageAllocation::kPackageBlock ? m_header.stripes[PackageHeader::kPackageBlockStripe].uiSize
                                                          : m_header.stripes[PackageHeader::kTempDataStripe].uiSize;
    }

    LoadResult& m_result;
    void* m_pDestination;
    const Reflection::TypeInfo* m_pExpected;
    Platform::MemoryBuffer* m_pRootBuffer;
    Platform::MemoryBuffer* m_pPackageBlock;
    InputStream& m_source;
    PackageContext& m_context;
    // An absolute position in the source, like m_uiBase. m_uiAvailable and the offsets in the
    // header count from m_uiBase instead.
    uint64_t m_uiLimit;

    uint64_t m_uiBase = 0;
    uint64_t m_uiAvailable = 0;
    PackagePreamble m_preamble;
    PackageHeader m_header;
    const Reflection::TypeInfo* m_pRootType = nullptr;
    uint32_t m_uiStoredRoot = 0; // the root's stored size, asked of the converter once

    // Declared ahead of the three buffers that hold its address, so it is constructed before them
    // and destroyed after them. Moving it below them would break that.
    Platform::TempHeapAllocator m_tempAllocator;
    Platform::MemoryBuffer m_typeInfoBuffer;
    bool m_bTypeInfoRegistered = false;
    // Starts zeroed because Cleanup releases it even when the load ended before LoadTypeInfo
    // filled it.
    TypeInfoStripe m_stripe{};
    TypeConverter m_converter;

    Platform::MemoryBuffer m_resourceStripe;
    String::Global m_resourceNames[kMaxResourceTypes];
    ResourceHandlerRecord m_handlers[kMaxResourceTypes];
    uint32_t m_uiResourceNames = 0;
    ResourceAllocationDesc* m_pDescs = nullptr;
    ResourceEntry* m_pResources = nullptr;
    uint32_t m_uiResources = 0;
    ResourceJob* m_pJobs = nullptr;
    uint32_t m_uiJobs = 0;
    Platform::JobSet m_jobSet;
    // True while there is nothing to wait for. IssueResources clears it ahead of the first read,
    // and from then on WaitForJobs has to run before the job array or the entries may go.
    bool m_bJobsWaited = true;
    LoadState m_state;
    ResourceScratchPool m_pool;
    ResourceLinker* m_pLinker = nullptr;
    String::Global m_view;

    Platform::MemoryBuffer m_tempData;
    PackageReader m_reader;
    PackageAllocation* m_pRecords = nullptr;
    bool m_bRecordsInPlace = false; // m_pRecords points into the temp data
    const Reflection::TypeInfo** m_ppTypes = nullptr;
    void** m_ppResolved = nullptr;
    uint8_t* m_pOwned = nullptr;
    String::Global* m_pNames = nullptr;
    uint32_t m_uiRecords = 0;
    uint8_t* m_pScratch = nullptr;
    // A package holds thousands of records of a few types: what the registry and the converter
    // say of a type is asked once per type, not once per record.
    struct TypeFacts
    {
        const void* key = nullptr;
        const Reflection::TypeInfo* type = nullptr;
        uint32_t storedSize = 0;
        bool identity = false;
    };
    static constexpr uint32_t kTypeFactSlots = 32;
    TypeFacts m_typeByName[kTypeFactSlots];
    TypeFacts m_factsByType[kTypeFactSlots];
    // The low four bits are dropped before the remainder is taken: address 0x1230 gives 291 % 32 =
    // 3. Address 0x1430 gives 323 % 32 = 3 as well, and such a collision simply replaces the older
    // entry, costing a repeated lookup and not a wrong answer.
    static uint32_t FactSlot(const void* key) { return uint32_t(uintptr_t(key) >> 4) % kTypeFactSlots; }
    const Reflection::TypeInfo* FindType(String::Global name)
    {
        // The key is the interned text's address, so equal names share a slot entry. A name the
        // registry does not know is remembered too, with a null type. A null key is looked up
        // afresh, since it cannot be told from an unused slot.
        TypeFacts& slot = m_typeByName[FactSlot(name.m_sz)];
        if (slot.key != name.m_sz || slot.key == nullptr)
            slot = {name.m_sz, TypeRegistry::Instance().FindTypeInfo(name), 0, false};
        return slot.type;
    }
    // The returned reference points into the table, and a later call with a type that shares the
    // slot overwrites it, so it must not be held across another call of this method. The answers
    // come from m_converter, which LoadTypeInfo has to initialise first.
    const TypeFacts& FactsOf(const Reflection::TypeInfo* type)
    {
        TypeFacts& slot = m_factsByType[FactSlot(type)];
        if (slot.key != type || slot.key == nullptr)
            slot = {type, type, m_converter.StoredSize(type), m_converter.IsIdentity(type)};
        return slot;
    }
    void* m_pSavedDestination = nullptr; // the caller's root bytes, put back when the load fails
    bool m_bSucceeded = false;
};

// Reads the 16-byte preamble and then the header behind it, and settles the limits later steps
// rely on without asking again: stripes inside the package, the allocation table inside the temp
// data, whole resource descriptors and a usable block alignment.
bool Loader::ReadHeader()
{
    if (!m_source.IsValid())
        return SetError("the source is not valid");
    m_uiBase = m_source.GetPosition();
    uint64_t size = m_source.GetSize();
    if (size == InputStream::kUnknownSize)
        return SetError("the source cannot tell its size");
    // A nested load sees its source end where the parent's type-info stripe ends. With a source of
    // 20000 bytes, a limit of 5000 and a start at 4000, 1000 bytes are available.
    if (size > m_uiLimit)
        size = m_uiLimit;
    if (m_uiBase > size)
        return SetError("the package starts beyond its source");
    m_uiAvailable = size - m_uiBase;

    const uint64_t got =
        m_source.ReadInto(ReadRequest(sizeof(m_preamble), int64_t(m_uiBase)), &m_preamble, sizeof(m_preamble));
    m_source.Sync();
    if (got != sizeof(m_preamble))
        return SetError("the preamble is cut short (%llu of 16 bytes)", static_cast<unsigned long long>(got));
    if (m_preamble.uiEndianField != 1)
        return SetError("endian field %u (1 expected)", m_preamble.uiEndianField);
    if (m_preamble.uiSizeOfVoidPointer < 8)
        return SetError("pointer size %u (at least 8 expected)", m_preamble.uiSizeOfVoidPointer);
    if (m_preamble.uiSizeOfPackageHeader != sizeof(PackageHeader))
        return SetError("header size %u (72 expected)", m_preamble.uiSizeOfPackageHeader);
    if (m_preamble.uiPackageVersion != PackagePreamble::kCurrentVersion &&
        m_preamble.uiPackageVersion != PackagePreamble::kOldestVersion)
        return SetError("package version %u (4 or 5 expected)", m_preamble.uiPackageVersion);
    // The alignment field is examined only for packages newer than the oldest accepted version.
    if (m_preamble.uiPackageVersion != PackagePreamble::kOldestVersion && m_preamble.uiAlignOf64BitStructure < 8)
        return SetError("alignment %u (at least 8 expected)", m_preamble.uiAlignOf64BitStructure);

    const uint64_t headerGot =
        m_source.ReadInto(ReadRequest(sizeof(m_header), int64_t(m_uiBase + 16)), &m_header, sizeof(m_header));
    m_source.Sync();
    if (headerGot != sizeof(m_header))
        return SetError("the header is cut short");
    if (m_header.uiSizeOfTypeInfoStripe != sizeof(TypeInfoStripe))
        return SetError("type-info stripe record size %u (48 expected)", m_header.uiSizeOfTypeInfoStripe);
    if (m_header.uiSizeOfPackageAllocation != sizeof(PackageAllocation))
        return SetError("allocation record size %u (40 expected)", m_header.uiSizeOfPackageAllocation);
    if (m_header.uiSizeOfResourceAllocationDesc != sizeof(ResourceAllocationDesc))
        return SetError("resource descriptor size %u (16 expected)", m_header.uiSizeOfResourceAllocationDesc);

    static const char* const kStripeNames[] = {"resource linker data", "package block", "temp data", "type-info",
                                               "root type name"};
    // A size of 0 means the stripe is absent, and its start is then left unchecked. Code that uses
    // a stripe's start or end must therefore test its size first, as PrepareResources does for the
    // bytes left.
    for (uint32_t s = 0; s < PackageHeader::kStripeCount; ++s)
    {
        if (m_header.stripes[s].uiSize != 0 && StripeEnd(s) > m_uiAvailable)
            return SetError("the %s stripe lies outside the package", kStripeNames[s]);
    }
    const uint32_t tempSize = m_header.stripes[PackageHeader::kTempDataStripe].uiSize;
    if (tempSize == 0)
        return SetError("the package has no temp data stripe");
    // An offset equal to the stripe's size is allowed and means a table without records. The lower
    // bound, that the table starts behind the stored root, has to wait for LoadTypeInfo, when the
    // root's stored size is known.
    if (m_header.uiLinkerDataOffset > tempSize)
        return SetError("allocation table offset %u lies outside the temp data stripe", m_header.uiLinkerDataOffset);
    const uint32_t resourceSize = m_header.stripes[PackageHeader::kResourceLinkerDataStripe].uiSize;
    if (resourceSize != 0 && m_header.uiResourceListOffset > resourceSize)
        return SetError("resource list offset %u lies outside its stripe", m_header.uiResourceListOffset);
    // The list is whole descriptors to the stripe's end; a last one cut by it is a lie about the list.
    if (resourceSize != 0 && (resourceSize - m_header.uiResourceListOffset) % sizeof(ResourceAllocationDesc) != 0)
        return SetError("the resource list runs past its stripe (%u bytes, not whole %u-byte descriptors)",
                        resourceSize - m_header.uiResourceListOffset, uint32_t(sizeof(ResourceAllocationDesc)));
    if (!IsPowerOfTwo(m_header.uiPackageBlockAlignment) || m_header.uiPackageBlockAlignment > kMaxPackageBlockAlignment)
        return SetError("package block alignment %u", m_header.uiPackageBlockAlignment);
    return true;
}

// Takes the root type from the name in the package, or from the caller when the package names
// none. When both are present they must be the very same type; a related one is refused.
bool Loader::FindRootType()
{
    const PackageHeader::StripeInfo& info = m_header.stripes[PackageHeader::kRootTypeName];
    if (info.uiSize == 0)
    {
        if (m_pExpected == nullptr)
            return SetError("the package names no root type and none was given");
        m_pRootType = m_pExpected;
        return true;
    }
    char stackName[1024];
    char* name = stackName;
    if (info.uiSize >= sizeof(stackName))
    {
        name = static_cast<char*>(Platform::Allocate(info.uiSize));
        if (name == nullptr)
            return SetError("out of memory for the root type name");
    }
    const uint64_t got =
        m_source.ReadInto(ReadRequest(info.uiSize, int64_t(m_uiBase + info.uiStart)), name, info.uiSize);
    m_source.Sync();
    bool ok = got == info.uiSize;
    const void* end = ok ? std::memchr(name, 0, info.uiSize) : nullptr;
    String::Global interned;
    if (end != nullptr)
        interned.Set(name, size_t(static_cast<const char*>(end) - name));
    // The name has been interned by now, so the heap copy is given back before the outcomes are
    // examined. The returns below then have nothing to free.
    if (name != stackName)
        Platform::Free(name);
    if (!ok)
        return SetError("the root type name is cut short");
    if (end == nullptr)
        return SetError("the root type name has no terminator");
    m_pRootType = TypeRegistry::Instance().FindTypeInfo(interned);
    if (m_pRootType == nullptr)
        return SetError("unknown root type %s", interned.m_sz);
    if (m_pExpected != nullptr && m_pExpected != m_pRootType)
        return SetError("the root is a %s where a %s is expected", interned.m_sz, m_pExpected->name.m_sz);
    return true;
}

// Gives the converter the layouts the package was written with. Without a type-info stripe these
// are the running types' own; otherwise the stripe is itself a package, loaded into m_stripe with
// m_typeInfoBuffer as its package block. That buffer is registered as package memory first, and
// Cleanup depends on this when it releases m_stripe.
bool Loader::LoadTypeInfo()
{
    PackageManager::Get().RegisterPackageMemory(&m_typeInfoBuffer);
    m_bTypeInfoRegistered = true;
    const PackageHeader::StripeInfo& info = m_header.stripes[PackageHeader::kTypeInfoStripe];
    if (info.uiSize == 0)
    {
        TypeCollector collector;
        collector.BuildStripe(m_stripe, true);
        // The collector describes the running types, whose pointers take 8 bytes. For a package
        // with wider pointers the entries of pointer types get the size from the preamble, so a
        // value of 16 makes each of them 16 bytes in the stored layouts.
        if (m_preamble.uiSizeOfVoidPointer > 8)
        {
            for (TypeInfoStripe::TypeVersion& type : m_stripe.m_Types)
            {
                if (type.m_uiTypeTraitFlags & Reflection::TRAIT_POINTER)
                    type.m_uiSize = m_preamble.uiSizeOfVoidPointer;
            }
        }
    }
    else
    {
        if (t_depth >= kMaxLoadDepth)
            return SetError("type-info stripes nest too deep");
        // The nested load takes the source's current position as its base, so the position has to
        // be moved to the stripe before the call.
        m_source.SetPosition(m_uiBase + info.uiStart);
        PackageContext empty;
        LoadResult nested;
        // The limit is an absolute source position and belongs to the thread, not to this object.
        // It is put back after the call so that a load at this level again sees the limit that
        // applied to it.
        const uint64_t savedLimit = t_limit;
        t_limit = m_uiBase + StripeEnd(PackageHeader::kTypeInfoStripe);
        PackageManager::Get().LoadPackage(nested, &m_stripe, GetTypeInfo<TypeInfoStripe>(), nullptr, &m_typeInfoBuffer,
                                          m_source, empty);
        t_limit = savedLimit;
        if (t_depth == 1)
            t_stats.typeInfoData = m_typeInfoBuffer.Data();
        if (nested.object == nullptr)
        {
            // Cleanup will still release m_stripe, so it must hold zeros here and no remains of a
            // half-made load.
            std::memset(static_cast<void*>(&m_stripe), 0, sizeof(m_stripe));
            return SetError("the type-info stripe does not load");
        }
    }
    m_converter.Init(&m_stripe);
    const uint32_t storedRoot = m_converter.StoredSize(m_pRootType);
    m_uiStoredRoot = storedRoot;
    if (storedRoot == 0)
        return SetError("the root type %s is missing from the stored layouts", m_pRootType->name.m_sz);
    // The root occupies the first bytes of the temp data and must end at or before the table: a
    // stored root of 64 bytes with the table at offset 48 is refused. SetUpAllocations and
    // ResolveRoot rely on the two being apart.
    if (storedRoot > m_header.uiLinkerDataOffset)
        return SetError("the stored root (%u bytes) overlaps the allocation table at %u", storedRoot,
                        m_header.uiLinkerDataOffset);
    return true;
}

// Reads the stripe that holds the resource type names followed by the descriptors, finds a handler
// for each name, and checks the descriptors before IssueResources asks for any blob. Blob offsets
// count from the end of this stripe.
bool Loader::PrepareResources()
{
    const PackageHeader::StripeInfo& info = m_header.stripes[PackageHeader::kResourceLinkerDataStripe];
    const uint64_t dataBase = StripeEnd(PackageHeader::kResourceLinkerDataStripe);
    // An absent stripe has an unchecked start, so subtracting its end could wrap below zero. The
    // whole package serves as the bound in that case.
    const uint64_t bytesLeft = info.uiSize ? m_uiAvailable - dataBase : m_uiAvailable;
    if (m_header.uiLargestResource > bytesLeft)
        return SetError("largest resource %u exceeds the %llu bytes left", m_header.uiLargestResource,
                        static_cast<unsigned long long>(bytesLeft));
    if (info.uiSize == 0)
        return true;
    const uint64_t got =
        m_source.Read(ReadRequest(info.uiSize, int64_t(m_uiBase + info.uiStart), 16), m_resourceStripe, false);
    m_source.Sync();
    if (got != info.uiSize)
        return SetError("the resource linker data stripe is cut short");
    const uint8_t* bytes = m_resourceStripe.Data();

    // The type-name table: NUL-terminated names filling its bytes exactly.
    uint32_t position = 0;
    // Each name moves the position past its terminator, so an empty name still advances by one
    // byte and the loop ends. For the names "abc" and "de" the position goes from 0 to 4 to 7, and
    // the list offset must then be 7.
    while (position < m_header.uiResourceListOffset)
    {
        const void* end = std::memchr(bytes + position, 0, m_header.uiResourceListOffset - position);
        if (end == nullptr)
            return SetError("resource type name %u has no terminator", m_uiResourceNames);
        if (m_uiResourceNames == kMaxResourceTypes)
            return SetError("more than %u resource type names", kMaxResourceTypes);
        const uint32_t length = uint32_t(static_cast<const uint8_t*>(end) - (bytes + position));
        m_resourceNames[m_uiResourceNames].Set(reinterpret_cast<const char*>(bytes + position), length);
        if (!PackageManager::Get().FindResourceHandler(m_resourceNames[m_uiResourceNames],
                                                       m_handlers[m_uiResourceNames]))
            return SetError("no resource handler for %s", m_resourceNames[m_uiResourceNames].m_sz);
        ++m_uiResourceNames;
        position += length + 1;
    }

    m_uiResources = (info.uiSize - m_header.uiResourceListOffset) / uint32_t(sizeof(ResourceAllocationDesc));
    if (m_uiResources == 0)
        return true;
    m_pDescs = static_cast<ResourceAllocationDesc*>(Platform::Allocate(sizeof(ResourceAllocationDesc) * m_uiResources));
    m_pResources = static_cast<ResourceEntry*>(Platform::Allocate(sizeof(ResourceEntry) * m_uiResources));
    if (m_pDescs == nullptr || m_pResources == nullptr)
        return SetError("out of memory for %u resources", m_uiResources);
    // The descriptors follow text of arbitrary length, so they may lie at an odd address in the
    // stripe. They are copied into memory of their own before being read as structures.
    std::memcpy(m_pDescs, bytes + m_header.uiResourceListOffset, sizeof(ResourceAllocationDesc) * m_uiResources);
    // A value of 0 stands for a resource that was not made, which is what Cleanup tests before it
    // calls a handler's release.
    std::memset(m_pResources, 0, sizeof(ResourceEntry) * m_uiResources);
    for (uint32_t k = 0; k < m_uiResources; ++k)
    {
        const ResourceAllocationDesc& desc = m_pDescs[k];
        if (desc.dwTypeIndex >= m_uiResourceNames)
            return SetError("resource %u names type %u of %u", k + 1, desc.dwTypeIndex, m_uiResourceNames);
        if (desc.dwSize > m_header.uiLargestResource)
            return SetError("resource %u (%u bytes) exceeds the largest resource size %u", k + 1, desc.dwSize,
                            m_header.uiLargestResource);
        // The sum runs in 64 bits because dataBase does. With dataBase 200, offset 64 and size 100
        // the blob ends at 364, so at least 364 bytes must be available.
        if (dataBase + desc.dwOffset + desc.dwSize > m_uiAvailable)
            return SetError("resource %u lies outside the package", k + 1);
        m_pResources[k].typeIndex = desc.dwTypeIndex;
    }
    return true;
}

// Takes over the bytes of a finished read and either queues the job or runs it on the spot. The
// completion is counted even when the blob turns out short, so ReadStripes can tell a short blob
// from a read that was never reported.
void DeserializeCompletion(void* user, Platform::MemoryBuffer& buffer)
{
    auto* job = static_cast<ResourceJob*>(user);
    job->load->completed.fetch_add(1, std::memory_order_relaxed);
    buffer.MoveTo(job->buffer);
    if (job->buffer.Size() != job->expectedSize)
    {
        job->load->blobFailed.store(true, std::memory_order_relaxed);
        job->buffer.Release();
        return;
    }
    if (job->runAsJob)
    {
        job->load->jobsQueued.fetch_add(1, std::memory_order_relaxed);
        Platform::JobManager::AddJob(job, job->set, Platform::JobDescriptor{"DeserializeResourceJob", 0});
    }
    else
    {
        // Runs with the worker index taken in IssueResources, where the reads were requested.
        job->Execute(job->loaderWorker);
    }
}

// Starts the blob reads and leaves their results to be collected by WaitForJobs. A resource the
// linker already holds is taken from there and costs no read.
bool Loader::IssueResources()
{
    if (m_uiResources == 0)
        return true;
    const int32_t threads = Platform::JobManager::GetThreadCount();
    const bool parallel = threads >= 3;
    if (!m_source.IsMemoryBacked())
    {
        // With 4 threads this gives 2 + 8 = 10 blocks, and with fewer than 3 threads 4. Each block
        // can hold the largest resource the header admits, and PrepareResources has refused
        // descriptors above that size; a largest size of 0 still gets 16-byte blocks.
        const uint32_t blocks = 2 + (parallel ? 2 * uint32_t(threads) : 2);
        const uint64_t size = m_header.uiLargestResource ? m_header.uiLargestResource : 16;
        if (!m_pool.AddBlocks(blocks, size))
            return SetError("out of memory for %u scratch blocks of %llu bytes", blocks,
                            static_cast<unsigned long long>(size));
    }
    if (t_depth == 1)
        t_stats.scratchBlocks = m_pool.GetBlockCount();
    m_pLinker = static_cast<ResourceLinker*>(m_context.FindObject(GetTypeInfo<ResourceLinker>()));
    m_view = m_context.FindText(String::Global("ResourceView"));
    if (m_view.IsEmpty())
        m_view.Set("");

    m_pJobs =
        static_cast<ResourceJob*>(Platform::TempHeapAllocateWithFallback(sizeof(ResourceJob) * m_uiResources, 16));
    if (m_pJobs == nullptr)
        return SetError("out of memory for resource jobs");
    // Misaligned blobs of memory-backed sources are copied into aligned heap memory.
    Platform::Allocator* allocator = m_source.IsMemoryBacked() ? static_cast<Platform::Allocator*>(&m_tempAllocator)
                                                               : static_cast<Platform::Allocator*>(&m_pool);
    const uint64_t dataBase = m_uiBase + StripeEnd(PackageHeader::kResourceLinkerDataStripe);
    const int32_t worker = Platform::JobManager::GetWorkerIndex();
    for (uint32_t k = 0; k < m_uiResources; ++k)
    {
        const ResourceAllocationDesc& desc = m_pDescs[k];
        const ResourceHandlerRecord& handler = m_handlers[desc.dwTypeIndex];
        // Share id 0 means the resource is not shared. On a hit Find fills in the entry's value
        // and no job is made, so m_uiJobs can be smaller than m_uiResources. That is why the
        // completion count is later compared with the number of jobs.
        if (desc.dwShareId != 0 && m_pLinker != nullptr &&
            m_pLinker->Find(handler.typeName, desc.dwShareId, &m_pResources[k].value, desc.dwSize))
        {
            if (t_depth == 1)
                ++t_stats.resourcesShared;
            handler.CallReference(m_pResources[k].value, 2, nullptr);
            continue;
        }
        // The array is raw memory, so each job is constructed in place, and the counter rises only
        // for jobs that are. Cleanup destroys exactly that many.
        ResourceJob* job = ::new (&m_pJobs[m_uiJobs++]) ResourceJob();
        job->handler = handler;
        job->entry = &m_pResources[k];
        job->set = &m_jobSet;
        job->load = &m_state;
        job->context = &m_context;
        job->view = m_view;
        job->typeName = handler.typeName;
        job->linker = m_pLinker;
        job->loaderWorker = worker;
        job->shareId = desc.dwShareId;
        job->expectedSize = desc.dwSize;
        job->runAsJob = parallel && handler.runAsJob != 0;
        // Cleared before the request goes out, since a completion may already refer to the job
        // from then on.
        m_bJobsWaited = false;
        ReadRequest request(desc.dwSize, int64_t(dataBase + desc.dwOffset), 16);
        request.m_pUserValue = job;
        request.m_pfnCompletion = &DeserializeCompletion;
        m_source.ReadAsync(request, allocator, 0);
        if (t_depth == 1)
            ++t_stats.resourcesRead;
        // Goes on to the next resource only once no more than two reads are pending, which bounds
        // how many blobs are in flight in the source at once.
        while (m_source.GetPendingCount() > 2)
            m_source.WaitForPending(1000);
    }
    return true;
}

void Loader::WaitForJobs()
{
    if (m_bJobsWaited)
        return;
    // The source is synchronised before the job set is waited for, because the completions are
    // what add jobs to the set. The other way round, the wait could return before a late read had
    // queued its job. A second call does nothing, so ReadStripes and Cleanup can both ask.
    m_source.Sync();
    Platform::JobDescriptor descriptor{"<Null Job Name>", 0};
    EXP_JobManager_Wait(&m_jobSet, &descriptor);
    m_bJobsWaited = true;
    if (t_depth == 1)
        t_stats.jobsQueued = m_state.jobsQueued.load();
}

// Reads the package block and the temp data, then collects the resources. A failure in the package
// block returns with reads and jobs possibly still running; Cleanup waits for them.
bool Loader::ReadStripes()
{
    const PackageHeader::StripeInfo& block = m_header.stripes[PackageHeader::kPackageBlockStripe];
    if (block.uiSize != 0)
    {
        if (m_pPackageBlock == nullptr || m_pPackageBlock->GetAllocator() == nullptr)
            return SetError("the package block stripe needs a package block that can grow");
        // Earlier contents of the caller's block are dropped, and offsets into the stripe become
        // offsets into the block.
        m_pPackageBlock->SetSize(0);
        // Allocations are required to start at multiples of 16 within their stripe, which gives
        // aligned addresses only if the block itself is aligned to at least 16. A header value of
        // 8 is raised to 16, while 64 is kept.
        const uint32_t alignment = m_header.uiPackageBlockAlignment < 16 ? 16 : m_header.uiPackageBlockAlignment;
        const uint64_t got = m_source.Read(ReadRequest(block.uiSize, int64_t(m_uiBase + block.uiStart), alignment),
                                           *m_pPackageBlock, true);
        if (got != block.uiSize)
            return SetError("the package block stripe is cut short");
    }
    // The temp data is converted in place: a copy, unless the outer load's source lends its
    // bytes (by now every other stripe and blob of the source has been read).
    const PackageHeader::StripeInfo& temp = m_header.stripes[PackageHeader::kTempDataStripe];
    const bool lend = t_depth == 1 && m_source.LendsWritableMemory();
    const uint64_t got =
        m_source.Read(ReadRequest(temp.uiSize, int64_t(m_uiBase + temp.uiStart), 16), m_tempData, !lend);
    // The failure flag and the completion count are final only after this wait, so it has to stay
    // ahead of the checks below. Resource values are complete from here on, too.
    WaitForJobs();
    if (got != temp.uiSize)
        return SetError("the temp data stripe is cut short");
    if (m_state.blobFailed.load())
        return SetError("a resource blob is cut short");
    // A source that never reports a read leaves its resources unmade: not a success.
    if (m_state.completed.load() != m_uiJobs)
        return SetError("the source completed %u of %u resource reads", m_state.completed.load(), m_uiJobs);
    return true;
}

// Checks a record whose dwOffset is a byte offset into its stripe. It does not suit an element of
// an array, where dwOffset is an index. The number is the record's 1-based position and serves
// only the messages.
bool Loader::ValidateStored(uint32_t number, const PackageAllocation& record)
{
    if (record.byStripe == PackageAllocation::kNoData)
        return true;
    if (record.byStripe == PackageAllocation::kPackageBlock &&
        m_header.stripes[PackageHeader::kPackageBlockStripe].uiSize == 0)
        return SetError("allocation %u lies in an absent package block stripe", number);
    if (record.dwOffset % 16 != 0)
        return SetError("allocation %u is misaligned (offset %u)", number, record.dwOffset);
    // Summed in 64 bits so that a large offset cannot wrap round to a small end and pass.
    if (uint64_t(record.dwOffset) + record.dwAllocSize > StripeSize(record.byStripe))
        return SetError("allocation %u lies outside the %s stripe", number,
                        record.byStripe == PackageAllocation::kPackageBlock ? "package block" : "temp data");
    return true;
}

// Until this runs, the pointer field of a record's type name holds the 1-based number of the
// record whose text is the name. Here the number is replaced by the interned name, after which
// sTypeName may be used as a string.
bool Loader::ResolveTypeNames()
{
    // A record's type name is the text of a char allocation; each text is interned once.
    for (uint32_t i = 0; i < m_uiRecords; ++i)
    {
        const uint64_t reference = reinterpret_cast<uint64_t>(m_pRecords[i].sTypeName.m_sz);
        // A stored 7 means m_pRecords[6]. Zero, a number beyond the table, or anything in the
        // upper 32 bits is no reference.
        const uint32_t n = uint32_t(reference);
        if (n == 0 || n > m_uiRecords || (reference >> 32) != 0)
            return SetError("allocation %u has no valid type name (%llu)", i + 1,
                            static_cast<unsigned long long>(reference));
        // Names are kept under the record that holds the text, so a type used by a thousand
        // records is checked and interned once. A filled entry also marks the record as a type
        // name, which TypeOfRecord uses to insist that it is a char allocation; that record's own
        // type may not be resolved yet.
        if (m_pNames[n - 1].IsEmpty())
        {
            const PackageAllocation& text = m_pRecords[n - 1];
            if (text.byAllocType != PackageAllocation::kStored || text.wParentAlloc != 0 ||
                text.byStripe == PackageAllocation::kNoData)
                return SetError("allocation %u is not a stored text", n);
            if (!ValidateStored(n, text))
                return false;
            const uint8_t* data = StripeData(text.byStripe) + text.dwOffset;
            const void* end = std::memchr(data, 0, text.dwAllocSize);
            if (end == nullptr)
                return SetError("text allocation %u has no terminator", n);
            m_pNames[n - 1].Set(reinterpret_cast<const char*>(data), size_t(static_cast<const uint8_t*>(end) - data));
        }
        m_pRecords[i].sTypeName = m_pNames[n - 1];
    }
    return true;
}

// The record's running type, or null with the reason set.
const Reflection::TypeInfo* Loader::TypeOfRecord(uint32_t i)
{
    static const String::Global s_charName = GetTypeInfo<char>()->name;
    const PackageAllocation& r = m_pRecords[i];
    if (!m_pNames[i].IsEmpty() && r.sTypeName != s_charName)
    {
        SetError("allocation %u holds a type name but is a %s", i + 1, r.sTypeName.m_sz);
        return nullptr;
    }
    // Records come in runs of one type name.
    if (r.sTypeName.m_sz == m_pLastTypeName && m_pLastType != nullptr)
        return m_pLastType;
    const Reflection::TypeInfo* type = FindType(r.sTypeName);
    if (type == nullptr)
        SetError("allocation %u has unknown type %s", i + 1, r.sTypeName.m_sz);
    m_pLastTypeName = r.sTypeName.m_sz;
    m_pLastType = type;
    return type;
}

// Works in passes: the records are brought into running form, their type names resolved, each one
// checked, and only then are the allocations converted. No allocation's bytes are rewritten until
// the whole table has passed.
bool Loader::SetUpAllocations()
{
    const uint32_t tempSize = m_header.stripes[PackageHeader::kTempDataStripe].uiSize;
    // ReadHeader made sure the subtraction cannot go below zero. Bytes at the end that do not fill
    // a record are ignored: 100 bytes with 40-byte records make 2.
    m_uiRecords = (tempSize - m_header.uiLinkerDataOffset) / uint32_t(sizeof(PackageAllocation));
    // Records are read where they lie when they need no conversion: the temp data is ours to
    // write (a copy, or bytes the source lends), and the table is no allocation's bytes.
    const Reflection::TypeInfo* recordType = GetTypeInfo<PackageAllocation>();
    const bool identity = m_converter.IsIdentity(recordType);
    uint8_t* const table = m_tempData.Data() + m_header.uiLinkerDataOffset;
    // Even with matching layouts the table may start at an address unsuited to the structure, and
    // it is then copied out. Cleanup uses this flag to decide whether m_pRecords is a block to
    // free.
    m_bRecordsInPlace = identity && reinterpret_cast<uintptr_t>(table) % alignof(PackageAllocation) == 0;
    if (m_uiRecords != 0)
    {
        if (m_bRecordsInPlace)
            m_pRecords = reinterpret_cast<PackageAllocation*>(table);
        else
            m_pRecords = static_cast<PackageAllocation*>(Platform::Allocate(sizeof(PackageAllocation) * m_uiRecords));
        // This array is not cleared below. The checking pass fills it in index order, so an entry
        // may be read only after its record has been visited.
        m_ppTypes = static_cast<const Reflection::TypeInfo**>(Platform::Allocate(sizeof(void*) * m_uiRecords));
        m_ppResolved = static_cast<void**>(Platform::Allocate(sizeof(void*) * m_uiRecords));
        m_pOwned = static_cast<uint8_t*>(Platform::Allocate(m_uiRecords));
        m_pNames = static_cast<String::Global*>(Platform::Allocate(sizeof(String::Global) * m_uiRecords));
        if (!m_pRecords || !m_ppTypes || !m_ppResolved || !m_pOwned || !m_pNames)
            return SetError("out of memory for %u allocation records", m_uiRecords);
        // Zero is the starting state these tables need: nothing resolved, nothing owned by the
        // load, and no text interned yet.
        std::memset(m_ppResolved, 0, sizeof(void*) * m_uiRecords);
        std::memset(m_pOwned, 0, m_uiRecords);
        std::memset(static_cast<void*>(m_pNames), 0, sizeof(String::Global) * m_uiRecords);
    }

    // Otherwise converted out of the stripe into aligned memory of our own.
    for (uint32_t i = 0; i < m_uiRecords; ++i)
    {
        const uint8_t* source = table + uint64_t(i) * sizeof(PackageAllocation);
        if (!m_bRecordsInPlace && identity)
            std::memcpy(static_cast<void*>(&m_pRecords[i]), source, sizeof(PackageAllocation));
        else if (!m_bRecordsInPlace &&
                 !m_converter.ConvertObject(&m_pRecords[i], recordType, source, sizeof(PackageAllocation)))
            return SetError("allocation record %u does not convert: %s", i + 1, m_converter.GetError());
        // Past this check a stripe that is not kNoData is one of the two real ones, whose values
        // also index the two-entry extent arrays.
        const PackageAllocation& r = m_pRecords[i];
        if (r.byStripe != PackageAllocation::kPackageBlock && r.byStripe != PackageAllocation::kTempData &&
            r.byStripe != PackageAllocation::kNoData)
            return SetError("allocation %u has stripe %u", i + 1, r.byStripe);
        if (r.byAllocType > PackageAllocation::kLinkedByName)
            return SetError("allocation %u has kind %u", i + 1, r.byAllocType);
    }
    if (!ResolveTypeNames())
        return false;

    // Allocations are objects of their own: overlapping ones would alias each other (and the
    // root or the table) with different types. Writers lay them out in order, so each extent is
    // checked against the one before it in its stripe (and the table) as the records are read;
    // records out of order are checked again by sorting their extents.
    struct Extent
    {
        uint64_t start, end;
        uint32_t number;
    };
    const Extent tableExtent{m_header.uiLinkerDataOffset, tempSize, 0};
    // The last extent seen in each stripe, indexed by byStripe. The temp data starts with the
    // stored root in place, so its first allocation must begin at or after the root's end. Number
    // 0 in a message stands for the root or the table.
    Extent previous[2] = {{0, 0, 0}, {0, m_uiStoredRoot, 0}};
    bool ordered = true;

    uint32_t largest = 0;
    uint32_t converted = 0;                         // stored allocations whose layout differs from the running one
    const Reflection::TypeInfo* lastType = nullptr; // records come in runs of one type
    const TypeFacts* lastFacts = nullptr;
    for (uint32_t i = 0; i < m_uiRecords; ++i)
    {
        const uint32_t number = i + 1;
        const PackageAllocation& r = m_pRecords[i];
        m_ppTypes[i] = TypeOfRecord(i);
        if (m_ppTypes[i] == nullptr)
            return false;
        if (r.byAllocType == PackageAllocation::kStored && r.wParentAlloc != 0)
        {
            // For an array element wParentAlloc is the 1-based number of the array's record and
            // dwOffset is an index into it. With 10 elements, index 9 passes and 10 is refused.
            // The element has no extent of its own to check, and it takes over the parent's type.
            const uint32_t parent = r.wParentAlloc;
            if (parent > m_uiRecords)
                return SetError("element %u names parent %u of %u", number, parent, m_uiRecords);
            const PackageAllocation& p = m_pRecords[parent - 1];
            if (p.byAllocType != PackageAllocation::kStored || p.wParentAlloc != 0 ||
                p.byStripe == PackageAllocation::kNoData)
                return SetError("element %u has a parent that is not a stored array", number);
            if (r.dwOffset >= p.dwElementCount)
                return SetError("element %u is index %u of %u", number, r.dwOffset, p.dwElementCount);
            // The parent may come later: its type is asked here (the same answer it gets there).
            m_ppTypes[i] = TypeOfRecord(parent - 1);
            if (m_ppTypes[i] == nullptr)
                return false;
            continue;
        }
        if (r.byAllocType == PackageAllocation::kLinkedByName)
        {
            // For a linked allocation the same field is the number of the record that holds its
            // name. The terminator must lie within that record's bytes, so that the name can later
            // be read as a string without running past them.
            const uint32_t name = r.wParentAlloc;
            if (name == 0 || name > m_uiRecords || m_pRecords[name - 1].sTypeName != GetTypeInfo<char>()->name)
                return SetError("linked allocation %u has no name", number);
            const PackageAllocation& text = m_pRecords[name - 1];
            if (text.byAllocType != PackageAllocation::kStored || text.wParentAlloc != 0 ||
                text.byStripe == PackageAllocation::kNoData || !ValidateStored(name, text))
                return SetError("linked allocation %u has no stored name", number);
            if (std::memchr(StripeData(text.byStripe) + text.dwOffset, 0, text.dwAllocSize) == nullptr)
                return SetError("the name of linked allocation %u has no terminator", number);
        }
        if (r.byStripe == PackageAllocation::kNoData)
            continue;
        if (!ValidateStored(number, r))
            return false;
        if (m_ppTypes[i] != lastType)
        {
            lastType = m_ppTypes[i];
            // Keeping this address is sound because FactsOf is not called again until the type
            // changes, and TypeOfRecord works on the other table.
            lastFacts = &FactsOf(lastType);
        }
        const TypeFacts& facts = *lastFacts;
        const uint64_t stored = facts.storedSize;
        if (stored == 0)
            return SetError("allocation %u: %s is missing from the stored layouts", number, r.sTypeName.m_sz);
        // Conversion happens in place, so the allocation has to hold the elements in both layouts.
        // Ten elements of 24 stored and 32 running bytes need 240 and 320, so an allocation of 256
        // is refused. The products are taken in 64 bits.
        if (stored * r.dwElementCount > r.dwAllocSize ||
            uint64_t(m_ppTypes[i]->size) * r.dwElementCount > r.dwAllocSize)
            return SetError("allocation %u: %u of %s do not fit in %u bytes", number, r.dwElementCount,
                            r.sTypeName.m_sz, r.dwAllocSize);
        const bool root = IsRootRecord(i);
        if (!facts.identity && !root)
        {
            ++converted;
            largest = std::max(largest, r.dwAllocSize);
        }
        // Empty allocations cover no bytes and the root record covers the root by design, so
        // neither takes part. Once a record is found out of order this check stops, and
        // CheckExtentsSorted goes over the whole table again.
        if (r.dwAllocSize != 0 && !root && ordered)
        {
            const Extent extent{r.dwOffset, uint64_t(r.dwOffset) + r.dwAllocSize, number};
            Extent& before = previous[r.byStripe];
            if (r.byStripe == PackageAllocation::kTempData && extent.start < tableExtent.end &&
                extent.end > tableExtent.start)
                return SetError("allocation %u overlaps allocation %u", number, tableExtent.number);
            // With a root of 48 bytes, extents 48 to 80 and 80 to 112 pass, since touching ends do
            // not overlap. One starting at 64 next lies before 80, so it is not judged here; the
            // sorted check then finds that it starts inside 48 to 80.
            if (extent.start < before.start)
                ordered = false;
            else if (extent.start < before.end)
                return SetError("allocation %u overlaps allocation %u", number, before.number);
            before = extent;
        }
    }
    if (!ordered && !CheckExtentsSorted())
        return false;
    if (converted == 0)
        return true;

    // Stored allocations into the running layout, in place through a scratch copy.
    if (largest != 0)
    {
        m_pScratch = static_cast<uint8_t*>(Platform::TempHeapAllocateWithFallback(largest, 16));
        if (m_pScratch == nullptr)
            return SetError("out of memory for a %u-byte scratch copy", largest);
    }
    for (uint32_t i = 0; i < m_uiRecords; ++i)
    {
        const PackageAllocation& r = m_pRecords[i];
        if ((r.byAllocType == PackageAllocation::kStored && r.wParentAlloc != 0) ||
            r.byStripe == PackageAllocation::kNoData)
            continue;
        if (FactsOf(m_ppTypes[i]).identity || IsRootRecord(i))
            continue;
        uint8_t* data = const_cast<uint8_t*>(StripeData(r.byStripe)) + r.dwOffset;
        // The converter writes to the place the stored bytes come from, so it has to read from a
        // copy. The scratch block was sized for the largest allocation that needs converting.
        std::memcpy(m_pScratch, data, r.dwAllocSize);
        if (!m_converter.ConvertArray(r, data, m_ppTypes[i], m_pScratch))
            return SetError("allocation %u (%s) does not convert: %s", i + 1, r.sTypeName.m_sz, m_converter.GetError());
    }
    return true;
}

// Collects the extents of each stripe, including the root and the table in the temp data, and
// sorts them by start. It needs m_ppTypes complete because it asks IsRootRecord, so it runs after
// the checking pass.
bool Loader::CheckExtentsSorted()
{
    struct Extent
    {
        uint64_t start, end;
        uint32_t number;
    };
    // Plain arrays: a package holds thousands of allocations, and nothing here needs them zeroed.
    const uint32_t tempSize = m_header.stripes[PackageHeader::kTempDataStripe].uiSize;
    std::unique_ptr<Extent[]> extents[2];
    extents[PackageAllocation::kPackageBlock].reset(new (std::nothrow) Extent[m_uiRecords + 1]);
    // Two places more than there are records, for the root and the table.
    extents[PackageAllocation::kTempData].reset(new (std::nothrow) Extent[size_t(m_uiRecords) + 2]);
    if (!extents[0] || !extents[1])
        return SetError("out of memory for %u allocation extents", m_uiRecords);
    size_t used[2] = {};
    extents[PackageAllocation::kTempData][used[PackageAllocation::kTempData]++] = {0, m_uiStoredRoot, 0};
    extents[PackageAllocation::kTempData][used[PackageAllocation::kTempData]++] = {m_header.uiLinkerDataOffset,
                                                                                   tempSize, 0};
    for (uint32_t i = 0; i < m_uiRecords; ++i)
    {
        const PackageAllocation& r = m_pRecords[i];
        if ((r.byAllocType == PackageAllocation::kStored && r.wParentAlloc != 0) ||
            r.byStripe == PackageAllocation::kNoData || r.dwAllocSize == 0 || IsRootRecord(i))
            continue;
        extents[r.byStripe][used[r.byStripe]++] = {r.dwOffset, uint64_t(r.dwOffset) + r.dwAllocSize, i + 1};
    }
    for (int stripe = 0; stripe < 2; ++stripe)
    {
        Extent* const list = extents[stripe].get();
        const size_t count = used[stripe];
        // After sorting by start, comparing neighbours is enough: if two extents overlap, the one
        // sorted directly after the earlier of them starts no later than the other and so lies
        // within it too.
        std::sort(list, list + count, [](const Extent& a, const Extent& b) { return a.start < b.start; });
        for (size_t k = 1; k < count; ++k)
        {
            if (list[k].start < list[k - 1].end && list[k].end > list[k].start)
                return SetError("allocation %u overlaps allocation %u", list[k].number, list[k - 1].number);
        }
    }
    return true;
}

// Puts the root into its destination and turns the references reachable from it into pointers. The
// reader is given the loader's tables, but the loader still frees them in Cleanup.
bool Loader::ResolveRoot()
{
    if (m_pDestination == nullptr)
    {
        if (m_pRootBuffer == nullptr)
            return SetError("no destination and no root buffer");
        if (!m_pRootBuffer->Reserve(m_pRootType->size))
            return SetError("the root buffer cannot hold %u bytes", m_pRootType->size);
        // The address is taken after the buffer has reached its final size, because growing it
        // could move the bytes.
        m_pRootBuffer->SetSize(m_pRootType->size);
        m_pDestination = m_pRootBuffer->Data();
    }
    else
    {
        // A failed load must not leave the caller's object holding pointers to freed copies.
        m_pSavedDestination = Platform::Allocate(m_pRootType->size);
        if (m_pSavedDestination == nullptr)
            return SetError("out of memory saving the destination");
        // The copy is made before anything is written to the destination, and Cleanup puts it back
        // when the load does not succeed. A root in a buffer needs none, since the caller has no
        // earlier object there.
        std::memcpy(m_pSavedDestination, m_pDestination, m_pRootType->size);
    }
    m_reader.allocations = m_pRecords;
    m_reader.types = m_ppTypes;
    m_reader.resolved = m_ppResolved;
    m_reader.owned = m_pOwned;
    m_reader.allocationCount = m_uiRecords;
    m_reader.packageBlock = m_pPackageBlock;
    m_reader.tempData = &m_tempData;
    m_reader.resources = m_pResources;
    m_reader.resourceCount = m_uiResources;
    m_reader.resourceHandlers = m_handlers;
    m_reader.resourceTypeNames = m_resourceNames;
    m_reader.converter = &m_converter;
    m_reader.context = &m_context;
    m_reader.crossLinker = static_cast<CrossPackageLinker*>(m_context.FindObject(GetTypeInfo<CrossPackageLinker>()));
    m_reader.linkerView = m_context.FindText(String::Global("CrossPackageLinkerView"));
    if (m_reader.linkerView.IsEmpty())
        m_reader.linkerView.Set("");
    m_reader.objectAllocator = m_context.GetObjectAllocator();

    if (m_converter.IsIdentity(m_pRootType))
        std::memcpy(m_pDestination, m_tempData.Data(), m_pRootType->size);
    else if (!m_converter.ConvertObject(m_pDestination, m_pRootType, m_tempData.Data(), m_header.uiLinkerDataOffset))
        return SetError("the root does not convert: %s", m_converter.GetError());
    // Done before the references are resolved, so that a pointer back to the root finds the
    // destination as its target and not the stored bytes in the temp data, which go away with the
    // load.
    for (uint32_t i = 0; i < m_uiRecords; ++i)
    {
        if (IsRootRecord(i))
            m_ppResolved[i] = m_pDestination; // the caller's root, never owned by the load
    }
    PackageManager::Get().ResolveObject(m_reader, m_pDestination, FindTypeHandler(m_pRootType), nullptr);
    // No reason is set here. If none was recorded on the way, PackageManager::LoadPackage fills in
    // its general one.
    if (m_reader.HasFailed())
        return false;
    // Comes after the failure check so that a load that went wrong publishes nothing.
    m_reader.Publish();
    return true;
}

bool Loader::Run()
{
    // The order matters: the nested type-info load, the resource stripe and the blob requests come
    // before ReadStripes, which may borrow the source's own bytes for the temp data and change
    // them. The result is written only after the last step, so a null object means failure.
    if (!ReadHeader() || !FindRootType() || !LoadTypeInfo() || !PrepareResources() || !IssueResources() ||
        !ReadStripes() || !SetUpAllocations() || !ResolveRoot())
        return false;
    m_bSucceeded = true;
    m_result.object = m_pDestination;
    m_result.type = m_pRootType;
    return true;
}

// Runs for successful and failed loads alike. Jobs are waited for first, because they write to the
// entries and use the buffers, the pool and the context that are let go of below.
void Loader::Cleanup()
{
    WaitForJobs();
    if (!m_bSucceeded)
    {
        // These walk the reader's tables, so they must come before the tables are released and the
        // arrays behind them freed.
        m_reader.ReleaseMadeObjects();
        m_reader.FreeOwnedCopies();
    }
    if (!m_bSucceeded && m_pSavedDestination != nullptr)
        std::memcpy(m_pDestination, m_pSavedDestination, m_pRootType->size);
    Platform::Free(m_pSavedDestination);
    m_reader.ReleaseTables();
    // Records read in place lie inside the temp data and go with it; they were not allocated on
    // their own.
    if (!m_bRecordsInPlace)
        Platform::Free(m_pRecords);
    Platform::Free(m_ppTypes);
    Platform::Free(m_ppResolved);
    Platform::Free(m_pOwned);
    Platform::Free(m_pNames);
    Platform::TempHeapFreeWithFallback(m_pScratch);
    m_tempData.Release();
    for (uint32_t i = 0; i < m_uiJobs; ++i)
    {
        // A failed load frees what its resource handlers made; one handed to the linker is
        // the linker's.
        const ResourceJob& job = m_pJobs[i];
        // This must match the condition under which ResourceJob::Execute hands the value to the
        // linker. If the two differed, a value could be released twice or not at all.
        const bool shared = job.shareId != 0 && job.linker != nullptr;
        if (!m_bSucceeded && !shared && job.entry->value != 0 && job.handler.release != nullptr)
            job.handler.release(job.entry->value);
        // The destructor is called by hand because the job was constructed in raw memory. It has
        // to run before the array and the scratch pool go, since the job's buffer may draw on the
        // pool.
        m_pJobs[i].~ResourceJob();
    }
    Platform::TempHeapFreeWithFallback(m_pJobs);
    Platform::JobManager::DestroyJobSet(&m_jobSet);
    m_pool.Release();
    Platform::Free(m_pDescs);
    Platform::Free(m_pResources);
    m_resourceStripe.Release();
    // The order of these last steps counts: the stripe's arrays may lie inside m_typeInfoBuffer
    // and are recognised as package memory only while that buffer is registered. So the stripe
    // goes first, the registration second and the bytes last.
    m_stripe.Release(); // arrays still registered as package memory are kept
    if (m_bTypeInfoRegistered)
        PackageManager::Get().UnregisterPackageMemory(&m_typeInfoBuffer);
    m_typeInfoBuffer.Release();
}
} // namespace

namespace Detail
{
// Lets code outside this unit record a reason under the same rule as SetError: the first one
// stays. The text belongs to the calling thread, so a reason set on a worker thread is not seen by
// the thread that loads.
void SetLoadError(const char* format, va_list args)
{
    if (t_error[0] == '\0')
        std::vsnprintf(t_error, sizeof(t_error), format, args);
}
} // namespace Detail

const char* GetLastLoadError()
{
    // Points at this thread's own buffer, which the next outermost load on the thread overwrites.
    // Copy the text if it has to last longer.
    return t_error;
}

const LoadStats& GetLastLoadStats()
{
    return t_stats;
}

// Entry point to the completion for callers outside this unit. The record must be a ResourceJob
// that IssueResources has filled in.
void DeserializeResourceJob(void* jobRecord, Platform::MemoryBuffer& buffer)
{
    DeserializeCompletion(jobRecord, buffer);
}

// Wraps one Loader with the thread's depth count and error text, and reports through the result
// alone: a null object means failure. It calls itself indirectly, through LoadTypeInfo, for a
// type-info stripe.
void PackageManager::LoadPackage(LoadResult& result, void* destination, const Reflection::TypeInfo* expectedType,
                                 Platform::MemoryBuffer* rootBuffer, Platform::MemoryBuffer* packageBlock,
                                 InputStream& source, PackageContext& context)
{
    result = LoadResult{};
    // Only the outermost load starts from a clean slate. A nested one must keep what the outer
    // load has recorded so far.
    if (t_depth == 0)
    {
        t_error[0] = '\0';
        t_stats = LoadStats{};
    }
    // A nested load (the type-info stripe) may not reach beyond its stripe in the parent.
    const uint64_t limit = t_depth == 0 ? UINT64_MAX : t_limit;
    ++t_depth;
    {
        // The inner scope makes the loader's destructor run while t_depth still counts this load.
        // WaitForJobs, when called from Cleanup, needs that to tell whether the statistics are its
        // to write.
        Loader loader(result, destination, expectedType, rootBuffer, packageBlock, source, context, limit);
        loader.Run();
    }
    --t_depth;
    if (result.object == nullptr)
    {
        result = LoadResult{};
        if (t_error[0] == '\0')
            SetError("the package does not load");
    }
}
} // namespace Serialization

namespace Serialization
{
// Accepts null for the source, the package block and the context. A null source yields the null
// pair at once, and a null context is replaced by an empty one for the call.
void LoadPackage(LoadResult& result, void* destination, const Reflection::TypeInfo* expectedType,
                 Platform::MemoryBuffer* rootBuffer, InputStream* source, Platform::MemoryBuffer* packageBlock,
                 PackageContext* context)
{
    result = LoadResult{};
    if (source == nullptr)
        return;
    PackageContext empty;
    // Without a package block, a registered empty one that cannot grow stands in for the call.
    Platform::MemoryBuffer stand;
    if (packageBlock == nullptr)
    {
        CreateEmptyPackageMemoryBuffer(&stand);
        packageBlock = &stand;
    }
    PackageManager::Get().LoadPackage(result, destination, expectedType, rootBuffer, packageBlock, *source,
                                      context ? *context : empty);
    if (packageBlock == &stand)
        PackageManager::Get().UnregisterPackageMemory(&stand);
}

// Loads the root into memory from the given allocator. On success that memory passes to the
// caller, who has to return it to the same allocator; on failure the local buffer keeps it and
// lets it go. No expected type is given, so the package has to name its root type itself.
void LoadPackageOwned(LoadResult& result, Platform::Allocator* allocator, InputStream* source,
                      Platform::MemoryBuffer* packageBlock, PackageContext* context)
{
    Platform::MemoryBuffer root(allocator, 0);
    LoadPackage(result, nullptr, nullptr, &root, source, packageBlock, context);
    if (result.object != nullptr)
    {
        // Hand the memory over: the buffer forgets it without freeing it.
        root.m_data = nullptr;
        root.m_size = root.m_capacity = 0;
        root.m_allocator = nullptr;
    }
}
} // namespace Serialization

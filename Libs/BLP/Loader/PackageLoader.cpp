/*
 * Drives package files through a two-stage asynchronous read and hands the finished packages to
 * their libraries. LoadPackages starts a record, the header completion checks the file and issues
 * the body read, and the body completion builds a Package and queues the record, which
 * WaitForLoads then installs. What a record holds between stages sits in m_pStaging, with
 * m_eStaging telling how to free it. m_nPending counts a record from its accepted header read
 * until it fails or is installed. The queue, the open-file list and the record pool are plain
 * links without locks, so calls must not overlap.
 */
#include "BLP/Loader/PackageLoader.h"

#include <cstring>
#include <new>
#include <string>

#include "BLP/Loader/BigDataBounds.h"
#include "BLP/Loader/PackageLibrary.h"
#include "BLP/Package/Hash.h"
#include "BLP/Package/Package.h"
#include "BLP/Package/PackageReflection.h"
#include "Platform/Log.h"
#include "Platform/Memory.h"
#include "Platform/SystemQueries.h"
#include "Platform/TempHeap.h"
#include "Platform/Utf.h"
#include "Serialization/Package/PackageManager.h"
#include "Serialization/Reflect.h"
#include "Serialization/Streams/PackageMemoryStream.h"

namespace BLP
{
namespace
{
constexpr char kPackageMagic[6] = {'V', 'L', 'Q', 'B', 'L', 'P'};

// Five records, then the link to the next block.
constexpr size_t kRecordSlot = (sizeof(PackageRecord) + 15) & ~size_t(15);
static_assert(kRecordSlot * kRecordsPerPoolBlock + sizeof(void*) <= kRecordPoolBlockSize,
              "five records and a link fit a pool block");

// The link lies in the last pointer-sized bytes of the block, behind the slots, which is why the
// assertion above counts sizeof(void*) as well.
void*& BlockLink(void* block)
{
    return *reinterpret_cast<void**>(static_cast<uint8_t*>(block) + kRecordPoolBlockSize - sizeof(void*));
}

// Goes through memcpy because a byte buffer promises neither the alignment nor the type of T. The
// caller must know that the bytes up to offset + sizeof(T) were read.
template <class T> T ReadField(const uint8_t* header, size_t offset)
{
    T value;
    std::memcpy(&value, header + offset, sizeof(T));
    return value;
}

// Climbs the base chain, so a root derived from Package passes as well; a null type fails at once.
// CompleteBody relies on this before it casts the loaded object.
bool IsPackageType(const Reflection::TypeInfo* type)
{
    for (; type != nullptr; type = type->base)
    {
        if (type == Serialization::GetTypeInfo<Package>())
            return true;
    }
    return false;
}

void LogRefused(const PackageRecord* record, const char* why)
{
    const char16_t* path = record->m_pPath != nullptr ? record->m_pPath : u"";
    Platform::LogPrintf(u"ArtDef.log", " Package '%s' is refused: %s.\r\n", Platform::Utf16ToUtf8(path).c_str(), why);
}

// The package load placed the object in allocator memory, so the destructor call and the
// allocator's Free are two separate steps; a plain delete could go to the wrong heap.
void DestroyHeaderObject(Package* package, Platform::Allocator& allocator)
{
    if (package == nullptr)
        return;
    package->~Package();
    allocator.Free(package);
}
} // namespace

// Compares exactly six bytes, with no terminator, so a header that is not null must have at least
// that many readable.
bool CheckPackageMagic(const uint8_t* header)
{
    return header != nullptr && std::memcmp(header, kPackageMagic, sizeof(kPackageMagic)) == 0;
}

PackageLoader::PackageLoader()
{
    RegisterPackageDescriptors();
}

PackageLoader::~PackageLoader()
{
    // Owners unload first. Records left over still lose their registered memory here, without
    // touching their libraries (which may be gone): a registration must never outlive its
    // pool block.
    for (const RecordRow& row : m_Records)
        ReleaseRecord(row.record, false);
    m_Records.Clear();
    FreePoolBlocks();
    // The arrays take their storage from m_Arena, so they let go of it before the arena releases
    // its memory.
    m_Records.Reset();
    m_Paths.Reset();
    m_Libraries.Reset();
    m_Arena.Release();
}

// Returns one lasting copy per distinct path, which records can point to until the arena is
// released. The length excludes the terminator and the copy adds it: 10 characters take (10 + 1) *
// 2 = 22 bytes. Null means that the copy or its row could not be allocated.
const char16_t* PackageLoader::InternPath(const char16_t* path, uint32_t length)
{
    for (const char16_t* known : m_Paths)
    {
        if (std::memcmp(known, path, size_t(length) * 2) == 0 && known[length] == 0)
            return known;
    }
    auto* copy = static_cast<char16_t*>(m_Arena.Allocate((size_t(length) + 1) * 2));
    if (copy == nullptr || !m_Paths.PushBack(copy))
        return nullptr;
    std::memcpy(copy, path, size_t(length) * 2);
    copy[length] = 0;
    return copy;
}

// Pops a slot from the free list, adding a block of five when the list is empty, and constructs a
// record in it. A record taken here goes back through ReleaseRecord, which ends in ReturnRecord.
PackageRecord* PackageLoader::TakeRecord()
{
    if (m_pFreeRecords == nullptr)
    {
        void* block = Platform::AllocateAligned(kRecordPoolBlockSize, 16);
        if (block == nullptr)
            return nullptr;
        BlockLink(block) = m_pPoolBlocks;
        m_pPoolBlocks = block;
        ++m_nPoolBlocks;
        // Pushing from slot 4 down to slot 0 leaves slot 0 at the head, so a new block is handed
        // out in address order.
        for (uint32_t i = kRecordsPerPoolBlock; i-- > 0;)
        {
            // Free slots hold only their link, in the record's first field.
            auto* slot = reinterpret_cast<PackageRecord**>(static_cast<uint8_t*>(block) + i * kRecordSlot);
            *slot = m_pFreeRecords;
            m_pFreeRecords = reinterpret_cast<PackageRecord*>(slot);
        }
    }
    // The link has to be read before the constructor runs, since the record is built over the same
    // bytes.
    void* slot = m_pFreeRecords;
    m_pFreeRecords = *static_cast<PackageRecord**>(slot);
    ++m_nRecordsInUse;
    auto* record = ::new (slot) PackageRecord();
    Serialization::CreatePackageMemoryBuffer(&record->m_PackageMemory, &m_Allocator);
    Serialization::CreatePackageMemoryBuffer(&record->m_IncomingMemory, &m_Allocator);
    return record;
}

// Undoes TakeRecord. The free link is written after the destructor because it overlays the
// record's first field. Nothing may use the record from then on, although its block stays
// allocated until FreePoolBlocks.
void PackageLoader::ReturnRecord(PackageRecord* record)
{
    Serialization::DestroyPackageMemoryBuffer(&record->m_IncomingMemory);
    Serialization::DestroyPackageMemoryBuffer(&record->m_PackageMemory);
    ::new (&record->m_IncomingMemory) Platform::MemoryBuffer(); // their own destructors run next
    ::new (&record->m_PackageMemory) Platform::MemoryBuffer();
    record->~PackageRecord();
    *reinterpret_cast<PackageRecord**>(record) = m_pFreeRecords;
    m_pFreeRecords = record;
    --m_nRecordsInUse;
}

// Frees raw memory and runs no record destructors, so the records must have gone through
// ReturnRecord first. The free list is dropped too, as its slots lie in these blocks.
void PackageLoader::FreePoolBlocks()
{
    while (m_pPoolBlocks != nullptr)
    {
        // Read before the free, because the link is inside the block.
        void* next = BlockLink(m_pPoolBlocks);
        Platform::Free(m_pPoolBlocks);
        m_pPoolBlocks = next;
    }
    m_nPoolBlocks = 0;
    m_pFreeRecords = nullptr;
}

// A linear search by hash alone. The path text is not compared, so to the loader the hash is the
// whole identity of a package.
PackageRecord* PackageLoader::FindRecord(uint32_t pathHash) const
{
    for (const RecordRow& row : m_Records)
    {
        if (row.pathHash == pathHash)
            return row.record;
    }
    return nullptr;
}

// Gives each new path a record and starts its header read without waiting. If one path is listed
// twice, the first entry creates a Loading record and the second finds it and does nothing. A path
// that already has a record stays with that record's library, whichever library asks now. A
// failure skips its own path and the loop goes on.
void PackageLoader::LoadPackages(PackageLibrary* library, const char16_t* const* paths, uint32_t count)
{
    if (library == nullptr)
        return;
    for (uint32_t i = 0; paths != nullptr && i < count; ++i)
    {
        const char16_t* path = paths[i];
        if (path == nullptr)
            continue;
        const uint32_t hash = HashPath(path);
        if (PackageRecord* record = FindRecord(hash))
        {
            // Loading or Reloading: already read in this pass.
            if (record->m_eState == PackageRecord::State::Loaded)
            {
                record->m_eState = PackageRecord::State::Reloading;
                StartHeaderRead(record);
            }
            continue;
        }
        uint32_t length = 0;
        while (path[length] != 0)
            ++length;
        const char16_t* interned = InternPath(path, length);
        if (interned == nullptr)
            continue;
        PackageRecord* record = TakeRecord();
        if (record == nullptr)
            continue;
        record->m_eState = PackageRecord::State::Loading;
        record->m_nPathHash = hash;
        record->m_pLibrary = library;
        record->m_pPath = interned;
        // The row comes before the read, so that WaitForLoads can find and drop the record if the
        // read fails. Without a row nothing would own the record, hence the release.
        if (!m_Records.PushBack({hash, record}))
        {
            ReleaseRecord(record);
            continue;
        }
        StartHeaderRead(record);
    }

    // Reached with an empty or null list as well, so a library that only lost packages in
    // ReloadPackages is still linked again.
    library->SetSharedDataManager(&m_SharedData);
    AddPassLibrary(library);
}

// Keeps the list free of duplicates, so WaitForLoads links a library once however many calls of
// the pass named it.
void PackageLoader::AddPassLibrary(PackageLibrary* library)
{
    for (PackageLibrary* listed : m_Libraries)
    {
        if (listed == library)
            return;
    }
    m_Libraries.PushBack(library);
}

void PackageLoader::ReloadPackages(PackageLibrary* library, const char16_t* const* paths, uint32_t count)
{
    if (library == nullptr)
        return;
    // Listed records survive this step, and LoadPackages turns the loaded ones to Reloading.
    // Releasing them as well would leave nothing to fall back on when a new read fails.
    ReleaseUnlisted(library, paths, count);
    LoadPackages(library, paths, count);
}

void PackageLoader::UnloadLibrary(const PackageLibrary* library)
{
    // An empty list matches no hash, so each record of the library is released.
    if (library != nullptr)
        ReleaseUnlisted(library, nullptr, 0);
}

void PackageLoader::ReleaseUnlisted(const PackageLibrary* library, const char16_t* const* paths, uint32_t count)
{
    auto listed = [&](uint32_t hash) {
        for (uint32_t i = 0; paths != nullptr && i < count; ++i)
        {
            if (paths[i] != nullptr && HashPath(paths[i]) == hash)
                return true;
        }
        return false;
    };
    for (uint32_t i = 0; i < m_Records.Size();)
    {
        PackageRecord* record = m_Records[i].record;
        if (record->m_pLibrary == library && !listed(m_Records[i].pathHash))
        {
            ReleaseRecord(record);
            // Later rows move down by one, so i stays: with rows A, B, C and B released at i = 1,
            // C is now at 1 and is tested next.
            m_Records.EraseOrdered(i);
            continue;
        }
        ++i;
    }
}

// An early exit leaves the record uncounted in m_nPending. Its state, still Loading or Reloading,
// later tells WaitForLoads whether to drop it or keep it.
void PackageLoader::StartHeaderRead(PackageRecord* record)
{
    if (!record->IsFileOpen(1))
    {
        if (record->OpenFile(1) != 0)
        {
            LogRefused(record, "it cannot be opened");
            return; // nothing pending: dropped or kept at the end of WaitForLoads
        }
        // Linked only when opened here. A file still open from an earlier pass is already in the
        // list, and a second push would make the list loop.
        record->m_pNextOpen = m_pOpenFiles;
        m_pOpenFiles = record;
    }
    // The header size doubles as the alignment, so it has to remain a power of two.
    void* header = Platform::AllocateAligned(m_nHeaderSize, m_nHeaderSize);
    if (header == nullptr)
        return;
    // Zeroed, so that a short file leaves no stale bytes in the fields.
    std::memset(header, 0, m_nHeaderSize);
    record->m_pStaging = header;
    record->m_eStaging = PackageRecord::Staging::HeaderBuffer;
    if (record->ReadAsync(header, 0, m_nHeaderSize, {this, &OnHeaderRead}) != 0)
    {
        FreeStaging(record);
        return;
    }
    // Counted only once the read is accepted, which is why the failure above frees the staging
    // without FailRead. The completion cannot run before this line, as it needs the alertable wait
    // in WaitForLoads.
    ++m_nPending;
    Trace(ReadEvent::HeaderIssued, record);
}

// Frees the staged buffer or object by the route that matches its origin, then resets to None, so
// a repeated call does nothing.
void PackageLoader::FreeStaging(PackageRecord* record)
{
    switch (record->m_eStaging)
    {
    case PackageRecord::Staging::None:
        break;
    case PackageRecord::Staging::HeaderBuffer:
    case PackageRecord::Staging::BodyHeap:
        Platform::Free(record->m_pStaging);
        break;
    case PackageRecord::Staging::BodyTempHeap:
        Platform::GetTempHeap().Free(record->m_pStaging);
        break;
    case PackageRecord::Staging::HeaderObject:
        DestroyHeaderObject(static_cast<Package*>(record->m_pStaging), m_Allocator);
        break;
    }
    record->m_pStaging = nullptr;
    record->m_eStaging = PackageRecord::Staging::None;
}

// For a read that was counted: gives back its count and frees what is staged. The record itself
// stays until WaitForLoads decides about it.
void PackageLoader::FailRead(PackageRecord* record)
{
    --m_nPending;
    FreeStaging(record);
}

void PackageLoader::Refuse(PackageRecord* record, const char* why)
{
    LogRefused(record, why);
    FailRead(record);
}

// Bridges the plain function pointer to the loader, which StartHeaderRead passed as the context.
void PackageLoader::OnHeaderRead(void* context, PackageRecord* record, uint32_t error, uint32_t bytes)
{
    static_cast<PackageLoader*>(context)->CompleteHeader(record, error, bytes);
}

void PackageLoader::OnBodyRead(void* context, PackageRecord* record, uint32_t error, uint32_t bytes)
{
    static_cast<PackageLoader*>(context)->CompleteBody(record, error, bytes);
}

// Checks the header, copies its fields out and issues the body read. A path that stops here gives
// the pending count back once, through Refuse or directly; the path that goes on leaves it to
// CompleteBody.
void PackageLoader::CompleteHeader(PackageRecord* record, uint32_t error, uint32_t bytes)
{
    Trace(ReadEvent::HeaderCompleted, record);
    const auto* header = static_cast<const uint8_t*>(record->m_pStaging);
    // The first failing test gives the reason. The length test stands before those that look at
    // the bytes, so neither the magic check nor AcceptPackage sees a header cut short before byte
    // 52.
    const char* refused = nullptr;
    if (record->GetFileSize() == 0)
        refused = "the file is empty";
    else if (error != 0 || record->m_eStaging != PackageRecord::Staging::HeaderBuffer)
        refused = "its header cannot be read";
    else if (bytes < kPackageHeaderFieldsEnd)
        refused = "the file is shorter than a package header";
    else if (!CheckPackageMagic(header))
        refused = "the file does not start with the package mark";
    else if (!record->m_pLibrary->AcceptPackage(header))
        refused = "its library does not take it";
    if (refused != nullptr)
    {
        Refuse(record, refused);
        return;
    }
    // The farthest field, at 48, ends at 48 + 4 = 52, the minimum length tested above. The values
    // are copied out now because FreeStaging frees the buffer they lie in.
    const uint32_t bigDataBase = ReadField<uint32_t>(header, 16);
    const uint32_t word48 = ReadField<uint32_t>(header, 48);
    const uint32_t bodyOffset = ReadField<uint32_t>(header, 8);
    const uint32_t bodySize = ReadField<uint32_t>(header, 12);
    FreeStaging(record);
    // The body must lie inside the file before anything is allocated for it.
    if (bodySize == 0 || uint64_t(bodyOffset) + bodySize > record->GetFileSize())
    {
        // The sum is taken in 64 bits: an offset of 0xFFFFFFF0 with a size of 0x20 would wrap to
        // 0x10 in 32 bits and seem to fit.
        LogRefused(record, bodySize == 0 ? "its header declares no body"
                                         : "the body its header declares lies outside the file");
        // The staging is already empty, so only the count is left to give back.
        --m_nPending;
        return;
    }
    record->m_nBigDataBase = bigDataBase;
    record->m_nHeaderWord48 = word48;
    record->m_nBodyOffset = bodyOffset;
    record->m_nBodySize = bodySize;

    // The temp heap is tried first and the aligned heap takes over when it returns null. The tag
    // must follow that choice, since FreeStaging uses it to pick the heap the buffer goes back to.
    void* body = Platform::GetTempHeap().Allocate(bodySize);
    PackageRecord::Staging staging = PackageRecord::Staging::BodyTempHeap;
    if (body == nullptr)
    {
        body = Platform::AllocateAligned(bodySize, 16);
        staging = PackageRecord::Staging::BodyHeap;
    }
    if (body == nullptr)
    {
        LogRefused(record, "no memory for its body");
        --m_nPending;
        return;
    }
    record->m_pStaging = body;
    record->m_eStaging = staging;
    // The count taken for the header read now stands for the body read.
    if (record->ReadAsync(body, bodyOffset, bodySize, {this, &OnBodyRead}) != 0)
    {
        Refuse(record, "its body cannot be read");
        return;
    }
    Trace(ReadEvent::BodyIssued, record);
}

// Turns the raw body into a Package and queues the record. On success the pending count is kept
// until WaitForLoads installs the package; on failure it is given back here.
void PackageLoader::CompleteBody(PackageRecord* record, uint32_t error, uint32_t bytes)
{
    Trace(ReadEvent::BodyCompleted, record);
    const bool isBody = record->m_eStaging == PackageRecord::Staging::BodyTempHeap ||
                        record->m_eStaging == PackageRecord::Staging::BodyHeap;
    // A short body is never read: the rest of the buffer would be stale bytes.
    if (error != 0 || !isBody || bytes != record->m_nBodySize)
    {
        Refuse(record, "its body cannot be read whole");
        return;
    }

    // The load fills a local buffer, so a body that fails leaves the package memory of the record
    // untouched.
    Platform::MemoryBuffer loaded;
    Serialization::CreatePackageMemoryBuffer(&loaded, &m_Allocator);
    Package* package = nullptr;
    std::string problem; // why the body failed, or the first field it loaded as null
    {
        // The body is freed right after: the load may convert its temp data where it lies.
        Serialization::PackageMemoryStream stream;
        stream.LendWritable(record->m_pStaging, record->m_nBodySize);
        Serialization::LoadResult result;
        Serialization::LoadPackageOwned(result, &m_Allocator, &stream, &loaded, nullptr);
        problem = Serialization::GetLastLoadError();
        if (result.object != nullptr && IsPackageType(result.type))
            package = static_cast<Package*>(result.object);
        else if (result.object != nullptr)
            m_Allocator.Free(result.object); // a root of another kind: nothing of ours to destroy
    }
    FreeStaging(record);

    if (package != nullptr)
    {
        const std::string path = Platform::Utf16ToUtf8(record->m_pPath != nullptr ? record->m_pPath : u"");
        if (!problem.empty())
            Platform::LogPrintf(u"ArtDef.log", " Package '%s': %s; it loads without it.\r\n", path.c_str(),
                                problem.c_str());
        // A body that loads may still declare blocks the file does not hold: the package loads,
        // and the big-data readers fail each such block when it is asked for.
        const std::string outside = DescribeBlocksOutsideFile(*package, record->m_nBigDataBase, record->GetFileSize());
        if (!outside.empty())
            Platform::LogPrintf(u"ArtDef.log",
                                " Package '%s': its %s; the file is cut short or its entries lie, and such blocks "
                                "are not read.\r\n",
                                path.c_str(), outside.c_str());
        // A record being reloaded still has its old package in m_PackageMemory, so the new memory
        // waits in m_IncomingMemory until the old header is destroyed.
        loaded.MoveTo(record->m_IncomingMemory);
        record->m_nMemoryFootprint = uint32_t(record->m_IncomingMemory.Capacity());
        record->m_pStaging = package;
        record->m_eStaging = PackageRecord::Staging::HeaderObject;
        record->m_pNext = nullptr;
        if (m_pQueueTail != nullptr)
            m_pQueueTail->m_pNext = record;
        else
            m_pQueueHead = record;
        // Appending at the tail makes WaitForLoads install packages in the order their bodies
        // completed.
        m_pQueueTail = record;
    }
    else
    {
        LogRefused(record, ("its body does not load as a package (" +
                            (problem.empty() ? std::string("damaged, or written for another version") : problem) + ")")
                               .c_str());
        --m_nPending;
    }
    Serialization::DestroyPackageMemoryBuffer(&loaded);
    ::new (&loaded) Platform::MemoryBuffer(); // its own destructor runs next
}

// Runs completions and installs queued packages until none is pending, then settles the records
// that got no package and links the libraries. With two reads pending and one refused, the count
// drops from 2 to 1 in the completion and to 0 at the install, which ends the loop.
void PackageLoader::WaitForLoads()
{
    while (m_nPending > 0)
    {
        // The alertable wait runs every completion queued so far (and the body reads they
        // issue); when it ran none and nothing is queued, nothing more can arrive.
        const bool ran = Platform::Sleep(0) == Platform::kWaitIoCompletion;
        if (!ran && m_pQueueHead == nullptr)
            break;
        while (PackageRecord* record = m_pQueueHead)
        {
            m_pQueueHead = record->m_pNext;
            if (m_pQueueHead == nullptr)
                m_pQueueTail = nullptr;
            record->m_pNext = nullptr;
            auto* package = static_cast<Package*>(record->m_pStaging);
            // Cleared without freeing, because the object passes to m_pHeaderObject below; a
            // pointer left here would let FreeStaging destroy it a second time.
            record->m_pStaging = nullptr;
            record->m_eStaging = PackageRecord::Staging::None;
            if (record->m_eState == PackageRecord::State::Reloading)
            {
                // The record stays with the library that first asked for it, which may not be
                // one of this pass's: it is linked again all the same, or it would lose the
                // package's names until its own next pass.
                AddPassLibrary(record->m_pLibrary);
                record->m_pLibrary->UnlinkPackage(record);
                // The old header goes before the memory its entries lie in.
                DestroyHeaderObject(record->m_pHeaderObject, m_Allocator);
            }
            else
                record->m_pLibrary->AddPackage(record);
            record->m_IncomingMemory.MoveTo(record->m_PackageMemory);
            record->m_pHeaderObject = package;
            record->m_eState = PackageRecord::State::Loaded;
            --m_nPending;
        }
    }
    // The early break can leave the count above zero, and the next pass must not wait for those
    // reads.
    m_nPending = 0;

    for (uint32_t i = 0; i < m_Records.Size();)
    {
        PackageRecord* record = m_Records[i].record;
        // Still Loading means that no package was ever installed, so there is nothing to keep. The
        // index stays after the erase, as in ReleaseUnlisted.
        if (record->m_eState == PackageRecord::State::Loading)
        {
            ReleaseRecord(record);
            m_Records.EraseOrdered(i);
            continue;
        }
        // Still Reloading means that the new read failed. The old header and its memory were not
        // replaced, so the record simply counts as loaded again.
        if (record->m_eState == PackageRecord::State::Reloading)
            record->m_eState = PackageRecord::State::Loaded;
        ++i;
    }

    // Linking comes last, when failed records are gone and the new packages are in place.
    for (PackageLibrary* library : m_Libraries)
        library->Link();
    m_Libraries.Clear();
}

// Walks with a pointer to the link itself, so removing the head needs no special case. A record
// that is not in the list changes nothing.
void PackageLoader::RemoveFromOpenFiles(PackageRecord* record)
{
    for (PackageRecord** link = &m_pOpenFiles; *link != nullptr; link = &(*link)->m_pNextOpen)
    {
        if (*link == record)
        {
            *link = record->m_pNextOpen;
            record->m_pNextOpen = nullptr;
            return;
        }
    }
}

void PackageLoader::CloseFiles()
{
    while (PackageRecord* record = m_pOpenFiles)
    {
        m_pOpenFiles = record->m_pNextOpen;
        record->m_pNextOpen = nullptr;
        record->CloseFile(1);
    }
}

// Takes a record apart and returns its slot. The caller must drop any row that names it, as that
// pointer is stale afterwards. The library is told first, while the package's entries still exist.
void PackageLoader::ReleaseRecord(PackageRecord* record, bool unlink)
{
    if (unlink)
    {
        if (record->m_eState == PackageRecord::State::Loaded || record->m_eState == PackageRecord::State::Reloading)
            record->m_pLibrary->UnlinkPackage(record);
        // Also runs for a record that is still Loading, which AddPackage may not have seen.
        record->m_pLibrary->RemovePackage(record);
    }
    // A record that is released while its file is open (a failed first load, or an unload in
    // the middle of a pass) closes it here.
    RemoveFromOpenFiles(record);
    record->CloseFile(1);
    record->CloseFile(0);
    // A completion still queued for it would otherwise name a freed record.
    for (PackageRecord** link = &m_pQueueHead; *link != nullptr; link = &(*link)->m_pNext)
    {
        if (*link == record)
        {
            *link = record->m_pNext;
            // The queue has no backward links, so the new tail is found by walking from the head;
            // an empty queue leaves it null.
            if (m_pQueueTail == record)
            {
                m_pQueueTail = nullptr;
                for (PackageRecord* r = m_pQueueHead; r != nullptr; r = r->m_pNext)
                    m_pQueueTail = r;
            }
            --m_nPending;
            break;
        }
    }
    // Header objects go before their memory: the staged one relies on m_IncomingMemory, which
    // ReturnRecord destroys, and the installed one on m_PackageMemory, released below.
    FreeStaging(record);
    DestroyHeaderObject(record->m_pHeaderObject, m_Allocator);
    record->m_pHeaderObject = nullptr;
    record->m_PackageMemory.Release();
    record->FreeBigDataBits();
    ReturnRecord(record);
}

void PackageLoader::UnloadAll()
{
    // ReleaseRecord leaves m_Records alone, so the loop can walk it; the rows hold stale pointers
    // until the Clear.
    for (const RecordRow& row : m_Records)
        ReleaseRecord(row.record);
    m_Records.Clear();
}

// Unlike the destructor, this unlinks records from their libraries, which must therefore still
// exist. Records are released before the pool blocks they live in, and the arrays before the arena
// that backs them.
void PackageLoader::Shutdown()
{
    CloseFiles();
    UnloadAll();
    m_Paths.Clear();
    m_Libraries.Clear();
    FreePoolBlocks();
    m_Records.Reset();
    m_Paths.Reset();
    m_Libraries.Reset();
    m_Arena.Release();
}

// Sums in 64 bits, because the 32-bit footprints of many records can pass 4 GB together.
uint64_t PackageLoader::GetMemoryFootprint() const
{
    uint64_t total = 0;
    for (const RecordRow& row : m_Records)
        total += row.record->m_nMemoryFootprint;
    return total;
}

void PackageLoader::SetSharedDataFolders(const SharedDataManager::FolderText* folders, uint32_t count)
{
    m_SharedData.SetFolders(folders, count);
}

void PackageLoader::HotloadSharedData(const SharedDataCallbacks& callbacks)
{
    m_SharedData.Hotload(callbacks);
}
} // namespace BLP

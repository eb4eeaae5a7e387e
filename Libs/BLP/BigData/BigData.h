#pragma once
// Reading big-data blocks of loaded packages on request. LoadBigData reads the blocks of each
// package in a few large spans through one double buffer and runs the callbacks in jobs;
// LoadBigDataDirect reads each block into the storage its entry already owns, with up to three
// reads in flight, and runs the callbacks on the calling thread. Both return when every
// callback has run. A block that does not lie wholly inside its package file fails.
#include <cstdint>

#include "Platform/File.h"

namespace Platform
{
class Allocator;
}

namespace BLP
{
class BigDataEntry;
class PackageRecord;

// result 0: the block's bytes are in the entry's storage for the duration of the call; any
// other value is the read's failure code and the storage must not be used.
using BigDataCallback = void (*)(void* context, BigDataEntry* entry, uint32_t result);

struct BigDataRequest
{
    void* context = nullptr;
    BigDataCallback callback = nullptr;
    BigDataEntry* entry = nullptr;
    PackageRecord* record = nullptr;
};

// Scratch state of the readers: copies of one record's files and where its big data starts.
// The copies never close anything; the record does.
struct BigDataReader
{
    Platform::File file0;
    int64_t file1Handle = -1;
    uint32_t bigDataBase = 0;
    uint64_t fileSize = 0;
};

// The span reader's failure code.
inline constexpr uint32_t kBigDataReadFailed = 1;

void LoadBigData(BigDataReader& reader, Platform::Allocator& allocator, BigDataRequest* requests, uint32_t count);
void LoadBigDataDirect(BigDataReader& reader, BigDataRequest* requests, uint32_t count);
// One record's requests, with its overlapped file open.
void ReadBigDataOverlapped(BigDataReader& reader, PackageRecord& record, BigDataRequest* run, uint32_t count);
} // namespace BLP

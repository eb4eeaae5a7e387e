#pragma once
// The header every queued record starts with, and the checked walk that dispatches a run
// of records through a descriptor table.
#include <cstddef>
#include <cstdint>

namespace Events
{

struct EventDescriptor;

struct EventRecordHeader
{
    uint32_t m_uSize;     // whole record, header included; a multiple of 16
    uint32_t m_uType;     // event number = descriptor index
    uint32_t m_uSequence; // GameCore records; 0 elsewhere
    uint32_t m_uZero;
};
static_assert(sizeof(EventRecordHeader) == 16);

constexpr uint32_t kRecordHeaderSize = 16;

// Why a walk passed over records; a walk logs each cause at most once to "Engine.log".
enum class WalkFault : uint32_t
{
    UnknownType = 0, // type past the table, or a descriptor without dispatch entry: skipped
    BadSize = 1,     // size 0, not a multiple of 16, or past the used bytes: ends the walk
};

// Logs one "Engine.log" line naming the system and the cause.
void ReportWalkFault(const char* systemName, WalkFault fault, uint32_t type, uint32_t size, uint32_t offset);

// Dispatches the records in [data, data + used): each record's payload (record + payloadOffset)
// goes to its descriptor's dispatch entry. Records whose type has no entry are skipped; a bad
// size ends the walk. Returns the size field of the last record visited, or used when none.
uint32_t WalkRecords(uint8_t* data, uint32_t used, uint32_t payloadOffset, EventDescriptor* descriptors, uint32_t slots,
                     const char* systemName);

// True when a record at offset with this header may be walked: a non-zero multiple of 16
// that ends inside used and covers its payload offset.
inline bool IsRecordSizeValid(uint32_t size, uint32_t offset, uint32_t used, uint32_t payloadOffset)
{
    return size != 0 && (size & 15u) == 0 && size >= payloadOffset && size <= used - offset;
}

} // namespace Events

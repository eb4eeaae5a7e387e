/*
 * Steps through a packed run of records by their own size fields, handing each payload to the
 * dispatch entry its type number selects. Since the next record is found only through the current
 * size, a bad size ends the walk, while an unknown type costs just that one record.
 */
#include "Events/Queues/EventRecord.h"

#include "Events/Core/DispatchClock.h"
#include "Events/Core/EventDescriptor.h"
#include "Platform/Log.h"

#include <cstring>
#include <utility>

namespace Events
{

void ReportWalkFault(const char* systemName, WalkFault fault, uint32_t type, uint32_t size, uint32_t offset)
{
    DispatchWalk::Interrupt();
    if (fault == WalkFault::UnknownType)
        Platform::LogLinePrintf(u"Engine.log",
                                " %s: skipped a queued record of unregistered event type %u (size %u)\r\n", systemName,
                                type, size);
    else
        Platform::LogLinePrintf(
            u"Engine.log", " %s: queued record of type %u has bad size %u at offset %u; rest of the queue dropped\r\n",
            systemName, type, size, offset);
}

uint32_t WalkRecords(uint8_t* data, uint32_t used, uint32_t payloadOffset, EventDescriptor* descriptors, uint32_t slots,
                     const char* systemName)
{
    uint32_t last = used;
    uint32_t offset = 0;
    bool skipped = false;
    const DispatchWalk walk;
    while (offset + kRecordHeaderSize <= used)
    {
        EventRecordHeader header;
        std::memcpy(&header, data + offset, sizeof header);
        // With used 96 and offset 64, a size of 48 fails because only 32 bytes remain.
        if (!IsRecordSizeValid(header.m_uSize, offset, used, payloadOffset))
        {
            ReportWalkFault(systemName, WalkFault::BadSize, header.m_uType, header.m_uSize, offset);
            break;
        }
        last = header.m_uSize;
        EventDescriptor* descriptor = header.m_uType < slots ? &descriptors[header.m_uType] : nullptr;
        // The exchange returns the earlier flag, so only the first unregistered record of a walk
        // is logged.
        if (descriptor && descriptor->m_pfnDispatch)
            descriptor->m_pfnDispatch(data + offset + payloadOffset, descriptor);
        else if (!std::exchange(skipped, true))
            ReportWalkFault(systemName, WalkFault::UnknownType, header.m_uType, header.m_uSize, offset);
        // Uses the copied header, so the step does not depend on what a listener did to the
        // record.
        offset += header.m_uSize;
    }
    return last;
}

} // namespace Events

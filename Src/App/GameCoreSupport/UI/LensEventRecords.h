#pragma once
// Record reservations of the serial lens events for the UI's lens code: each reserves a record
// of its event in the serial queue and prepares the payload the way the lens code expects it.
#include <cstdint>

#include "Events/Queues/Reservation.h"

namespace LensEventRecords
{
// The payload of a new record of the lens event with that id (20 to 28), prepared; empty when
// the current half of the serial queue is full or the id is no lens event.
Events::Reservation<void> Reserve(uint32_t eventId);
// The record size of the lens event with that id; 0 for another id.
uint32_t GetRecordSize(uint32_t eventId);
} // namespace LensEventRecords

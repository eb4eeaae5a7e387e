#pragma once
// Posting the UI tables' records: reserve a record in the current write half of the event's
// queue, copy the payload bytes in, commit. When the half is full the record is dropped
// without writing anything and false comes back. Callers read all their arguments before
// posting: a script error raised between reserve and commit would commit a half-filled record.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Serial.h"

namespace App::UIPost
{
// A local-machine record of a type that may have no registered name (size includes the
// 16-byte header).
bool LocalMachine(uint32_t type, uint32_t recordSize, const void* payload, size_t size);
bool Serial(uint32_t type, uint32_t recordSize, const void* payload, size_t size);

template <typename E> bool Post(const void* payload, size_t size)
{
    static_assert(E::kRecordSize >= 16);
    if (size > E::kRecordSize - 16)
        return false;
    auto record = E::SystemType::Reserve(E::kRecordSize, E::kNumber);
    if (!record)
        return false;
    if (size)
        std::memcpy(record.Get(), payload, size);
    return true;
}
// A record whose payload is all zeros.
template <typename E> bool Post()
{
    return Post<E>(nullptr, 0);
}
} // namespace App::UIPost

#pragma once
// The head of a record the sample library saves with a game: a magic of eight characters first.
// Nothing to read is no record; a short head or another record's magic is a bad one.
#include <cstdint>
#include <cstring>

#include "GameCore/GameContext.h"

namespace SampleSaves
{
// 1 with the head read, 0 when there is no record, -1 when the head is not this record's.
template <class Head> int32_t ReadRecordHead(GameCore::IStateInput* input, Head& head, const char (&magic)[8])
{
    if (!input)
        return 0;
    const uint64_t got = input->Read(&head, sizeof head);
    if (got == 0)
        return 0;
    return got == sizeof head && std::memcmp(head.magic, magic, sizeof head.magic) == 0 ? 1 : -1;
}
} // namespace SampleSaves

#pragma once
// The kit's bank files: little-endian "VSB1", version 1, bank id, event count, then per event
// {event id, duration in ms, flags, tone in Hz}, all uint32. A stop event plays nothing: its
// tone field holds the id of the event whose voices it ends on the game object it is posted on.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace SoundEngine
{
constexpr uint32_t kBankEventMusic = 1; // a user cue at the end
constexpr uint32_t kBankEventLoop = 2;
constexpr uint32_t kBankEventStop = 4;

struct BankEvent
{
    uint32_t eventId;
    uint32_t durationMs;
    uint32_t flags;
    uint32_t toneHz;
};

struct Bank
{
    uint32_t id = 0;
    std::vector<BankEvent> events;
};

// False for anything but a whole, well-formed bank of this size.
bool ParseBank(const void* data, size_t size, Bank& out);
} // namespace SoundEngine

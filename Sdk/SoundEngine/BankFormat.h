#pragma once
// The kit's bank files: little-endian "VSB1", version, bank id, event count, then per event
// {event id, duration in ms, flags, tone in Hz}, all uint32. Version 2 adds a fifth word per
// event, its count of recorded frames, and after the table each event's frames in table order
// (signed 16-bit mono at the kit's rate); an event with frames plays them instead of its tone.
// A stop event plays nothing: its tone field holds the id of the event whose voices it ends
// on the game object it is posted on.
#include <cstddef>
#include <cstdint>
#include <memory>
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
    // Shared with the voices that play them, so unloading the bank mid-block frees nothing in use.
    std::shared_ptr<const std::vector<int16_t>> samples = nullptr;
};

struct Bank
{
    uint32_t id = 0;
    std::vector<BankEvent> events;
};

// False for anything but a whole, well-formed bank of this size.
bool ParseBank(const void* data, size_t size, Bank& out);
} // namespace SoundEngine

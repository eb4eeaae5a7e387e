#pragma once
// One JSON object per engine call: call, object, ids, values, position, audio time.
#include <cstdint>
#include <initializer_list>
#include <string>

namespace SoundEngine
{
struct JournalEntry
{
    const char* call;
    bool hasObject = false;
    uint64_t object = 0;
    std::initializer_list<uint64_t> ids = {};
    std::initializer_list<double> values = {};
    const float* position = nullptr; // three floats, engine axes
    const char* text = nullptr;
};

std::string FormatJournalLine(const JournalEntry& entry, double audioTimeMs);

// Writes to the file that AUREVANT_AUDIO_JOURNAL names (opened on first use) and to the
// in-memory lines when tests keep them.
void WriteJournal(const JournalEntry& entry, double audioTimeMs);
} // namespace SoundEngine

#pragma once
// The frame's submitted command sets, in submission order: 2048 entries taken with one
// atomic increment each, so any thread may submit.
#include <cstdint>

#include "Graphics/CommandRecords.h"

namespace Graphics
{

class SubmissionList
{
public:
    static constexpr uint32_t kCapacity = 2048;

    // False (nothing written, the refusal counted) when the frame's entries are used up.
    static bool Add(const CommandSet* set, CommandStream* stream);
    static uint32_t GetCount();
    static const SubmissionEntry* GetEntries();
    // Submissions refused this frame.
    static uint32_t GetRefusedCount();
    // Removes the entries drop() picks, keeping the order of the rest (main thread, with no
    // submission running); the entry after the last kept one loses its set. The number removed.
    static uint32_t RemoveEntries(bool (*drop)(const SubmissionEntry& entry));
    // Frame end: one line when sets were refused, then an empty list.
    static void EndFrame();
};

} // namespace Graphics

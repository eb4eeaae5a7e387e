#pragma once
// Stand-in: the dispatch queue as far as the command handlers use it. It records each queued
// outcome; delivery to the caller's dispatcher comes with the full queue.
#include <cstdint>

#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/Vector.h"

namespace tamber {

class Container;

class DispatchCommand : public StaticSingleton<DispatchCommand> {
public:
    struct Outcome {
        int32_t commandId = 0;
        int32_t result = 0;
        Container* resultContainer = nullptr;
    };

    void addCommand(int32_t commandId, int32_t result, Container* resultContainer);
    uint64_t pendingCount();
    // The outcome queued i-th (oldest first); clear empties the queue.
    Outcome outcome(uint64_t index);
    void clear();

private:
    CriticalSection lock;
    vector<Outcome> outcomes;
};

} // namespace tamber

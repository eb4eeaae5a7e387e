#pragma once
// Stand-in: the outcomes the API command handlers produce, recorded in order until the APIs
// register dispatchers and post them to the dispatch queue.
#include <cstdint>

#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/Vector.h"

namespace tamber {

class Container;

class CommandOutcomes : public StaticSingleton<CommandOutcomes> {
public:
    struct Outcome {
        int32_t commandId = 0;
        int32_t result = 0;
        Container* resultContainer = nullptr;
    };

    void addCommand(int32_t commandId, int32_t result, Container* resultContainer);
    uint64_t pendingCount();
    // The outcome recorded i-th (oldest first); clear empties the record.
    Outcome outcome(uint64_t index);
    void clear();

private:
    CriticalSection lock;
    vector<Outcome> outcomes;
};

} // namespace tamber

#pragma once
// Stand-in: the outcomes of commands run through a command table (CommandTable.h), recorded
// in order. The APIs register dispatch handlers and post their results to the dispatch queue
// (DispatchCommand.h) instead; no API runs a command table.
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

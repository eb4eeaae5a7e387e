#include "Tamber/Framework/CommandOutcomes.h"

namespace tamber {

void CommandOutcomes::addCommand(int32_t commandId, int32_t result, Container* resultContainer)
{
    ScopedLock hold(lock);
    outcomes.push(Outcome{commandId, result, resultContainer});
}

uint64_t CommandOutcomes::pendingCount()
{
    ScopedLock hold(lock);
    return outcomes.getSize();
}

CommandOutcomes::Outcome CommandOutcomes::outcome(uint64_t index)
{
    ScopedLock hold(lock);
    return index < outcomes.getSize() ? outcomes[index] : Outcome{};
}

void CommandOutcomes::clear()
{
    ScopedLock hold(lock);
    outcomes.setCapacity(0);
}

} // namespace tamber

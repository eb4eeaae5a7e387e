#include "Tamber/Framework/DispatchCommand.h"

namespace tamber {

void DispatchCommand::addCommand(int32_t commandId, int32_t result, Container* resultContainer)
{
    ScopedLock hold(lock);
    outcomes.push(Outcome{commandId, result, resultContainer});
}

uint64_t DispatchCommand::pendingCount()
{
    ScopedLock hold(lock);
    return outcomes.getSize();
}

DispatchCommand::Outcome DispatchCommand::outcome(uint64_t index)
{
    ScopedLock hold(lock);
    return index < outcomes.getSize() ? outcomes[index] : Outcome{};
}

void DispatchCommand::clear()
{
    ScopedLock hold(lock);
    outcomes.setCapacity(0);
}

} // namespace tamber

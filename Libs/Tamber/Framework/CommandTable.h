#pragma once
// A command table: rows indexed by command id, each with the name its queue logs and the
// operation on the API object (none for commands the handler runs itself). The tables are
// constant, so the command thread reads them without a lock.
#include <cstddef>
#include <cstdint>

#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/Logger.h"

namespace tamber {

class Container;

// What a command handler answers: handled, or an id it does not know.
inline constexpr int32_t kCommandHandled = 10002;
inline constexpr int32_t kCommandUnhandled = 10001;
// The result queued back for a command that came without its parameters.
inline constexpr int32_t kResultMissingParameters = -103;

template <typename Operation> struct CommandRow {
    int32_t id;
    const char* name;
    Operation handler;
};

// The queued command whose outcome goes back to the caller: through the API's dispatcher
// unless the caller asked for none (queueResult false).
struct TableCommand {
    uint32_t flags = 0;
    int32_t requestId = 0;
    int32_t dispatcherId = 0;
    Container* params = nullptr;
    void* results = nullptr;
    DispatchCommand::Callback callback = nullptr;
    bool queueResult = true;
};

// Runs a command through its row (run is given the row's operation) and queues the outcome on
// the dispatch queue; ids past the table log the unhandled line (one %d for the id) at level 3.
template <typename Operation, size_t N, typename Run>
int32_t runTableCommand(const CommandRow<Operation> (&table)[N], int32_t id, const TableCommand& command, Run&& run,
                        const char* unhandledLine)
{
    if (id < 0 || static_cast<size_t>(id) >= N) {
        Logger::log(3, unhandledLine, id);
        return kCommandUnhandled;
    }
    const CommandRow<Operation>& row = table[id];
    if (row.handler == nullptr)
        return kCommandHandled;
    const int32_t outcome = command.params != nullptr ? run(row.handler) : kResultMissingParameters;
    if (command.queueResult)
        DispatchCommand::GetInstance().addCommand(command.flags, id, 1, command.dispatcherId, command.requestId,
                                                  outcome, true, command.results, command.callback);
    return kCommandHandled;
}

} // namespace tamber

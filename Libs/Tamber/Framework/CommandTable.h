#pragma once
// A command table: rows indexed by command id, each with the name its queue logs and the
// handler on the API object (none for commands the handler runs itself). The tables are
// constant, so the command thread reads them without a lock.
#include <cstddef>
#include <cstdint>

#include "Tamber/Framework/CommandOutcomes.h"
#include "Tamber/Framework/Logger.h"

namespace tamber {

class Container;

// What a command handler answers: handled, or an id it does not know.
inline constexpr int32_t kCommandHandled = 10002;
inline constexpr int32_t kCommandUnhandled = 10001;
// The result queued back for a command that came without its parameters.
inline constexpr int32_t kResultMissingParameters = -103;

template <typename Api> struct CommandRow {
    int32_t id;
    const char* name;
    int32_t (Api::*handler)(Container* params, Container* result);
};

// Runs a command through its row and queues the outcome; ids past the table log the
// unhandled line (which holds one %d for the id) at level 3.
template <typename Api, size_t N>
int32_t runTableCommand(Api& api, const CommandRow<Api> (&table)[N], int32_t id, Container* params, Container* result,
                        const char* unhandledLine)
{
    if (id < 0 || static_cast<size_t>(id) >= N) {
        Logger::log(3, unhandledLine, id);
        return kCommandUnhandled;
    }
    const CommandRow<Api>& row = table[id];
    if (row.handler == nullptr)
        return kCommandHandled;
    const int32_t outcome = params != nullptr ? (api.*row.handler)(params, result) : kResultMissingParameters;
    CommandOutcomes::GetInstance().addCommand(id, outcome, result);
    return kCommandHandled;
}

} // namespace tamber

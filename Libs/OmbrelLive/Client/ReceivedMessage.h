#pragma once
// A message as the client's dispatch hands it to a reply handler: its payload container, empty
// when the message carried none.
#include "OmbrelLive/Core/Variables.h"

#include <memory>

namespace OmbrelLive
{
struct ReceivedMessage
{
    std::shared_ptr<Variables> vars;

    // True when a container is set and holds at least one variable.
    static bool HasVars(const ReceivedMessage& message) { return message.vars && message.vars->Count() > 0; }
};
} // namespace OmbrelLive

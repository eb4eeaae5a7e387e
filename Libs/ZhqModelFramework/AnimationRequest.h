#pragma once
// The animation request posted to model instances is the model runtime's play request:
// target and source state hashes, the fade, the ordinal, the chance value, the start delay and
// the flags (own fade, own loop, loop and the rest). Callers use "ANY" as the source to accept
// any current state.
#include "ZhqModelFramework/ModelInstanceCommands.h"

namespace ZhqModelFramework
{
using AnimationRequest = ModelPlayRequest;
} // namespace ZhqModelFramework

/*
 * Maps a combat animation state to its name through one table indexed by the state's value, either
 * as a raw literal or as an interned name built from the same table.
 */
#include "App/Simulation/CombatNames.h"

#include "Types/String/GlobalNameTable.h"

#include <iterator>

namespace CombatNames
{
namespace
{
// Entries follow the order of State; the size check below catches a missing name, not two swapped
// ones.
constexpr const char* kLiterals[] = {
    "ATTACK",          "BACKWARD", "DEATH",        "DODGE",   "FORWARD",    "IDLE",
    "IDLE_COMBAT",     "REACT",    "REACT_RANGED", "RUN",     "RUN_COMBAT", "RUN_COMBAT_START",
    "RUN_COMBAT_STOP", "TURN_L",   "TURN_R",       "VICTORY",
};
static_assert(std::size(kLiterals) == static_cast<size_t>(State::kCount));
} // namespace

const char* StateLiteral(State state)
{
    const auto index = static_cast<size_t>(state);
    return index < std::size(kLiterals) ? kLiterals[index] : nullptr;
}

const String::Global& StateName(State state)
{
    static const String::GlobalNameTable names(kLiterals);
    return names.At(static_cast<size_t>(state));
}
} // namespace CombatNames

#include "App/Simulation/CombatNames.h"

#include <array>

namespace CombatNames
{
namespace
{
constexpr const char* kLiterals[] = {
    "ATTACK",   "BACKWARD",   "DEATH",           "DODGE",          "FORWARD", "IDLE",   "IDLE_COMBAT", "REACT",
    "REACT_RANGED", "RUN",    "RUN_COMBAT",      "RUN_COMBAT_START", "RUN_COMBAT_STOP", "TURN_L", "TURN_R", "VICTORY",
};
static_assert(std::size(kLiterals) == static_cast<size_t>(State::kCount));

using NameArray = std::array<String::Global, std::size(kLiterals)>;

NameArray MakeNames()
{
    NameArray names;
    for (size_t i = 0; i < names.size(); ++i)
        names[i].Set(kLiterals[i]);
    return names;
}
} // namespace

const char* StateLiteral(State state)
{
    const auto index = static_cast<size_t>(state);
    return index < std::size(kLiterals) ? kLiterals[index] : nullptr;
}

const String::Global& StateName(State state)
{
    static const NameArray names = MakeNames();
    static const String::Global empty;
    const auto index = static_cast<size_t>(state);
    return index < names.size() ? names[index] : empty;
}
} // namespace CombatNames

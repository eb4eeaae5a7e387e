/*
 * Turns an animation state into its name, a plain literal or a String::Global, by indexing with
 * the enum value.
 */
#include "Graphics/WorldView/UnitAnimationNames.h"

#include <array>

namespace
{
// The order must follow the enumerators, since the assertion below compares only the counts.
constexpr const char* kLiterals[] = {"DEATH", "IDLE", "IDLE_COMBAT", "RUN", "RUN_START", "RUN_STOP", "SPAWN"};
static_assert(std::size(kLiterals) == static_cast<size_t>(UnitAnimationState::kCount));

using NameArray = std::array<String::Global, std::size(kLiterals)>;

NameArray MakeNames()
{
    NameArray names;
    for (size_t i = 0; i < names.size(); ++i)
        names[i].Set(kLiterals[i]);
    return names;
}
} // namespace

const char* UnitAnimationLiteral(UnitAnimationState state)
{
    // A state equal to kCount, here 7, is already out of range and gives null.
    const auto index = static_cast<size_t>(state);
    return index < std::size(kLiterals) ? kLiterals[index] : nullptr;
}

const String::Global& UnitAnimationName(UnitAnimationState state)
{
    static const NameArray names = MakeNames();
    static const String::Global empty;
    const auto index = static_cast<size_t>(state);
    return index < names.size() ? names[index] : empty;
}

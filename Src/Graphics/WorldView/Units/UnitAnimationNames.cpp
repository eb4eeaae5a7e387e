/*
 * Maps each animation state to its literal and its interned name through one table indexed by the
 * enum value. The table must follow the enumeration's order; the assert checks only the count.
 */
#include "Graphics/WorldView/Units/UnitAnimationNames.h"

#include "Types/String/GlobalNameTable.h"

#include <iterator>

namespace
{
constexpr const char* kLiterals[] = {"DEATH", "IDLE", "IDLE_COMBAT", "RUN", "RUN_START", "RUN_STOP", "SPAWN"};
static_assert(std::size(kLiterals) == static_cast<size_t>(UnitAnimationState::kCount));
} // namespace

const char* UnitAnimationLiteral(UnitAnimationState state)
{
    const auto index = static_cast<size_t>(state);
    return index < std::size(kLiterals) ? kLiterals[index] : nullptr;
}

const String::Global& UnitAnimationName(UnitAnimationState state)
{
    static const String::GlobalNameTable names(kLiterals);
    return names.At(static_cast<size_t>(state));
}

/*
 * Turns one list of names into matching declarations, so that a builder and its handler constant
 * cannot drift apart in spelling. The list takes a macro as its argument and applies it to each
 * name; the header does this once itself, to declare the functions. The macro for the constants is
 * left for the including code to pass to the same list. The builders share one signature, which
 * lets a single function pointer type refer to them all.
 */
#pragma once
// Builders of the message kinds whose events need answers from the game: each asks the game,
// hands the generic walk the values of its Built arguments in row order, and lets it post.
// Kinds of one shape share a builder. Internal to the bridge.
#include <cstdint>

// Declared at global scope on purpose: moved into GameCore, it would name a different type and the
// builder signatures would change with it.
struct GameMessage;

namespace Data
{
// A forward declaration is enough because the builders take the map by pointer; code that reads
// the map needs the full definition.
class TypedVariantMap;
}

namespace GameCore
{
struct MessageKindRow;

// A name added here gets a declaration at once, but still needs a function body with the same
// signature, or linking fails when its handler is used. Entries have no separators because the
// applied macros supply their own semicolons. Each line but the last must end in a backslash, and
// a // comment inside the list would swallow the entries after it.
#define GAMECORE_MESSAGE_BUILDERS(X)                                                                                   \
    X(Combat)                                                                                                          \
    X(Diplomacy)                                                                                                       \
    X(UnitVisibility)                                                                                                  \
    X(Visibility)                                                                                                      \
    X(PlayerValues)                                                                                                    \
    X(UnitMoveComplete)                                                                                                \
    X(PlotOwnership)                                                                                                   \
    X(PlotAppeal)                                                                                                      \
    X(Resource)                                                                                                        \
    X(PlotTypeVisibility)                                                                                              \
    X(CityPlacement)                                                                                                   \
    X(CityPopulation)                                                                                                  \
    X(CityProductionCompleted)                                                                                         \
    X(Improvement)                                                                                                     \
    X(ImprovementVisibility)                                                                                           \
    X(UnitAddedToMap)                                                                                                  \
    X(UnitActivity)                                                                                                    \
    X(UnitExperience)                                                                                                  \
    X(NaturalWonder)                                                                                                   \
    X(Route)                                                                                                           \
    X(DistrictRecord)                                                                                                  \
    X(DistrictChanged)                                                                                                 \
    X(DistrictRemoved)                                                                                                 \
    X(DistrictCombat)                                                                                                  \
    X(DistrictDamage)                                                                                                  \
    X(DistrictVisibility)                                                                                              \
    X(DistrictBuildingRestore)                                                                                         \
    X(BuildingAdded)                                                                                                   \
    X(BuildingRemoved)                                                                                                 \
    X(BuildingVisibility)                                                                                              \
    X(BuildingChanged)                                                                                                 \
    X(GreatWorkCreated)                                                                                                \
    X(NationalPark)                                                                                                    \
    X(NationalParkVisibility)

// Pastes the name after Build, so X(Combat) becomes void BuildCombat(...). The parameter list has
// to stay in step with MessageKindHandler, since the constants below take the address of these
// functions.
#define GAMECORE_BUILDER_DECLARE(name)                                                                                 \
    void Build##name(const MessageKindRow& row, uint32_t messageType, const GameMessage* record,                       \
                     const Data::TypedVariantMap* map);
// For Combat this yields kHandlerCombat = &BuildCombat. Expand it inside GameCore, after
// MessageKindHandler is declared, so that both names resolve. A constexpr at namespace scope has
// internal linkage, so several source files can expand it without clashing symbols, but a name
// listed twice would be a redefinition.
#define GAMECORE_BUILDER_CONSTANT(name) constexpr MessageKindHandler kHandler##name = &Build##name;

// Must stay inside the namespace, because the macro writes unqualified names and the functions
// become members of whichever scope it expands in.
GAMECORE_MESSAGE_BUILDERS(GAMECORE_BUILDER_DECLARE)
} // namespace GameCore

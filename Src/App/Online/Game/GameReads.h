#pragma once
// What the game telemetry reads of the running game: the game context (replaceable by tests),
// type names by index, fixed-point values and bounded texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "App/GameCoreSupport/Host/MessageBridge/GameQueries.h"

namespace GameCore
{
class GameContext;
class ITypeNames;
} // namespace GameCore

namespace OnlineGame
{
// The game context with one reference, empty without a gameplay library.
GameCore::GameRef AcquireGameContext();
// Tests hand their own context in place of the library's; null restores the library's.
using GameContextSource = GameCore::GameContext* (*)();
void SetGameContextSourceForTests(GameContextSource source);

// The gameplay library's 24.8 fixed-point value as a float.
float FixedToFloat(int32_t value);

// The longest text a record slot keeps, cut at a character boundary.
inline constexpr size_t kMaxRecordText = 254;
// `text` cut to at most `limit` bytes without splitting a UTF-8 character.
std::string CutText(const char* text, size_t limit = kMaxRecordText);

// The type name of a type index, cut for a record; false for a negative index or one the
// library names no type for.
bool LookUpTypeName(GameCore::ITypeNames* names, int32_t index, std::string& name);

// A player's text id: the publisher account's player id for the local player, sixteen zeros
// and the id in sixteen hexadecimal digits for any other.
std::string PlayerTextId(int32_t playerId, bool isLocal);
} // namespace OnlineGame

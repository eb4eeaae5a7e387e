#pragma once
// Reads of the library's typed-map cells. The maps come from outside the program: a cell of
// an unexpected kind or size reads as absent and never makes a read past its value.
#include <cstdint>

#include "App/GameCoreSupport/Host/MessageBridge/GameMessage.h"

namespace Data
{
class TypedVariant;
class TypedVariantMap;
} // namespace Data

namespace GameCore
{
// The library's kind for a game-object reference: 8 bytes held out of line.
inline constexpr uint16_t kComponentReferenceKind = 1024;

// The 32-bit integer of a bool, int, uint, char, int64 or uint64 cell held inline; else 0.
int32_t ReadCellInt(const Data::TypedVariant& cell);
// True for a non-zero inline bool/char byte or int/uint, or a non-null int64/uint64 value.
bool ReadCellBool(const Data::TypedVariant& cell);
// A whole reference: kind 1024 with at least 8 bytes out of line, or an inline int64/uint64
// holding the 8 bytes. False (reference untouched) for anything else.
bool ReadCellComponent(const Data::TypedVariant& cell, ComponentID* reference);

// The same for a key of a map; an absent key or a null map reads as 0 / false.
int32_t ReadParameterInt(const Data::TypedVariantMap* map, uint32_t key);
bool ReadParameterBool(const Data::TypedVariantMap* map, uint32_t key);
// Only kind 1024 out of line counts here (the notification handlers' rule).
bool ReadParameterReference(const Data::TypedVariantMap* map, uint32_t key, ComponentID* reference);
} // namespace GameCore

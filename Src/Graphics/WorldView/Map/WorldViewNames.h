#pragma once
// The names of WorldViewNames.def as compile-time name hashes, one namespace per reader
// (WorldViewNames::Unit::kRoot), and the table of every row for checks and dumps.
#include "Platform/TextHash.h"

#include <cstdint>

namespace WorldViewNames
{
#define WORLDVIEW_NAME(reader, constant, literal)                                                                      \
    namespace reader                                                                                                   \
    {                                                                                                                  \
    inline constexpr uint32_t constant = Platform::HashStringConstexpr(literal);                                       \
    }
#include "Graphics/WorldView/Map/WorldViewNames.def"
#undef WORLDVIEW_NAME

// The unit model's hit locations in order.
inline constexpr uint32_t kUnitHitLocations[8] = {
    Unit::kHitLocation1, Unit::kHitLocation2, Unit::kHitLocation3, Unit::kHitLocation4,
    Unit::kHitLocation5, Unit::kHitLocation6, Unit::kHitLocation7, Unit::kHitLocation8,
};

// A new model instance's animation request: its state and second name.
struct AnimationRequest
{
    uint32_t state;
    uint32_t name;
};
inline constexpr AnimationRequest kClutterRequest = {Clutter::kIdle, Clutter::kAny};
inline constexpr AnimationRequest kDynamicObjectRequest = {DynamicObject::kIdle, DynamicObject::kAny};
inline constexpr AnimationRequest kNaturalWonderRequest = {NaturalWonder::kIdle, NaturalWonder::kAny};
inline constexpr AnimationRequest kUnitRequest = {Unit::kIdle, Unit::kAny};
inline constexpr AnimationRequest kVisualEffectRequest = {VisualEffect::kIdle, VisualEffect::kAny};

struct NameRow
{
    const char* reader;
    const char* literal;
    uint32_t hash;
};
inline constexpr NameRow kRows[] = {
#define WORLDVIEW_NAME(reader, constant, literal) {#reader, literal, reader::constant},
#include "Graphics/WorldView/Map/WorldViewNames.def"
#undef WORLDVIEW_NAME
};
} // namespace WorldViewNames

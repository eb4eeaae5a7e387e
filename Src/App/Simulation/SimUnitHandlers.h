#pragma once
// The handler set through which the unit simulation asks and instructs the unit visuals: 24
// delegates of an object and a function, called with the object first. A delegate counts as
// present when either pointer is set; one without a function is never called.
#include "App/Simulation/SimUnitRecords.h"

#include <cstdint>
#include <vector>

namespace AppSimulation
{
template <class Result, class... Args> struct SimUnitDelegate
{
    using Function = Result (*)(void* object, Args...);
    void* object = nullptr;
    Function function = nullptr;

    bool Present() const { return object != nullptr || function != nullptr; }
    bool Callable() const { return function != nullptr; }
    Result operator()(Args... args) const { return function(object, args...); }
};

struct SimUnitHandlers
{
#define SIM_UNIT_SLOT(slot, name, result, ...) SimUnitDelegate<result, __VA_ARGS__> name;
#include "App/Simulation/SimUnitHandlerSlots.def"
#undef SIM_UNIT_SLOT
};

inline constexpr uint32_t kSimUnitHandlerSlots = 24;
} // namespace AppSimulation

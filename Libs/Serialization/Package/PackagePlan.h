#pragma once
// Cached per-type plans: which fields of a type need work when it is read from or written to
// a package. Steps sit in the manager's one flat table; a step with a null field ends a list.
#include <cstdint>

#include "Serialization/Handler.h"

namespace Reflection
{
struct TypeInfo;
struct FieldInfo;
} // namespace Reflection

namespace Serialization
{
struct ReaderPlan;
struct WriterPlan;

// -1: nothing to do; -2: only the custom handler (or, for reader plans, the virtual table).
inline constexpr int32_t kPlanNothing = -1;
inline constexpr int32_t kPlanHandlerOnly = -2;

struct PlanStep
{
    enum Kind : uint32_t
    {
        kReadHandler,
        kWriteHandler,
        kWriterPlan,
        kReaderPlan
    };
    const Reflection::FieldInfo* field = nullptr;
    Kind kind = kReadHandler;
    Handler handler;
    const void* plan = nullptr; // ReaderPlan or WriterPlan for nested steps
    uint32_t offset = 0;        // of the handled bytes within the planned object (flat runs)
};

struct ReaderPlan
{
    const void* operations;
    const Reflection::TypeInfo* type;
    Handler handler;
    int32_t handlerStart;
    int32_t nestedStart;
    // With steps (starts of 0): the handler and nested runs, each closed by an empty step.
    const PlanStep* handlerSteps;
    const PlanStep* nestedSteps;
    // The same work as one run of handler calls at offsets, when no nested object sets a
    // virtual table of its own: null otherwise. Its steps run in the order of the two runs.
    const PlanStep* flatSteps;
};

struct WriterPlan
{
    Handler handler;
    int32_t handlerStart;
    int32_t nestedStart;
    const PlanStep* handlerSteps;
    const PlanStep* nestedSteps;
};
} // namespace Serialization

// Target names and the five target predicates, all read from one table.
#include "ShaderCompiler/ShaderCompiler.h"

#include "ShaderCompiler/Diagnostics/Messages.h"

namespace VYK
{
namespace
{

// U reads as false just as N does, but Ask prints a message for it first.
enum Answer : uint8_t
{
    N, // false, silently
    Y, // true
    U, // the predicate does not know the target
};

// Column numbers into TargetRow::answers, so this order must match the one in which TARGET_ROW
// fills the braces: hlsl, glsl, gles2, mantle, metal. kPredicateCount stays last because it sizes
// that array.
enum Predicate
{
    kHlsl,
    kGlsl,
    kGles2,
    kMantle,
    kMetal,
    kPredicateCount,
};

struct TargetRow
{
    Target target;
    const char* name;
    Answer answers[kPredicateCount];
};

constexpr TargetRow kTargets[] = {
#define TARGET_ROW(suffix, name, hlsl, glsl, gles2, mantle, metal)                                                     \
    {TARGET_##suffix, name, {hlsl, glsl, gles2, mantle, metal}},
#include "ShaderCompiler/Driver/Targets.def"
#undef TARGET_ROW
};

// The table is indexed by target value.
constexpr bool RowsInValueOrder()
{
    for (int32_t i = 0; i < static_cast<int32_t>(sizeof(kTargets) / sizeof(kTargets[0])); ++i)
        if (kTargets[i].target != i)
            return false;
    return true;
}
// Stops the build when a row is out of place: FindTarget indexes without comparing, so two swapped
// rows would answer for each other.
static_assert(RowsInValueOrder());

const TargetRow* FindTarget(Target target)
{
    // A negative value becomes a huge unsigned one, so the single comparison below rejects both
    // ends of the range.
    const auto value = static_cast<uint32_t>(target);
    return value < sizeof(kTargets) / sizeof(kTargets[0]) ? &kTargets[value] : nullptr;
}

void PrintUnimplemented()
{
    Printf("UNIMPLEMENTED TARGET!\n");
}

bool Ask(Target target, Predicate predicate)
{
    const TargetRow* row = FindTarget(target);
    // A target outside the table counts as U: the message is printed and the caller gets false.
    const Answer answer = row ? row->answers[predicate] : U;
    if (answer == U)
        PrintUnimplemented();
    return answer == Y;
}

} // namespace

const char* TargetName(Target target)
{
    if (const TargetRow* row = FindTarget(target))
        return row->name;
    PrintUnimplemented();
    return "Unknown";
}

bool IsHlslTarget(Target target)
{
    return Ask(target, kHlsl);
}
bool IsGlslTarget(Target target)
{
    return Ask(target, kGlsl);
}
bool IsGles2Target(Target target)
{
    return Ask(target, kGles2);
}
bool IsMantleTarget(Target target)
{
    return Ask(target, kMantle);
}
bool IsMetalTarget(Target target)
{
    return Ask(target, kMetal);
}

} // namespace VYK

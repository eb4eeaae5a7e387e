/*
 * Gives each used resource a register range and writes the bindings and constant buffers into the
 * reflection. Explicit registers are claimed first, then the remaining resources take the lowest
 * free range of their class in declaration order. The result is sorted by class and register
 * before it is written out, so it does not depend on the order of claiming.
 */
#include "HlslCompiler/Program.h"

#include <algorithm>
#include <map>

namespace HlslCompiler
{
namespace
{
constexpr const char kClassOrder[] = "stub"; // the order bindings are listed in
} // namespace

bool AssignRegisters(Program& program, Reflection& reflection, CompileError& error)
{
    // Only used resources are bound, as the real compiler drops the rest.
    struct Range
    {
        uint32_t first, count;
        const ResourceDecl* owner;
    };
    // Ranges are kept per register class, so t0 and s0 never collide.
    std::map<char, std::vector<Range>> taken;
    auto overlaps = [](const Range& a, uint32_t first, uint32_t count) {
        // Half-open ranges: 0 to 2 and 2 to 3 touch without overlapping.
        return first < a.first + a.count && a.first < first + count;
    };
    std::vector<std::pair<const ResourceDecl*, uint32_t>> bound;
    for (const ResourceDecl& resource : program.resources)
    {
        // An unused resource reserves nothing, so even its explicit register stays free for
        // others.
        if (!resource.used || resource.explicitRegister < 0)
            continue;
        const uint32_t first = uint32_t(resource.explicitRegister);
        for (const Range& range : taken[resource.registerClass])
            if (overlaps(range, first, resource.count))
            {
                error.Set(resource.line, resource.column, 4500,
                          "register " + std::string(1, resource.registerClass) + std::to_string(first) + " of '" +
                              resource.name + "' is already bound to '" + range.owner->name + "'");
                return false;
            }
        taken[resource.registerClass].push_back({first, resource.count, &resource});
        bound.emplace_back(&resource, first);
    }
    for (const ResourceDecl& resource : program.resources)
    {
        if (!resource.used || resource.explicitRegister >= 0)
            continue;
        std::vector<Range>& ranges = taken[resource.registerClass];
        uint32_t first = 0;
        // Each move needs a fresh scan, because the new position may hit a range already passed.
        // With t1 and t0 taken in that order, 0 passes t1, hits t0 and becomes 1, and only the
        // second scan finds t1 and moves on to 2.
        for (bool moved = true; moved;)
        {
            moved = false;
            for (const Range& range : ranges)
                if (overlaps(range, first, resource.count))
                {
                    first = range.first + range.count;
                    moved = true;
                }
        }
        ranges.push_back({first, resource.count, &resource});
        bound.emplace_back(&resource, first);
    }
    // Samplers come first, then t, u and b, each by rising register.
    std::stable_sort(bound.begin(), bound.end(), [](const auto& a, const auto& b) {
        const size_t ca = std::string(kClassOrder).find(a.first->registerClass);
        const size_t cb = std::string(kClassOrder).find(b.first->registerClass);
        return ca != cb ? ca < cb : a.second < b.second;
    });
    for (const auto& [resource, first] : bound)
    {
        reflection.bindings.push_back({resource->name, resource->type, first, resource->count});
        // Buffers are copied in binding order, so their index in the reflection can differ from
        // that in program.buffers.
        if (resource->buffer >= 0)
            reflection.buffers.push_back(program.buffers[size_t(resource->buffer)]);
    }
    return true;
}
} // namespace HlslCompiler

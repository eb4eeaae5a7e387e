// The register layout of a constant set: variables packed into 16-byte registers, a variable
// that would straddle a register (or any array) starting the next one; on the GL targets the
// variable limit and the GL type code of each variable.
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Extract/ResourceSets.h"

namespace VYK
{
namespace
{

constexpr uint32_t kGlVariableLimit = 32;
constexpr uint32_t kRegisterBytes = 16;

bool IsGlTarget(Target target)
{
    return target == TARGET_GLES2 || target == TARGET_OPENGL;
}

// True on failure, reported at the variable's line.
bool AssignGlTypeCode(SetVariable& variable)
{
    if (variable.rows != 1)
    {
        if (variable.rows == 4 && variable.columns == 4 && variable.baseType == kTypeFloat)
        {
            variable.glTypeCode = 8 + (variable.flags & 1);
            return false;
        }
        PrintLineMessage(variable.line, "GL backend only supports 4x4 float matrices.");
        return true;
    }
    const bool inRange = variable.columns >= 1 && variable.columns <= 4;
    switch (variable.baseType)
    {
    case kTypeFloat:
        if (!inRange)
        {
            PrintLineMessage(variable.line, "Don't know what to do with GL variable with column count: %u",
                             variable.columns);
            return true;
        }
        variable.glTypeCode = variable.columns - 1;
        return false;
    case kTypeInt:
    case kTypeBool:
    case kTypeUint:
        if (inRange)
            variable.glTypeCode = 4 + variable.columns - 1;
        return false;
    default:
        PrintLineMessage(variable.line, "Don't know what to do with datatype: '%u'",
                         static_cast<uint32_t>(variable.baseType));
        return true;
    }
}

} // namespace

bool LayoutConstantSet(ConstantSet& set, Target target, SourcePlace definition)
{
    set.slots = ConstantSetSlots();
    uint64_t offset = 0;
    for (SetVariable& variable : set.variables)
    {
        const uint64_t size = uint64_t{variable.arrayCount} * variable.columns * variable.rows * 4;
        if (variable.isArray || (offset % kRegisterBytes) + size > kRegisterBytes)
        {
            variable.flags |= kVariableStartsRegister;
            offset = (offset + kRegisterBytes - 1) / kRegisterBytes * kRegisterBytes;
        }
        // Offsets are 32-bit in every later record: a set past that is refused, not wrapped.
        if (offset + size > UINT32_MAX)
        {
            PrintError(definition.fileName, definition.line, "Constant set '%s' is too large: '%s' ends past 4 GiB.",
                       set.name, variable.name);
            return true;
        }
        variable.offset = static_cast<uint32_t>(offset);
        variable.size = static_cast<uint32_t>(size);
        offset += size;
    }
    // DirectX 9 gives the set whole float registers.
    set.slots.dx9Classes[0].size = (offset + kRegisterBytes - 1) / kRegisterBytes;
    if (!IsGlTarget(target))
        return false;
    if (set.variables.Count() > kGlVariableLimit)
    {
        PrintError(definition.fileName, definition.line,
                   "Too many constantset variables in '%s'.  Renderer Limit is: '%u'.  Got: '%u'", set.name,
                   kGlVariableLimit, set.variables.Count());
        return true;
    }
    bool failed = false;
    for (SetVariable& variable : set.variables)
        failed |= AssignGlTypeCode(variable);
    return failed;
}

} // namespace VYK

// Step 12: every file linked in list order, the first that fails ends the compile; step 22:
// the definitions numbered once the set lists have their final order.
#include "ShaderCompiler/Driver/CompileState.h"
#include "ShaderCompiler/Extract/Linking.h"

namespace VYK
{

bool LinkSources(CompileState& state)
{
    for (ShaderFile* file : state.definitions.files)
        if (LinkShaderFile(*file, state.params.target))
            return true;
    return false;
}

bool NumberAllDefinitions(CompileState& state)
{
    NumberDefinitions(state.definitions);
    return false;
}

} // namespace VYK

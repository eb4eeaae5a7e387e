/*
 * Turns the option declarations at the top level of a parsed shader file into flags on its
 * ShaderFile. The walk follows source order and ends at the first unknown name, so options after
 * that one are not read.
 */
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Extract/FileDefinitions.h"
#include "ShaderCompiler/Extract/SourceValues.h"

namespace VYK
{

bool ExtractOptions(ShaderFile& file, const ParseNode* tree)
{
    // A missing tree, or one that is not a root, counts as a file without options, not as a
    // failure.
    if (!tree || tree->kind != NODE_ROOT)
        return false;
    for (const ParseList* decl = static_cast<const ParseRoot*>(tree)->decls; decl; decl = decl->next)
    {
        if (!decl->child || decl->child->kind != NODE_OPTION)
            continue;
        const ParseLeaf* name = static_cast<const ParseOption*>(decl->child)->name;
        if (!name)
            continue;
        const SourcePlace place = PlaceOf(name, {file.fileName, 0});
        if (EqualsIgnoringCase(name->text, "dx9compat"))
        {
            Printf("Flag set: DX9 HLSL Compatibility\n");
            file.dx9compat = 1;
        }
        else if (EqualsIgnoringCase(name->text, "no_cisl"))
        {
            PrintWarning(place.fileName, place.line,
                         "Flag set: no_cisl. **** DO NOT DO THIS UNLESS YOU ABSOLUTELY HAVE TO ****!\n");
            file.no_cisl = 1;
        }
        else
        {
            PrintError(place.fileName, place.line, "Unknown option \"%s\"", name->text);
            // Flags set by earlier declarations stay set on this failing return.
            return true;
        }
    }
    return false;
}

} // namespace VYK

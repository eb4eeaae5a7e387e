/*
 * Builds a StructDef for each struct declaration at the top level of a parse tree. ExtractStructs
 * walks the declarations and ReadMember fills one member at a time, falling back on the struct's
 * position where a member has no name token. Both exits of ExtractStructs return false, so its
 * result does not tell a missing root from a completed walk.
 */
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Extract/FileDefinitions.h"
#include "ShaderCompiler/Extract/SourceValues.h"
#include "ShaderCompiler/Extract/StateValueTables.h"
#include "ShaderCompiler/Model/Records.h"

#include <cstring>

namespace VYK
{
namespace
{

// Each value is a bit of its own, so qualifiers combine: centroid with linear gives 0x02 | 0x04 =
// 0x06. The lookup is exact, so "Linear" is not known.
constexpr ValueName kQualifierNames[] = {
    {"nointerpolation", 0x08}, {"noperspective", 0x10}, {"centroid", 0x02}, {"linear", 0x04}, {"sample", 0x20},
};

void ReadMember(const ParseStructMember& node, const StructDef& def, StructMember& member)
{
    const SourcePlace place = PlaceOf(node.name, {def.fileName, def.line});
    member.fileName = place.fileName;
    member.line = place.line;
    member.name = node.name ? node.name->text : "";
    // A missing name becomes empty text, but a missing semantic stays null, and users of the
    // record must test for that.
    member.semantic = node.semantic ? node.semantic->text : nullptr;
    if (node.type)
    {
        // The parse type holds the components first and the rows second.
        member.columns = static_cast<uint32_t>(node.type->first);
        member.rows = static_cast<uint32_t>(node.type->second);
        member.baseType = node.type->base;
    }
    uint64_t size = 0;
    // arraySize is left untouched when the size is absent, not plain decimal or above INT32_MAX,
    // which the signed field could not hold.
    if (node.arraySize && ReadDecimal(node.arraySize->text, &size) && size <= INT32_MAX)
        member.arraySize = static_cast<int32_t>(size);
    for (const ParseList* element = node.qualifiers; element; element = element->next)
    {
        const auto* leaf = element->child && element->child->kind == NODE_LEAF
                               ? static_cast<const ParseLeaf*>(element->child)
                               : nullptr;
        uint32_t bit = 0;
        // An unknown qualifier draws only a warning at the struct's line; the member and its other
        // qualifiers are kept.
        if (leaf && LookUpValue(TableOf(kQualifierNames), leaf->text, &bit))
            member.qualifiers |= bit;
        else
            PrintWarning(def.fileName, def.line, "Bad qualifier");
    }
}

} // namespace

bool ExtractStructs(resizable_array<StructDef*>& structs, const ParseNode* tree)
{
    if (!tree || tree->kind != NODE_ROOT)
        return false;
    for (const ParseList* decl = static_cast<const ParseRoot*>(tree)->decls; decl; decl = decl->next)
    {
        if (!decl->child || decl->child->kind != NODE_STRUCT)
            continue;
        auto* node = static_cast<ParseStruct*>(decl->child);
        StructDef* def = NewRecord<StructDef>();
        const SourcePlace place = PlaceOf(node->name, {"", 0});
        def->fileName = place.fileName;
        def->line = place.line;
        def->name = node->name ? node->name->text : "";
        for (const ParseList* element = node->members; element; element = element->next)
        {
            if (!element->child || element->child->kind != NODE_STRUCT_MEMBER)
                continue;
            StructMember member;
            ReadMember(*static_cast<const ParseStructMember*>(element->child), *def, member);
            def->members.Append(member);
        }
        // The parse node and the array point to the same record, so it must not be freed through
        // one while the other is still in use.
        node->definition = def;
        structs.Append(def);
    }
    return false;
}

} // namespace VYK

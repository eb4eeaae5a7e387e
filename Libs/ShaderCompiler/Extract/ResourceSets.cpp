// Extraction of the four set kinds through one loop: build the set from its declarations,
// lay out constant sets, then either add it or resolve an identical repeat to the first
// record. Texture sets of one file must not share a texture name.
#include "ShaderCompiler/Extract/ResourceSets.h"

#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Model/DefinitionSet.h"
#include "ShaderCompiler/Model/Records.h"

#include <cstring>

namespace VYK
{
namespace
{

// What the loop needs of one set definition node, whichever its kind.
struct SetNode
{
    // May be null; the set then gets an empty name.
    const ParseLeaf* name;
    const ParseList* variables;
    uint32_t serialized;
    // Address of the slot inside the parse node. Writing through it links the node to its record,
    // either the new set or the earlier identical one.
    void** definition;
    SourcePlace place;
};

SetNode ReadSetNode(ParseNode* node)
{
    if (node->kind == NODE_CONSTANT_SET)
    {
        auto* set = static_cast<ParseConstantSet*>(node);
        return {set->name, set->consts, set->access ? static_cast<uint32_t>(set->access->serialized) : 0u,
                &set->definition, PlaceOf(set->name, {set->file ? set->file : "", set->line})};
    }
    auto* set = static_cast<ParseResourceSet*>(node);
    return {set->name, set->variables, set->access ? static_cast<uint32_t>(set->access->serialized) : 0u,
            &set->definition, PlaceOf(set->name, {"", 0})};
}

template <typename Set> struct SetKind
{
    int32_t nodeKind;
    const char* redefinitionMessage;
    // Affects the look-up only. With true, "Lighting" and "LIGHTING" meet and are compared; with
    // false they are two separate sets. The equality functions ignore the case of the set name for
    // each kind.
    bool namesIgnoreCase;
    bool repeatJoinsFileList; // an identical repeat is listed in the repeating file too
    bool (*equal)(const Set&, const Set&);
};

constexpr SetKind<ConstantSet> kConstantSetKind = {NODE_CONSTANT_SET, "Constant Set redefinition.\n", true, true,
                                                   ConstantSetsEqual};
constexpr SetKind<SamplerSet> kSamplerSetKind = {NODE_SAMPLER_SET, "Sampler Set redefinition.\n", false, true,
                                                 SamplerSetsEqual};
constexpr SetKind<TextureSet> kTextureSetKind = {NODE_TEXTURE_SET, "Texture Set redefinition.\n", false, true,
                                                 TextureSetsEqual};
constexpr SetKind<UAVSet> kUavSetKind = {NODE_UAV_SET, "UAV Set redefinition.\n", false, false, UAVSetsEqual};

template <typename Set> Set* FindSetFromLast(resizable_array<Set*>& sets, const char* name, bool ignoreCase)
{
    // The counter runs from Count() down to 1 and the element read is i - 1, so the unsigned value
    // never wraps below zero and an empty list gives null.
    for (uint32_t i = sets.Count(); i > 0; --i)
    {
        Set* set = sets[i - 1];
        if (ignoreCase ? EqualsIgnoringCase(set->name, name) : std::strcmp(set->name, name) == 0)
            return set;
    }
    return nullptr;
}

// Declarations in source order; a constant set's body nests each declaration's list.
bool ReadVariables(const ParseList* list, resizable_array<SetVariable>& variables)
{
    for (const ParseList* element = list; element; element = element->next)
    {
        const ParseNode* child = element->child;
        if (!child)
            continue;
        // The nested list is flattened into the same array, so its variables land between those
        // declared before and after it. A failure inside ends the outer walk too; whatever was
        // read so far goes away when the caller releases the set.
        if (child->kind == NODE_LIST)
        {
            if (ReadVariables(static_cast<const ParseList*>(child), variables))
                return true;
            continue;
        }
        if (child->kind != NODE_VARIABLE)
            continue;
        SetVariable variable;
        if (ReadSetVariable(variable, *static_cast<const ParseVariable*>(child)))
            return true;
        variables.Append(variable);
    }
    return false;
}

// Replaces the -1 that ReadSetVariable leaves in index with the position in the set. It has to run
// before the sets are compared, because SetVariablesEqual looks at index.
template <typename Set> void NumberVariables(Set& set)
{
    for (uint32_t i = 0; i < set.variables.Count(); ++i)
        set.variables[i].index = static_cast<int32_t>(i);
    set.variableCount = set.variables.Count();
}

void ReadSrgbAnnotations(TextureSet& set, SourcePlace place)
{
    for (SetVariable& variable : set.variables)
    {
        const Annotation* srgb = variable.annotations.Find("srgb");
        if (!srgb)
            continue;
        // Bool and int annotations are both read through asInt, and any non-zero value turns the
        // flag on, so 2 or 0.5f count as true. Another type only warns and leaves srgb at the 0
        // set while reading the variable.
        if (srgb->kind == kTypeBool || srgb->kind == kTypeInt)
            variable.srgb = srgb->value.asInt != 0;
        else if (srgb->kind == kTypeFloat)
            variable.srgb = srgb->value.asFloat != 0.0f;
        else
            PrintWarning(place.fileName, place.line, "Wrong type for SRGB annotation.");
    }
}

// Both ranges include their ends. IsBufferObject accepts just the second one, so code 7 goes to
// the texture list, code 18 to the buffer list, and code 12 is rejected.
bool IsUavObject(int32_t baseType)
{
    return (baseType >= 6 && baseType <= 10) || (baseType >= 17 && baseType <= 19);
}

bool IsBufferObject(int32_t baseType)
{
    return baseType >= 17 && baseType <= 19;
}

// The lists point into the variable array, so they are made once it is complete.
bool SplitUavVariables(UAVSet& set)
{
    // All variables are checked before either list is filled, so a rejected set leaves both lists
    // empty. The first unsuitable variable ends the check.
    for (const SetVariable& variable : set.variables)
        if (!IsUavObject(variable.baseType))
        {
            PrintError(variable.fileName, variable.line, "This object type cannot be used in a UAV set.");
            return true;
        }
    // Iterates by reference, so the stored addresses are those of the array elements and not of a
    // loop copy. Each list keeps the declaration order.
    for (SetVariable& variable : set.variables)
        (IsBufferObject(variable.baseType) ? set.bufferVariables : set.textureVariables).Append(&variable);
    return false;
}

// The kind's own steps after the variables are read; true on failure.
bool FinishSet(ConstantSet& set, const SetNode&, const ParseNode* node, Target target, SourcePlace place)
{
    const auto* constantNode = static_cast<const ParseConstantSet*>(node);
    // kindBits and the reserved words take part in ConstantSetsEqual, so they must be filled
    // before the caller compares this set with an earlier one.
    set.kindBits = constantNode->usage;
    set.reserved[0] = 0;
    set.reserved[1] = 0;
    return LayoutConstantSet(set, target, place);
}

bool FinishSet(SamplerSet& set, const SetNode&, const ParseNode*, Target, SourcePlace)
{
    NumberVariables(set);
    return false;
}

bool FinishSet(TextureSet& set, const SetNode&, const ParseNode*, Target, SourcePlace place)
{
    NumberVariables(set);
    ReadSrgbAnnotations(set, place);
    return false;
}

bool FinishSet(UAVSet& set, const SetNode&, const ParseNode*, Target, SourcePlace)
{
    NumberVariables(set);
    return SplitUavVariables(set);
}

// Each set is built completely before the look-up, since a repeat can only be judged against a
// finished record. An accepted record is appended to both sets and fileSets; the two lists share
// the pointer, so only one of them may be used to release it.
template <typename Set>
bool ExtractSets(const SetKind<Set>& kind, resizable_array<Set*>& sets, resizable_array<Set*>& fileSets,
                 const ParseNode* tree, Target target)
{
    if (!tree || tree->kind != NODE_ROOT)
        return false;
    for (const ParseList* decl = static_cast<const ParseRoot*>(tree)->decls; decl; decl = decl->next)
    {
        if (!decl->child || decl->child->kind != kind.nodeKind)
            continue;
        const SetNode node = ReadSetNode(decl->child);
        Set* set = NewRecord<Set>();
        set->name = node.name ? node.name->text : "";
        set->serialized = node.serialized;
        // Order matters: FinishSet numbers, lays out or splits the variables, so it runs only once
        // all of them have been read.
        if (ReadVariables(node.variables, set->variables) || FinishSet(*set, node, decl->child, target, node.place))
        {
            ReleaseDefinition(set);
            return true;
        }
        Set* earlier = FindSetFromLast(sets, set->name, kind.namesIgnoreCase);
        if (!earlier)
        {
            *node.definition = set;
            sets.Append(set);
            fileSets.Append(set);
            continue;
        }
        // The result is kept because the new record is released on both paths: an identical repeat
        // uses the earlier record, and a differing one ends the pass.
        const bool same = kind.equal(*earlier, *set);
        ReleaseDefinition(set);
        if (!same)
        {
            PrintError(node.place.fileName, node.place.line, "%s", kind.redefinitionMessage);
            return true;
        }
        *node.definition = earlier;
        // Lets a file that repeats a set from another file see it in its own list, as the first
        // record. The search prevents a second entry when the file repeats the set more than once.
        if (kind.repeatJoinsFileList && !FindSetFromLast(fileSets, earlier->name, kind.namesIgnoreCase))
            fileSets.Append(earlier);
    }
    return false;
}

// Every ordered pair of different sets of the file, so each shared name is reported twice.
bool CheckTextureNames(const resizable_array<TextureSet*>& fileSets)
{
    uint32_t failures = 0;
    for (const TextureSet* first : fileSets)
        for (const TextureSet* second : fileSets)
        {
            // Compares addresses, which is enough because a record appears once in the file list.
            if (first == second)
                continue;
            for (const SetVariable& texture : first->variables)
                for (const SetVariable& other : second->variables)
                {
                    // Case counts, so "Albedo" and "albedo" do not clash.
                    if (std::strcmp(texture.name, other.name) != 0)
                        continue;
                    PrintError(texture.fileName, texture.line,
                               "Found texture object named: '%s' in two different texture sets.  This is forbidden",
                               texture.name);
                    PrintError(other.fileName, other.line, "Duplicate definition of '%s' here", other.name);
                    ++failures;
                    // Leaves only the innermost loop; the next texture of the first set is still
                    // checked. Two sets that share two names therefore give four failures, two in
                    // each order.
                    break;
                }
        }
    return failures != 0;
}

// Compares position by position, so the same variables in another order make a different set.
// Testing the counts first keeps the index into b within range.
template <typename Set> bool SameVariables(const Set& a, const Set& b)
{
    if (a.variables.Count() != b.variables.Count())
        return false;
    for (uint32_t i = 0; i < a.variables.Count(); ++i)
        if (!SetVariablesEqual(a.variables[i], b.variables[i]))
            return false;
    return true;
}

} // namespace

bool ConstantSetsEqual(const ConstantSet& a, const ConstantSet& b)
{
    return EqualsIgnoringCase(a.name, b.name) && a.kindBits == b.kindBits && a.reserved[0] == b.reserved[0] &&
           a.reserved[1] == b.reserved[1] && SameVariables(a, b);
}

bool SamplerSetsEqual(const SamplerSet& a, const SamplerSet& b)
{
    // The neighbours are compared by number only, the variables in full.
    return EqualsIgnoringCase(a.name, b.name) && a.neighbours.Count() == b.neighbours.Count() && SameVariables(a, b);
}

bool TextureSetsEqual(const TextureSet& a, const TextureSet& b)
{
    return EqualsIgnoringCase(a.name, b.name) && a.passLists[0].Count() == b.passLists[0].Count() &&
           a.passLists[1].Count() == b.passLists[1].Count() && SameVariables(a, b);
}

bool UAVSetsEqual(const UAVSet& a, const UAVSet& b)
{
    // The buffer and texture lists need no comparison: they follow from the variables' base types,
    // which SameVariables already covers.
    return EqualsIgnoringCase(a.name, b.name) && SameVariables(a, b);
}

bool ExtractConstantSets(resizable_array<ConstantSet*>& sets, resizable_array<ConstantSet*>& fileSets,
                         const ParseNode* tree, Target target)
{
    return ExtractSets(kConstantSetKind, sets, fileSets, tree, target);
}

bool ExtractSamplerSets(resizable_array<SamplerSet*>& sets, resizable_array<SamplerSet*>& fileSets,
                        const ParseNode* tree)
{
    // The target only fills the parameter; the FinishSet overloads for sampler, texture and UAV
    // sets ignore it.
    return ExtractSets(kSamplerSetKind, sets, fileSets, tree, TARGET_DX12);
}

bool ExtractTextureSets(resizable_array<TextureSet*>& sets, resizable_array<TextureSet*>& fileSets,
                        const ParseNode* tree)
{
    // The name check runs only when extraction succeeded. It covers the whole file list, including
    // sets that joined it as repeats of another file's definition.
    return ExtractSets(kTextureSetKind, sets, fileSets, tree, TARGET_DX12) || CheckTextureNames(fileSets);
}

bool ExtractUAVSets(resizable_array<UAVSet*>& sets, resizable_array<UAVSet*>& fileSets, const ParseNode* tree)
{
    return ExtractSets(kUavSetKind, sets, fileSets, tree, TARGET_DX12);
}

} // namespace VYK

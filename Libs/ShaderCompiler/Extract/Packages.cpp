/*
 * Turns parsed shader and compute package declarations into package records with their methods and
 * stage shaders. A package's name is checked against those already collected, its methods are
 * built one by one, and each stage binding resolves to a StageShader kept in the file's
 * stageShaders, where later methods find it again by block name. A package joins the output lists
 * only after its methods succeeded; otherwise it is released and the extraction returns true. The
 * file's code blocks must be in place beforehand, and on GL targets their uniforms should already
 * point at their sets, because unbound ones are skipped.
 */
#include "ShaderCompiler/Extract/Packages.h"

#include "ShaderCompiler/CodeBlocks/CodeBlock.h"
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Extract/SourceValues.h"
#include "ShaderCompiler/Extract/StateValueTables.h"
#include "ShaderCompiler/Model/Records.h"

#include <cstring>
#include <iterator>

namespace VYK
{
namespace
{

// Both minimum-target parsers look names up here. GLES maps to level 0, so the value alone cannot
// tell a hit from a miss; the lookup's return value has to decide.
constexpr ValueName kMinTargets[] = {
    {"SM30", LEVEL_SM30}, {"SM40", LEVEL_SM40}, {"SM41", LEVEL_SM41}, {"SM50", LEVEL_SM50}, {"GLES", LEVEL_UNSUPPORTED},
};

// The position in this table is the code stored in a method's topologies, for example 2 for
// "point_list". Reordering the names changes the stored codes.
constexpr const char* kTopologyNames[] = {
    "indexed_tri_list", "indexed_line_list", "point_list", "linear_patches", "tri_list",
};

// Index of the compute slot in a method's stages. Slot 0 holds the vertex shader, slot 1 the pixel
// shader, and slots 2 to 4 the stages that Metal refuses.
constexpr int32_t kComputeStage = 5;
// Searching all languages at once lets the binding tell a name that does not exist from one that
// exists only in the wrong language.
constexpr int32_t kAnyLanguage = CODE_BLOCK_GLSL | CODE_BLOCK_HLSL | CODE_BLOCK_METAL;

// What a method's messages need of the package and the method.
struct MethodContext
{
    const char* packageName;
    SourcePlace packagePlace;
    // Empty at package level; each method builder fills in the name and place in its own by-value
    // copy.
    const char* methodName;
    SourcePlace methodPlace;
    // A reference, so copies of the context still append to the one stageShaders list of the file.
    ShaderFile& file;
    Target target;
};

bool IsGlTarget(Target target)
{
    return target == TARGET_GLES2 || target == TARGET_OPENGL;
}

// A target outside this group, the GL group and Metal binds no code block at all: its stage
// shaders are created with a null block.
bool IsHlslBindingTarget(Target target)
{
    return target == TARGET_DX9 || target == TARGET_DX11 || target == TARGET_DX12 || target == TARGET_MANTLE;
}

const char* const kMissingBlock =
    "Code block named: '%s' referenced in method: '%s' of package: '%s' does not exist!\n";
const char* const kMissingHlslBlock =
    "Code block named: '%s' referenced in method: '%s' of package: '%s' does not exist!\n"
    "  If you are still using the old syntax of referring to shaders by HLSL function names, then your free "
    "lunch "
    "is now over!\n"
    "  You have been ignoring the deprecation warnings for a very long time, and we're not going to coddle "
    "you "
    "anymore!\n";

// The first found block of one of the languages, in list order, or null.
CodeBlock* FirstOfLanguage(const resizable_array<CodeBlock*>& blocks, const resizable_array<uint32_t>& found,
                           int32_t language)
{
    // The entries of found are indices into blocks. With found {1, 4}, where block 1 is GLSL and
    // block 4 is HLSL, a request for HLSL skips 1 and returns block 4.
    for (uint32_t i : found)
        if (blocks[i]->language == language)
            return blocks[i];
    return nullptr;
}

// A new StageShader for the block name, bound as the target needs, or null after a report.
StageShader* BindStageShader(const char* blockName, int32_t stage, const MethodContext& context, int32_t level,
                             int32_t gles)
{
    resizable_array<uint32_t> found;
    FindCodeBlocks(context.file.codeBlocks, blockName, found, kAnyLanguage);
    // Binding errors point at the package's line; the method appears only by name in the text.
    const SourcePlace at = context.packagePlace;
    CodeBlock* block = nullptr;
    const char* wrongLanguage = nullptr;
    const char* missing = kMissingBlock;
    if (IsGlTarget(context.target))
    {
        block = FirstOfLanguage(context.file.codeBlocks, found, CODE_BLOCK_GLSL);
        wrongLanguage = "Must use GLSL code blocks in GLSL compilation targets.  Block: '%s'  Method: '%s' "
                        "Package: '%s'\n";
    }
    else if (IsHlslBindingTarget(context.target))
    {
        block = FirstOfLanguage(context.file.codeBlocks, found, CODE_BLOCK_HLSL);
        wrongLanguage = "Must use HLSL code blocks in HLSL compilation targets.  Block: '%s'  Method: '%s' "
                        "Package: '%s'\n";
        missing = kMissingHlslBlock;
    }
    else if (context.target == TARGET_METAL)
    {
        block = FirstOfLanguage(context.file.codeBlocks, found, CODE_BLOCK_METAL);
        // A native Metal block wins over an HLSL block of the same name, whichever comes first in
        // the file. HLSL is only the fallback.
        if (!block)
            block = FirstOfLanguage(context.file.codeBlocks, found, CODE_BLOCK_HLSL);
        wrongLanguage = "Must use Metal or HLSL code blocks in Metal compilation targets.  Block: '%s'  Method: "
                        "'%s' Package: '%s'\n";
    }
    // Only the target branches above set wrongLanguage, so it doubles as the mark of a target that
    // must have a block.
    const bool binds = wrongLanguage != nullptr;
    // This test has to come before the next one: an unknown name also leaves block null, and would
    // otherwise be reported as a wrong language.
    if (binds && found.Empty())
    {
        PrintError(at.fileName, at.line, missing, blockName, context.methodName, context.packageName);
        return nullptr;
    }
    if (binds && !block)
    {
        PrintError(at.fileName, at.line, wrongLanguage, blockName, context.methodName, context.packageName);
        return nullptr;
    }
    uint32_t threadGroup[3] = {};
    uint32_t inputMask = 0;
    uint8_t samplerFlag = 0;
    if (block && block->language == CODE_BLOCK_METAL)
    {
        const auto* metal = static_cast<const MetalCodeBlock*>(block);
        samplerFlag = metal->samplers.Empty() ? 0 : 1;
        if (stage == kComputeStage)
        {
            // One zero dimension makes the product zero, which is how a missing size is noticed.
            // The first factor is widened so the multiplication runs in 64 bits: 65536 * 65536 * 1
            // would wrap to 0 in 32 bits and be taken for a missing size.
            const uint64_t threads =
                uint64_t{metal->threadGroupSize[0]} * metal->threadGroupSize[1] * metal->threadGroupSize[2];
            if (threads == 0)
            {
                PrintError(block->fileName, block->line, "Metal compute shader: %s missing '$numthreads()'\n",
                           blockName);
                return nullptr;
            }
            std::memcpy(threadGroup, metal->threadGroupSize, sizeof(threadGroup));
        }
        // Only a vertex shader has an input mask. Metal and GLSL blocks supply one; with an HLSL
        // block or no block it stays 0.
        if (stage == 0)
            inputMask = metal->GetVertexMask();
    }
    if (block && block->language == CODE_BLOCK_GLSL && stage == 0)
        inputMask = static_cast<const GlslCodeBlock*>(block)->GetAttributeMask();
    // Created only after the last failing return, so the error paths above have no record to
    // release.
    StageShader* shader = NewRecord<StageShader>();
    shader->codeBlockName = blockName;
    shader->stage = stage;
    shader->level = level;
    shader->glesFlag = gles;
    // Still all zero unless a Metal block was bound to the compute stage.
    std::memcpy(shader->threadGroupSize, threadGroup, sizeof(threadGroup));
    shader->codeBlock = block;
    shader->vertexInputMask = inputMask;
    shader->samplerFlag = samplerFlag;
    // With a block, the shader's place is where the block stands in the source. Without one, the
    // method's place is used instead.
    shader->fileName = block ? block->fileName : context.methodPlace.fileName;
    shader->line = block ? block->line : context.methodPlace.line;
    return shader;
}

// A shared shader keeps the lower nonzero value.
void KeepLower(int32_t& shared, int32_t method)
{
    // A shared value of 0 counts as unset and takes the method's. Shared 9 with method 6 becomes
    // 6, shared 6 with method 9 stays 6, and shared 0 with method 9 becomes 9.
    if (!(shared != 0 && shared < method))
        shared = method;
}

// The file's StageShader of that block name (last to first), or a new one; null after a report.
StageShader* StageShaderFor(const char* blockName, int32_t stage, const MethodContext& context, ShaderMethod& method)
{
    resizable_array<StageShader*>& shaders = context.file.stageShaders;
    // The match is on the exact block name and nothing else, so a reused shader keeps the stage,
    // input mask and thread group of its first binding. Only the level and the GLES flag are
    // adjusted for the later method.
    for (uint32_t i = shaders.Count(); i > 0; --i)
        if (std::strcmp(shaders[i - 1]->codeBlockName, blockName) == 0)
        {
            KeepLower(shaders[i - 1]->level, method.level);
            KeepLower(shaders[i - 1]->glesFlag, method.glesFlag);
            return shaders[i - 1];
        }
    StageShader* shader = BindStageShader(blockName, stage, context, method.level, method.glesFlag);
    // Only shaders that were bound are listed. A name that failed is therefore searched and
    // reported again when another method uses it.
    if (shader)
        shaders.Append(shader);
    return shader;
}

// Null for an empty stage slot, a shader without a block and a block of another language. The
// language test is what makes the downcast valid.
const GlslCodeBlock* GlslBlockOf(const StageShader* shader)
{
    return shader && shader->codeBlock && shader->codeBlock->language == CODE_BLOCK_GLSL
               ? static_cast<const GlslCodeBlock*>(shader->codeBlock)
               : nullptr;
}

// The sets the GLSL blocks' uniforms are bound to become the method's; true when the vertex
// and pixel blocks disagree (reported).
bool AddGlslSetsAndCheckStages(ShaderMethod& method, const MethodContext& context)
{
    // Unused slots are null here and are filtered out by GlslBlockOf.
    for (const StageShader* shader : method.stages)
    {
        const GlslCodeBlock* block = GlslBlockOf(shader);
        if (!block)
            continue;
        for (const GlslDeclaration& uniform : block->declarations[GLSL_UNIFORM_CONSTANTS])
        {
            // AddUnique is false for a set the method already has, so the conversion below is
            // tried once per method and set. It changes the set record itself, which other methods
            // share: both stream bits are cleared, the dynamic bit is set and the other bits stay.
            // Another method reaching the same set finds neither stream bit and leaves it alone.
            ConstantSet* set = uniform.constantSet;
            if (!set || !method.usedSets.constantSets.AddUnique(set))
                continue;
            // GL has no instance streams: such a set is fed as a dynamic one for the whole compile.
            if (set->kindBits & (kConstantSetInstanced | kConstantSetStreaming))
                set->kindBits =
                    (set->kindBits & ~(kConstantSetInstanced | kConstantSetStreaming)) | kConstantSetDynamic;
        }
        for (const GlslDeclaration& sampler : block->declarations[GLSL_UNIFORM_SAMPLERS])
            if (sampler.textureSet)
                method.usedSets.textureSets.AddUnique(sampler.textureSet);
    }
    // The vertex block exists at this point, since a method without a vertex shader has already
    // failed and GL targets bind only GLSL blocks. The pixel block is null when the method has no
    // pixel shader.
    return CheckGlslStageInterface(GlslBlockOf(method.stages[0]), GlslBlockOf(method.stages[1]), context.packageName,
                                   method.name);
}

// Linear search without regard to case, so "Shadow" after "shadow" counts as a repeat.
bool ContainsIgnoringCase(const resizable_array<const char*>& names, const char* name)
{
    for (const char* entry : names)
        if (EqualsIgnoringCase(entry, name))
            return true;
    return false;
}

// One labels, topologies or vertexformats entry; true after a report at the method.
bool ReadNameList(const ParseTokenListNode& node, ShaderMethod& method, const MethodContext& context)
{
    const SourcePlace at = context.methodPlace;
    for (CPreprocessor::TokenIterator token = node.tokens.Begin(); !(token == node.tokens.End()); ++token)
    {
        const char* name = token->m_pBegin; // output tokens are zero-terminated copies
        if (node.kind == NODE_LABELS)
        {
            // The method's own entries and the package's go into the same lists, so a label given
            // at both levels is reported as a repeat too.
            if (ContainsIgnoringCase(method.labels, name))
            {
                PrintError(at.fileName, at.line, "Repeat entry \"%s\" in label variable definition.\n", name);
                return true;
            }
            method.labels.Append(name);
        }
        else if (node.kind == NODE_VERTEX_FORMATS)
        {
            if (ContainsIgnoringCase(method.vertexFormatNames, name))
            {
                PrintError(at.fileName, at.line, "Repeat entry \"%s\" in vertexformat variable definition.\n", name);
                return true;
            }
            method.vertexFormatNames.Append(name);
        }
        else
        {
            uint32_t code = 0;
            // The loop stops at the matching position: "linear_patches" ends with code 3, while an
            // unknown name runs on to 5, the table's size, and is refused below.
            while (code < std::size(kTopologyNames) && !EqualsIgnoringCase(kTopologyNames[code], name))
                ++code;
            if (code == std::size(kTopologyNames))
            {
                PrintError(at.fileName, at.line, "Unrecognized primitive type \"%s\".\n", name);
                return true;
            }
            // AddUnique returns false when the code is already in the list, which is the repeat
            // case.
            if (!method.topologies.AddUnique(code))
            {
                PrintError(at.fileName, at.line, "Repeat entry \"%s\" in topology variable definition.\n", name);
                return true;
            }
        }
    }
    return false;
}

bool ReadEntry(const ParseNode* entry, ShaderMethod& method, const MethodContext& context)
{
    switch (entry->kind)
    {
    case NODE_STAGE_BINDING:
    {
        const auto& binding = *static_cast<const ParseStageBinding*>(entry);
        const char* blockName = binding.shader ? binding.shader->text : "";
        // The range tests come first because they guard the index into stages. An out-of-range
        // stage and a slot that is already filled share one message.
        if (binding.stage < 0 || binding.stage >= kStageCount || method.stages[binding.stage])
        {
            const SourcePlace at = PlaceOf(binding.shader, context.methodPlace);
            PrintError(at.fileName, at.line, "Multiple shaders of same type declared\n");
            return true;
        }
        StageShader* shader = StageShaderFor(blockName, binding.stage, context, method);
        method.stages[binding.stage] = shader;
        // A null shader was already reported while binding, so only the failure is passed on.
        return shader == nullptr;
    }
    case NODE_LABELS:
    case NODE_TOPOLOGIES:
    case NODE_VERTEX_FORMATS:
        return ReadNameList(*static_cast<const ParseTokenListNode*>(entry), method, context);
    default:
        PrintLineMessage(0, "Internal error!  Node type: %u unexpected here", static_cast<uint32_t>(entry->kind));
        return true;
    }
}

bool ReadEntries(const ParseList* entries, ShaderMethod& method, const MethodContext& context)
{
    // Reading stops at the first entry that fails; elements without a child are skipped.
    for (const ParseList* element = entries; element; element = element->next)
        if (element->child && ReadEntry(element->child, method, context))
            return true;
    return false;
}

// A method without a name node takes the package's place, so later messages still have a location.
void NameMethod(ShaderMethod& method, const ParseLeaf* name, SourcePlace fallback)
{
    const SourcePlace place = PlaceOf(name, fallback);
    method.name = name ? name->text : "";
    method.fileName = place.fileName;
    method.line = place.line;
}

// Null after every problem of the method was reported.
ShaderMethod* BuildShaderMethod(const ParseShaderSet& node, const ParseList* packageEntries, MethodContext context)
{
    ShaderMethod* method = NewRecord<ShaderMethod>();
    // Both values must be set before the entries are read, because a stage binding copies them
    // into the StageShader. "SM41" gives level 9 and flag 0, "GLES" gives level 0 and flag 1. An
    // unknown name is reported by the parsers but does not make this build fail; the method goes
    // on with SM30.
    method->level = ParseMinTarget(node.minTarget);
    method->glesFlag = ParseGlMinTarget(node.minTarget);
    method->topologies.Reserve(4);
    NameMethod(*method, node.name, context.packagePlace);
    // The context is this call's own copy, so the name and place set here do not reach the next
    // method of the package.
    context.methodName = method->name;
    context.methodPlace = {method->fileName, method->line};
    const SourcePlace at = context.methodPlace;
    // The method's entries are read before the package's. A stage bound at both levels therefore
    // fails on the package's binding, since the slot is already taken; the package entries add to
    // a method and do not act as overridable defaults.
    bool failed = ReadEntries(node.entries, *method, context) || ReadEntries(packageEntries, *method, context);
    // This check and the ones below run only while nothing has failed, so the GL step can count on
    // a vertex shader being there.
    if (!failed && !method->stages[0])
    {
        PrintError(at.fileName, at.line, "Shader method must have a vertex shader\n");
        failed = true;
    }
    if (!failed && context.target == TARGET_METAL && (method->stages[2] || method->stages[3] || method->stages[4]))
    {
        PrintError(at.fileName, at.line, "HS,GS,DS not supported in metal\n");
        failed = true;
    }
    if (!failed && IsGlTarget(context.target))
        failed = AddGlslSetsAndCheckStages(*method, context);
    if (failed)
    {
        // Until it is returned the method belongs to this function, which has to release it on
        // failure.
        ReleaseDefinition(method);
        return nullptr;
    }
    return method;
}

ShaderMethod* BuildComputeMethod(const ParseComputeSet& node, MethodContext context)
{
    ShaderMethod* method = NewRecord<ShaderMethod>();
    const int32_t level = ParseMinTarget(node.minTarget);
    // Compute methods have a floor of SM50. No target (6), "SM40" (7) and "GLES" (0) are all
    // raised to 10. As with shader methods, the level must be final before the stage is bound
    // below.
    method->level = level < LEVEL_SM50 ? LEVEL_SM50 : level;
    method->glesFlag = 0;
    NameMethod(*method, node.name, context.packagePlace);
    context.methodName = method->name;
    context.methodPlace = {method->fileName, method->line};
    const char* blockName = node.binding && node.binding->shader ? node.binding->shader->text : "";
    method->stages[kComputeStage] = StageShaderFor(blockName, kComputeStage, context, *method);
    if (!method->stages[kComputeStage])
    {
        ReleaseDefinition(method);
        return nullptr;
    }
    return method;
}

// True after reporting an unknown reference type.
bool CollectExplicitRefs(ShaderPackage& package, const ParseShaderPackage& node, SourcePlace at)
{
    for (const ParseList* element = node.explicitRefs; element; element = element->next)
    {
        if (!element->child || element->child->kind != NODE_EXPLICIT_REF)
            continue;
        const auto& reference = *static_cast<const ParseExplicitRef*>(element->child);
        // Reference kind 0 is for constant sets, 1 for texture sets and 2 for sampler sets;
        // another value leaves the list null and fails the package.
        resizable_array<const char*>* list = reference.referenceKind == 0   ? &package.explicitConstantSets
                                             : reference.referenceKind == 1 ? &package.explicitTextureSets
                                             : reference.referenceKind == 2 ? &package.explicitSamplerSets
                                                                            : nullptr;
        if (!list)
        {
            PrintError(at.fileName, at.line, "Explicitref type: %u not implemented",
                       static_cast<uint32_t>(reference.referenceKind));
            return true;
        }
        // The names are stored as text in source order, without looking for duplicates or checking
        // that such a set exists. Resolving them is a later linking step.
        for (const ParseList* name = reference.names; name; name = name->next)
            if (name->child && name->child->kind == NODE_LEAF)
                list->Append(static_cast<const ParseLeaf*>(name->child)->text);
    }
    return false;
}

// The package file stores the reference count in 8 bits.
bool TooManyReferences(const ShaderPackage& package, SourcePlace at)
{
    // The limit applies to the three lists together, and a name listed twice counts twice. 200
    // constant, 50 texture and 5 sampler references make 255 and pass; one more fails.
    const uint32_t references = package.explicitConstantSets.Count() + package.explicitTextureSets.Count() +
                                package.explicitSamplerSets.Count();
    if (references <= 255)
        return false;
    PrintError(at.fileName, at.line, "Shader package '%s' has more than 255 references.", package.name);
    return true;
}

// Compares with case, unlike labels and vertex formats: two packages whose names differ only in
// case can exist side by side.
template <typename Package> bool NameTaken(const resizable_array<Package*>& packages, const char* name)
{
    for (const Package* package : packages)
        if (std::strcmp(package->name, name) == 0)
            return true;
    return false;
}

// Shared by both package types, whose records and nodes use the same member names. Without an
// access node the package gets serialized 0.
template <typename Package, typename Node> void NamePackage(Package& package, const Node& node, SourcePlace place)
{
    package.name = node.name ? node.name->text : "";
    package.fileName = place.fileName;
    package.line = place.line;
    package.serialized = node.access ? static_cast<uint32_t>(node.access->serialized) : 0;
}

} // namespace

int32_t ParseMinTarget(const ParseLeaf* name)
{
    // No minimum target is a normal case and gives the default level without a message.
    if (!name)
        return LEVEL_SM30;
    uint32_t level = 0;
    if (LookUpValue(TableOf(kMinTargets), name->text, &level))
        return static_cast<int32_t>(level);
    const SourcePlace at = PlaceOf(name, {"", 0});
    PrintError(at.fileName, at.line, "Minimum target not recognized");
    return LEVEL_SM30;
}

int32_t ParseGlMinTarget(const ParseLeaf* name)
{
    if (!name)
        return 0;
    uint32_t level = 0;
    // The lookup only separates known names from unknown ones here; the level it finds is not
    // used. The flag then depends on the exact text "GLES".
    if (LookUpValue(TableOf(kMinTargets), name->text, &level))
        return std::strcmp(name->text, "GLES") == 0 ? 1 : 0;
    const SourcePlace at = PlaceOf(name, {"", 0});
    PrintError(at.fileName, at.line, "Minimum target must be one of: 'SM30', 'SM40', 'SM41', 'SM50'\n");
    return 0;
}

// The first failing package ends the walk. Packages completed before it stay in both output lists,
// so a true result does not mean the lists are empty.
bool ExtractShaderPackages(resizable_array<ShaderPackage*>& packages, ShaderFile& file, const ParseNode* tree,
                           Target target)
{
    if (!tree || tree->kind != NODE_ROOT)
        return false;
    for (const ParseList* decl = static_cast<const ParseRoot*>(tree)->decls; decl; decl = decl->next)
    {
        if (!decl->child || decl->child->kind != NODE_SHADER_PACKAGE)
            continue;
        const auto& node = *static_cast<const ParseShaderPackage*>(decl->child);
        const SourcePlace place = PlaceOf(node.name, {file.fileName, 0});
        const char* name = node.name ? node.name->text : "";
        // Checked before the record is created, so a redefinition leaves nothing to release.
        if (NameTaken(packages, name))
        {
            PrintError(place.fileName, place.line, "Shader package: %s redefinition\n", name);
            return true;
        }
        ShaderPackage* package = NewRecord<ShaderPackage>();
        package->methods.Reserve(32);
        NamePackage(*package, node, place);
        // Both checks report their own error. The reference count is known only after the
        // references have been collected, so the order matters.
        if (CollectExplicitRefs(*package, node, place) || TooManyReferences(*package, place))
        {
            ReleaseDefinition(package);
            return true;
        }
        const MethodContext context = {package->name, place, "", place, file, target};
        // Failed methods are counted instead of ending the loop, so the remaining methods of the
        // package are still built and can report their own problems in the same run.
        uint32_t failures = 0;
        for (const ParseList* element = node.shaderSets; element; element = element->next)
        {
            if (!element->child || element->child->kind != NODE_SHADER_SET)
                continue;
            // The package-level entries in node.stages are handed to each method and read again
            // for each one.
            ShaderMethod* method =
                BuildShaderMethod(*static_cast<const ParseShaderSet*>(element->child), node.stages, context);
            if (method)
                package->methods.Append(method);
            else
                ++failures;
        }
        if (failures != 0)
        {
            ReleaseDefinition(package);
            return true;
        }
        package->file = &file;
        // The same record goes into the overall list and the file's list, so a change made through
        // one shows in the other.
        packages.Append(package);
        file.shaderPackages.Append(package);
    }
    return false;
}

// Works like the shader version, with two differences: there are no explicit references to
// collect, and the first failing method ends the extraction instead of being counted.
bool ExtractComputePackages(resizable_array<ComputePackage*>& packages, ShaderFile& file, const ParseNode* tree,
                            Target target)
{
    if (!tree || tree->kind != NODE_ROOT)
        return false;
    for (const ParseList* decl = static_cast<const ParseRoot*>(tree)->decls; decl; decl = decl->next)
    {
        if (!decl->child || decl->child->kind != NODE_COMPUTE_PACKAGE)
            continue;
        const auto& node = *static_cast<const ParseComputePackage*>(decl->child);
        const SourcePlace place = PlaceOf(node.name, {file.fileName, 0});
        const char* name = node.name ? node.name->text : "";
        if (NameTaken(packages, name))
        {
            PrintError(place.fileName, place.line, "Compute package: %s redefinition\n", name);
            return true;
        }
        ComputePackage* package = NewRecord<ComputePackage>();
        package->methods.Reserve(8);
        NamePackage(*package, node, place);
        const MethodContext context = {package->name, place, "", place, file, target};
        for (const ParseList* element = node.computeSets; element; element = element->next)
        {
            if (!element->child || element->child->kind != NODE_COMPUTE_SET)
                continue;
            ShaderMethod* method = BuildComputeMethod(*static_cast<const ParseComputeSet*>(element->child), context);
            if (!method)
            {
                // The current package is dropped as a whole, including methods that were already
                // appended to it.
                ReleaseDefinition(package);
                return true;
            }
            package->methods.Append(method);
        }
        package->file = &file;
        file.computePackages.Append(package);
        packages.Append(package);
    }
    return false;
}

} // namespace VYK

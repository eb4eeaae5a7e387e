// The extraction loop shared by the four state kinds: find the kind's definitions, skip the
// same text seen again through a second include, report redefinitions and missing name
// prefixes, then read the body into a new record.
#include "ShaderCompiler/Extract/RenderStates.h"

#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Extract/SourceValues.h"
#include "ShaderCompiler/Model/Records.h"

#include <cstring>
#include <type_traits>

namespace VYK
{
namespace
{

// One constant of this type describes each kind, so ExtractStates can run the same loop for all
// four. The keyword selects the blocks, the prefix is what a name must start with, and readBody
// fills the record and returns its problem count, where anything but zero discards the record.
template <typename Record> struct StateKind
{
    const char* keyword;
    const char* prefix;
    const char* prefixMessage;
    // Used as a format string with the state's name as its one argument, so it needs exactly one
    // %s. prefixMessage is printed through "%s" instead and takes no argument.
    const char* redefinitionMessage;
    uint32_t (*readBody)(const ParseStateBlock&, Record&);
};

constexpr StateKind<SamplerState> kSamplerKind = {"samplerstate", "SS_", "Sampler state names must begin with \"SS_\"",
                                                  "Redefinition of sampler state named: '%s'", ParseSamplerState};
constexpr StateKind<StencilOpState> kStencilOpKind = {"stencilopstate", "SOP_",
                                                      "stencil op names must begin with \"SOP_\"",
                                                      "Redefinition of stencilopstate '%s'.", ParseStencilOpState};
constexpr StateKind<ZState> kZKind = {"zstate", "ZS_", "zstate names must begin with \"ZS_\"",
                                      "Redefinition of zstate '%s'.", ParseZState};
constexpr StateKind<AlphaState> kAlphaKind = {"alphastate", "AS_", "alphastate names must begin with \"AS_\"",
                                              "Redefinition of alpha state named: '%s'", ParseAlphaState};

// Exact, case-sensitive match by linear search; null when the list is empty or holds no such name.
template <typename Record> Record* FindByName(resizable_array<Record*>& list, const char* name)
{
    for (uint32_t i = 0; i < list.Count(); ++i)
        if (std::strcmp(list[i]->name, name) == 0)
            return list[i];
    return nullptr;
}

const ParseStateBlock* AsStateBlock(const ParseNode* node, const char* keyword)
{
    if (!node || node->kind != NODE_STATE_BLOCK)
        return nullptr;
    const auto* block = static_cast<const ParseStateBlock*>(node);
    // The keyword ignores case, so "ZState" and "zstate" select the same kind. A block without a
    // keyword or name is passed over here, which is why the caller can read block->name without a
    // check.
    if (!block->keyword || !block->name || !EqualsIgnoringCase(block->keyword->text, keyword))
        return nullptr;
    return block;
}

// fileStates is the file's own list, kept only for sampler states.
template <typename Record>
bool ExtractStates(const StateKind<Record>& kind, resizable_array<Record*>& states,
                   std::type_identity_t<resizable_array<Record*>>* fileStates, const ParseNode* tree)
{
    if (!tree || tree->kind != NODE_ROOT)
        return false;
    uint32_t failures = 0;
    for (const ParseList* decl = static_cast<const ParseRoot*>(tree)->decls; decl; decl = decl->next)
    {
        const ParseStateBlock* block = AsStateBlock(decl->child, kind.keyword);
        if (!block)
            continue;
        const char* name = block->name->text;
        const SourcePlace place = PlaceOf(block->name, {"", 0});
        if (Record* earlier = FindByName(states, name))
        {
            if (std::strcmp(earlier->fileName, place.fileName) == 0 && earlier->line == place.line)
            {
                // The state already exists, but this file uses it too, so the first record is
                // listed here as well. The search keeps it from being listed twice.
                if (fileStates && !FindByName(*fileStates, name))
                    fileStates->Append(earlier);
                continue;
            }
            PrintError(place.fileName, place.line, kind.redefinitionMessage, name);
            PrintError(earlier->fileName, earlier->line, "Previous definition of '%s' here.", earlier->name);
            ++failures;
            continue;
        }
        // Only the leading characters are compared, and case counts: "SS_Linear" passes,
        // "ss_Linear" does not. This comes after the redefinition check, so names already in the
        // list never reach it.
        if (std::strncmp(name, kind.prefix, std::strlen(kind.prefix)) != 0)
        {
            // Not a failure: a pipeline naming the dropped state fails in the model checks.
            PrintError(place.fileName, place.line, "%s", kind.prefixMessage);
            continue;
        }
        Record* record = NewRecord<Record>();
        record->fileName = place.fileName;
        record->line = place.line;
        record->name = name;
        if (kind.readBody(*block, *record) != 0)
        {
            // The record has not been appended yet, so freeing it leaves no dangling pointer in
            // either list. A later definition of the same name is then treated as the first.
            FreeRecord(record);
            ++failures;
            continue;
        }
        // Must run before the append: the count is then the position the record is about to take,
        // so with three states in the list the new one gets 3. The constexpr test drops the
        // assignment from the other three kinds.
        if constexpr (std::is_same_v<Record, SamplerState>)
            record->listIndex = states.Count();
        states.Append(record);
        if (fileStates)
            fileStates->Append(record);
    }
    return failures != 0;
}

} // namespace

bool ExtractSamplerStates(resizable_array<SamplerState*>& states, resizable_array<SamplerState*>& fileStates,
                          const ParseNode* tree)
{
    return ExtractStates(kSamplerKind, states, &fileStates, tree);
}

bool ExtractStencilOpStates(resizable_array<StencilOpState*>& states, const ParseNode* tree)
{
    // The null list is accepted because type_identity_t keeps that parameter out of template
    // deduction; Record is deduced from the other arguments.
    return ExtractStates(kStencilOpKind, states, nullptr, tree);
}

bool ExtractZStates(resizable_array<ZState*>& states, const ParseNode* tree)
{
    return ExtractStates(kZKind, states, nullptr, tree);
}

bool ExtractAlphaStates(resizable_array<AlphaState*>& states, const ParseNode* tree)
{
    return ExtractStates(kAlphaKind, states, nullptr, tree);
}

} // namespace VYK

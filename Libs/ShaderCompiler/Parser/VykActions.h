#pragma once
// The tree-building side of the Vyk parser: one action per grammar rule, run when the rule
// is reduced, over a node stack of the children's nodes.
#include "CPreprocessor/TokenList.h"
#include "ShaderCompiler/Containers/ChunkedAllocator.h"
#include "ShaderCompiler/Containers/ResizableArray.h"
#include "ShaderCompiler/Parser/ParseNode.h"

#include <cstdint>

namespace VYK
{

struct ActionState
{
    chunked_allocator* arena = nullptr;
    resizable_array<ParseNode*>* stack = nullptr;
    ParseNode** tree = nullptr;
    CPreprocessor::TokenList capture; // code-block and identifier-list tokens until a node takes them
    int32_t language = 0;
    const CPreprocessor::Token* nameToken = nullptr;
};

ActionState& Actions();
void ResetActions(ParseNode** tree, resizable_array<ParseNode*>& stack, chunked_allocator& arena,
                  CPreprocessor::TokenPool* capturePool);

// Runs the action of a rule just reduced (rule 0 is the start rule and has none).
void RunRuleAction(uint32_t rule);

// Rows of the action table, for the check against the generated tables.
uint32_t ActionRuleCount();
const char* ActionRuleLhs(uint32_t rule);

} // namespace VYK

#pragma once
// The Vyk parse tree. Every node starts with its kind; the node records below are the
// kinds the parser builds. Nodes and their texts live in the compile's node arena and are
// never freed one by one.
#include "CPreprocessor/TokenList.h"

#include <cstdint>

namespace VYK
{

enum ParseNodeKind : int32_t
{
    NODE_LEAF = 0,
    NODE_LIST = 1,
    NODE_TYPE = 2,
    NODE_CODE_BLOCK = 3,
    NODE_CONSTANT_SET = 4,
    NODE_SAMPLER_SET = 5,
    NODE_TEXTURE_SET = 6,
    NODE_UAV_SET = 7,
    NODE_USAGE = 8,
    NODE_VARIABLE = 9,
    NODE_ROOT = 10,
    NODE_SHADER_PACKAGE = 11,
    NODE_COMPUTE_PACKAGE = 12,
    NODE_STATE_BLOCK = 13,
    NODE_STATE_NAME = 14,
    NODE_STATE_FLOAT = 15,
    NODE_STATE_UINT = 16,
    NODE_STATE_LIST = 17,
    NODE_STATE_FOUR_NUMBERS = 18,
    NODE_STAGE_BINDING = 19,
    NODE_LABELS = 20,
    NODE_TOPOLOGIES = 21,
    NODE_VERTEX_FORMATS = 22,
    NODE_SHADER_SET = 23,
    NODE_ACCESS = 24,
    NODE_ANNOTATION = 25,
    NODE_COMPUTE_SET = 26,
    NODE_EXPLICIT_REF = 28,
    NODE_STRUCT_MEMBER = 29,
    NODE_STRUCT = 30,
    NODE_VERTEX_FORMAT = 31,
    NODE_VERTEX_ATTRIBUTE = 32,
    NODE_OPTION = 33,
};

struct ParseNode
{
    int32_t kind;
};

struct ParseLeaf : ParseNode
{
    const char* text;
    const CPreprocessor::Token* token; // null for a negative number
};

struct ParseList : ParseNode
{
    const char* name;
    ParseNode* child;
    ParseList* next;
    ParseList* last; // up to date on the first element only
};

struct ParseType : ParseNode
{
    int32_t second; // columns; 1 for scalars and vectors
    int32_t first;  // rows or components
    int32_t base;   // TypeName code
    ParseLeaf* elementName;
    ParseType* elementType;
    uint32_t flags; // TYPE_FLAG_*
    const char* text;
};

inline constexpr uint32_t TYPE_FLAG_ROW_MAJOR = 0x1;
inline constexpr uint32_t TYPE_FLAG_COLUMN_MAJOR = 0x2;
inline constexpr uint32_t TYPE_FLAG_UNIFORM = 0x4;
inline constexpr uint32_t TYPE_FLAG_CONST = 0x8;
inline constexpr uint32_t TYPE_FLAG_COLOR = 0x200;

struct ParseCodeBlock : ParseNode
{
    CPreprocessor::TokenList tokens; // everything between the block's braces
    const CPreprocessor::Token* nameToken;
    ParseList* annotations;
    int32_t language; // 1 glsl, 2 hlsl, 4 MetalSL
};

struct ParseAccess : ParseNode
{
    int32_t serialized;
};

struct ParseConstantSet : ParseNode
{
    ParseList* consts;
    ParseLeaf* name;
    uint32_t usage;
    uint32_t usageHigh;
    const char* file;
    uint32_t line;
    ParseAccess* access;
    void* definition; // set by extraction
};

// Sampler, texture and UAV sets.
struct ParseResourceSet : ParseNode
{
    ParseList* variables;
    ParseLeaf* name;
    ParseAccess* access;
    void* definition; // set by extraction
};

struct ParseUsage : ParseNode
{
    uint64_t value;
};

struct ParseVariable : ParseNode
{
    uint32_t line;
    const char* file;
    ParseList* semantics;
    ParseList* dimensions; // "variabledim", then "variablearray" or "unsized" elements
    ParseList* annotations;
    ParseType* type;
};

struct ParseRoot : ParseNode
{
    ParseList* decls;
};

struct ParseShaderPackage : ParseNode
{
    ParseList* shaderSets;
    ParseLeaf* name;
    ParseAccess* access;
    ParseList* explicitRefs;
    ParseList* stages;
};

struct ParseComputePackage : ParseNode
{
    ParseList* computeSets;
    ParseLeaf* name;
    ParseAccess* access;
};

struct ParseStateBlock : ParseNode
{
    ParseLeaf* keyword;
    ParseLeaf* name;
    ParseList* entries;
};

// Kinds 14, 15 and 16.
struct ParseStateEntry : ParseNode
{
    ParseLeaf* key;
    ParseLeaf* value;
};

struct ParseStateList : ParseNode
{
    ParseLeaf* key;
    ParseList* items;
};

struct ParseStateNumbers : ParseNode
{
    ParseLeaf* key;
    ParseLeaf* numbers[4];
};

struct ParseStageBinding : ParseNode
{
    int32_t stage;
    ParseLeaf* shader;
};

// Kinds 20, 21 and 22.
struct ParseTokenListNode : ParseNode
{
    CPreprocessor::TokenList tokens;
};

struct ParseShaderSet : ParseNode
{
    ParseList* entries;
    ParseLeaf* name;
    ParseLeaf* minTarget;
};

struct ParseAnnotation : ParseNode
{
    ParseLeaf* name;
    ParseType* type;
    ParseLeaf* value;
};

struct ParseComputeSet : ParseNode
{
    ParseStageBinding* binding;
    ParseLeaf* name;
    ParseLeaf* minTarget;
};

struct ParseExplicitRef : ParseNode
{
    int32_t referenceKind; // 0 constant sets, 1 texture sets, 2 sampler sets
    ParseList* names;
};

struct ParseStructMember : ParseNode
{
    ParseList* qualifiers;
    ParseType* type;
    ParseLeaf* name;
    ParseLeaf* semantic;
    ParseLeaf* arraySize;
};

struct ParseStruct : ParseNode
{
    void* definition; // set by extraction
    ParseLeaf* name;
    ParseList* members;
};

struct ParseVertexFormat : ParseNode
{
    ParseList* attributes;
    ParseLeaf* name;
};

struct ParseVertexAttribute : ParseNode
{
    ParseType* format;
    ParseLeaf* name;
    ParseLeaf* semantic;
};

struct ParseOption : ParseNode
{
    ParseLeaf* name;
};

} // namespace VYK

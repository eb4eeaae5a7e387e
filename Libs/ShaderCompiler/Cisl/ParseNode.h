#pragma once
// The untyped CISL parse tree: a leaf per token and a node per grammar action, named after
// its grammar symbol. Semantic analysis walks nodes by name, so names and child order are
// fixed by the reduction actions. Everything lives in the parse arena.
#include <cstdint>

namespace CPreprocessor
{
struct Token;
}

namespace CISL
{

class Arena;
class TokenReader;

enum ParseNodeKind : int32_t
{
    PARSE_LEAF = 0,
    PARSE_INNER = 1,
};

struct ParseNode
{
    int32_t kind;
    int32_t line;
    const char* text;                  // the token's text for a leaf, the symbol's name for an inner node
    const char* file;                  // the token's file-name text, not copied
    const CPreprocessor::Token* token; // leaves only
    ParseNode** children;
    uint32_t childCount;
    uint32_t childCapacity;

    static constexpr uint32_t kInitialCapacity = 4;

    // Fills every field: the text copied into the arena, no location, room for four children.
    static void Init(Arena& arena, ParseNode* node, int32_t kind, const char* text);
    // An inner node at the reader's current location, recorded as its last node.
    static ParseNode* Create(TokenReader& reader, const char* name);
    // The same for a name whose length is known: the record, its four child slots and the
    // name copy come from the arena as one block.
    static ParseNode* Create(TokenReader& reader, const char* name, uint32_t length);
    // Appends child (nothing for null), doubling the array when full; a parent without a
    // location takes the child's.
    static void AddChild(Arena& arena, ParseNode* parent, ParseNode* child);

    // Walks down by a path of symbol names separated by ':' ("declaration:struct_declaration:"),
    // taking at each step the first child of that exact name; null when one is missing. A
    // trailing ':' is ignored.
    static const ParseNode* FindPath(const ParseNode* node, const char* path);
    // True when the node's name is the chain's first, its first child's the second, and so
    // on; a node without children stays the current one for the names that follow.
    static bool MatchesChain(const ParseNode* node, const char* const* chain, uint32_t count);
    // The same with the names in one text separated by ':' ("a:b:c").
    static bool MatchesPath(const ParseNode* node, const char* chain);
};

} // namespace CISL

// Parse-tree nodes: creation, location and child growth.
#include "ShaderCompiler/Cisl/ParseNode.h"

#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/TokenReader.h"

#include <cstring>

namespace CISL
{

// Builds parse-tree nodes in an arena and finds them again by symbol name. Both Create forms stamp
// a node with the reader's current location and record it as the reader's last node, while Init
// leaves the location empty for the caller or AddChild to fill. Children are kept in an array that
// grows by doubling. The lookups compare node text: FindPath searches among all children at each
// step, the two Matches methods follow first children only.
void ParseNode::Init(Arena& arena, ParseNode* node, int32_t kind, const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    // Room for the terminator, rounded up to a multiple of 16: length 15 takes 16 bytes, length 16
    // takes 32.
    char* copy = static_cast<char*>(arena.Allocate((length + 1 + 15) & ~size_t{15}));
    if (length)
        std::memcpy(copy, text, length);
    copy[length] = '\0';
    node->kind = kind;
    node->line = 0;
    node->text = copy;
    node->file = nullptr;
    node->token = nullptr;
    node->childCount = 0;
    node->childCapacity = kInitialCapacity;
    node->children = static_cast<ParseNode**>(arena.Allocate(sizeof(ParseNode*) * kInitialCapacity));
}

ParseNode* ParseNode::Create(TokenReader& reader, const char* name, uint32_t length)
{
    // The record and the child slots are multiples of 16 bytes, so the text stays aligned
    // as a separate allocation would be.
    static_assert(sizeof(ParseNode) % 16 == 0 && sizeof(ParseNode*) * kInitialCapacity % 16 == 0);
    const size_t slots = sizeof(ParseNode*) * kInitialCapacity;
    auto* block =
        static_cast<char*>(reader.GetArena().Allocate(sizeof(ParseNode) + slots + ((length + 1 + 15) & ~size_t{15})));
    auto* node = reinterpret_cast<ParseNode*>(block);
    // The block is laid out as record, child slots, text. Only length bytes are read from name, so
    // it needs no terminator.
    char* copy = block + sizeof(ParseNode) + slots;
    std::memcpy(copy, name, length);
    copy[length] = '\0';
    node->kind = PARSE_INNER;
    node->line = reader.CurrentLocation().line;
    node->text = copy;
    node->file = reader.CurrentLocation().file;
    node->token = nullptr;
    node->children = reinterpret_cast<ParseNode**>(block + sizeof(ParseNode));
    node->childCount = 0;
    node->childCapacity = kInitialCapacity;
    reader.SetLastNode(node);
    return node;
}

ParseNode* ParseNode::Create(TokenReader& reader, const char* name)
{
    auto* node = static_cast<ParseNode*>(reader.GetArena().Allocate(sizeof(ParseNode)));
    Init(reader.GetArena(), node, PARSE_INNER, name);
    // The location must be set after Init, which resets file and line.
    node->file = reader.CurrentLocation().file;
    node->line = reader.CurrentLocation().line;
    reader.SetLastNode(node);
    return node;
}

void ParseNode::AddChild(Arena& arena, ParseNode* parent, ParseNode* child)
{
    if (!child)
        return;
    if (parent->childCount == parent->childCapacity)
    {
        // The old array stays in the arena: nothing there is freed one by one.
        const uint32_t capacity = parent->childCapacity * 2;
        auto** grown = static_cast<ParseNode**>(arena.Allocate(sizeof(ParseNode*) * capacity));
        std::memcpy(grown, parent->children, sizeof(ParseNode*) * parent->childCount);
        parent->children = grown;
        parent->childCapacity = capacity;
    }
    parent->children[parent->childCount++] = child;
    if (!parent->file)
    {
        parent->file = child->file;
        parent->line = child->line;
    }
}

namespace
{
// Compares one ':'-separated segment with a whole name; *segment moves past the segment.
bool SegmentIs(const char** segment, const char* name)
{
    const char* c = *segment;
    while (*c && *c != ':' && *c == *name)
    {
        ++c;
        ++name;
    }
    // Both sides must end together: segment "decl" does not match "declaration", nor the reverse.
    const bool equal = *name == '\0' && (*c == '\0' || *c == ':');
    while (*c && *c != ':')
        ++c;
    *segment = *c == ':' ? c + 1 : c;
    return equal;
}
} // namespace

const ParseNode* ParseNode::FindPath(const ParseNode* node, const char* path)
{
    const char* segment = path;
    while (node && *segment)
    {
        const ParseNode* found = nullptr;
        const char* next = segment;
        for (uint32_t i = 0; i < node->childCount && !found; ++i)
        {
            // SegmentIs moves its pointer even on a mismatch, so each child starts again from the
            // same segment.
            next = segment;
            if (SegmentIs(&next, node->children[i]->text))
                found = node->children[i];
        }
        if (!found)
            return nullptr;
        // The first match is final: a later sibling of the same name is not tried if the rest of
        // the path fails below this one.
        node = found;
        segment = next;
    }
    return node;
}

// Extra names are compared with the childless node again, so {"a", "b"} fails on a lone "a" while
// {"a", "a"} matches. A count of 0 matches even a null node.
bool ParseNode::MatchesChain(const ParseNode* node, const char* const* chain, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!node || std::strcmp(node->text, chain[i]) != 0)
            return false;
        if (node->childCount)
            node = node->children[0];
    }
    return true;
}

bool ParseNode::MatchesPath(const ParseNode* node, const char* chain)
{
    for (const char* segment = chain; *segment;)
    {
        // SegmentIs also advances segment, which is why the loop header has no step of its own.
        if (!node || !SegmentIs(&segment, node->text))
            return false;
        if (node->childCount)
            node = node->children[0];
    }
    return true;
}

} // namespace CISL

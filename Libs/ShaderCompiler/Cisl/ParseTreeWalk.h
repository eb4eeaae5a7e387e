#pragma once
// Small steps over parse-tree nodes shared by the analysis passes.
#include "ShaderCompiler/Cisl/ParseNode.h"

namespace CISL
{

inline bool Matches(const ParseNode* node, const char* chain)
{
    return ParseNode::MatchesPath(node, chain);
}

inline const ParseNode* Find(const ParseNode* node, const char* path)
{
    return ParseNode::FindPath(node, path);
}

inline const ParseNode* Child(const ParseNode* node, uint32_t index)
{
    return node && index < node->childCount ? node->children[index] : nullptr;
}

inline const ParseNode* LastChild(const ParseNode* node)
{
    return node && node->childCount ? node->children[node->childCount - 1] : nullptr;
}

inline const ParseNode* DeepestFirst(const ParseNode* node)
{
    while (node && node->childCount)
        node = node->children[0];
    return node;
}

// The text of the node's first child, or null.
inline const char* FirstChildText(const ParseNode* node)
{
    const ParseNode* child = Child(node, 0);
    return child ? child->text : nullptr;
}

} // namespace CISL

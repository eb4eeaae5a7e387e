#include "CPreprocessor/ParenIndex.h"

namespace CPreprocessor
{

void ParenIndex::Start(const TokenRange& range)
{
    m_range = range;
    m_bActive = true;
    m_bBuilt = false;
}

void ParenIndex::Stop()
{
    // The vectors keep their room for the next range.
    m_bActive = false;
    m_bBuilt = false;
    m_nodeOrdinals.clear();
    m_nodes.clear();
    m_close.clear();
    m_open.clear();
}

uint32_t ParenIndex::OrdinalOf(const TokenNode* node)
{
    const auto [entry, added] = m_nodeOrdinals.emplace(node, static_cast<uint32_t>(m_nodes.size()));
    if (added)
    {
        m_nodes.push_back(const_cast<TokenNode*>(node));
        m_close.resize(m_nodes.size() * kTokensPerNode, kNone);
    }
    return entry->second;
}

void ParenIndex::Build()
{
    m_bBuilt = true;
    for (TokenIterator it = m_range.m_begin; it != m_range.m_end; ++it)
    {
        const uint32_t ordinal = OrdinalOf(it.m_pNode) * kTokensPerNode + it.m_nIndex;
        if (it->IsChar('('))
        {
            m_open.push_back(ordinal);
        }
        else if (it->IsChar(')') && !m_open.empty())
        {
            m_close[m_open.back()] = ordinal;
            m_open.pop_back();
        }
    }
    if (m_range.m_end.m_pNode)
        OrdinalOf(m_range.m_end.m_pNode);
    m_open.clear();
}

ParenIndex::Answer ParenIndex::FindClose(const TokenIterator& open, const TokenIterator& end, TokenIterator& close)
{
    if (!m_bActive)
        return Answer::Unknown;
    if (!m_bBuilt)
        Build();
    const auto openNode = m_nodeOrdinals.find(open.m_pNode);
    if (openNode == m_nodeOrdinals.end())
        return Answer::Unknown;
    uint32_t endOrdinal = kNone;
    if (end.m_pNode)
    {
        const auto endNode = m_nodeOrdinals.find(end.m_pNode);
        if (endNode == m_nodeOrdinals.end())
            return Answer::Unknown;
        endOrdinal = endNode->second * kTokensPerNode + end.m_nIndex;
    }
    // Inside a balanced stretch the pairs of one pass over the whole range are the pairs a
    // scan from open would find; a partner at or past end means the scan would fail.
    const uint32_t closeOrdinal = m_close[openNode->second * kTokensPerNode + open.m_nIndex];
    if (closeOrdinal == kNone || closeOrdinal >= endOrdinal)
        return Answer::Unmatched;
    close = {m_nodes[closeOrdinal / kTokensPerNode], closeOrdinal % kTokensPerNode};
    return Answer::Matched;
}

} // namespace CPreprocessor

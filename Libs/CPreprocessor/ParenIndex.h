#pragma once
// The matching parentheses of the token range a top-level expansion works on, found in one
// pass when first asked. A call nested in the arguments of another is found again at every
// level; without the index each level would rescan the whole nest, and a deep nest would
// cost the square of its size.
#include "CPreprocessor/TokenList.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace CPreprocessor
{

class ParenIndex
{
public:
    enum class Answer
    {
        Unknown,   // open is not in the indexed range: scan for yourself
        Matched,   // close is the ")" matching open, before end
        Unmatched, // no ")" matches open before end
    };

    void Start(const TokenRange& range);
    void Stop();
    bool IsActive() const { return m_bActive; }

    // open is a "(" token; end bounds the search as a scan from open would be bounded.
    Answer FindClose(const TokenIterator& open, const TokenIterator& end, TokenIterator& close);

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    void Build();
    uint32_t OrdinalOf(const TokenNode* node);

    TokenRange m_range;
    bool m_bActive = false;
    bool m_bBuilt = false;
    // A token's ordinal is its node's ordinal * 256 + its index: increasing along the range.
    std::unordered_map<const TokenNode*, uint32_t> m_nodeOrdinals;
    std::vector<TokenNode*> m_nodes;
    std::vector<uint32_t> m_close; // by the ordinal of a "(": the ordinal of its ")"
    std::vector<uint32_t> m_open;  // pending "(" while building
};

} // namespace CPreprocessor

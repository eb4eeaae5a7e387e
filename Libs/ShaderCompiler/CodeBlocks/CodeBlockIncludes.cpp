/*
 * Resolves the "$include" directives between the code blocks of a file and later cuts a block's
 * text into the pieces that make up its expansion. Resolving reads the directives into a graph
 * kept in both directions, rejects cycles, merges GLSL declarations from included blocks up to
 * their includers, and only then records the included blocks. Expansion works on the token ranges
 * themselves and copies no text; its segments can then be split where the source file changes.
 * Block names should be checked for duplicates beforehand, since a lookup stops at the first
 * match.
 */
#include "ShaderCompiler/CodeBlocks/CodeBlockIncludes.h"

#include "CPreprocessor/Pattern.h"
#include "ShaderCompiler/CodeBlocks/CodeBlock.h"
#include "ShaderCompiler/Diagnostics/Messages.h"

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace VYK
{
namespace
{

constexpr const char* kIncludePattern = "$include %s ;";

// The pointer test settles the common case and also makes two null names equal; one null name
// against a real one differs.
bool SameFile(const char* a, const char* b)
{
    return a == b || (a && b && std::strcmp(a, b) == 0);
}

// The directive at the range's start: its name literal and the range after it.
bool MatchInclude(const CPreprocessor::TokenRange& from, CPreprocessor::TokenRange* name,
                  CPreprocessor::TokenRange* after)
{
    return CPreprocessor::MatchPattern(kIncludePattern, from, name, after);
}

constexpr int32_t kAnyLanguage = CODE_BLOCK_GLSL | CODE_BLOCK_HLSL | CODE_BLOCK_METAL;

// The file's blocks by name, each name's blocks in list order: files with thousands of
// blocks resolve without a scan per directive.
class BlockIndex
{
public:
    // The keys are views of the blocks' own names and the list is held by reference, so an index
    // must not outlive either, nor the names change while it is in use.
    explicit BlockIndex(const resizable_array<CodeBlock*>& blocks) : m_blocks(blocks)
    {
        for (uint32_t i = 0; i < blocks.Count(); ++i)
            m_byName[blocks[i]->name].push_back(i);
    }

    // The first block of that name in one of the languages, or -1.
    int32_t Find(std::string_view name, int32_t languageMask) const
    {
        const auto named = m_byName.find(name);
        if (named == m_byName.end())
            return -1;
        // Blocks of different languages may share a name, so the language is tested for each
        // candidate. Positions were added in rising order, which makes the first hit the earliest
        // block.
        for (uint32_t i : named->second)
            if ((m_blocks[i]->language & languageMask) != 0)
                return static_cast<int32_t>(i);
        return -1;
    }

    // The name of a string literal, its quotes dropped.
    int32_t FindLiteral(const CPreprocessor::Token& literal, int32_t languageMask) const
    {
        const size_t length = literal.Length();
        return length < 2 ? -1 : Find({literal.m_pBegin + 1, length - 2}, languageMask);
    }

    const std::unordered_map<std::string_view, std::vector<uint32_t>>& ByName() const { return m_byName; }

private:
    const resizable_array<CodeBlock*>& m_blocks;
    std::unordered_map<std::string_view, std::vector<uint32_t>> m_byName;
};

// includes[k]: the blocks k names, one entry per directive, in text order; includers[b]: the
// blocks that name b, in the order the directives were read.
bool ReadDirectives(const resizable_array<CodeBlock*>& blocks, const BlockIndex& index,
                    std::vector<std::vector<uint32_t>>& includes, std::vector<std::vector<uint32_t>>& includers)
{
    for (uint32_t k = 0; k < blocks.Count(); ++k)
    {
        const CodeBlock& block = *blocks[k];
        if (!block.text)
            continue;
        CPreprocessor::TokenRange rest = block.text->GetRange();
        while (!rest.IsEmpty())
        {
            const CPreprocessor::Token& token = *rest.m_begin;
            if (token.m_eKind != CPreprocessor::TokenKind::Identifier || !token.IsIdentifier("$include"))
            {
                ++rest.m_begin;
                continue;
            }
            CPreprocessor::TokenRange name;
            CPreprocessor::TokenRange after;
            // A "$include" that does not fit the whole pattern is an error here, whereas the
            // expansion leaves such tokens in the text.
            if (!MatchInclude(rest, &name, &after))
            {
                PrintError(token.m_pFile, token.m_nLine,
                           "Malformed $include directive.  Should be: ' $include \"blockname\" ; '");
                return true;
            }
            const CPreprocessor::Token& literal = *name.m_begin;
            // Only the includer's own language is searched. MergeAlongIncludes relies on this when
            // it casts the included block of a GLSL block to GLSL.
            const int32_t included = index.FindLiteral(literal, block.language);
            if (included < 0)
            {
                const int len = static_cast<int>(literal.Length());
                // A second search over all languages only chooses the message: wrong language or
                // no such block.
                if (index.FindLiteral(literal, kAnyLanguage) >= 0)
                    PrintError(literal.m_pFile, literal.m_nLine,
                               "Codeblock: '%s' includes block '%.*s' which has different language.\n", block.name, len,
                               literal.m_pBegin);
                else
                    PrintError(literal.m_pFile, literal.m_nLine,
                               "Codeblock: %.*s included by block \"%s\" does not exist\n", len, literal.m_pBegin,
                               block.name);
                return true;
            }
            // Both directions get one entry per directive, repeats included. A block named twice
            // is counted twice in includes[k] and listed twice in includers, so the countdown of
            // the merge still ends at 0.
            includes[k].push_back(static_cast<uint32_t>(included));
            includers[static_cast<uint32_t>(included)].push_back(k);
            rest = after;
        }
    }
    return false;
}

// Depth first with an explicit stack, so long include chains cannot exhaust the thread's
// stack. The block whose directive closes a cycle is the one reported.
bool ReportCycle(const resizable_array<CodeBlock*>& blocks, const std::vector<std::vector<uint32_t>>& includes)
{
    enum : uint8_t
    {
        UNSEEN,
        ON_PATH,
        DONE
    };
    std::vector<uint8_t> state(blocks.Count(), UNSEEN);
    struct Frame
    {
        uint32_t block;
        uint32_t next; // the next directive to follow
    };
    std::vector<Frame> stack;
    // Each block is tried as a root, since a cycle need not be reachable from the first one.
    // Blocks finished under an earlier root are skipped, so each directive is followed once.
    for (uint32_t root = 0; root < blocks.Count(); ++root)
    {
        if (state[root] != UNSEEN)
            continue;
        stack.push_back({root, 0});
        state[root] = ON_PATH;
        while (!stack.empty())
        {
            Frame& frame = stack.back();
            if (frame.next == includes[frame.block].size())
            {
                // Everything below this block is known to be free of cycles. Meeting it again by
                // another path, as when two blocks include the same third one, is therefore no
                // error.
                state[frame.block] = DONE;
                stack.pop_back();
                continue;
            }
            // The position moves on before any push, because push_back may move the frames and
            // leave the reference dangling. The frame is not touched after the push below.
            const uint32_t target = includes[frame.block][frame.next++];
            // The target is still open further down the stack, so this directive leads back to it.
            // If A includes B and B includes A, the walk from A reports B; a block that includes
            // itself is caught at once.
            if (state[target] == ON_PATH)
            {
                const CodeBlock& closing = *blocks[frame.block];
                PrintError(closing.fileName, closing.line, "Include cycle found on code block '%s'\n", closing.name);
                return true;
            }
            if (state[target] == UNSEEN)
            {
                state[target] = ON_PATH;
                stack.push_back({target, 0});
            }
        }
    }
    return false;
}

// The blocks of a block's include expansion, the block first, each once, depth first in
// directive order: the order the merged declarations keep among equal names.
std::vector<const CodeBlock*> ExpansionOrder(const resizable_array<CodeBlock*>& blocks, uint32_t root,
                                             const std::vector<std::vector<uint32_t>>& includes)
{
    std::vector<const CodeBlock*> order;
    std::vector<bool> seen(blocks.Count(), false);
    std::vector<uint32_t> stack{root};
    while (!stack.empty())
    {
        const uint32_t at = stack.back();
        stack.pop_back();
        // Tested when a block is taken off and not when it is pushed: a block waiting for a later
        // directive may be reached earlier through a nested one, and the earlier place counts.
        if (seen[at])
            continue;
        seen[at] = true;
        order.push_back(blocks[at]);
        // Pushed backwards so that the first directive comes off first. If A includes B then C,
        // and B includes D, the order is A, B, D, C.
        for (size_t i = includes[at].size(); i > 0; --i)
            stack.push_back(includes[at][i - 1]);
    }
    return order;
}

// Included blocks before their includers, so each GLSL block ends up holding the declarations
// of every block it reaches. True when a merge reported a redefinition.
bool MergeAlongIncludes(resizable_array<CodeBlock*>& blocks, const std::vector<std::vector<uint32_t>>& includes,
                        const std::vector<std::vector<uint32_t>>& includers)
{
    // The number of directives of each block whose target has not been merged into it yet. Blocks
    // that include nothing start the queue.
    std::vector<size_t> waiting(blocks.Count());
    std::vector<uint32_t> queue;
    for (uint32_t b = 0; b < blocks.Count(); ++b)
    {
        waiting[b] = includes[b].size();
        if (waiting[b] == 0)
            queue.push_back(b);
    }
    std::vector<std::vector<const CodeBlock*>> orders(blocks.Count());
    // Walked by index because the loop body appends to the queue. Without cycles every block gets
    // in; the blocks of a cycle would wait for each other and be left out silently, so ReportCycle
    // has to run first.
    for (size_t next = 0; next < queue.size(); ++next)
    {
        const uint32_t b = queue[next];
        uint32_t redefinitions = 0;
        for (uint32_t k : includers[b])
        {
            if (blocks[k]->language == CODE_BLOCK_GLSL)
            {
                // Worked out once for each GLSL includer and kept for its further merges. An order
                // is never empty, as it starts with the block itself, so empty means not made yet.
                if (orders[k].empty())
                    orders[k] = ExpansionOrder(blocks, k, includes);
                redefinitions += MergeGlslDeclarations(*static_cast<GlslCodeBlock*>(blocks[k]),
                                                       *static_cast<const GlslCodeBlock*>(blocks[b]), &orders[k]);
            }
            // Block k is queued only after its last include was merged, so what it passes on to
            // its own includers is complete.
            if (--waiting[k] == 0)
                queue.push_back(k);
        }
        // Tested after all includers of b were served, so the redefinitions b causes are reported
        // together.
        if (redefinitions != 0)
            return true;
    }
    return false;
}

} // namespace

bool CheckDuplicateCodeBlocks(const resizable_array<CodeBlock*>& blocks)
{
    // The pair a walk over (earlier, later) in list order meets first: the smallest earlier
    // block that has a later twin, with its first twin.
    const BlockIndex index(blocks);
    // The block count is no valid position and stands for "no duplicate found".
    uint32_t first = blocks.Count();
    uint32_t later = 0;
    // The map's order is arbitrary, but the bound on named[i] lets only a smaller position replace
    // the pair. With twins at 3 and 5 under one name and at 1 and 2 under another, the result is 1
    // and 2 whichever name comes first.
    for (const auto& [name, named] : index.ByName())
        for (size_t i = 0; i < named.size() && named[i] < first; ++i)
            for (size_t j = i + 1; j < named.size(); ++j)
                if (blocks[named[i]]->language == blocks[named[j]]->language)
                {
                    first = named[i];
                    later = named[j];
                    // Ends the outer loop too: positions rise, so the next named[i] is no longer
                    // below first.
                    break;
                }
    if (first == blocks.Count())
        return false;
    const CodeBlock& earlier = *blocks[first];
    const CodeBlock& twin = *blocks[later];
    PrintError(twin.fileName, twin.line, "Codeblock named '%s' already exists with same language.\n", twin.name);
    PrintError(earlier.fileName, earlier.line, "See previous definition of '%s'.\n", earlier.name);
    return true;
}

bool ResolveCodeBlockIncludes(resizable_array<CodeBlock*>& blocks)
{
    const BlockIndex index(blocks);
    std::vector<std::vector<uint32_t>> includes(blocks.Count());
    std::vector<std::vector<uint32_t>> includers(blocks.Count());
    // The order matters: the cycle check needs the graph, and the merge needs a graph without
    // cycles. The first step that fails ends the work, before any included block is recorded.
    if (ReadDirectives(blocks, index, includes, includers) || ReportCycle(blocks, includes) ||
        MergeAlongIncludes(blocks, includes, includers))
        return true;
    // The outer loop runs over the included blocks, so each list comes out in file order and not
    // in directive order: a block that names 4 and then 2 gets 2, 4. A repeated directive gives a
    // repeated entry.
    for (uint32_t b = 0; b < blocks.Count(); ++b)
        for (uint32_t k : includers[b])
            blocks[k]->includedBlocks.Append(blocks[b]);
    return false;
}

// Appends the pieces in reading order. If X is "a", an include of Y, then "b", and Y is "c", the
// segments are a, c, b. A block reached by several directives is put in at the first one only; the
// later ones just vanish from the text.
void ExpandCodeBlockIncludes(const resizable_array<CodeBlock*>& blocks, const CodeBlock& block,
                             resizable_array<CodeBlockSegment>& segments)
{
    struct Pending
    {
        const CodeBlock* block;
        CPreprocessor::TokenRange range;
    };
    if (!block.text)
        return;
    const BlockIndex index(blocks);
    std::vector<Pending> stack{{&block, block.text->GetRange()}};
    std::unordered_set<const CodeBlock*> expanded;
    while (!stack.empty())
    {
        // A copy, because the pushes below may move the stack's storage.
        Pending entry = stack.back();
        stack.pop_back();
        CPreprocessor::TokenIterator at = entry.range.m_begin;
        bool matched = false;
        for (; !(at == entry.range.m_end); ++at)
        {
            CPreprocessor::TokenRange name;
            CPreprocessor::TokenRange after;
            if (!at->IsIdentifier("$include") || !MatchInclude({at, entry.range.m_end}, &name, &after))
                continue;
            const int32_t found = index.FindLiteral(*name.m_begin, block.language);
            // The rest of the block goes on the stack before the included block, so the included
            // text comes off first and lands between the two parts.
            stack.push_back({entry.block, after});
            // A name that is not found puts nothing in its place, and the directive is still left
            // out.
            if (found >= 0)
            {
                const CodeBlock* included = blocks[static_cast<uint32_t>(found)];
                if (included->text && expanded.insert(included).second)
                    stack.push_back({included, included->text->GetRange()});
            }
            // The part before the directive; it is empty when the directive comes first in the
            // range.
            segments.Append({entry.block, entry.block->fileName, entry.block->line, entry.range.m_begin, at});
            matched = true;
            break;
        }
        if (!matched)
            segments.Append(
                {entry.block, entry.block->fileName, entry.block->line, entry.range.m_begin, entry.range.m_end});
    }
}

// Makes one segment per run of tokens from the same file and takes file and line from the run's
// first token, not from the block. Tokens from files P, P, Q, P give three segments, since only
// neighbouring runs count.
void SplitSegmentsByFile(const resizable_array<CodeBlockSegment>& segments, resizable_array<CodeBlockSegment>& split)
{
    for (const CodeBlockSegment& segment : segments)
    {
        CPreprocessor::TokenIterator start = segment.begin;
        for (CPreprocessor::TokenIterator at = segment.begin; !(at == segment.end); ++at)
            if (!SameFile(at->m_pFile, start->m_pFile))
            {
                split.Append({segment.block, start->m_pFile, start->m_nLine, start, at});
                start = at;
            }
        // Closes the last run. An empty segment fails this test and yields nothing, which also
        // keeps its end from being read as a token.
        if (!(start == segment.end))
            split.Append({segment.block, start->m_pFile, start->m_nLine, start, segment.end});
    }
}

} // namespace VYK

/*
 * Expands macros in a token range into an output list by mutual recursion. ExpandRange copies
 * plain tokens and passes macro uses to ExpandUse, which picks the object or function form; both
 * rescan their result through ExpandTokens. Function macros first split and expand their
 * arguments, then substitute, paste and rescan. The depth, the rescan flag and the argument stack
 * are shared by all levels and put back by the level that changes them. A false return from one
 * level ends the whole expansion.
 */
#include "CPreprocessor/ParenIndex.h"
#include "CPreprocessor/Pattern.h"
#include "CPreprocessor/Preprocessor.h"
#include "CPreprocessor/StackGuard.h"

#include <algorithm>
#include <cstdio>

namespace CPreprocessor
{

namespace
{
constexpr const char* kOutOfMemory = "Out of memory.";
// Stack kept free below the deepest expansion: the frames of one more level, with room to
// spare for what the reporter and the allocator call.
constexpr size_t kStackReserve = 64 * 1024;

// Where the next token pushed onto a list will go.
struct ListMark
{
    TokenNode* m_pNode;
    uint32_t m_nIndex;
};

ListMark MarkEnd(const TokenList& list)
{
    return {list.m_pLast, list.m_nLastCount};
}

// Every token pushed since the mark takes the file and line of the macro name.
void PlaceSince(TokenList& list, const ListMark& mark, const Token& name)
{
    // The mark may lie in the middle of a node: at index 3 the loop starts with token 3 and takes
    // the following nodes from 0. A null mark node means the list was empty, so all of it is new.
    TokenNode* node = mark.m_pNode ? mark.m_pNode : list.m_pFirst;
    uint32_t index = mark.m_pNode ? mark.m_nIndex : 0;
    for (; node; node = node->m_pNext, index = 0)
    {
        for (uint32_t i = index; i < node->m_nCount; ++i)
        {
            node->m_tokens[i].m_pFile = name.m_pFile;
            node->m_tokens[i].m_nLine = name.m_nLine;
        }
    }
}

// Counts one nested expansion for as long as it lives.
class DepthScope
{
public:
    explicit DepthScope(uint32_t& depth) : m_depth(depth) { ++m_depth; }
    ~DepthScope() { --m_depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    uint32_t& m_depth;
};

// Keeps a flag at a value for a scope and puts the old value back.
class FlagScope
{
public:
    FlagScope(bool& flag, bool value) : m_flag(flag), m_saved(flag) { m_flag = value; }
    ~FlagScope() { m_flag = m_saved; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};
} // namespace

// Callers ask before they raise the depth, so the count admits kMaxExpansionDepth levels. The
// stack is measured too, because the caller may already be deep in it while the count is low.
bool Preprocessor::MayNestDeeper()
{
    if (m_nExpansionDepth < kMaxExpansionDepth && StackLeft() > kStackReserve)
        return true;
    ErrorAtCurrentLine("Macro expansion nested too deeply.");
    return false;
}

// Charges work to the budget of the outermost use. At depth 0 the tokens are plain text outside a
// macro and cost nothing. With a budget of 100 and 98 spent, a charge of 2 passes and a charge of
// 3 fails.
bool Preprocessor::Spend(uint64_t tokens)
{
    if (m_nExpansionDepth == 0)
        return true;
    m_nUseTokens += tokens;
    if (m_nUseTokens <= m_nMaxTokensPerExpansion)
        return true;
    ReportLimit("Expansion of macro '%.*s' passes %llu tokens.", m_nMaxTokensPerExpansion);
    return false;
}

void Preprocessor::ReportLimit(const char* format, uint64_t limit)
{
    // A name may be a megabyte long: the message shows its start.
    const int shown = static_cast<int>(std::min<size_t>(m_use.Length(), 64));
    // The longest message fits: 63 fixed characters, 64 of the name, 20 digits and the closing
    // zero make 148.
    char message[160];
    std::snprintf(message, sizeof message, format, shown, m_use.m_pBegin, static_cast<unsigned long long>(limit));
    Error(m_use.m_pFile, m_use.m_nLine, message);
}

// The outermost use starts a fresh token budget and afterwards adds what it left in the output to
// the running total. Nested uses skip both, since their tokens are part of the outer result.
bool Preprocessor::ExpandUse(const Token& name, const TokenRange* arguments, TokenList& output, Macro& macro)
{
    const bool outermost = m_nExpansionDepth == 0;
    const uint32_t before = output.m_nCount;
    if (outermost)
    {
        m_use = name;
        m_nUseTokens = 0;
    }
    if (!(arguments ? ExpandFunctionMacro(name, *arguments, output, macro) : ExpandObjectMacro(name, output, macro)))
        return false;
    if (!outermost)
        return true;
    m_nExpandedTokens += output.m_nCount - before;
    if (m_nExpandedTokens <= m_nMaxExpandedTokensPerRun)
        return true;
    ReportLimit("Expansions up to macro '%.*s' leave more than %llu tokens in this file.", m_nMaxExpandedTokensPerRun);
    return false;
}

// Calls from inside an expansion find the index active and share it; starting it again would lose
// the outer range's pairs. Stop runs on failure as well.
bool Preprocessor::ExpandTokens(TokenList& output, const TokenRange& input)
{
    if (m_pParens->IsActive())
        return ExpandRange(output, input);
    // A top-level expansion: its range is the one the parenthesis index covers.
    m_pParens->Start(input);
    const bool expanded = ExpandRange(output, input);
    m_pParens->Stop();
    return expanded;
}

// Gives the tokens between the parentheses and the place just past the closing one. For f(a,b) c,
// arguments is a,b and after is at c.
bool Preprocessor::FindArguments(const TokenIterator& open, const TokenIterator& end, TokenRange& arguments,
                                 TokenIterator& after)
{
    TokenIterator close;
    switch (m_pParens->FindClose(open, end, close))
    {
    case ParenIndex::Answer::Matched:
        arguments.m_begin = open;
        ++arguments.m_begin;
        arguments.m_end = close;
        after = ++close;
        return true;
    case ParenIndex::Answer::Unmatched:
        return false;
    case ParenIndex::Answer::Unknown:
        break;
    }
    // Replacement text and substituted tokens lie outside the range the index was started on, so
    // their parentheses are matched by a scan.
    TokenRange rest;
    if (!MatchPattern("%nest()", {open, end}, &arguments, &rest))
        return false;
    after = rest.m_begin;
    return true;
}

bool Preprocessor::ExpandRange(TokenList& output, const TokenRange& input)
{
    for (TokenIterator it = input.m_begin; it != input.m_end;)
    {
        const Token& token = *it;
        Macro* macro = token.m_eKind == TokenKind::Identifier ? m_macros.Find(token.m_pBegin, token.m_pEnd) : nullptr;
        TokenIterator next = it;
        ++next;
        // An object macro expands at once. A macro already in expansion is not expanded again:
        // with A defined as B and B as A, A becomes B, then A, and that A is copied.
        if (macro && !macro->m_bInExpansion && !macro->IsFunctionLike())
        {
            if (!ExpandUse(token, nullptr, output, *macro))
                return false;
            it = next;
            continue;
        }
        // A function-like name counts as a call just when ( is the next token inside this range;
        // otherwise the name is copied as it is.
        if (!macro || macro->m_bInExpansion || next == input.m_end || !next->IsChar('('))
        {
            if (!Spend(1))
                return false;
            if (!output.Push(token))
            {
                ErrorAtCurrentLine(kOutOfMemory);
                return false;
            }
            it = next;
            continue;
        }
        TokenRange arguments;
        TokenIterator after;
        if (!FindArguments(next, input.m_end, arguments, after))
        {
            ErrorAtCurrentLine("Missing ')' in macro expansion");
            return false;
        }
        if (!ExpandUse(token, &arguments, output, *macro))
            return false;
        it = after;
    }
    return true;
}

bool Preprocessor::ExpandObjectMacro(const Token& name, TokenList& output, Macro& macro)
{
    if (!MayNestDeeper())
        return false;
    DepthScope depth(m_nExpansionDepth);
    // Read before the flag is set below. Inside a rescan the outer macro places the tokens, so one
    // pass by the outermost rescan is enough.
    const bool place = !m_bInRescan;
    const ListMark mark = MarkEnd(output);
    bool expanded;
    {
        // The replacement goes straight to the output: nested object macros then cost one
        // copy per token, not one per level.
        FlagScope rescan(m_bInRescan, true);
        macro.m_bInExpansion = true;
        expanded = ExpandTokens(output, macro.m_replacement.GetRange());
        macro.m_bInExpansion = false;
    }
    if (expanded && place)
        PlaceSince(output, mark, name);
    return expanded;
}

// Cuts the tokens at commas outside nested parentheses: (a,b),c for two parameters gives (a,b) and
// c. Two adjacent commas give an empty argument. When arguments run out, the remaining slots keep
// the empty lists ExpandFunctionMacro put there.
bool Preprocessor::SplitArguments(const Macro& macro, const TokenRange& arguments, size_t base)
{
    // Arguments are expanded before substitution, outside any rescan: a paste warning may name
    // the place of their tokens, so nested expansions there set their own place.
    FlagScope rescan(m_bInRescan, false);
    TokenIterator at = arguments.m_begin;
    const TokenIterator end = arguments.m_end;
    for (uint32_t i = 0; i < macro.m_nParameterCount; ++i)
    {
        if (at == end)
        {
            Warning(m_pFileName, CurrentLine(), "Not enough actual parameters to macro");
            break;
        }
        TokenIterator argumentEnd = at;
        for (int32_t depth = 0; argumentEnd != end; ++argumentEnd)
        {
            TokenIterator close;
            if (argumentEnd->IsChar('(') &&
                m_pParens->FindClose(argumentEnd, end, close) == ParenIndex::Answer::Matched)
                argumentEnd = close; // a known group holds no comma of this level
            else if (argumentEnd->IsChar('('))
                ++depth;
            else if (argumentEnd->IsChar(')'))
                --depth;
            else if (depth == 0 && argumentEnd->IsChar(','))
                break;
        }
        // Into a local list: the nested expansion may grow m_arguments and move its lists.
        TokenList expanded;
        expanded.Init(&m_scratchPool);
        const bool ok = ExpandTokens(expanded, {at, argumentEnd});
        // Stored before ok is tested, so that a partly filled list is cleared with the others by
        // ExpandFunctionMacro. The written tokens are kept beside the expanded ones for the #
        // operator.
        m_arguments[base + i] = {expanded, {at, argumentEnd}};
        if (!ok)
            return false;
        at = argumentEnd;
        if (at != end)
            ++at;
    }
    if (macro.IsVariadic())
    {
        TokenList expanded;
        expanded.Init(&m_scratchPool);
        const bool ok = ExpandTokens(expanded, {at, end});
        m_arguments[base + macro.m_nParameterCount] = {expanded, {at, end}};
        return ok;
    }
    if (at != end)
        Warning(m_pFileName, CurrentLine(), "Too many actual parameters to macro.");
    return true;
}

// Builds the literal in shared scratch text with one blank between tokens, whatever the source
// spacing: a+b becomes "a + b", and an empty argument becomes "". Each path resets the scratch
// text so that the next literal starts empty.
bool Preprocessor::Stringize(const TokenRange& argument, TokenList& output)
{
    bool written = m_scratchText.PushChar('"');
    for (TokenIterator it = argument.m_begin; written && it != argument.m_end; ++it)
        written = (it == argument.m_begin || m_scratchText.PushChar(' ')) && it->AppendStringized(m_scratchText);
    written = written && m_scratchText.PushChar('"');
    const uint32_t length = m_scratchText.m_nLength;
    // A long text costs what the tokens its bytes would fill cost.
    if (!Spend(1 + length / sizeof(Token)))
    {
        m_scratchText.Reset();
        return false;
    }
    const char* text = written ? m_scratchArena.CopyText(m_scratchText) : nullptr;
    m_scratchText.Reset();
    if (!text || !output.Push(Token{TokenKind::StringLiteral, text, text + length, m_pFileName, CurrentLine(), 0}))
    {
        ErrorAtCurrentLine(kOutOfMemory);
        return false;
    }
    return true;
}

bool Preprocessor::ExpandFunctionMacro(const Token& name, const TokenRange& arguments, TokenList& output, Macro& macro)
{
    if (!MayNestDeeper())
        return false;
    DepthScope depth(m_nExpansionDepth);
    const bool place = !m_bInRescan;
    // m_arguments serves as a stack: a call with two arguments at base 0 gives a nested call base
    // 2. Slots are reached by index, since growth may move them.
    const size_t base = m_arguments.size();
    Argument empty;
    empty.m_expanded.Init(&m_scratchPool);
    m_arguments.resize(base + macro.ArgumentCount(), empty);
    TokenList substituted;
    substituted.Init(&m_scratchPool);

    bool ok = SplitArguments(macro, arguments, base);
    for (TokenIterator it = macro.m_replacement.Begin(); ok && it != macro.m_replacement.End(); ++it)
    {
        TokenIterator next = it;
        ++next;
        if (it->IsChar('#') && next != macro.m_replacement.End())
        {
            if (const MacroParameter* parameter = macro.FindParameter(*next))
            {
                // The # operator takes the argument as written: with N defined as 5, S(N) for a
                // replacement #x gives "N", not "5". The offset into m_pParameters is also the
                // argument's slot; __VA_ARGS__ has the last one.
                ok = Stringize(m_arguments[base + (parameter - macro.m_pParameters)].m_written, substituted);
                it = next;
                continue;
            }
        }
        const MacroParameter* parameter = macro.FindParameter(*it);
        const TokenList* argument =
            parameter ? &m_arguments[base + (parameter - macro.m_pParameters)].m_expanded : nullptr;
        if (!Spend(argument ? argument->m_nCount : 1))
        {
            ok = false;
            break;
        }
        ok = argument ? substituted.AppendRange(argument->GetRange()) : substituted.Push(*it);
        if (!ok)
            ErrorAtCurrentLine(kOutOfMemory);
    }
    // Runs after a failure too: the slots from base up are cleared and dropped before control
    // returns to the outer call.
    for (size_t i = base; i < m_arguments.size(); ++i)
        m_arguments[i].m_expanded.Clear();
    m_arguments.resize(base);

    ok = ok && PasteTokens(substituted);
    if (ok)
    {
        const ListMark mark = MarkEnd(output);
        {
            FlagScope rescan(m_bInRescan, true);
            // Set just now, after the arguments were expanded, so a macro may appear in its own
            // arguments: with f(x) as x+1, f(f(1)) gives 1+1+1.
            macro.m_bInExpansion = true;
            ok = ExpandTokens(output, substituted.GetRange());
            macro.m_bInExpansion = false;
        }
        if (ok && place)
            PlaceSince(output, mark, name);
    }
    substituted.Clear();
    return ok;
}

bool Preprocessor::PasteTokens(TokenList& list)
{
    // Most replacements paste nothing: leave them as they are.
    bool pastes = false;
    for (TokenIterator it = list.Begin(); !pastes && it != list.End(); ++it)
        pastes = it->IsPunctuator("##");
    if (!pastes)
        return true;
    // The list is about to be copied once more, so its tokens are charged again.
    if (!Spend(list.m_nCount))
        return false;
    TokenList pasted;
    pasted.Init(&m_scratchPool);
    TokenRange at = list.GetRange();
    bool ok = true;
    while (ok && !at.IsEmpty())
    {
        TokenRange operands[2];
        TokenRange rest;
        if (MatchPattern(" %token ## %token ", at, operands, &rest))
        {
            const Token& first = *operands[0].m_begin;
            Warning(first.m_pFile, first.m_nLine, "Token pasting is not implemented!  Errors may result!");
            ok = pasted.Push(first) && pasted.Push(*operands[1].m_begin);
            at = rest;
        }
        else
        {
            ok = pasted.Push(*at.m_begin);
            ++at.m_begin;
        }
    }
    if (!ok)
    {
        pasted.Clear();
        ErrorAtCurrentLine(kOutOfMemory);
        return false;
    }
    return pasted.MoveInto(list);
}

} // namespace CPreprocessor

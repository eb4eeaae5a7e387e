/*
 * Turns the text of one file into tables of physical and logical lines, changing the text in
 * place. Build normalises line ends, counts lines to size one block, joins continued lines, blanks
 * comments, refuses invalid characters, classifies directives and pairs opening conditionals with
 * their #endif, in that order. The tables hold pointers into the text, so the text must stay put
 * for as long as they are used. With joined set, the text has been through this before, and just
 * counting, splitting, classifying and pairing are done.
 */
#include "CPreprocessor/SourceLines.h"

#include "CPreprocessor/CharClass.h"
#include "CPreprocessor/ErrorReporter.h"
#include "CPreprocessor/Lexer.h"
#include "CPreprocessor/TextOps.h"
#include "Platform/Allocator.h"

#include <cstring>

namespace CPreprocessor
{

namespace
{
constexpr KeywordEntry kDirectives[] = {{"if", DIR_IF},
                                        {"ifdef", DIR_IFDEF},
                                        {"ifndef", DIR_IFNDEF},
                                        {"else", DIR_ELSE},
                                        {"elif", DIR_ELIF},
                                        {"endif", DIR_ENDIF},
                                        {"error", DIR_ERROR},
                                        {"pragma", DIR_PRAGMA},
                                        {"include", DIR_INCLUDE},
                                        {"define", DIR_DEFINE},
                                        {"undef", DIR_UNDEF},
                                        {"line", DIR_LINE},
                                        {nullptr, 0}};

void Report(ErrorReporter* reporter, const char* file, uint32_t line, const char* message)
{
    if (reporter)
        reporter->Error(file ? file : "", line, message);
}

uint32_t LineAt(const char* text, const char* position)
{
    uint32_t line = 1;
    for (const char* c = text; c < position; ++c)
        line += *c == '\n';
    return line;
}

// Carriage return + line feed and a lone carriage return both become a line feed.
char* NormaliseLineEnds(char* text, char* end)
{
    char* r = static_cast<char*>(std::memchr(text, '\r', static_cast<size_t>(end - text)));
    if (!r)
        return end;
    // The text can only shrink, so w never passes r: "a\r\nb\rc" becomes "a\nb\nc", one byte
    // shorter.
    char* w = r;
    while (r < end)
    {
        if (*r == '\r')
        {
            *w++ = '\n';
            if (++r < end && *r == '\n')
                ++r;
        }
        else
            *w++ = *r++;
    }
    *w = 0;
    return w;
}

// Blanks every comment; returns the start of an unterminated block comment, else null.
char* BlankComments(char* text, char* end)
{
    // Comments are overwritten with blanks, not cut out, because the line tables already point
    // into this text.
    char* c = text;
    while (c < end)
    {
        const char ch = *c;
        if (ch == '"' || ch == '\'')
        {
            // Nothing inside a literal is a comment; backslashes do not matter here.
            for (++c; c < end && *c != ch && *c != '\n'; ++c)
            {
            }
            if (c < end && *c == ch)
                ++c;
            continue;
        }
        if (ch != '/' || c + 1 >= end || (c[1] != '/' && c[1] != '*'))
        {
            ++c;
            continue;
        }
        if (c[1] == '/')
        {
            for (; c < end && *c != '\n'; ++c)
                *c = ' ';
            continue;
        }
        char* start = c;
        c[0] = c[1] = ' ';
        for (c += 2;; ++c)
        {
            if (c + 1 >= end)
                return start;
            if (c[0] == '*' && c[1] == '/')
            {
                c[0] = c[1] = ' ';
                c += 2;
                break;
            }
            if (*c != '\n' && *c != '\r')
                *c = ' ';
        }
    }
    return nullptr;
}

const char* FindInvalidChar(const char* text, const char* end)
{
    for (const char* c = text; c < end; ++c)
        if (CharClass::kTable[static_cast<unsigned char>(*c)] == 0)
            return c;
    return nullptr;
}

// The directive table by exact match; words are compared only with those of their length.
const KeywordEntry* FindDirective(const char* begin, const char* end)
{
    const size_t length = static_cast<size_t>(end - begin);
    for (const KeywordEntry* entry = kDirectives; entry->m_pText; ++entry)
        if (std::strlen(entry->m_pText) == length && std::memcmp(entry->m_pText, begin, length) == 0)
            return entry;
    return nullptr;
}

const char* SkipLineBlanks(const char* p, const char* end)
{
    while (p < end && IsBlank(*p))
        ++p;
    return p;
}
} // namespace

bool SourceLines::Build(char* text, size_t length, const char* fileName, Platform::Allocator* allocator,
                        ErrorReporter* reporter, bool joined)
{
    m_pAllocator = allocator ? allocator : Platform::GetDefaultAllocator();
    m_nLogicalCount = m_nPhysicalCount = 0;
    m_pLogical = nullptr;
    m_pPhysical = nullptr;
    m_pMatch = nullptr;

    // A joined text may be shorter than the length first read, so its terminating zero is looked
    // for instead.
    char* end = text + (joined ? std::strlen(text) : length);
    if (!joined)
        end = NormaliseLineEnds(text, end);

    // Both counts start at one for the segment after the last line feed. The backslash test must
    // agree with the split below, or the arrays would be too small.
    uint64_t physical = 1;
    uint64_t logical = 1;
    for (const char* c = text; (c = static_cast<const char*>(std::memchr(c, '\n', static_cast<size_t>(end - c)))); ++c)
    {
        ++physical;
        logical += joined || c == text || c[-1] != '\\';
    }
    const uint64_t bytes = logical * (sizeof(LogicalLine) + sizeof(uint32_t)) + physical * sizeof(PhysicalLine);
    // Line indices are uint32_t and kNoMatch marks "none", so a text with that many lines takes
    // the out-of-memory path.
    void* block = physical < kNoMatch ? m_pAllocator->Allocate(bytes, 16) : nullptr;
    if (!block)
    {
        // A run that could not read its text must never look like one that succeeded.
        Report(reporter, fileName, 0, "Out of memory while preprocessing.");
        return false;
    }
    // One block holds all three arrays. The uint32_t entries come last, so the structs before them
    // stay aligned.
    m_pLogical = static_cast<LogicalLine*>(block);
    m_pPhysical = reinterpret_cast<PhysicalLine*>(m_pLogical + logical);
    m_pMatch = reinterpret_cast<uint32_t*>(m_pPhysical + physical);

    // Split, dropping each continuation (the backslash and its line feed) by moving the rest
    // of the text down; positions are those of the joined text.
    char* r = text;
    char* w = text;
    char* physicalBegin = text;
    char* logicalBegin = text;
    uint32_t p = 0;
    uint32_t l = 0;
    uint32_t firstPhysical = 0;
    for (;;)
    {
        char* lf = static_cast<char*>(std::memchr(r, '\n', static_cast<size_t>(end - r)));
        char* segmentEnd = lf ? lf + 1 : end;
        const bool continuation = !joined && lf && lf > text && lf[-1] == '\\';
        if (continuation)
            segmentEnd = lf - 1;
        const size_t segmentLength = static_cast<size_t>(segmentEnd - r);
        if (w != r && segmentLength)
            std::memmove(w, r, segmentLength);
        w += segmentLength;
        m_pPhysical[p++] = {physicalBegin, w};
        physicalBegin = w;
        if (!continuation)
        {
            m_pLogical[l++] = {DIR_TEXT, logicalBegin, w, firstPhysical, p - firstPhysical};
            logicalBegin = w;
            firstPhysical = p;
        }
        if (!lf)
            break;
        r = lf + 1;
    }
    *w = 0;
    end = w;
    m_nPhysicalCount = p;

    if (!joined)
    {
        // Comments go after joining, so a "//" comment whose line is continued covers the next
        // line too, and before the character check, so what stands inside a comment is not
        // checked.
        if (const char* open = BlankComments(text, end))
        {
            Report(reporter, fileName, LineAt(text, open), "Unterminated block comment.");
            Release();
            return false;
        }
        if (const char* bad = FindInvalidChar(text, end))
        {
            Report(reporter, fileName, LineAt(text, bad), "Invalid character.");
            Release();
            return false;
        }
    }

    // Classify; blank lines and lone number signs are dropped, the rest packed to the front.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < l; ++i)
    {
        LogicalLine line = m_pLogical[i];
        const char* b = SkipLineBlanks(line.m_pBegin, line.m_pEnd);
        if (b == line.m_pEnd)
            continue;
        if (*b == '#')
        {
            b = SkipLineBlanks(b + 1, line.m_pEnd);
            if (b == line.m_pEnd)
                continue;
            const char* word = b;
            while (b < line.m_pEnd && !IsBlank(*b))
                ++b;
            const KeywordEntry* entry = FindDirective(word, b);
            line.m_eKind = entry ? static_cast<DirectiveKind>(entry->m_nValue) : DIR_UNRECOGNIZED;
        }
        // For "  # define N 4" the line now begins right after "define"; a text line begins at its
        // first character that is not blank.
        line.m_pBegin = b;
        // The packed entry keeps its first physical line, so messages still find their place after
        // blank lines are dropped.
        m_pLogical[kept++] = line;
    }
    m_nLogicalCount = kept;

    // Matching #endif of every opening, through a stack threaded in the match array itself.
    uint32_t top = kNoMatch;
    // While an opening is unclosed, its entry holds the index of the opening around it. For if,
    // ifdef, endif, text, endif at 0 to 4: entry 1 first holds 0, the endif at 2 sets it to 2 and
    // makes 0 the top again, and the endif at 4 sets entry 0 to 4.
    for (uint32_t i = 0; i < kept; ++i)
    {
        const DirectiveKind kind = m_pLogical[i].m_eKind;
        m_pMatch[i] = kNoMatch;
        if (kind & kOpeningDirectives)
        {
            m_pMatch[i] = top;
            top = i;
        }
        else if (kind == DIR_ENDIF && top != kNoMatch)
        {
            const uint32_t below = m_pMatch[top];
            m_pMatch[top] = i;
            top = below;
        }
    }
    // Openings without an #endif still hold stack links, which would read as the line of an
    // #endif, so they become kNoMatch.
    while (top != kNoMatch)
    {
        const uint32_t below = m_pMatch[top];
        m_pMatch[top] = kNoMatch;
        top = below;
    }
    return true;
}

void SourceLines::Release()
{
    // Freeing m_pLogical frees the other two arrays as well. The null pointer set afterwards makes
    // a second call free nothing; the text stays with its owner.
    if (m_pLogical)
        m_pAllocator->Free(m_pLogical);
    m_pLogical = nullptr;
    m_pPhysical = nullptr;
    m_pMatch = nullptr;
    m_nLogicalCount = m_nPhysicalCount = 0;
}

} // namespace CPreprocessor

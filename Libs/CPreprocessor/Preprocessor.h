#pragma once
// The state of one preprocessing run: the scratch memory, the reporter, the macro table, the
// include handlers and cache, and the position in the current file.
#include "CPreprocessor/ErrorReporter.h"
#include "CPreprocessor/IncludeCache.h"
#include "CPreprocessor/Macros.h"
#include "CPreprocessor/MemoryPool.h"
#include "CPreprocessor/SourceLines.h"
#include "CPreprocessor/TextOutput.h"
#include "CPreprocessor/TokenList.h"

#include <cstdint>
#include <vector>

namespace CPreprocessor
{

class ParenIndex;

// Nested expansions (a macro expanded while another is being expanded or its arguments are)
// beyond this are refused, so deep nesting ends in an error instead of a stack overflow. On a
// thread with a small stack the refusal comes earlier, when the stack runs short.
inline constexpr uint32_t kMaxExpansionDepth = 4096;
// Files nested deeper than this are refused (a file that includes itself ends here).
inline constexpr uint32_t kMaxIncludeDepth = 1024;
// What macro expansion may produce, so that a short source (thirty macros each doubling the
// one before) fails instead of taking the machine's memory. One macro use in a text line,
// with everything nested in it, may push this many tokens (arguments, substitutions and
// results all count)...
inline constexpr uint64_t kMaxTokensPerExpansion = uint64_t(4) << 20;
// ...and the uses of one run together may leave this many in the output.
inline constexpr uint64_t kMaxExpandedTokensPerRun = uint64_t(16) << 20;

class IncludeHandler;
struct PredefinedSymbol;

// The position in the current file; saved around an included file and put back after it.
struct FilePosition
{
    uint32_t m_nLineIndex;    // current logical line
    uint32_t m_nPhysicalLine; // its first physical line
    LogicalLine m_line;
    PhysicalLine m_physical;
    SourceLines* m_pLines;
    int32_t m_nLineOffset;
    const char* m_pFileName;
    int32_t m_nIfDepth;
};

class Preprocessor
{
public:
    // Null allocator: the heap; null reporter: messages are dropped.
    Preprocessor() = default;
    ~Preprocessor() { Release(); }
    Preprocessor(const Preprocessor&) = delete;
    Preprocessor& operator=(const Preprocessor&) = delete;

    void Init(Platform::Allocator* allocator, ErrorReporter* reporter);
    // Frees everything; Init again before further use.
    void Release();

    // Messages about "the current line": the current physical line + the #line offset + 1.
    uint32_t CurrentLine() const { return m_nPhysicalLine + static_cast<uint32_t>(m_nLineOffset) + 1; }

    // #define and #undef over the tokens of the directive's line (after the directive word);
    // lineEnd is the end of the line's text, so the character after the name can be read.
    // False when the directive fails the run.
    bool DefineDirective(const TokenRange& line, const char* lineEnd);
    bool UndefDirective(const TokenRange& line);

    // Expands the macros of input into output (appended). False after an error.
    bool ExpandTokens(TokenList& output, const TokenRange& input);
    bool ExpandObjectMacro(const Token& name, TokenList& output, Macro& macro);
    bool ExpandFunctionMacro(const Token& name, const TokenRange& arguments, TokenList& output, Macro& macro);
    // "a ## b" becomes "a b", with a warning: pasting is not performed.
    bool PasteTokens(TokenList& list);
    bool CheckStringize(const TokenRange& replacement, const TokenRange& parameters, bool variadic);
    bool CheckPasteEnds(const TokenRange& replacement);

    void Error(const char* file, uint32_t line, const char* message);
    void Warning(const char* file, uint32_t line, const char* message);
    void ErrorAtCurrentLine(const char* message) { Error(m_pFileName, CurrentLine(), message); }
    void WarningAtCurrentLine(const char* message) { Warning(m_pFileName, CurrentLine(), message); }

    // A predefined symbol as an object-like macro; false when it fails the run.
    bool DefinePredefined(const PredefinedSymbol& symbol, const char* fileName);
    // Runs a whole text of length bytes; prepared, when given, says whether the text went
    // through a line table already and is set once it has.
    bool ProcessFile(char* text, size_t length, const char* fileName, bool* prepared);
    bool ProcessDirective();
    // The current logical line's tokens appended to list. A bad token is reported and
    // ends the line with false; the tokens before it are in the list.
    bool TokenizeLine(TokenList& list);
    // The group of text lines that begins at the current line, expanded into the output as
    // it is lexed; the position is then the line after the group (the group's last line when
    // it ends the file), the place of messages about the current line.
    bool ExpandTextGroup();
    bool CheckTokenErrors(const Token& token);
    // 0: take the block, 1: skip it, 2: error.
    int EvaluateCondition(DirectiveKind kind);
    bool FindMatchingEndif() const;
    void SkipToEndif();
    bool SkipConditionalBlock();
    bool LineDirective();
    bool EmitPragma();
    bool ErrorDirective();
    bool IncludeDirective();
    void MoveTo(uint32_t lineIndex);
    FilePosition SavePosition() const;
    void RestorePosition(const FilePosition& position);

    // The limits above; tests lower them.
    uint64_t m_nMaxTokensPerExpansion = kMaxTokensPerExpansion;
    uint64_t m_nMaxExpandedTokensPerRun = kMaxExpandedTokensPerRun;

    MemoryPool m_scratchArena; // stringized texts
    TokenPool m_scratchPool;   // temporary lists
    Platform::Allocator* m_pAllocator = nullptr;
    TextOutput m_scratchText;
    ErrorReporter* m_pReporter = nullptr;
    MacroTable m_macros;
    uint32_t m_nPhysicalLine = 0; // index of the current physical line
    int32_t m_nLineOffset = 0;    // set by #line
    const char* m_pFileName = "";

    uint32_t m_nIncludeDepth = 0;
    TokenList* m_pOutput = nullptr;
    MemoryPool* m_pStrings = nullptr; // file names and, at the end, every token text
    IncludeHandler* m_pAngleHandler = nullptr;
    IncludeHandler* m_pQuoteHandler = nullptr;
    IncludeCache m_includes;
    uint32_t m_nLineIndex = 0;
    LogicalLine m_line{};
    PhysicalLine m_physical{};
    SourceLines* m_pLines = nullptr;
    int32_t m_nIfDepth = 0;
    TokenList m_textTokens;      // the macro call a text group holds while it is open
    TokenList m_directiveTokens; // the tokens of one directive line

private:
    bool ExpandRange(TokenList& output, const TokenRange& input);
    // The arguments of the call whose "(" is open, and the position after its ")".
    bool FindArguments(const TokenIterator& open, const TokenIterator& end, TokenRange& arguments,
                       TokenIterator& after);
    bool MayNestDeeper();
    // Counts tokens about to be pushed inside an expansion; false, with the error reported,
    // once the use passes its limit. Outside any expansion nothing is counted.
    bool Spend(uint64_t tokens);
    // The macro use that starts at depth 0, with its accounting.
    bool ExpandUse(const Token& name, const TokenRange* arguments, TokenList& output, Macro& macro);
    void ReportLimit(const char* format, uint64_t limit);
    // The argument as written in the call, not as expanded.
    bool Stringize(const TokenRange& argument, TokenList& output);
    bool SplitArguments(const Macro& macro, const TokenRange& arguments, size_t base);

    uint32_t m_nExpansionDepth = 0;
    Token m_use{};                  // the name of the outermost macro use being expanded
    uint64_t m_nUseTokens = 0;      // pushed by it so far
    uint64_t m_nExpandedTokens = 0; // left in the output by the uses of this run
    // Set while a macro's replacement is rescanned: whatever nested expansions produce there
    // gets the outer macro's place anyway, so they need not set it themselves.
    bool m_bInRescan = false;
    struct Argument
    {
        TokenList m_expanded; // what a parameter without # before it stands for
        TokenRange m_written; // the call's own tokens, which # stringizes
    };
    // The arguments of every call in progress. Per call, not per macro, so a macro that
    // appears in its own arguments does not overwrite the outer call's.
    std::vector<Argument> m_arguments;
    ParenIndex* m_pParens = nullptr; // made by Init
};

} // namespace CPreprocessor

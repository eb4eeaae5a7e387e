#pragma once
// The line table of one source text: line ends normalised, continuations joined, comments
// blanked, and every logical line classified as a text line or a directive.
#include <cstddef>
#include <cstdint>

namespace Platform
{
class Allocator;
}

namespace CPreprocessor
{

class ErrorReporter;

enum DirectiveKind : uint32_t
{
    DIR_TEXT = 0,
    DIR_IF = 2,
    DIR_IFDEF = 4,
    DIR_IFNDEF = 8,
    DIR_ELSE = 16,
    DIR_ELIF = 32,
    DIR_ENDIF = 64,
    DIR_ERROR = 128,
    DIR_PRAGMA = 256,
    DIR_INCLUDE = 512,
    DIR_DEFINE = 1024,
    DIR_UNDEF = 2048,
    DIR_LINE = 4096,
    DIR_UNRECOGNIZED = 8192,
};

inline constexpr uint32_t kOpeningDirectives = DIR_IF | DIR_IFDEF | DIR_IFNDEF;

struct LogicalLine
{
    DirectiveKind m_eKind;
    const char* m_pBegin; // after the directive word for a directive
    const char* m_pEnd;   // after the line feed, when there is one
    uint32_t m_nFirstPhysical;
    uint32_t m_nPhysicalCount;
};

// One line of the file, within the joined text.
struct PhysicalLine
{
    const char* m_pBegin;
    const char* m_pEnd;
};

inline constexpr uint32_t kNoMatch = 0xFFFFFFFFu;

struct SourceLines
{
    Platform::Allocator* m_pAllocator = nullptr;
    uint32_t m_nLogicalCount = 0;
    uint32_t m_nPhysicalCount = 0;
    LogicalLine* m_pLogical = nullptr; // the one allocation: logical, physical, match
    PhysicalLine* m_pPhysical = nullptr;
    // Per kept logical line: for #if, #ifdef and #ifndef the index of the matching #endif
    // (kNoMatch without one), so conditionals never rescan the lines ahead of them.
    uint32_t* m_pMatch = nullptr;

    // Changes the text in place. The text holds length bytes and a zero after them; a zero
    // among them is an invalid character like any other control byte. A text that went
    // through Build once (joined) is already normalised and blanked, and ends at its first
    // zero; it is only split again, never joined a second time, so the lines of a run still
    // inside it keep their text. False after an error reported to the reporter (which may be
    // null).
    bool Build(char* text, size_t length, const char* fileName, Platform::Allocator* allocator, ErrorReporter* reporter,
               bool joined);
    void Release();
};

} // namespace CPreprocessor

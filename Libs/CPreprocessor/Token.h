#pragma once
// The preprocessor's token record. Texts are byte ranges into the buffer they were lexed
// from (a source text, an arena) and are not zero-terminated until interned. The shader
// compiler's parsers read these records directly, so the layout is fixed.
#include <cstddef>
#include <cstdint>

namespace CPreprocessor
{

class TextOutput;

enum class TokenKind : int32_t
{
    None = -1, // end of input, or a character that starts no token
    Punctuator = 0,
    Number = 1,
    CharLiteral = 2,
    StringLiteral = 3,
    Identifier = 4,
    Pragma = 5, // the text of a #pragma line after the word; made by the directive code only
};

// Number flags; the lexer sets them on Number tokens only.
inline constexpr uint32_t NF_HEX = 0x8;
inline constexpr uint32_t NF_OCTAL = 0x10; // begins with 0 (the literal 0 itself too)
inline constexpr uint32_t NF_DECIMAL = 0x20;
inline constexpr uint32_t NF_FLOAT = 0x40; // a '.' or an exponent
inline constexpr uint32_t NF_EXPONENT = 0x80;
inline constexpr uint32_t NF_EXP_PLUS = 0x100;
inline constexpr uint32_t NF_EXP_MINUS = 0x200;
inline constexpr uint32_t NF_SUFFIX_F = 0x400;
inline constexpr uint32_t NF_SUFFIX_U = 0x800;
inline constexpr uint32_t NF_SUFFIX_L = 0x1000;
inline constexpr uint32_t NF_SUFFIX_LL = 0x2000;
inline constexpr uint32_t NF_SUFFIX_H = 0x4000;
// Error flags: the lexer never reports, the directive code turns these into messages.
inline constexpr uint32_t TF_BAD_OCTAL_DIGIT = 0x8000;
inline constexpr uint32_t TF_MALFORMED_FLOAT = 0x10000; // exponent marker without a digit
inline constexpr uint32_t TF_MALFORMED_HEX = 0x20000;   // "0x" without a hexadecimal digit
inline constexpr uint32_t TF_BAD_SUFFIX = 0x40000;
inline constexpr uint32_t TF_UNTERMINATED = 0x80000; // literal without its closing quote
inline constexpr uint32_t TF_ERROR_MASK =
    TF_BAD_OCTAL_DIGIT | TF_MALFORMED_FLOAT | TF_MALFORMED_HEX | TF_BAD_SUFFIX | TF_UNTERMINATED;

struct Token
{
    TokenKind m_eKind;
    const char* m_pBegin;
    const char* m_pEnd;
    const char* m_pFile; // zero-terminated name of the file the token came from
    uint32_t m_nLine;    // 1-based
    uint32_t m_nFlags;

    size_t Length() const { return static_cast<size_t>(m_pEnd - m_pBegin); }

    bool IsIdentifier(const char* text) const;
    bool IsPunctuator(const char* text) const;
    bool IsChar(char c) const;
    // Same kind and the same characters.
    bool SameAs(const Token& other) const;

    // Copies at most size characters; terminates when the text is shorter than size.
    size_t CopyText(char* buffer, size_t size) const;
    // Character and string literals only (else 0): the characters between the quotes, to the
    // end of the text when unterminated; at most size, terminated when there is room.
    size_t CopyLiteralBody(char* buffer, size_t size) const;

    // Integer tokens (exactly one base flag): the C conversion with base detection, clamped to
    // 32 bits as a 32-bit long would be; anything else 0.
    int32_t ToInt() const;
    // The C conversion of the text, narrowed to float.
    float ToFloat() const;

    // The token as it appears inside a stringized text: literals get their quotes and
    // backslashes escaped, everything else is its text.
    bool AppendStringized(TextOutput& output) const;
};

static_assert(sizeof(TokenKind) == 4);
static_assert(offsetof(Token, m_eKind) == 0 && offsetof(Token, m_pBegin) == 8 && offsetof(Token, m_pEnd) == 16 &&
              offsetof(Token, m_pFile) == 24 && offsetof(Token, m_nLine) == 32 && offsetof(Token, m_nFlags) == 36);
static_assert(sizeof(Token) == 40);

} // namespace CPreprocessor

/*
 * Reads the scanned tokens of a shader once from front to back and records its buffers, resources,
 * structs and functions in the Program. ReadTopLevel looks at the token at m_at, hands over to the
 * reader for that kind of declaration, and that reader moves m_at past what it consumed or reports
 * an error, which ends the loop. Function bodies are not parsed, just kept as token ranges. When
 * everything has been read, MarkUsage goes through those ranges to find which variables and
 * resources are named in them, so it has to run last.
 */
#include "HlslCompiler/Program.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <set>

namespace HlslCompiler
{
namespace
{
// Values of SourceToken::kind; they have to agree with the numbers the scanner gives identifiers
// and numbers.
constexpr int kIdentifier = 4;
constexpr int kNumber = 1;

struct ResourceKind
{
    const char* name;
    uint32_t type;
    char registerClass;
};

// Object types by name; names starting "Texture" or "texture" not listed here are textures.
constexpr std::array<ResourceKind, 16> kResourceKinds{{
    {"Buffer", D3D_SIT_TEXTURE, 't'},
    {"StructuredBuffer", D3D_SIT_STRUCTURED, 't'},
    {"ByteAddressBuffer", D3D_SIT_BYTEADDRESS, 't'},
    {"RWBuffer", D3D_SIT_UAV_RWTYPED, 'u'},
    {"RWTexture1D", D3D_SIT_UAV_RWTYPED, 'u'},
    {"RWTexture1DArray", D3D_SIT_UAV_RWTYPED, 'u'},
    {"RWTexture2D", D3D_SIT_UAV_RWTYPED, 'u'},
    {"RWTexture2DArray", D3D_SIT_UAV_RWTYPED, 'u'},
    {"RWTexture3D", D3D_SIT_UAV_RWTYPED, 'u'},
    {"RWStructuredBuffer", D3D_SIT_UAV_RWSTRUCTURED, 'u'},
    {"RWByteAddressBuffer", D3D_SIT_UAV_RWBYTEADDRESS, 'u'},
    {"AppendStructuredBuffer", D3D_SIT_UAV_APPEND_STRUCTURED, 'u'},
    {"ConsumeStructuredBuffer", D3D_SIT_UAV_CONSUME_STRUCTURED, 'u'},
    {"SamplerState", D3D_SIT_SAMPLER, 's'},
    {"SamplerComparisonState", D3D_SIT_SAMPLER, 's'},
    {"sampler", D3D_SIT_SAMPLER, 's'},
}};

// The table is searched before the prefix rule. "Texture2DArray" falls through to the shared
// texture entry, while "RWTexture2D" starts with "RW" and is found only because it is listed. Null
// means the type is no resource at all.
const ResourceKind* FindResourceKind(const std::string& type)
{
    for (const ResourceKind& kind : kResourceKinds)
        if (type == kind.name)
            return &kind;
    static constexpr ResourceKind kTexture{"Texture", D3D_SIT_TEXTURE, 't'};
    if (type.rfind("Texture", 0) == 0 || type.rfind("texture", 0) == 0)
        return &kTexture;
    return nullptr;
}

constexpr std::array<const char*, 12> kModifiers{{"static", "const", "uniform", "extern", "groupshared", "precise",
                                                  "row_major", "column_major", "inline", "volatile", "shared",
                                                  "globallycoherent"}};

bool IsModifier(const std::string& text)
{
    for (const char* modifier : kModifiers)
        if (text == modifier)
            return true;
    return false;
}

class Reader
{
public:
    Reader(Program& program, CompileError& error) : m_program(program), m_tokens(program.tokens), m_error(error) {}

    // Each round must either advance m_at or set the error, or the loop would not end. With no
    // tokens it succeeds at once, with nothing recorded.
    bool Run()
    {
        while (m_at < m_tokens.size() && !m_error.failed)
            ReadTopLevel();
        if (m_error.failed)
            return false;
        MarkUsage();
        return true;
    }

private:
    const SourceToken& Tok(size_t i) const { return m_tokens[i]; }
    bool Is(size_t i, const char* text) const { return i < m_tokens.size() && m_tokens[i].text == text; }
    bool IsIdent(size_t i) const { return i < m_tokens.size() && m_tokens[i].kind == kIdentifier; }

    // Errors beyond the last token are placed on that last token. back() has one to return,
    // because the readers run only while tokens are left.
    void Fail(size_t i, uint32_t code, const std::string& message)
    {
        const SourceToken& at = i < m_tokens.size() ? m_tokens[i] : m_tokens.back();
        m_error.Set(at.line, at.column, code, message);
    }

    // The index after the bracket that closes the one at i (the scanner balanced them).
    size_t SkipGroup(size_t i) const
    {
        // One depth serves all three bracket kinds, which is enough for balanced input. For the
        // tokens ( a [ 0 ] ) starting at 0 the depth goes 1, 2, 1, 0 and the result is 6.
        int depth = 0;
        for (; i < m_tokens.size(); ++i)
        {
            const std::string& t = m_tokens[i].text;
            if (t == "(" || t == "[" || t == "{")
                ++depth;
            else if ((t == ")" || t == "]" || t == "}") && --depth == 0)
                return i + 1;
        }
        return i;
    }

    // To the ';' ending a statement at this depth; returns the index of the ';' (or the end).
    size_t FindStatementEnd(size_t i) const
    {
        // Groups are jumped over whole, so a ';' inside the braces of an initialiser does not end
        // the statement.
        while (i < m_tokens.size() && !Is(i, ";"))
            i = (Is(i, "(") || Is(i, "[") || Is(i, "{")) ? SkipGroup(i) : i + 1;
        return i;
    }

    // ": register(xN)" at i; moves past it. False with an error for a malformed one.
    bool ReadRegister(size_t& i, char& registerClass, int32_t& number)
    {
        // Having no register clause is no error: i, registerClass and number stay as the caller
        // set them, which is why callers test whether the number is negative.
        if (!(Is(i, ":") && Is(i + 1, "register") && Is(i + 2, "(")))
            return true;
        const size_t close = SkipGroup(i + 2);
        if (!IsIdent(i + 3) || !Is(i + 4, ")"))
        {
            Fail(i + 1, 3530, "invalid register binding");
            return false;
        }
        // The class letter may be in either case, so "T3" gives class 't' and number 3.
        const std::string& registerText = Tok(i + 3).text;
        const char c =
            registerText[0] >= 'A' && registerText[0] <= 'Z' ? char(registerText[0] - 'A' + 'a') : registerText[0];
        char* digitsEnd = nullptr;
        const long value = registerText.size() > 1 ? std::strtol(registerText.c_str() + 1, &digitsEnd, 10) : -1;
        // The length test must stand before *digitsEnd: for a lone letter strtol was not called
        // and digitsEnd is still null. Text after the digits, as in "t1x", is refused, and so are
        // numbers above 127.
        if ((c != 'b' && c != 't' && c != 's' && c != 'u') || registerText.size() < 2 || *digitsEnd != '\0' ||
            value < 0 || value > 127)
        {
            Fail(i + 3, 3530, "invalid register binding '" + registerText + "', expected 'b', 't', 's' or 'u' binding");
            return false;
        }
        registerClass = c;
        number = int32_t(value);
        i = close;
        return true;
    }

    // Returns 0 when there is no bracket, which both callers turn into one element. Several
    // dimensions are multiplied: [2][3] gives 1 * 2 = 2, then 2 * 3 = 6. On return i is past the
    // last bracket.
    uint32_t ArraySize(size_t& i)
    {
        uint32_t size = 0;
        while (Is(i, "["))
        {
            const uint32_t n = (i + 1 < m_tokens.size() && Tok(i + 1).kind == kNumber)
                                   ? uint32_t(std::strtoul(Tok(i + 1).text.c_str(), nullptr, 0))
                                   : 1;
            // A dimension of 0 counts as 1, so the product cannot be zeroed by it.
            size = (size == 0 ? 1 : size) * (n == 0 ? 1 : n);
            i = SkipGroup(i);
        }
        return size;
    }

    // A member "type name [N] [: SEMANTIC | : packoffset(cN.x)] ;" from i up to the ';'.
    Member ReadMember(size_t begin, size_t end)
    {
        Member member;
        size_t i = begin;
        // Modifiers come first, then interpolation words; both are dropped, and the next token is
        // taken as the type.
        while (i < end && IsModifier(Tok(i).text))
            ++i;
        const std::vector<std::string> interpolation{"nointerpolation", "linear", "centroid", "noperspective",
                                                     "sample"};
        while (i < end && std::find(interpolation.begin(), interpolation.end(), Tok(i).text) != interpolation.end())
            ++i;
        if (i < end)
        {
            member.type = Tok(i).text;
            member.line = Tok(i).line;
            member.column = Tok(i).column;
            ++i;
            // Template arguments are stepped over up to and including the first '>'; only the
            // outer type name is kept.
            if (Is(i, "<"))
                while (i < end && !Is(i++, ">"))
                    ;
        }
        if (i < end && IsIdent(i))
            member.name = Tok(i++).text;
        member.arraySize = ArraySize(i);
        if (Is(i, ":") && Is(i + 1, "packoffset") && Is(i + 2, "("))
        {
            const std::string registerText = i + 3 < end ? Tok(i + 3).text : "";
            const uint32_t reg =
                registerText.size() > 1 ? uint32_t(std::strtoul(registerText.c_str() + 1, nullptr, 10)) : 0;
            uint32_t component = 0;
            // The component letter is looked up by its place in "xyzw". A letter not found there
            // gives npos, which fails the < 4 test below and counts as component 0.
            if (Is(i + 4, ".") && i + 5 < end)
                component = uint32_t(std::string("xyzw").find(Tok(i + 5).text[0]));
            // The offset is in bytes: packoffset(c2.y) is 2 * 16 + 1 * 4 = 36.
            member.packOffset = int32_t(reg * 16 + (component < 4 ? component * 4 : 0));
        }
        else if (Is(i, ":") && IsIdent(i + 1))
            member.semantic = Tok(i + 1).text;
        return member;
    }

    // open is the index of the '{'. The tokens up to its partner are split at each ';', and an
    // empty piece, as between two semicolons, adds no member.
    std::vector<Member> ReadMembers(size_t open)
    {
        std::vector<Member> members;
        const size_t close = SkipGroup(open) - 1;
        size_t i = open + 1;
        while (i < close)
        {
            size_t end = i;
            // Parentheses and square brackets are skipped as groups, so a packoffset clause or an
            // array size stays within its member.
            while (end < close && !Is(end, ";"))
                end = (Is(end, "(") || Is(end, "[")) ? SkipGroup(end) : end + 1;
            if (end > i)
                members.push_back(ReadMember(i, end));
            i = end + 1;
        }
        return members;
    }

    // Reads a cbuffer or tbuffer and adds two entries: its layout to buffers and its binding to
    // resources, linked by decl.buffer. Nothing is added when a check fails, since both pushes
    // come at the end.
    void ReadBuffer(bool isTBuffer)
    {
        const size_t start = m_at;
        ResourceDecl decl;
        decl.type = isTBuffer ? D3D_SIT_TBUFFER : D3D_SIT_CBUFFER;
        decl.registerClass = isTBuffer ? 't' : 'b';
        size_t i = m_at + 1;
        if (!IsIdent(i))
            return Fail(i, 3000, "syntax error: buffer name expected");
        decl.name = Tok(i).text;
        decl.line = Tok(i).line;
        decl.column = Tok(i).column;
        ++i;
        char registerClass = decl.registerClass;
        if (!ReadRegister(i, registerClass, decl.explicitRegister))
            return;
        // registerClass can differ from the declared class only if a register clause was read: a
        // cbuffer takes 'b' and a tbuffer 't'.
        if (decl.explicitRegister >= 0 && registerClass != decl.registerClass)
            return Fail(start, 3530,
                        "register class of '" + decl.name + "' does not fit a " + (isTBuffer ? "tbuffer" : "cbuffer"));
        if (!Is(i, "{"))
            return Fail(i, 3000, "syntax error: '{' expected");
        BufferInfo buffer;
        buffer.name = decl.name;
        buffer.type = isTBuffer ? 1 : 0;
        uint32_t offset = 0;
        for (const Member& member : ReadMembers(i))
        {
            uint32_t componentType = 0, columns = 0, rows = 0;
            NumericType(member.type, componentType, columns, rows);
            if (columns == 0)
                columns = 4, rows = rows == 0 ? 1 : rows; // structs and unknown types: one register each
            const uint32_t elements = member.arraySize == 0 ? 1 : member.arraySize;
            // Packing: no value straddles a 16-byte register; arrays and matrices start a register
            // per element or row.
            const uint32_t lastBytes = columns * 4;
            // Each row of each element takes a register of its own, so an array of 3 with 4 rows
            // needs 12.
            const uint32_t registers = elements * rows;
            // Take three values in turn, each with one row: 3 columns go to offset 0 (12 bytes); 1
            // column fits at 12, since 12 + 4 is not above 16; an array of 2 with 2 columns starts
            // at 16.
            uint32_t start2 = offset;
            if (member.packOffset >= 0)
                start2 = uint32_t(member.packOffset);
            else if (registers > 1 || (start2 % 16) + lastBytes > 16)
                start2 = (start2 + 15) / 16 * 16;
            // The last register counts only for the bytes it uses, so that array of 2 with 2
            // columns has size 16 + 8 = 24 and the next single value can follow at offset 40.
            const uint32_t size = (registers - 1) * 16 + lastBytes;
            buffer.variables.push_back({member.name, start2, size, false});
            // The maximum is kept because a packoffset may place a member before an earlier one;
            // the buffer must not shrink by that.
            offset = std::max(offset, start2 + size);
        }
        // Rounded up to whole registers: an offset of 44 gives a size of 48, and an empty buffer
        // stays 0.
        buffer.size = (offset + 15) / 16 * 16;
        // The index has to be taken before the push, while size() is still the place the buffer
        // will get.
        decl.buffer = int32_t(m_program.buffers.size());
        m_program.buffers.push_back(std::move(buffer));
        m_program.resources.push_back(std::move(decl));
        m_at = SkipGroup(i);
    }

    // Stops right after the closing brace; the ';' that follows is consumed by the next round of
    // ReadTopLevel.
    void ReadStruct()
    {
        size_t i = m_at + 1;
        if (!IsIdent(i) || !Is(i + 1, "{"))
            return Fail(i, 3000, "syntax error: struct name and '{' expected");
        StructDecl decl;
        decl.name = Tok(i).text;
        decl.members = ReadMembers(i + 1);
        m_program.structs.push_back(std::move(decl));
        m_at = SkipGroup(i + 1);
    }

    // Records a function with a body; a prototype is read and dropped. typeAt and nameAt are token
    // indices, and the '(' is known to follow the name.
    void ReadFunction(size_t typeAt, size_t nameAt)
    {
        FunctionDecl function;
        function.attributes = std::move(m_attributes);
        // A moved-from vector has no promised content, so it is cleared to start empty for the
        // next function. The attributes are used up even if this turns out to be a prototype.
        m_attributes.clear();
        function.returnType = Tok(typeAt).text;
        function.name = Tok(nameAt).text;
        function.line = Tok(nameAt).line;
        function.column = Tok(nameAt).column;
        const size_t open = nameAt + 1;
        const size_t close = SkipGroup(open) - 1;
        std::vector<SourceToken> parameter;
        int depth = 0;
        for (size_t i = open + 1; i < close; ++i)
        {
            const std::string& t = Tok(i).text;
            // Angle brackets count as well, so the comma in vector<float, 4> does not split a
            // parameter.
            if (t == "(" || t == "[" || t == "<")
                ++depth;
            else if (t == ")" || t == "]" || t == ">")
                --depth;
            if (t == "," && depth == 0)
            {
                function.parameters.push_back(std::move(parameter));
                parameter.clear();
            }
            else
                parameter.push_back(Tok(i));
        }
        // The last parameter has no comma after it and is added here; for "()" there is none to
        // add.
        if (!parameter.empty())
            function.parameters.push_back(std::move(parameter));
        size_t i = close + 1;
        if (Is(i, ":") && IsIdent(i + 1))
        {
            function.returnSemantic = Tok(i + 1).text;
            i += 2;
        }
        if (Is(i, ";"))
        {
            m_at = i + 1; // a prototype
            return;
        }
        if (!Is(i, "{"))
            return Fail(i, 3000, "syntax error: function body expected");
        // The range is half-open and leaves out both braces; an empty body has bodyBegin equal to
        // bodyEnd.
        function.bodyBegin = i + 1;
        function.bodyEnd = SkipGroup(i) - 1;
        m_at = function.bodyEnd + 1;
        m_program.functions.push_back(std::move(function));
    }

    // Handles any global that is not a function. Only resource types are recorded; for other types
    // the statement is just stepped over, initialiser included.
    void ReadVariable(size_t typeAt, size_t typeEnd, size_t nameAt)
    {
        const ResourceKind* kind = FindResourceKind(Tok(typeAt).text);
        const size_t end = FindStatementEnd(nameAt);
        if (kind)
        {
            ResourceDecl decl;
            decl.name = Tok(nameAt).text;
            decl.type = kind->type;
            decl.registerClass = kind->registerClass;
            decl.line = Tok(nameAt).line;
            decl.column = Tok(nameAt).column;
            size_t i = nameAt + 1;
            const uint32_t arraySize = ArraySize(i);
            decl.count = arraySize == 0 ? 1 : arraySize;
            char registerClass = decl.registerClass;
            if (!ReadRegister(i, registerClass, decl.explicitRegister))
                return;
            // Shader model 3 texts bind textures by their sampler register; they keep that number.
            const bool samplerBoundTexture = decl.type == D3D_SIT_TEXTURE && registerClass == 's';
            // registerClass serves this check alone. A texture bound to s3 keeps class 't' with
            // explicitRegister 3.
            if (decl.explicitRegister >= 0 && registerClass != decl.registerClass && !samplerBoundTexture)
                return Fail(nameAt, 3530,
                            std::string("register class '") + registerClass + "' does not fit '" + decl.name + "'");
            m_program.resources.push_back(std::move(decl));
        }
        (void)typeEnd;
        // This can lie one past the token count when no ';' was found; the loop in Run compares
        // with < and simply ends.
        m_at = end + 1;
    }

    // Reads one declaration. The keywords are tested first because what is left over is taken as
    // "type name", and only a '(' after the name tells a function from a variable.
    void ReadTopLevel()
    {
        if (Is(m_at, ";"))
        {
            ++m_at;
            return;
        }
        if (Is(m_at, "["))
        {
            // Attributes belong to the function that follows them.
            if (IsIdent(m_at + 1))
                m_attributes.push_back(Tok(m_at + 1).text);
            // Only the attribute's name is kept: [numthreads(8, 8, 1)] leaves "numthreads", and
            // its arguments are skipped with the group.
            m_at = SkipGroup(m_at);
            return;
        }
        if (Is(m_at, "cbuffer") || Is(m_at, "tbuffer"))
        {
            // Attributes still waiting are dropped here, so they cannot end up on a later
            // function.
            m_attributes.clear();
            return ReadBuffer(Is(m_at, "tbuffer"));
        }
        if (Is(m_at, "struct"))
        {
            m_attributes.clear();
            return ReadStruct();
        }
        if (Is(m_at, "typedef"))
        {
            m_at = FindStatementEnd(m_at) + 1;
            return;
        }
        size_t i = m_at;
        // Leading modifiers are passed over without being recorded.
        while (i < m_tokens.size() && IsModifier(Tok(i).text))
            ++i;
        if (!IsIdent(i))
            return Fail(i, 3000,
                        "syntax error: unexpected token '" +
                            (i < m_tokens.size() ? Tok(i).text : std::string("end of file")) + "'");
        const size_t typeAt = i++;
        if (Is(i, "<"))
        {
            // Template arguments may nest, and ">>" arrives as one token that closes two levels.
            // In Texture2D<vector<float, 4>> the depth goes 1, 2 and then 0 at the ">>".
            int depth = 0;
            for (; i < m_tokens.size(); ++i)
            {
                if (Is(i, "<"))
                    ++depth;
                else if (Is(i, ">") && --depth == 0)
                    break;
                else if (Is(i, ">>") && (depth -= 2) <= 0)
                    break;
            }
            ++i;
        }
        const size_t typeEnd = i;
        if (!IsIdent(i))
            return Fail(i, 3000, "syntax error: name expected after '" + Tok(typeAt).text + "'");
        if (Is(i + 1, "("))
            return ReadFunction(typeAt, i);
        m_attributes.clear();
        ReadVariable(typeAt, typeEnd, i);
    }

    // Names that occur in any function body count as used.
    void MarkUsage()
    {
        // Names are compared as plain text, with no regard to scope: a local variable of the same
        // name marks a global as used.
        std::set<std::string> names;
        for (const FunctionDecl& function : m_program.functions)
            for (size_t i = function.bodyBegin; i < function.bodyEnd; ++i)
                if (Tok(i).kind == kIdentifier)
                    names.insert(Tok(i).text);
        for (ResourceDecl& resource : m_program.resources)
        {
            // A buffer is used as soon as one of its variables is; its own name is not looked up.
            // Resources without a layout go by their own name.
            if (resource.buffer >= 0)
            {
                for (VariableInfo& variable : m_program.buffers[size_t(resource.buffer)].variables)
                    if (names.count(variable.name))
                        variable.used = resource.used = true;
            }
            else
                resource.used = names.count(resource.name) != 0;
        }
    }

    Program& m_program;
    // Refers to the token list inside m_program, so that list must not change while the reader
    // runs.
    const std::vector<SourceToken>& m_tokens;
    CompileError& m_error;
    // Index of the first token not yet consumed.
    size_t m_at = 0;
    std::vector<std::string> m_attributes; // read, not yet given to a function
};
} // namespace

bool ReadDeclarations(Program& program, CompileError& error)
{
    return Reader(program, error).Run();
}
} // namespace HlslCompiler

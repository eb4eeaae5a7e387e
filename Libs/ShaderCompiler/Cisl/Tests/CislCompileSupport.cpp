/*
 * Renders compiled IR as short strings that tests compare literally, and supplies shader texts to
 * compile. MainBlockText hands the main block to BlockText, which prints statements in order and
 * recurses into nested blocks. Operands go to ValueText, which recurses down the value tree and
 * leaves constants, swizzles and element lists to the private helpers. The printers keep no state,
 * so the text depends only on the tree. MutatedShaders edits copies of the LoweringFixtures texts
 * with a fixed-seed generator, so repeated calls return the same list.
 */
#include "ShaderCompiler/Cisl/Tests/CislCompileSupport.h"

#include "ShaderCompiler/Cisl/IRFactory.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>

namespace CislCompileTest
{
namespace
{

// The spelling keeps the kinds apart in expected texts: an int 2 prints as 2, an unsigned 2 as 2u
// and a float 2 as 2f.
std::string Constant(const CISL::IRConstant* constant)
{
    const CISL::ConstantValue& value = constant->m_value;
    char text[48];
    switch (value.m_eKind)
    {
    case CISL::ScalarKind::Bool:
        return value.IsNonZero() ? "true" : "false";
    case CISL::ScalarKind::Int:
        std::snprintf(text, sizeof text, "%d", value.AsInt32());
        return text;
    case CISL::ScalarKind::UInt:
        std::snprintf(text, sizeof text, "%uu", value.AsUInt32());
        return text;
    // Kinds other than Bool, Int and UInt are read as float. The format keeps six significant
    // digits and drops trailing zeros, so 0.5 gives 0.5f, and floats that differ only beyond the
    // sixth digit print alike.
    default:
        std::snprintf(text, sizeof text, "%gf", static_cast<double>(value.AsFloat()));
        return text;
    }
}

std::string Swizzled(const CISL::Swizzle& swizzle)
{
    // Four component letters and the terminator take five of these eight bytes.
    char text[8];
    CISL::PrintSwizzle(swizzle, "xyzw", text);
    return text;
}

// A template, so that any node with m_nCount and m_aValues fits without a shared base type.
// Elements go back through ValueText, so they may be whole expressions: one constant gives vec(2),
// and no elements give vec().
template <class Construct> std::string List(const char* name, const Construct* node)
{
    std::string text = std::string(name) + "(";
    for (uint64_t i = 0; i < node->m_nCount; ++i)
        text += (i ? ", " : "") + ValueText(node->m_aValues[i]);
    return text + ")";
}

} // namespace

// The first cast that matches decides the text, so a node type derived from another one listed
// here has to be tested before its base. Operators print as a prefix word with their operation
// number, which avoids precedence and brackets: a product in the tests reads bin2(c, t).
std::string ValueText(const CISL::IRValue* value)
{
    using namespace CISL;
    // A missing operand shows up as a word in the text instead of stopping the test with a crash.
    if (!value)
        return "null";
    if (auto* v = dynamic_cast<const IRVariable*>(value))
        return v->m_pName;
    if (auto* v = dynamic_cast<const IRConstant*>(value))
        return Constant(v);
    if (auto* v = dynamic_cast<const IRIndex*>(value))
        return ValueText(v->m_pBase) + "[" + ValueText(v->m_pIndex) + "]";
    if (auto* v = dynamic_cast<const IRMember*>(value))
        return ValueText(v->m_pBase) + "." + v->m_pName;
    // A swizzle that is written to and one that is read print alike; the side of the assignment
    // tells them apart.
    if (auto* v = dynamic_cast<const IRSwizzleLValue*>(value))
        return ValueText(v->m_pBase) + "." + Swizzled(v->m_swizzle);
    if (auto* v = dynamic_cast<const IRSwizzle*>(value))
        return ValueText(v->m_pBase) + "." + Swizzled(v->m_swizzle);
    // The double colon separates a constant set entry from a struct member, which prints with a
    // dot.
    if (auto* v = dynamic_cast<const IRConstantSetMember*>(value))
        return std::string(v->m_pSet->m_pName) + "::" + v->m_pEntry->m_pName;
    if (auto* v = dynamic_cast<const IRBinaryOp*>(value))
        return "bin" + std::to_string(v->m_nOperation) + "(" + ValueText(v->m_pLeft) + ", " + ValueText(v->m_pRight) +
               ")";
    if (auto* v = dynamic_cast<const IRUnaryOp*>(value))
        return "un" + std::to_string(v->m_nOperation) + "(" + ValueText(v->m_pOperand) + ")";
    if (auto* v = dynamic_cast<const IRConvert*>(value))
        return "cvt(" + ValueText(v->m_pOperand) + ")";
    if (auto* v = dynamic_cast<const IRSelect*>(value))
        return "sel(" + ValueText(v->m_pCondition) + ", " + ValueText(v->m_pTrue) + ", " + ValueText(v->m_pFalse) + ")";
    if (auto* v = dynamic_cast<const IRVectorConstruct*>(value))
        return List("vec", v);
    if (auto* v = dynamic_cast<const IRMatrixFromRows*>(value))
        return List("rows", v);
    if (auto* v = dynamic_cast<const IRMatrixFromElements*>(value))
        return List("elements", v);
    // Input and output system values share the sv prefix. The arrow in BlockText shows the
    // direction: id <- sv13 reads an input, sv7 <- t writes an output.
    if (auto* v = dynamic_cast<const IRInputSystemValue*>(value))
        return "sv" + std::to_string(v->m_nId);
    if (auto* v = dynamic_cast<const IRInputSemantic*>(value))
        return std::string("in:") + v->m_pSemantic;
    if (auto* v = dynamic_cast<const IROutputSystemValue*>(value))
        return "sv" + std::to_string(v->m_nId);
    if (auto* v = dynamic_cast<const IROutputSemantic*>(value))
        return std::string("out:") + v->m_pSemantic;
    // Texture and buffer loads print under the same word, so only the resource name distinguishes
    // them in an expected text.
    if (auto* v = dynamic_cast<const IRTextureLoad*>(value))
        return "load(" + ValueText(v->m_pResource) + ", " + ValueText(v->m_pCoordinates) + ")";
    if (auto* v = dynamic_cast<const IRBufferLoad*>(value))
        return "load(" + ValueText(v->m_pResource) + ", " + ValueText(v->m_pIndex) + ")";
    if (auto* v = dynamic_cast<const IRSample*>(value))
        return "sample(" + ValueText(v->m_pTexture) + ", " + ValueText(v->m_pSampler) + ", " +
               ValueText(v->m_pCoordinates) + ")";
    // A node type with no case above prints as a question mark and its operands are not visited,
    // so a new node type needs a case here before tests can check it.
    return "?";
}

// Nested blocks of if and loop statements come back through this function and start with an empty
// text of their own, so a separator never leaks in from the outer block.
std::string BlockText(const CISL::StatementBlock* block)
{
    using namespace CISL;
    std::string text;
    // An absent block reads the same as an empty one. For an if, the difference still shows: a
    // null else leaves out the else part, while an empty one prints its braces.
    if (!block)
        return text;
    for (IRStatement* statement : *block)
    {
        // Testing the text works as a test for the first statement because every branch below,
        // even the fallback, appends at least one character.
        if (!text.empty())
            text += "; ";
        // Plain assignments use an equals sign, stage inputs and outputs an arrow. As with values,
        // the first matching cast wins and an unknown statement becomes a question mark.
        if (auto* s = dynamic_cast<const IRAssign*>(statement))
            text += ValueText(s->m_pTarget) + " = " + ValueText(s->m_pValue);
        else if (auto* s = dynamic_cast<const IRInputAssign*>(statement))
            text += ValueText(s->m_pVariable) + " <- " + ValueText(s->m_pInput);
        else if (auto* s = dynamic_cast<const IROutputAssign*>(statement))
            text += ValueText(s->m_pOutput) + " <- " + ValueText(s->m_pValue);
        else if (auto* s = dynamic_cast<const IRIf*>(statement))
            text += "if " + ValueText(s->m_pCondition) + " { " + BlockText(s->m_pThen) + " }" +
                    (s->m_pElse ? " else { " + BlockText(s->m_pElse) + " }" : "");
        else if (auto* s = dynamic_cast<const IRLoop*>(statement))
            text += std::string(s->m_bDoWhile ? "do" : "loop") + " " + ValueText(s->m_pCondition) + " { " +
                    BlockText(s->m_pBody) + " }";
        else if (dynamic_cast<const IRBreak*>(statement))
            text += "break";
        else if (dynamic_cast<const IRContinue*>(statement))
            text += "continue";
        else if (auto* s = dynamic_cast<const IRDiscard*>(statement))
            text += s->m_pCondition ? "discard if " + ValueText(s->m_pCondition) : std::string("discard");
        else if (auto* s = dynamic_cast<const IRAtomic*>(statement))
            text += "atomic" + std::to_string(s->m_nOperation) + "(" + ValueText(s->m_pDestination) + ", " +
                    ValueText(s->m_pValue) + (s->m_pCompare ? ", compare " + ValueText(s->m_pCompare) : "") + ")";
        else if (auto* s = dynamic_cast<const IRAtomicFetch*>(statement))
            text += "fetch" + std::to_string(s->m_nOperation) + "(" + ValueText(s->m_pDestination) + ", " +
                    ValueText(s->m_pValue) + ", previous " + ValueText(s->m_pPrevious) + ")";
        else if (auto* s = dynamic_cast<const IRBarrier*>(statement))
            text += "barrier" + std::to_string(s->m_nScope) + (s->m_bGroupSync ? " sync" : "");
        else if (auto* s = dynamic_cast<const IRSinCos*>(statement))
            text += "sincos(" + ValueText(s->m_pAngle) + ", " + ValueText(s->m_pSine) + ", " + ValueText(s->m_pCosine) +
                    ")";
        else if (auto* s = dynamic_cast<const IRGetDimensions*>(statement))
            text += "dims(" + ValueText(s->m_pResource) + ", " + ValueText(s->m_pWidth) + ", " +
                    ValueText(s->m_pHeight) + ")";
        else if (auto* s = dynamic_cast<const IRStoreTexture*>(statement))
            text += "store(" + ValueText(s->m_pResource) + ", " + ValueText(s->m_pCoordinates) + ", " +
                    ValueText(s->m_pValue) + ")";
        else if (auto* s = dynamic_cast<const IRStoreBuffer*>(statement))
            text += "store(" + ValueText(s->m_pResource) + ", " + ValueText(s->m_pIndex) + ", " +
                    ValueText(s->m_pValue) + ")";
        else
            text += "?";
    }
    return text;
}

std::string MainBlockText(const CISL::IRModule& module)
{
    return BlockText(&module.m_mainBlock);
}

const std::vector<std::pair<const char*, CISL::Stage>>& LoweringFixtures()
{
    // Built on the first call and kept until the program ends, so the returned reference and
    // bindings into it stay valid. The order matters: MutatedShaders picks entries by round % 3,
    // and the mutation test takes entry 1 as the pixel shader.
    static const std::vector<std::pair<const char*, CISL::Stage>> fixtures = {
        {"struct Out { float4 pos : SV_Position; float2 uv : TEXCOORD0; }; cbuffer Frame { row_major float4x4 world; }; "
         "float2 shift(float2 v, inout float n) { n = n + 1; return v * n; } "
         "Out main(float4 p : POSITION, float2 uv : TEXCOORD0) { Out o; float n = 0; o.pos = world[0] * p; "
         "for (int i = 0; i < 3; ++i) { if (i == 1) continue; o.uv = shift(uv, n); } o.uv.x++; return o; }",
         CISL::Stage::Vertex},
        {"Texture2D<float4> t; static const float k[2] = {1, 2}; float4 main(float4 c : COLOR, float4 p : SV_Position) : "
         "SV_Target { float4 r = t[uint2(p.xy)]; int j = 0; while (j < 2) { r = r * k[j]; j++; } "
         "if (r.x > 1) discard; return r.xyzw * c.x; }",
         CISL::Stage::Pixel},
        {"groupshared float g[64]; RWBuffer<float> o; [numthreads(64, 1, 1)] void main(uint3 id : SV_DispatchThreadID) "
         "{ float2x2 m = {1, 2, 3, 4}; g[id.x] = m._m00; int a[2] = {1, 2}; do { a[0]++; } while (a[0] < 4); "
         "o[id.x] = g[id.x] + a[1]; }",
         CISL::Stage::Compute},
    };
    return fixtures;
}

std::vector<std::pair<std::string, CISL::Stage>> MutatedShaders()
{
    // Token edits (a word, number or sign replaced by another of its class, dropped or doubled)
    // keep most mutants parseable, so they reach analysis and lowering; byte edits reach the
    // preprocessor and the parser.
    const char alphabet[] = "{}()[];,.=+-*/<>!&|?:#xyz0123456789 \n_";
    // The generator's sequence is fixed by the C++ standard, and plain remainders are used instead
    // of library distributions, whose results may differ between implementations. Adding, removing
    // or reordering a draw changes the mutants that follow.
    std::mt19937 random(109);
    // Splits at spaces and groups runs of operator signs or of word characters, so ++ and
    // TEXCOORD0 are one token each, while uv.x++ gives uv, a dot, x and ++. A literal such as 1.5
    // would fall into three tokens; the fixtures hold whole numbers only.
    auto tokensOf = [](const std::string& text) {
        std::vector<std::string> tokens;
        for (size_t i = 0; i < text.size();)
        {
            if (text[i] == ' ')
            {
                ++i;
                continue;
            }
            // Starting one past i makes every token at least one character long, so the loop
            // always advances and token[0] exists for classOf. Brackets, commas and other single
            // signs stop here.
            size_t j = i + 1;
            // The test of c comes first because strchr also finds the terminating zero of its
            // string.
            const auto isOperator = [](char c) { return c && std::strchr("+-=<>!&|", c) != nullptr; };
            if (isOperator(text[i]))
                while (j < text.size() && isOperator(text[j]))
                    ++j;
            else if (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')
                while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_'))
                    ++j;
            tokens.push_back(text.substr(i, j - i));
            i = j;
        }
        return tokens;
    };
    std::vector<std::pair<std::string, CISL::Stage>> mutants;
    for (int round = 0; round < 300; ++round)
    {
        // With the parity test below, the pattern repeats every six rounds, so 300 rounds give
        // each fixture 50 token mutants and 50 byte mutants.
        const auto& [fixture, stage] = LoweringFixtures()[round % 3];
        std::string text;
        if (round % 2 == 0)
        {
            std::vector<std::string> tokens = tokensOf(fixture);
            const int edits = 1 + static_cast<int>(random() % 3);
            for (int e = 0; e < edits; ++e)
            {
                // The list cannot run empty here: at most three tokens are dropped, and the
                // fixtures have dozens.
                const size_t at = random() % tokens.size();
                const auto classOf = [](const std::string& token) {
                    return std::isdigit(static_cast<unsigned char>(token[0]))                      ? 0
                           : std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '_' ? 1
                                                                                                   : 2;
                };
                // Two of the four draws lead to a replacement, so it is twice as likely as a drop
                // or a doubling.
                switch (random() % 4)
                {
                case 0:
                case 1:
                    // Another token of the same class: a name for a name, a number for a number.
                    for (int tries = 0; tries < 16; ++tries)
                    {
                        // The draw may hit the same token or an equal one, and 16 misses leave the
                        // token as it was, so a mutant can equal its fixture apart from spacing.
                        const std::string& other = tokens[random() % tokens.size()];
                        if (classOf(other) == classOf(tokens[at]))
                        {
                            tokens[at] = other;
                            // Leaves only the loop over tries; the next break leaves the switch.
                            break;
                        }
                    }
                    break;
                case 2:
                    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(at));
                    break;
                default:
                    // Inserting an element of the vector into itself is allowed for this overload,
                    // even when the storage has to grow.
                    tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(at), tokens[at]);
                    break;
                }
            }
            // The spaces keep neighbours from merging: a doubled + becomes two separate signs, not
            // an increment.
            for (const std::string& token : tokens)
                text += token + " ";
        }
        else
        {
            text = fixture;
            const int edits = 1 + static_cast<int>(random() % 4);
            for (int e = 0; e < edits; ++e)
            {
                const size_t at = random() % text.size();
                switch (random() % 3)
                {
                case 0:
                    // Removes one to six characters; near the end of the text, erase stops at the
                    // last one.
                    text.erase(at, 1 + random() % 6);
                    break;
                case 1:
                    // The size less one leaves out the array's terminating zero, so no mutant
                    // contains a zero that would cut the text short.
                    text.insert(at, 1, alphabet[random() % (sizeof alphabet - 1)]);
                    break;
                default:
                    text[at] = alphabet[random() % (sizeof alphabet - 1)];
                    break;
                }
                // Keeps the remainder by text.size() in the next edit from dividing by zero. Four
                // edits remove at most 24 characters, so this matters only for a very short
                // fixture.
                if (text.empty())
                    text = " ";
            }
        }
        // The stage is never mutated: a mutant is compiled for the stage of its fixture.
        mutants.emplace_back(text, stage);
    }
    return mutants;
}

} // namespace CislCompileTest

// The IR builder on an analysed program directly, for what a source text cannot reach:
// an entry point that names a built-in record.
#include "CPreprocessor/TokenList.h"
#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/BuiltinFunction.h"
#include "ShaderCompiler/Cisl/IRBuilder.h"
#include "ShaderCompiler/Cisl/Parse.h"
#include "ShaderCompiler/Cisl/Tests/CislCompileSupport.h"

#include <gtest/gtest.h>

namespace CislBuilderTests
{
using namespace CislCompileTest;

TEST(CislBuilder, AnEntryNamingABuiltinIsNotFound)
{
    CPreprocessor::TokenPool pool;
    pool.Init(nullptr);
    CPreprocessor::TokenList list;
    list.Init(&pool);
    const char* source = "float4 main(float4 c : COLOR) : SV_Target { return c; }";
    ASSERT_TRUE(list.AppendFromText(source, "builder.cisl", 1));
    CISL::Arena arena;
    RecordingSink sink;
    TableHost host;
    CISL::ParseNode* tree = CISL::Parse(arena, list, sink);
    ASSERT_NE(tree, nullptr);
    {
        CISL::IRModule module(CISL::Stage::Pixel);
        CISL::SemanticAnalyzer analyzer(arena, module.m_types, sink, CISL::Stage::Pixel);
        analyzer.host = &host;
        ASSERT_TRUE(analyzer.Analyze(tree)) << sink.First();
        const CISL::Type* scalar = module.m_types.GetScalarType(CISL::ScalarKind::Float);
        CISL::BuiltinFunction* sine =
            CISL::InitUnaryIntrinsicWithParameter(CISL::AllocateBuiltinFunctions(arena, 1), 14, "sin", scalar, scalar);
        analyzer.root.functions.Push(static_cast<CISL::Signature*>(sine), arena);

        CISL::IRBuilder builder;
        EXPECT_FALSE(builder.Build(sink, module, analyzer.root, "sin", host));
        EXPECT_EQ(sink.First(), "Entrypoint function: 'sin' not found");
        // The same state builds the real entry next.
        sink.messages.clear();
        EXPECT_TRUE(builder.Build(sink, module, analyzer.root, "main", host)) << sink.First();
        EXPECT_TRUE(sink.messages.empty());
    }
    list.Clear();
    pool.Release();
    arena.Destroy();
}

} // namespace CislBuilderTests

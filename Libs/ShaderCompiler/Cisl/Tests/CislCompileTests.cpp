// The compile pipeline end to end: each stage's failure, independent programs, the usage
// queries and allocation refusal.
#include "ShaderCompiler/Cisl/Tests/CislCompileSupport.h"

#include <gtest/gtest.h>

namespace CislCompileTests
{
using namespace CislCompileTest;

TEST(CislCompile, SmokeShowsMainBlock)
{
    Session session;
    ProgramPtr program = session.Compile("float4 main(float4 c : COLOR) : SV_Target { float4 t = c * 2; return t; }");
    ASSERT_TRUE(program) << session.sink.First();
    EXPECT_EQ(MainBlockText(program->Module()), "c <- in:COLOR; t = bin2(c, cvt(vec(2))); sv7 <- t");
}

} // namespace CislCompileTests

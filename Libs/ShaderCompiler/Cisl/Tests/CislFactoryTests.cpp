// Node making, constant interning, texture lowering and pruning of the IR module.
#include "ShaderCompiler/Cisl/IRFactory.h"

#include <gtest/gtest.h>

#include <limits>

namespace CislFactoryTests
{

using CISL::ConstantValue;
using CISL::IRModule;
using CISL::ObjectKind;
using CISL::Stage;

// Builds small IR modules by hand through the factory calls of IRModule and checks the nodes,
// statement counts and lists that come out, with no shader source involved. Each test makes its
// own module, so constant pools, lists and use counts start fresh. Checks go mainly by pointer
// identity: types come from the module's own table, constants are shared, and the pruning tests
// ask through Holds whether one exact node is still listed. Returned nodes are mostly downcast
// with static_cast, which checks nothing at run time, so the field checks after a cast mean
// something only if the factory really built that class.
template <class T> bool Holds(const CISL::ModuleList<T>& list, const T* item)
{
    for (T* entry : list)
        if (entry == item)
            return true;
    return false;
}

TEST(CislFactory, ConstantsAreInternedPerKind)
{
    IRModule module(Stage::Pixel);
    CISL::IRConstant* one = module.GetConstant(ConstantValue::Float(1.0f));
    EXPECT_EQ(module.GetConstant(ConstantValue::Float(1.0f)), one);
    // The integer 1 and the float 1.0 are equal as numbers but differ in kind, so they must be two
    // nodes, each carrying the type of its own kind.
    CISL::IRConstant* intOne = module.GetConstant(ConstantValue::Int(1));
    EXPECT_NE(intOne, one);
    EXPECT_EQ(one->m_pType, module.m_types.FindType("float"));
    EXPECT_EQ(intOne->m_pType, module.m_types.FindType("int"));
    // The two zeros have different bit patterns, so a lookup keyed on raw bits would make two
    // nodes here.
    EXPECT_EQ(module.GetConstant(ConstantValue::Float(-0.0f)), module.GetConstant(ConstantValue::Float(0.0f)))
        << "floats compare as numbers";
    // A default-constructed value gets no node at all, so a caller that may hold one has to expect
    // null.
    EXPECT_EQ(module.GetConstant(ConstantValue{}), nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN is unequal to itself, so a lookup by plain number comparison would miss the existing
    // node and add another on each request. The second request below has to find the first node
    // again.
    CISL::IRConstant* nanConstant = module.GetConstant(ConstantValue::Float(nan));
    EXPECT_NE(nanConstant, one) << "a NaN literal is no other number";
    EXPECT_EQ(module.GetConstant(ConstantValue::Float(nan)), nanConstant);
    for (int i = 0; i < 500; ++i)
        module.GetConstant(ConstantValue::Int(i));
    EXPECT_EQ(module.GetConstant(ConstantValue::Int(1)), intOne) << "still found after the index grew";
    // The loop asks for 0 to 499 and 1 was already in the pool, so 499 new nodes join it to make
    // 500. A count of 501 would mean a duplicate. The float constants above do not show up because
    // the pools are separate per kind.
    EXPECT_EQ(module.m_constantPools[static_cast<int>(CISL::ScalarKind::Int)].Count(), 500u);

    // The zero of a vector is a construction with one zero constant per component, three for
    // float3. The float2x2 request below returns null, so callers cannot count on a zero for each
    // type.
    CISL::IRValue* zero = module.MakeZero(module.m_types.FindType("float3"));
    ASSERT_NE(zero, nullptr);
    auto* construct = static_cast<CISL::IRVectorConstruct*>(zero);
    EXPECT_EQ(construct->m_nCount, 3u);
    EXPECT_TRUE(construct->m_aValues[2]->IsZeroConstant());
    EXPECT_EQ(module.MakeZero(module.m_types.FindType("float2x2")), nullptr);
}

TEST(CislFactory, StatementsKeepTheirShape)
{
    IRModule module(Stage::Pixel);
    CISL::IRVariable* x = module.MakeLocal(module.m_types.FindType("float"), "x");
    CISL::StatementBlock* block = module.NewBlock();
    // Null here means that no statement was needed, not that the call failed, so a null result
    // from AddAssign must not be read as an error by itself.
    EXPECT_EQ(module.AddAssign(block, x, x), nullptr);
    EXPECT_TRUE(block->IsEmpty()) << "a self-assignment adds nothing";
    EXPECT_NE(module.AddAssign(block, x, module.GetConstant(ConstantValue::Float(2.0f))), nullptr);
    EXPECT_EQ(block->Count(), 1u);

    // The loop is added with a null condition and gets the constant true in its place, so code
    // that walks loops finds a condition to read in this case too.
    CISL::IRLoop* loop = module.AddLoop(block, module.NewBlock(), nullptr, false);
    ASSERT_NE(loop->m_pCondition, nullptr);
    // Comparing addresses is enough because the request for true returns the shared node that the
    // loop already holds.
    EXPECT_EQ(loop->m_pCondition, module.GetConstant(ConstantValue::Bool(true)));
    EXPECT_EQ(module.FindLocal("x"), x);
    EXPECT_NE(x->m_pName, nullptr);
    EXPECT_EQ(module.FindLocal("y"), nullptr);
}

TEST(CislFactory, SamplingArgumentLayouts)
{
    IRModule module(Stage::Pixel);
    CISL::TypeTable& types = module.m_types;
    const CISL::Type* float4 = types.FindType("float4");
    CISL::IRValue* texture = module.MakeResource(types.GetObjectType(ObjectKind::Texture2D, float4), "tex");
    CISL::IRValue* sampler = module.MakeSampler(types.SamplerState(), "smp");
    CISL::IRValue* uv = module.MakeLocal(types.FindType("float2"), "uv");
    CISL::IRValue* level = module.GetConstant(ConstantValue::Float(2.0f));
    CISL::IRValue* offset = module.MakeLocal(types.FindType("int2"), "offset");

    // The array follows the argument order of the call: texture, sampler, coordinates, level,
    // offset. The count passed beside it decides how many entries take part.
    CISL::IRValue* withOffset[] = {texture, sampler, uv, level, offset};
    auto* sampled = static_cast<CISL::IRSampleLevel*>(module.MakeSampleLevel(float4, withOffset, 5));
    ASSERT_NE(sampled, nullptr);
    EXPECT_EQ(sampled->m_pLevel, level);
    EXPECT_EQ(sampled->m_pOffset, offset);
    EXPECT_EQ(sampled->m_pCoordinates, uv);
    // The offset is still in the array at index 4, but a count of 4 ends before it. The null
    // offset shows that the optional argument is found by count and not by looking at the entry.
    auto* plain = static_cast<CISL::IRSampleLevel*>(module.MakeSampleLevel(float4, withOffset, 4));
    EXPECT_EQ(plain->m_pOffset, nullptr);
    // With three arguments the level is left out, and since it is required the result is null and
    // not a node with a gap.
    EXPECT_EQ(module.MakeSampleLevel(float4, withOffset, 3), nullptr) << "too few arguments";

    // Load splits its location: coordinates .xy, slice .z and mip level .w on array textures.
    CISL::IRValue* array = module.MakeResource(types.GetObjectType(ObjectKind::Texture2DArray, float4), "layers");
    CISL::IRValue* location = module.MakeLocal(types.FindType("int4"), "location");
    CISL::IRValue* load[] = {array, location};
    // Load takes no sampler, so the location is the second argument. Its int4 is split into
    // swizzles by component index: 0 and 1 are the coordinates, 2 the slice and 3 the mip level.
    auto* loaded = static_cast<CISL::IRTextureLoad*>(module.MakeTextureLoadOp(float4, load, 2));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(static_cast<CISL::IRSwizzle*>(loaded->m_pCoordinates)->m_swizzle.m_nCount, 2);
    EXPECT_EQ(static_cast<CISL::IRSwizzle*>(loaded->m_pSlice)->m_swizzle.m_aComponents[0], 2);
    EXPECT_EQ(static_cast<CISL::IRSwizzle*>(loaded->m_pMipLevel)->m_swizzle.m_aComponents[0], 3);
    EXPECT_EQ(loaded->m_pOffset, nullptr);

    CISL::IRValue* compare[] = {texture, sampler, uv, level};
    ASSERT_NE(module.MakeSampleCmp(float4, compare, 4, true), nullptr);
    // Making the comparison sample also marks the texture variable itself, a side effect on a node
    // that already existed. The expected value 1 additionally fixes the flag as the lowest bit.
    EXPECT_EQ(static_cast<CISL::IRVariable*>(texture)->m_nFlags & CISL::IRVariable::kFlagComparisonSampled, 1u);
}

TEST(CislFactory, ReadWriteArrayTextureStoresAndLoadsSplitTheSlice)
{
    IRModule module(Stage::Compute);
    CISL::TypeTable& types = module.m_types;
    const CISL::Type* float4 = types.FindType("float4");
    const CISL::Type* uint3 = types.FindType("uint3");
    CISL::IRVariable* target = module.MakeRWResource(types.GetObjectType(ObjectKind::RWTexture2DArray, float4), "out");
    CISL::IRValue* where = module.MakeLocal(uint3, "where");
    CISL::IRValue* value = module.MakeLocal(float4, "value");
    CISL::StatementBlock* block = module.NewBlock();

    // Indexing a read-write array texture with a uint3 gives an element of the texture's float4
    // type. AddStore then takes this index node as its target and turns it into a texture store.
    CISL::IRIndex* element = module.MakeIndex(target, where);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_pType, float4);
    auto* store = static_cast<CISL::IRStoreTextureArray*>(module.AddStore(block, element, value));
    ASSERT_NE(store, nullptr);
    // The uint3 is divided into .xy for the coordinates and .z for the slice. Both swizzles read
    // the same base and keep its scalar kind, so their types are uint2 and uint and no conversion
    // is needed.
    auto* xy = static_cast<CISL::IRSwizzle*>(store->m_pCoordinates);
    auto* z = static_cast<CISL::IRSwizzle*>(store->m_pSlice);
    EXPECT_EQ(xy->m_pBase, where);
    EXPECT_EQ(xy->m_pType, types.FindType("uint2"));
    EXPECT_EQ(xy->m_swizzle.m_nCount, 2);
    EXPECT_EQ(z->m_pType, types.FindType("uint"));
    EXPECT_EQ(z->m_swizzle.m_aComponents[0], 2);

    // The read path has to split the index the same way as the store, or a load would address
    // another slice than the one written.
    auto* load = static_cast<CISL::IRTextureLoad*>(module.MakeResourceLoad(float4, target, where));
    ASSERT_NE(load, nullptr);
    ASSERT_NE(load->m_pSlice, nullptr);
    EXPECT_EQ(static_cast<CISL::IRSwizzle*>(load->m_pSlice)->m_swizzle.m_aComponents[0], 2);

    CISL::IRVariable* readOnly = module.MakeResource(types.GetObjectType(ObjectKind::Texture2D, float4), "in");
    CISL::IRValue* uv = module.MakeLocal(types.FindType("uint2"), "uv");
    EXPECT_EQ(module.AddStore(block, module.MakeIndex(readOnly, uv), value), nullptr) << "a Texture2D is read-only";
    EXPECT_EQ(module.MakeResourceLoad(float4, readOnly, uv), nullptr);
    // Only the first store was added. The refused one returned null and left no statement behind,
    // and building index and load nodes does not touch the block.
    EXPECT_EQ(block->Count(), 1u);
}

TEST(CislFactory, GetDimensionsFormsByKind)
{
    IRModule module(Stage::Pixel);
    CISL::TypeTable& types = module.m_types;
    const CISL::Type* float4 = types.FindType("float4");
    CISL::IRValue* w = module.MakeLocal(types.FindType("uint"), "w");
    CISL::IRValue* h = module.MakeLocal(types.FindType("uint"), "h");
    CISL::IRValue* d = module.MakeLocal(types.FindType("uint"), "d");
    CISL::IRValue* n = module.MakeLocal(types.FindType("uint"), "n");
    CISL::StatementBlock* block = module.NewBlock();
    // Each call makes a new resource of the wanted kind under the same name, which is harmless
    // here because the checks never look one up by name.
    auto texture = [&](ObjectKind kind) { return module.MakeResource(types.GetObjectType(kind, float4), "t"); };

    CISL::IRValue* twoD[] = {texture(ObjectKind::Texture2D), w, h};
    auto* plain = module.AddGetDimensions(block, twoD, 3);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(dynamic_cast<CISL::IRGetDimensions2D*>(plain), nullptr);
    // Without a mip argument the query reads level zero, given as a real constant, while the level
    // count stays null because nobody asked for it.
    EXPECT_TRUE(plain->m_pMipLevel->IsZeroConstant());
    EXPECT_EQ(plain->m_pLevels, nullptr);

    // The meaning of the later arguments depends on the kind: for a multisampled array the fourth
    // is the element count and the fifth the sample count.
    CISL::IRValue* msArray[] = {texture(ObjectKind::Texture2DMSArray), w, h, d, n};
    auto* ms = module.AddGetDimensions(block, msArray, 5);
    ASSERT_NE(ms, nullptr);
    EXPECT_EQ(ms->m_pElements, d);
    EXPECT_EQ(ms->m_pSamples, n);

    CISL::IRValue* mip = module.GetConstant(ConstantValue::UInt(1));
    CISL::IRValue* threeDWithMip[] = {texture(ObjectKind::Texture3D), mip, w, h, d, n};
    EXPECT_EQ(module.AddGetDimensions(block, threeDWithMip, 6), nullptr) << "no lowering for the mip form of 3D";
    CISL::IRValue* buffer[] = {texture(ObjectKind::Buffer), w};
    EXPECT_EQ(module.AddGetDimensions(block, buffer, 2), nullptr);
    // Four queries were tried and two refused, so two statements remain. A refusal must not leave
    // a partly built statement in the block.
    EXPECT_EQ(block->Count(), 2u);
}

TEST(CislFactory, InputsAndOutputsFollowTheStage)
{
    IRModule vertex(Stage::Vertex);
    const CISL::Type* float4 = vertex.m_types.FindType("float4");
    // The semantic is written in lower case and still found as a system value, so the match
    // ignores case.
    CISL::IRInput* id = vertex.MakeInput(vertex.m_types.FindType("uint"), "sv_vertexid", 0);
    ASSERT_NE(id, nullptr);
    EXPECT_TRUE(id->IsSystemValue());
    EXPECT_EQ(static_cast<CISL::IRInputSystemValue*>(id)->m_nId, 2);
    EXPECT_EQ(vertex.MakeInput(float4, "SV_Position", 0), nullptr);
    EXPECT_TRUE(vertex.HasInputName("SV_POSITION")) << "the name is recorded even when refused";
    // A plain semantic is a valid output of the vertex stage, while the pixel module below refuses
    // the same name and accepts SV_Target.
    EXPECT_NE(vertex.MakeOutput(float4, "TEXCOORD0", 0), nullptr);

    IRModule pixel(Stage::Pixel);
    CISL::IROutput* target = pixel.MakeOutput(float4, "SV_Target", 0);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(static_cast<CISL::IROutputSystemValue*>(target)->m_nId, 7);
    EXPECT_EQ(pixel.MakeOutput(float4, "TEXCOORD0", 0), nullptr);
    EXPECT_FALSE(pixel.HasOutputName("COLOR"));
    CISL::IRInput* count = pixel.GetSampleCountInput();
    EXPECT_EQ(static_cast<CISL::IRInputSystemValue*>(count)->m_nId, CISL::kSampleCountSystemValue);
    EXPECT_TRUE(pixel.m_inputs.IsEmpty()) << "the sample count is not listed";
}

TEST(CislPruning, UnusedEntriesLeaveTheLists)
{
    IRModule module(Stage::Pixel);
    CISL::TypeTable& types = module.m_types;
    const CISL::Type* float4 = types.FindType("float4");
    CISL::IRVariable* used = module.MakeLocal(float4, "used");
    CISL::IRVariable* unused = module.MakeLocal(float4, "unused");
    CISL::IRVariable* sampled = module.MakeResource(types.GetObjectType(ObjectKind::Texture2D, float4), "sampled");
    CISL::IRVariable* idle = module.MakeResource(types.GetObjectType(ObjectKind::Texture2D, float4), "idle");
    CISL::IRVariable* sampler = module.MakeSampler(types.SamplerState(), "smp");
    CISL::IRInput* uv = module.MakeInput(types.FindType("float2"), "TEXCOORD0", 0);
    CISL::IRInput* ignored = module.MakeInput(types.FindType("float2"), "TEXCOORD1", 0);
    CISL::IROutput* color = module.MakeOutput(float4, "SV_Target0", 0);
    CISL::IRConstantSet* set = module.MakeConstantSet("Frame");
    module.AddConstantSetMember(set, "tint", float4, false);
    CISL::IRConstantSet* idleSet = module.MakeConstantSet("Idle");
    module.AddConstantSetMember(idleSet, "unusedTint", float4, false);

    CISL::IRValue* arguments[] = {sampled, sampler, uv};
    CISL::IRValue* sample = module.MakeSample(float4, arguments, 3);
    CISL::IRValue* tinted = module.MakeBinaryOp(float4, static_cast<int32_t>(CISL::BinaryOp::Multiply), sample,
                                                module.FindConstantSetMember("Frame", "tint"));
    // These two statements are what keeps things alive: color reads used, used reads the product,
    // and the product reads the sample and tint. The sample in turn reads the texture, the sampler
    // and uv.
    module.AddAssign(&module.m_mainBlock, used, tinted);
    module.AddOutputAssign(&module.m_mainBlock, color, used);
    module.PruneUnused();

    EXPECT_TRUE(Holds(module.m_locals, used));
    EXPECT_FALSE(Holds(module.m_locals, unused));
    // A local is held by two lists, m_locals and m_variables, and has to leave both, or a later
    // walk over one of them would still meet it.
    EXPECT_FALSE(Holds(module.m_variables, unused));
    EXPECT_TRUE(Holds(module.m_readOnlyResources, sampled));
    EXPECT_FALSE(Holds(module.m_readOnlyResources, idle));
    EXPECT_TRUE(Holds(module.m_samplers, sampler));
    EXPECT_TRUE(Holds(module.m_inputs, uv));
    EXPECT_FALSE(Holds(module.m_inputs, ignored));
    EXPECT_TRUE(Holds(module.m_outputs, color));
    // A constant set stays because one of its members is read, and goes when none is.
    EXPECT_TRUE(Holds(module.m_constantSets, set));
    EXPECT_FALSE(Holds(module.m_constantSets, idleSet));
    // The counts belong to the statements above: one assignment writes the variable and the output
    // assignment reads it once.
    EXPECT_EQ(used->m_nReadCount, 1u);
    EXPECT_EQ(used->m_nWriteCount, 1u);
}

TEST(CislPruning, DeepOperationChainIsCountedWithoutRecursion)
{
    IRModule module(Stage::Pixel);
    const CISL::Type* f = module.m_types.FindType("float");
    CISL::IRVariable* seed = module.MakeLocal(f, "seed");
    CISL::IRVariable* result = module.MakeLocal(f, "result");
    CISL::IRValue* chain = seed;
    // Each pass wraps the previous sum, so the tree is 10000 additions deep on its left side. A
    // walk that called itself per level would need as many stack frames.
    for (int i = 0; i < 10000; ++i)
        chain = module.MakeBinaryOp(f, static_cast<int32_t>(CISL::BinaryOp::Add), chain,
                                    module.MakeUnaryOp(f, static_cast<int32_t>(CISL::UnaryOp::Negate), seed));
    module.AddAssign(&module.m_mainBlock, result, chain);
    module.PruneUnused();
    // Each of the 10000 negations reads seed once, and the innermost addition also takes it
    // directly as its left operand, which gives 10001.
    EXPECT_EQ(seed->m_nReadCount, 10001u);
    EXPECT_TRUE(Holds(module.m_locals, seed));
}

} // namespace CislFactoryTests

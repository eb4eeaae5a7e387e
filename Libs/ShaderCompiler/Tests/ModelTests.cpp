// The definition model: first capacities, shared definitions and release of a partly built
// model. Leaks and double frees show under the sanitizer build.
#include "ShaderCompiler/Containers/ChunkedAllocator.h"
#include "ShaderCompiler/Model/DefinitionSet.h"
#include "ShaderCompiler/Model/Records.h"

#include <gtest/gtest.h>

namespace ModelTests
{

// Reads the capacities straight after Init, before anything is appended, so the numbers are the
// first reservation and not the result of growth. A change to a reserved size has to be made here
// as well.
TEST(ShaderCompilerModel, InitGivesEachListItsFirstCapacity)
{
    VYK::DefinitionSet set;
    set.Init();
    struct Case
    {
        // Printed when a row fails, since one expectation in one loop serves the whole table and
        // its line number would not tell which list was wrong.
        const char* list;
        uint32_t capacity;
        uint32_t expected;
    };
    const Case cases[] = {
        {"pipelines", set.pipelines.Capacity(), 128},
        {"constant sets", set.constantSets.Capacity(), 32},
        {"sampler sets", set.samplerSets.Capacity(), 32},
        {"vertex formats", set.vertexFormats.Capacity(), 16},
        {"texture sets", set.textureSets.Capacity(), 32},
        {"UAV sets", set.uavSets.Capacity(), 32},
        {"shader packages", set.shaderPackages.Capacity(), 32},
        {"compute packages", set.computePackages.Capacity(), 32},
        {"alpha states", set.alphaStates.Capacity(), 16},
        {"stencil-op states", set.stencilOpStates.Capacity(), 16},
        {"sampler states", set.samplerStates.Capacity(), 16},
        {"z states", set.zStates.Capacity(), 16},
        {"files", set.files.Capacity(), 32},
    };
    // EXPECT rather than ASSERT, so one wrong capacity does not hide the others.
    for (const Case& c : cases)
        EXPECT_EQ(c.capacity, c.expected) << c.list;

    // The arena is declared after the set and is therefore destroyed before it. The file record
    // comes from the arena, so the set has to be released explicitly while the arena is still
    // alive.
    VYK::chunked_allocator arena;
    arena.Init();
    VYK::ShaderFile* file = VYK::ShaderFile::Create(arena, "a.vyk");
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->fileName, "a.vyk");
    EXPECT_EQ(file->stageShaders.Capacity(), 16u);
    EXPECT_EQ(file->codeBlocks.Capacity(), 32u);
    EXPECT_EQ(file->samplerStates.Capacity(), 16u);
    EXPECT_EQ(file->constantSets.Capacity(), 4u);
    // Zero is the expected value here, not an omission: this list starts without a reservation.
    // FillModel appends to it, so an append must also work from no capacity.
    EXPECT_EQ(file->uavSets.Capacity(), 0u);
    set.files.Append(file);
    set.Release();
    // Checks the capacity and not the count, because a Release that only emptied the list would
    // still leave its storage behind.
    EXPECT_EQ(set.files.Capacity(), 0u);
}

// The state is reachable by three routes: the set's own list and the sampler list of each file.
// Release may free it through one of them only and has to treat the others as plain references.
TEST(ShaderCompilerModel, DefinitionSharedByTwoFilesIsOneRecordFreedOnce)
{
    VYK::chunked_allocator arena;
    arena.Init();
    VYK::DefinitionSet set;
    set.Init();

    // Both files include one header that defines the sampler state.
    auto* state = VYK::NewRecord<VYK::SamplerState>();
    state->name = "LinearClamp";
    set.samplerStates.Append(state);
    for (const char* name : {"terrain.vyk", "water.vyk"})
    {
        VYK::ShaderFile* file = VYK::ShaderFile::Create(arena, name);
        file->samplerStates.Append(state);
        set.files.Append(file);
    }
    ASSERT_EQ(set.samplerStates.Count(), 1u);
    // Compares pointers, not contents: two equal copies of the state would fail here.
    EXPECT_EQ(set.files[0]->samplerStates[0], set.files[1]->samplerStates[0]);

    set.Release(); // ASan reports a second free of the shared record
    EXPECT_EQ(set.samplerStates.Count(), 0u);
}

// A code block kind that counts its releases.
class CountingBlock : public VYK::CodeBlock
{
public:
    // Static, so the count can still be read once the blocks themselves are gone. It also carries
    // over between runs in one process, so a test has to reset it first.
    static inline int s_released = 0;
    // Counts the call and hands freeRecord on unchanged, so the base class still does the real
    // release and the block behaves like an ordinary one under the sanitizer.
    void Release(bool freeRecord) override
    {
        ++s_released;
        VYK::CodeBlock::Release(freeRecord);
    }
};

// Fills every list of the model with records that hold lists of their own, as extraction
// leaves them; the second file stops half way, as after an extraction error.
void FillModel(VYK::DefinitionSet& set, VYK::chunked_allocator& arena)
{
    // The pass with f = 0 fills everything; the pass with f = 1 returns in the middle of the body,
    // so the set ends up with two files of which only the first is complete.
    for (int f = 0; f < 2; ++f)
    {
        VYK::ShaderFile* file = VYK::ShaderFile::Create(arena, f == 0 ? "first.vyk" : "second.vyk");
        // The file enters the set before it has any content, so the early return further down
        // still leaves it, and whatever it holds by then, reachable for Release.
        set.files.Append(file);

        auto* constants = VYK::NewRecord<VYK::ConstantSet>();
        constants->variables.Append({});
        set.constantSets.Append(constants);
        // The same pointer goes into the set's list and the file's list. The sampler, texture and
        // UAV sets and the vertex format below are shared in the same way, giving Release two
        // routes to one record.
        file->constantSets.Append(constants);
        auto* samplers = VYK::NewRecord<VYK::SamplerSet>();
        samplers->variables.Append({});
        // The set lists itself as its neighbour. A release that followed neighbours as if it owned
        // them would free this record twice or go round in a circle. The pass list of the texture
        // set below repeats the trap.
        samplers->neighbours.Append(samplers);
        set.samplerSets.Append(samplers);
        file->samplerSets.Append(samplers);
        auto* textures = VYK::NewRecord<VYK::TextureSet>();
        textures->variables.Append({});
        textures->passLists[1].Append(textures);
        set.textureSets.Append(textures);
        file->textureSets.Append(textures);
        auto* uavs = VYK::NewRecord<VYK::UAVSet>();
        uavs->variables.Append({});
        // Points at an element inside the variables list, not at a record of its own, so it must
        // not be freed separately. It is taken after the append because growth of that list could
        // move the element.
        uavs->bufferVariables.Append(&uavs->variables[0]);
        set.uavSets.Append(uavs);
        file->uavSets.Append(uavs);

        auto* format = VYK::NewRecord<VYK::VertexFormat>();
        format->attributes.Append({});
        set.vertexFormats.Append(format);
        file->vertexFormats.Append(format);

        auto* shader = VYK::NewRecord<VYK::StageShader>();
        // Stage shaders, code blocks and structs go only into the file's lists. The set has no
        // entry for them, so they can be freed only by way of the file.
        file->stageShaders.Append(shader);
        auto* block = VYK::NewRecord<CountingBlock>();
        block->includedBlocks.Append(block);
        file->codeBlocks.Append(block);
        auto* structDef = VYK::NewRecord<VYK::StructDef>();
        structDef->members.Append({});
        file->structs.Append(structDef);

        // The second file now has its sets, format, stage shader, code block and struct, but no
        // pipeline, package or state. Its lists for those are still as Create left them, and
        // Release has to cope with that.
        if (f == 1)
            return; // the rest of the second file was never extracted

        auto* pipeline = VYK::NewRecord<VYK::Pipeline>();
        pipeline->labels.Append("opaque");
        pipeline->depthFormats.Append(45);
        pipeline->colorConfigs.Append({1, {28, 0, 0, 0}});
        set.pipelines.Append(pipeline);

        auto* method = VYK::NewRecord<VYK::ShaderMethod>();
        // Borrows the stage shader that the file's list already holds, so releasing the method
        // must not free it again.
        method->stages[0] = shader;
        method->labels.Append("opaque");
        method->pipelines.Append(pipeline);
        method->usedSets.constantSets.Append(constants);
        method->vertexFormats.Append(format);
        method->vertexFormatNames.Append("PredefinedQuad");
        method->topologies.Append(0);
        // Closes a cycle: the method lists the pipeline and the pipeline lists the method. The
        // package below holds the same method as well, so a release that followed each of these
        // pointers as an owner would free it more than once.
        pipeline->methods.Append(method);
        auto* package = VYK::NewRecord<VYK::ShaderPackage>();
        package->methods.Append(method);
        package->linkedSets.textureSets.Append(textures);
        package->explicitSamplerSets.Append("samplers");
        package->file = file;
        set.shaderPackages.Append(package);
        file->shaderPackages.Append(package);

        auto* compute = VYK::NewRecord<VYK::ComputePackage>();
        // This method is held by nothing but the compute package, so it leaks unless releasing the
        // package frees it. The shader package's method, by contrast, can also be reached through
        // the pipeline.
        compute->methods.Append(VYK::NewRecord<VYK::ShaderMethod>());
        compute->linkedSets.uavSets.Append(uavs);
        set.computePackages.Append(compute);
        file->computePackages.Append(compute);

        set.alphaStates.Append(VYK::NewRecord<VYK::AlphaState>());
        set.stencilOpStates.Append(VYK::NewRecord<VYK::StencilOpState>());
        auto* zState = VYK::NewRecord<VYK::ZState>();
        // Refers to the record that the set's stencil-op list holds, so that record too has two
        // pointers to it and must be freed once.
        zState->stencilClockwise = set.stencilOpStates[0];
        set.zStates.Append(zState);
        auto* samplerState = VYK::NewRecord<VYK::SamplerState>();
        set.samplerStates.Append(samplerState);
        file->samplerStates.Append(samplerState);
    }
}

TEST(ShaderCompilerModel, ReleaseAfterFailedExtractionFreesEveryDefinitionOnce)
{
    // The counter is static and keeps its value when the tests are repeated in one process, so it
    // starts from zero here.
    CountingBlock::s_released = 0;
    VYK::chunked_allocator arena;
    arena.Init();
    VYK::DefinitionSet set;
    set.Init();
    FillModel(set, arena);

    set.Release();
    // FillModel makes one block for each file, 1 + 1 = 2. Each block also lists itself as
    // included, so a higher count would mean that an included block was released as if it were
    // owned.
    EXPECT_EQ(CountingBlock::s_released, 2) << "each file's code block once";
    EXPECT_EQ(set.pipelines.Capacity(), 0u);
    EXPECT_EQ(set.zStates.Capacity(), 0u);
    EXPECT_EQ(set.files.Count(), 0u);

    // Released twice (the driver's own release after a pass already did): nothing left.
    set.Release();
    // Still 2: the second call found no file through which to reach a block.
    EXPECT_EQ(CountingBlock::s_released, 2);
    // The arena goes last, with the file records in it.
}

} // namespace ModelTests

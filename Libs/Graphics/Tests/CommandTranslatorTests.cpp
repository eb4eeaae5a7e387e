// Command translation inside a started renderer: single commands change bytes on the device;
// draw sets are read back from the device's draw log.
#include "GraphicsTestSupport.h"
#include "StartedRendererFixture.h"

#include "D3D12/D3D12Test.h"
#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/D3D12/Adapters.h"
#include "Graphics/D3D12/CmdList.h"
#include "Graphics/D3D12/CmdListPool.h"
#include "Graphics/D3D12/CommandStreamD3D12.h"
#include "Graphics/D3D12/CommandTranslator.h"
#include "Graphics/D3D12/DescriptorHeaps.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/Pipelines.h"
#include "Graphics/D3D12/ReconstructStaging.h"
#include "Graphics/D3D12/RendererTextures.h"
#include "Graphics/D3D12/SamplerPairs.h"
#include "Graphics/D3D12/TextureRecord.h"
#include "Graphics/D3D12/TranslationSources.h"
#include "Graphics/D3D12/UploadLists.h"
#include "Graphics/FrameLists.h"
#include "Graphics/ResourceList.h"
#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/TextHash.h"
#include "Texture/Texture.h"
#include "Graphics/Vocabulary/ShaderDef.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
using Graphics::CmdList;
using Graphics::CommandKind;
using Graphics::CommandSet;
using Graphics::CommandTranslator;

// Builds a zeroed set that holds just its kind, stored in the high bits of flagsAndKind with the
// flag bits left at 0. The caller fills in the record that belongs to that kind; what it leaves
// out stays 0.
CommandSet SingleCommand(CommandKind kind)
{
    CommandSet set{};
    set.flagsAndKind = uint32_t(kind) << Graphics::kCommandKindShift;
    return set;
}

// Adds to the started renderer a filled list pool, a direct translator and helpers that record on
// a list, run it and wait. Run is the base of the others: RunCommands translates loose sets,
// RunSets the sets of a stream.
class TranslatorTest : public StartedRendererTest
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base SetUp returns from that function alone, so the failure has
        // to be looked for here before the device is used.
        StartedRendererTest::SetUp();
        if (HasFatalFailure())
            return;
        ID3D12Device* device = Graphics::GetRenderContext().device;
        // Frame submission is not part of the renderer yet: the list pool is filled here.
        ASSERT_TRUE(Graphics::CmdListPool::Preallocate(device, 1, 1, 1));
        // The translator belongs to Get, not to the fixture. Settings a test changes on it
        // therefore have to be put back, and the pointer stays null if the base SetUp failed.
        m_translator = &CommandTranslator::Get(D3D12_COMMAND_LIST_TYPE_DIRECT, 3);
        ASSERT_TRUE(m_translator->CreateAllocators(device, D3D12_COMMAND_LIST_TYPE_DIRECT));
    }
    void TearDown() override
    {
        // Streams go first, then the frame is ended, then the translator is shut down, and the
        // base takes the renderer down last, since the steps before it still use it.
        for (Graphics::CommandStream* stream : m_streams)
            Graphics::CommandStream::Destroy(stream);
        Graphics::EndCommandFrame();
        if (m_translator)
            m_translator->Shutdown();
        StartedRendererTest::TearDown();
    }

    static ID3D12RootSignature* Root() { return Graphics::Internal::GetSharedRootSignature(); }
    // Records on a pooled direct list, runs it and waits for it; the pending uploads go first.
    void Run(const std::function<void(CmdList&)>& record, uint32_t type = D3D12_COMMAND_LIST_TYPE_DIRECT)
    {
        // Runs first so that data waiting to be uploaded is on the device before this list reads
        // it.
        Graphics::FlushUploadLists();
        CmdList* list = Graphics::CmdListPool::Acquire(0, type);
        // ASSERT returns from Run alone. A test that calls Run goes on afterwards, with the
        // failure already reported.
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->Begin(type, Root(), 16));
        record(*list);
        list->ResolveStates();
        // Direct3D 12 accepts a list only on a queue of the same type, so the queue is chosen from
        // the type the list was begun with.
        Graphics::GPUQueue& queue = Graphics::GPUQueue::Get(
            0, type == D3D12_COMMAND_LIST_TYPE_COMPUTE ? Graphics::kComputeQueue0 : Graphics::kGfxQueue);
        // A value of 0 counts as a failed submission. Waiting for the value is what allows callers
        // to read resource bytes as soon as Run returns.
        const uint64_t value = queue.ExecuteCommandLists(1, &list);
        EXPECT_NE(value, 0u);
        EXPECT_TRUE(queue.WaitForValue(value));
        // The list goes back to the pool after the wait, since its memory must not be reused while
        // the GPU still runs it.
        Graphics::CmdListPool::Release(list);
    }
    // For sets that need no stream: the translator gets them as a plain array, all on one list and
    // in the order given.
    void RunCommands(const std::vector<CommandSet>& sets)
    {
        Run([&](CmdList& list) { m_translator->TranslateCommands(list, Root(), sets.data(), uint32_t(sets.size())); });
    }
    // Makes one submission entry per set. The entries point into the stream's set array, so
    // nothing may be recorded on the stream until the run is over.
    void RunSets(Graphics::CommandStream* stream)
    {
        std::vector<Graphics::SubmissionEntry> entries;
        for (uint32_t i = 0; i < stream->GetSetCount(); ++i)
            entries.push_back({&stream->GetSets()[i], stream});
        Run([&](CmdList& list) {
            // The last index is inclusive, hence the minus 1, and hence the stream must hold at
            // least one set.
            m_translator->TranslateRange(list, Root(), entries.data(), 0, uint32_t(entries.size()) - 1);
        });
    }
    // The fixture keeps the stream and destroys it in TearDown, so tests must not destroy it
    // themselves. Several streams may be alive at once.
    Graphics::CommandStream* MakeStream()
    {
        m_streams.push_back(Graphics::CommandStream::Create({0, 64, 64 * 1024, 4096, 16, 8, 4, 2, 0}, 0));
        return m_streams.back();
    }
    // The resource on node 0, the node on which Run executes.
    static ID3D12Resource* Texture(Graphics::TextureHandle handle)
    {
        return Graphics::GetTextureSlot(handle).record->resource[0];
    }
    static ID3D12Resource* Depth(Graphics::DepthTargetHandle handle)
    {
        return Graphics::GetDepthSlot(handle).record->resource[0];
    }
    // Reads back size bytes from the given offset. If the read fails the test is marked as failed
    // and the caller still gets a vector of that size, so indexing into it holds.
    static std::vector<uint8_t> Bytes(ID3D12Resource* resource, uint64_t offset, uint64_t size)
    {
        std::vector<uint8_t> bytes(size);
        EXPECT_TRUE(D3D12Test::ReadResourceBytes(resource, offset, bytes.data(), size));
        return bytes;
    }

    // GenerateMips on a 2 x 2 texture of two mips holding level0, on the direct and on the
    // compute path: `check` reads level 1's one texel each time, and the device reports no error.
    void ExpectSecondMipOfTwoByTwo(uint32_t format, const void* level0, size_t level0Bytes,
                                   const std::function<void(const uint8_t* level1)>& check)
    {
        // Compute lists need a translator with compute allocators, separate from the fixture's
        // direct one. It is set up here and shut down after the loop.
        CommandTranslator& compute = CommandTranslator::Get(D3D12_COMMAND_LIST_TYPE_COMPUTE, 3);
        ASSERT_TRUE(compute.CreateAllocators(Graphics::GetRenderContext().device, D3D12_COMMAND_LIST_TYPE_COMPUTE));
        // Level 0 has four texels, so a quarter of its size is the size of one texel, whatever the
        // format.
        const size_t texelBytes = level0Bytes / 4;
        for (uint32_t type : {uint32_t(D3D12_COMMAND_LIST_TYPE_DIRECT), uint32_t(D3D12_COMMAND_LIST_TYPE_COMPUTE)})
        {
            SCOPED_TRACE(type);
            // A new texture for each list type, so the compute run cannot pass on a level 1 that
            // the direct run left behind.
            const Graphics::TextureHandle texture = Graphics::Renderer::CreateRenderTexture(
                {.width = 2, .height = 2, .mipCount = 2, .format = format}, "TwoByTwo", 0);
            ASSERT_NE(texture, 0);
            // Written straight into the resource, so no upload command takes part in what is
            // tested.
            ASSERT_TRUE(D3D12Test::WriteResourceBytes(Texture(texture), 0, level0, level0Bytes));
            CommandSet mips = SingleCommand(CommandKind::GenerateMips);
            mips.mips.texture = texture;
            CommandTranslator& translator = type == D3D12_COMMAND_LIST_TYPE_COMPUTE ? compute : *m_translator;
            Run([&](CmdList& list) { translator.TranslateCommands(list, Root(), &mips, 1); }, type);
            // The log is emptied here so that later checks do not find these entries in it.
            D3D12Test::TakeDrawLog();
            // Levels lie one after another, so level 1 begins right where the bytes of level 0
            // end.
            const std::vector<uint8_t> level1 = Bytes(Texture(texture), level0Bytes, texelBytes);
            ASSERT_EQ(level1.size(), texelBytes);
            check(level1.data());
            EXPECT_TRUE(D3D12Test::TakeDeviceErrors().empty());
            Graphics::Renderer::ReleaseTexture(texture);
        }
        compute.Shutdown();
    }

    // Borrowed from CommandTranslator::Get; null until SetUp has got that far, which TearDown
    // checks for.
    CommandTranslator* m_translator = nullptr;
    // The streams handed out by MakeStream, kept for TearDown to destroy.
    std::vector<Graphics::CommandStream*> m_streams;
};

TEST_F(TranslatorTest, ClearsAndCopiesChangeTheBytesTheyName)
{
    const Graphics::TextureHandle target = Graphics::Renderer::CreateRenderTexture({.width = 16, .height = 8}, "A", 0);
    const Graphics::TextureHandle same = Graphics::Renderer::CreateRenderTexture({.width = 16, .height = 8}, "B", 0);
    const Graphics::DepthTargetHandle depth = Graphics::Renderer::CreateDepthTarget({.width = 16, .height = 8}, 0);
    ASSERT_NE(target, 0);
    ASSERT_NE(same, 0);
    ASSERT_NE(depth, 0);

    CommandSet clearRT = SingleCommand(CommandKind::ClearRT);
    // The colour is chosen to tell the channels apart: 0, 1 and 0.2 become the bytes 0, 255 and
    // 0.2 * 255 = 51.
    clearRT.clearRT = {target, {0.0f, 1.0f, 0.2f, 1.0f}};
    CommandSet clearDS = SingleCommand(CommandKind::ClearDS);
    // The fields are the depth value, the stencil value and then the two switches that say which
    // of them to clear.
    clearDS.clearDS = {depth, 1.0f, 7, 1, 1};
    CommandSet copy = SingleCommand(CommandKind::CopyTexture);
    // The source comes first. The copy runs on the same list after the clear, so it has to see the
    // cleared pixels.
    copy.copy = {target, same};
    RunCommands({clearRT, clearDS, copy});
    const std::vector<uint8_t> pixels = Bytes(Texture(target), 0, 16 * 8 * 4);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], 255);
    EXPECT_EQ(pixels[2], 51);
    EXPECT_EQ(pixels[3], 255);
    // Byte 509 is the green of the last texel, which shows that the clear reached the end of the
    // texture.
    EXPECT_EQ(pixels[16 * 8 * 4 - 3], 255);
    EXPECT_EQ(Bytes(Texture(same), 0, pixels.size()), pixels) << "equal sizes: one CopyResource";
    // One texel takes four bytes: three for the depth, full at 1.0, and the highest one for the
    // stencil.
    EXPECT_EQ(Bytes(Depth(depth), 0, 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 7}));

    // Depth alone keeps the stencil; stencil alone keeps the depth; neither does nothing.
    struct Case
    {
        float depth;
        uint8_t stencil, clearDepth, clearStencil;
        std::vector<uint8_t> bytes;
    };
    // The cases build on one another. The stencil is 7 from the clear above, the second case
    // changes it to 9 while the depth stays 0, and the third must leave exactly that, although it
    // names other values.
    const Case cases[] = {
        {0.0f, 9, 1, 0, {0, 0, 0, 7}},
        {1.0f, 9, 0, 1, {0, 0, 0, 9}},
        {1.0f, 3, 0, 0, {0, 0, 0, 9}},
    };
    for (const Case& c : cases)
    {
        clearDS.clearDS = {depth, c.depth, c.stencil, c.clearDepth, c.clearStencil};
        RunCommands({clearDS});
        // Reads the last texel, at byte 508, where the check above read the first.
        EXPECT_EQ(Bytes(Depth(depth), 16 * 8 * 4 - 4, 4), c.bytes) << int(c.clearDepth) << int(c.clearStencil);
    }

    // Handles without a resource and handle 0 are passed over.
    CommandSet nothing = SingleCommand(CommandKind::CopyTexture);
    // A source handle of 0 with a good destination: the destination must keep its pixels.
    nothing.copy = {0, same};
    CommandSet unknown = SingleCommand(CommandKind::ClearRT);
    unknown.clearRT = {40000, {1, 1, 1, 1}};
    RunCommands({nothing, unknown});
    EXPECT_EQ(Bytes(Texture(same), 0, pixels.size()), pixels);
}

TEST_F(TranslatorTest, UnorderedAccessClearsWriteTheirValues)
{
    // Usage 2 gives the target an unordered-access view (as for dispatch outputs).
    const Graphics::TextureHandle target = Graphics::Renderer::CreateRenderTexture({.width = 8, .height = 4}, "U", 2);
    ASSERT_NE(target, 0);
    // 0x110 does not fit in one byte, and its low byte 0x10 is what must arrive.
    const uint32_t integers[4] = {0x110, 0x22, 0x33, 0x44};
    const uint32_t ones = 0x3F800000u; // 1.0f
    // The clear takes four 32-bit words in both modes, so the floats are handed over as bit
    // patterns.
    uint32_t floats[4] = {0, ones, 0, ones};
    const float fifth = 0.2f;
    // Copies the bits of 0.2f. A plain assignment would convert the number and store 0.
    std::memcpy(&floats[2], &fifth, 4);
    struct Case
    {
        const char* what;
        bool integer;
        const uint32_t* values;
        std::vector<uint8_t> texel; // every texel afterwards
    };
    const Case cases[] = {
        {"integers keep their low byte", true, integers, {0x10, 0x22, 0x33, 0x44}},
        {"floats as a colour", false, floats, {0, 255, 51, 255}},
    };
    for (const Case& c : cases)
    {
        // Recorded by a stream, so the record's fields are the stream's.
        Graphics::CommandStream* stream = MakeStream();
        ASSERT_NE(stream->ClearUAV(target, c.integer, c.values), Graphics::kNoRecord) << c.what;
        // The set is copied out of the stream and translated without it, so the record alone must
        // carry all the clear needs.
        RunCommands({stream->GetSets()[0]});
        const std::vector<uint8_t> bytes = Bytes(Texture(target), 0, 8 * 4 * 4);
        for (size_t i = 0; i < bytes.size(); i += 4)
            ASSERT_EQ(std::vector<uint8_t>(bytes.begin() + i, bytes.begin() + i + 4), c.texel) << c.what << " @" << i;
    }
    // Handle 0 and handles without a resource are passed over.
    CommandSet none = SingleCommand(CommandKind::ClearUAV);
    // The fields are the handle, the integer switch and the four values.
    none.clearUAV = {0, 1, {1, 2, 3, 4}};
    CommandSet unknown = SingleCommand(CommandKind::ClearUAV);
    unknown.clearUAV = {40000, 1, {1, 2, 3, 4}};
    RunCommands({none, unknown});
    // The target still holds the colour of the last case, so neither of the two records touched
    // it.
    EXPECT_EQ(Bytes(Texture(target), 0, 4), (std::vector<uint8_t>{0, 255, 51, 255}));
}

TEST_F(TranslatorTest, UpdateSubresourcePlacesTheRectangleAndCopiesTakeTheLastMips)
{
    const Graphics::TextureHandle small = Graphics::Renderer::CreateRenderTexture({.width = 16, .height = 8}, "S", 0);
    ASSERT_NE(small, 0);
    // Three rows of four texels at (2, 1).
    std::vector<uint8_t> data(3 * 16);
    // The values run from 1 to 48. None is 0, so a byte that was written can be told from one that
    // was not.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i + 1);
    CommandSet update = SingleCommand(CommandKind::UpdateSubresource);
    // The four numbers are left 2, right 6, top 1 and bottom 4, with right and bottom exclusive;
    // 16 is the size of one row of four texels.
    update.update = {small, 0, data.data(), 2, 6, 1, 4, 16};
    RunCommands({update});
    const std::vector<uint8_t> pixels = Bytes(Texture(small), 0, 16 * 8 * 4);
    for (uint32_t y = 0; y < 8; ++y)
    {
        for (uint32_t x = 0; x < 16; ++x)
        {
            const bool inside = y >= 1 && y < 4 && x >= 2 && x < 6;
            for (uint32_t c = 0; c < 4; ++c)
            {
                // Inside the rectangle the source offset counts from its own corner: texel (3, 2)
                // reads byte 1 * 16 + 1 * 4 = 20 and the three after it. Outside, the texture is
                // still 0.
                const uint8_t expected = inside ? data[(y - 1) * 16 + (x - 2) * 4 + c] : 0;
                ASSERT_EQ(pixels[(y * 16 + x) * 4 + c], expected) << x << "," << y << " channel " << c;
            }
        }
    }

    // A rectangle outside the subresource is refused with a line; nothing changes.
    GraphicsTest::RendererLogCapture log;
    CommandSet outside = update;
    // The texture is 16 wide, so 17 is the smallest right edge that lies outside.
    outside.update.right = 17;
    RunCommands({outside});
    EXPECT_EQ(Bytes(Texture(small), 0, pixels.size()), pixels);
    EXPECT_EQ(log.CountContaining("UpdateSubresource: rectangle (2,1)-(17,4) lies outside subresource 0"), 1u);

    // A few rows into a texture larger than an upload block (1024x1024 RGBA is 4 MiB) land too.
    const Graphics::TextureHandle atlas =
        Graphics::Renderer::CreateRenderTexture({.width = 1024, .height = 1024}, "Atlas", 0);
    ASSERT_NE(atlas, 0);
    CommandSet glyph = update;
    // Near the far edges on purpose: row 1020 begins more than 4 million bytes into the resource,
    // while the data is still 48 bytes.
    glyph.update = {atlas, 0, data.data(), 1000, 1004, 1020, 1023, 16};
    RunCommands({glyph});
    EXPECT_EQ(log.CountContaining("UpdateSubresource"), 1u) << "no line past the outside rectangle";
    for (uint32_t row = 0; row < 3; ++row)
        EXPECT_EQ(Bytes(Texture(atlas), ((1020 + row) * 1024 + 1000) * 4, 16),
                  std::vector<uint8_t>(data.begin() + row * 16, data.begin() + row * 16 + 16))
            << "row " << row;
    Graphics::Renderer::ReleaseTexture(atlas);

    // 512x512 with ten mips onto 64x64 with seven: the source's mips 3-9 onto 0-6.
    const Graphics::TextureHandle chain =
        Graphics::Renderer::CreateRenderTexture({.width = 512, .height = 512, .mipCount = 10}, "Chain", 0);
    const Graphics::TextureHandle shorter =
        Graphics::Renderer::CreateRenderTexture({.width = 64, .height = 64, .mipCount = 7}, "Short", 0);
    ASSERT_NE(chain, 0);
    ASSERT_NE(shorter, 0);
    // Mip 3 of a 512 texture is 512 >> 3 = 64 texels wide, the full size of the shorter texture.
    std::vector<uint8_t> mip3(64 * 64 * 4);
    for (size_t i = 0; i < mip3.size(); ++i)
        mip3[i] = uint8_t(i * 7 + 3);
    // Mip 9 is a single texel. It checks the other end of the chain, where mip 9 has to land in
    // mip 6.
    const uint8_t mip9[4] = {9, 8, 7, 6};
    CommandSet third = SingleCommand(CommandKind::UpdateSubresource);
    third.update = {chain, 3, mip3.data(), 0, 64, 0, 64, 64 * 4};
    CommandSet last = SingleCommand(CommandKind::UpdateSubresource);
    // The cast is there because the record's data pointer is not const.
    last.update = {chain, 9, const_cast<uint8_t*>(mip9), 0, 1, 0, 1, 4};
    CommandSet copy = SingleCommand(CommandKind::CopyTexture);
    copy.copy = {chain, shorter};
    // One list runs the three in order, so the copy sees both updates.
    RunCommands({third, last, copy});
    EXPECT_EQ(Bytes(Texture(shorter), 0, mip3.size()), mip3);
    // The texels of mips 0 to 5, from 64 * 64 down to 2 * 2, at four bytes each, which puts mip 6
    // at byte 21840.
    const uint64_t mip6Offset = (4096 + 1024 + 256 + 64 + 16 + 4) * 4;
    EXPECT_EQ(Bytes(Texture(shorter), mip6Offset, 4), (std::vector<uint8_t>{9, 8, 7, 6}));
}

TEST_F(TranslatorTest, MultisampledCopiesResolveToTheAverageOfTheSamples)
{
    // Has to exist before the targets are made and stay alive to the end of the test, so that four
    // samples are on offer.
    const D3D12Test::MultisampledAdapter multisampled; // targets of more than one sample
    const Graphics::TextureHandle msaa =
        Graphics::Renderer::CreateRenderTexture({.width = 2, .height = 1, .samples = 4}, "Samples", 0);
    const Graphics::TextureHandle msaaCopy =
        Graphics::Renderer::CreateRenderTexture({.width = 2, .height = 1, .samples = 4}, "Copy", 0);
    const Graphics::TextureHandle single = Graphics::Renderer::CreateRenderTexture({.width = 2, .height = 1}, "One", 0);
    const Graphics::TextureHandle resolved = Graphics::Renderer::CreateRenderTexture({.width = 2, .height = 1}, "R", 0);
    ASSERT_NE(msaa, 0);
    ASSERT_NE(msaaCopy, 0);
    ASSERT_NE(single, 0);
    ASSERT_NE(resolved, 0);
    // Makes sure that the four samples were granted. With a single sample the copies below would
    // prove nothing about resolving.
    ASSERT_EQ(Texture(msaa)->GetDesc().SampleDesc.Count, 4u);
    // Samples one after another, each 2 texels of 4 bytes.
    const uint8_t samples[4][8] = {{0, 10, 200, 255, 1, 2, 3, 4},
                                   {10, 20, 201, 255, 5, 6, 7, 8},
                                   {20, 30, 202, 255, 9, 10, 11, 12},
                                   {31, 40, 203, 255, 13, 14, 15, 17}};
    ASSERT_TRUE(D3D12Test::WriteResourceBytes(Texture(msaa), 0, samples, sizeof(samples)));
    // Rounded to nearest: (0+10+20+31)/4 = 15.25 -> 15, (4+8+12+17)/4 = 10.25 -> 10, ...
    const std::vector<uint8_t> average{15, 25, 202, 255, 7, 8, 9, 10};

    // The same command kind is used for both copies. The sample count of the destination decides:
    // one sample gets the resolved average, four get the samples unchanged.
    CommandSet toSingle = SingleCommand(CommandKind::CopyRenderTexture);
    toSingle.copy = {msaa, single};
    CommandSet toMsaa = SingleCommand(CommandKind::CopyRenderTexture);
    toMsaa.copy = {msaa, msaaCopy};
    CommandSet resolve = SingleCommand(CommandKind::Resolve);
    resolve.resolve = {msaa, resolved, 28};
    RunCommands({toSingle, toMsaa, resolve});
    // The blue of the first texel shows the rounding upwards: (200 + 201 + 202 + 203) / 4 = 201.5
    // becomes 202.
    EXPECT_EQ(Bytes(Texture(single), 0, 8), average) << "multisampled into single-sampled resolves";
    EXPECT_EQ(Bytes(Texture(resolved), 0, 8), average);
    // Reads all 32 bytes, four samples of two texels, so an averaged copy would not pass.
    std::vector<uint8_t> copied = Bytes(Texture(msaaCopy), 0, sizeof(samples));
    EXPECT_TRUE(std::equal(copied.begin(), copied.end(), &samples[0][0])) << "multisampled into multisampled copies";
}

// A command set's pair replaces an instance's constant set only with a clone of it (a constant
// set of the same type and size); texture and globals slots that happen to share the number of
// one of the instance's sets leave it alone.
TEST_F(TranslatorTest, ASetsPairsPutOnlyClonesInPlaceOfTheInstancesConstantSets)
{
    using Graphics::Renderer;
    // Type 2 and 144 bytes. The sets made below each differ from it in one respect, the size or
    // the type, apart from the clone, which matches in both, and own, which is the instance's
    // other set.
    const uint16_t viewTemplate = Renderer::CreateConstantSet(2, 144);
    const uint16_t clone = Renderer::CloneConstantBuffer(viewTemplate);
    const uint16_t otherSize = Renderer::CreateConstantSet(2, 256);
    const uint16_t otherType = Renderer::CreateConstantSet(3, 144);
    const uint16_t own = Renderer::CreateConstantSet(2, 64);
    ASSERT_TRUE(viewTemplate && clone && otherSize && otherType && own);
    struct Case
    {
        const char* name;
        uint16_t slot, handle;
        // Both entries are checked in each case, since a pair must not disturb the set it does not
        // name.
        uint16_t expected[2]; // the instance's {own, view} after the pair
    };
    const Case cases[] = {
        {"the template's clone", viewTemplate, clone, {own, clone}},
        {"a set of another size", viewTemplate, otherSize, {own, viewTemplate}},
        {"a set of another type", viewTemplate, otherType, {own, viewTemplate}},
        {"nothing", viewTemplate, 0, {own, viewTemplate}},
        {"a slot no set of the instance has", uint16_t(own + clone + 1), clone, {own, viewTemplate}},
        {"a texture at the number of the instance's own set", own, 1, {own, viewTemplate}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The first pair names slot 0, which the instance does not use, so the pair under test
        // must be found behind one that does not match.
        uint16_t slots[2] = {0, c.slot};
        uint16_t handles[2] = {7, c.handle};
        Graphics::CommandSet set{};
        set.bindingSlots = slots;
        set.bindingHandles = handles;
        set.bindingCount = 2;
        // Built anew for each case, because UseSetClones changes the handles in place and a
        // replaced one would carry over.
        Graphics::PackageInstanceInfo info{2, 0, {own, viewTemplate, 0, 0}};
        Graphics::UseSetClones(set, info);
        EXPECT_EQ(info.handles[0], c.expected[0]);
        EXPECT_EQ(info.handles[1], c.expected[1]);
        // The instance has two sets, so the entries past them must be left at 0.
        EXPECT_EQ(info.handles[2], 0);
    }
    for (uint16_t handle : {clone, otherSize, otherType, own, viewTemplate})
        Renderer::ReleaseConstantSet(handle);
}

// Needs no device and so no fixture: FindFormatConfig works on a template put together by hand.
TEST(FormatConfigTest, TargetsPickTheFirstConfigurationTheirFormatsSamplesAndDepthPass)
{
    using Graphics::Internal::PipelineFormatConfig;
    // After the formats come the sample mode, the number of targets and the depth format. Mode 2
    // takes one sample, mode 1 more than one, and mode 0 does not look at the count in the cases
    // below.
    PipelineFormatConfig configs[5] = {{{28, 0, 0, 0}, 2, 1, 45, 0},
                                       {{28, 0, 0, 0}, 1, 1, 0, 0},
                                       {{28, 0, 0, 0}, 0, 1, 1000, 0},
                                       {{28, 87, 0, 0}, 0, 2, 0, 0},
                                       {{87, 0, 0, 0}, 2, 1, 0, 0}};
    Graphics::Internal::PipelineTemplate pipelineTemplate{};
    pipelineTemplate.configs = configs;
    pipelineTemplate.configCount = 5;
    struct Case
    {
        const char* what;
        std::vector<uint32_t> formats;
        uint32_t depth;
        uint32_t samples;
        int32_t config;
    };
    // The order of the table decides. With one sample and depth 45 entries 0 and 2 would both fit,
    // and 0 wins. With four samples entry 0 drops out and entry 1 is taken, although it names no
    // depth format. A result of -1 means that nothing fits.
    const Case cases[] = {
        {"one sample with depth 45", {28}, 45, 1, 0},
        {"four samples skip mode 2", {28}, 45, 4, 1},
        {"one sample without depth: mode 2 wants 45", {28}, 0, 1, 2},
        {"four samples without depth", {28}, 0, 4, 1},
        {"two targets in order", {28, 87}, 0, 1, 3},
        {"two targets swapped", {87, 28}, 0, 1, -1},
        {"other format", {87}, 0, 1, 4},
        {"other format, four samples", {87}, 0, 4, -1},
        {"no targets", {}, 45, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Graphics::FindFormatConfig(pipelineTemplate, uint32_t(c.formats.size()), c.formats.data(), c.depth,
                                             c.samples),
                  c.config)
            << c.what;
}
} // namespace

namespace
{
// The frame heap the lists of this frame take their tables from.
const Graphics::FrameDescriptorHeap& ThisFrameHeap()
{
    // The slot follows the current frame, so a table address is worth looking up only in the frame
    // in which its draw was recorded.
    return Graphics::GetNodeDescriptorHeaps(0)
        .frameHeaps[Graphics::GetRenderContext().frameSlot % Graphics::kFrameSlots];
}

// The CPU handle of entry i of a table in the frame heap.
D3D12_CPU_DESCRIPTOR_HANDLE TableEntry(uint64_t table, uint32_t i)
{
    const Graphics::FrameDescriptorHeap& heap = ThisFrameHeap();
    // The draw log holds GPU addresses, while views are looked up by CPU handle. Both starts
    // belong to the same heap, so the byte offset is the same: a table 64 bytes past the GPU start
    // with an increment of 32 has entry 2 at the CPU start + 64 + 64.
    return {heap.cpuStart.ptr + (table - heap.gpuStart.ptr) + uint64_t(heap.increment) * i};
}

// Adds what a draw needs to the translator fixture: targets in two formats, a depth target, two
// textures, a shader set of package 69 and a state of the same package that reads both textures.
class DrawTranslationTest : public TranslatorTest
{
protected:
    void SetUp() override
    {
        TranslatorTest::SetUp();
        if (HasFatalFailure())
            return;
        m_target = Graphics::Renderer::CreateRenderTexture({.width = 16, .height = 8}, "Target", 0);
        // Differs from the first target in its format, so the draws into it find no matching
        // pipeline configuration.
        m_other = Graphics::Renderer::CreateRenderTexture({.width = 16, .height = 8, .format = 87}, "Other", 0);
        m_depth = Graphics::Renderer::CreateDepthTarget({.width = 16, .height = 8}, 0);
        m_pixelOnly = Graphics::Renderer::CreateRenderTexture({.width = 4, .height = 4}, "Pixel", 0);
        m_bothStages = Graphics::Renderer::CreateRenderTexture({.width = 4, .height = 4}, "Both", 0);
        // No constant sets are given. The package number must be the same as in the state below.
        m_shaderSet = Graphics::Renderer::CreateShaderPackageInstance(nullptr, 0, 69);
        Graphics::DrawState state{};
        state.shaderPackage = 69;
        state.primitiveType = 4; // triangle list, not indexed
        // Two triangles without an index buffer, so the draw must come out with 6 vertices.
        state.primitiveCount = 2;
        state.textureCount = 2;
        // Named for the stages that read the slots: slot 0 is read in the pixel stage alone, slot
        // 1 in both. The states the textures end in depend on that.
        state.textures[0] = m_pixelOnly;
        state.textures[1] = m_bothStages;
        m_state = Graphics::Renderer::CreateStateBlock(state);
        // The create calls return 0 on failure, so a single test covers the whole set.
        ASSERT_TRUE(m_target && m_other && m_depth && m_pixelOnly && m_bothStages && m_shaderSet && m_state);
    }
    void TearDown() override
    {
        // Either may still be 0 if SetUp stopped early. Both are released before the base takes
        // the renderer down.
        if (m_state)
            Graphics::Renderer::ReleaseStateBlock(m_state);
        if (m_shaderSet)
            Graphics::Renderer::ReleaseShaderPackageInstance(m_shaderSet);
        TranslatorTest::TearDown();
    }
    // A one-target set with the depth target. The description stores the pointer it is given, so
    // the array must outlive the description.
    Graphics::CommandSetDesc Set(const uint16_t* targets, uint32_t flags = 0) const
    {
        Graphics::CommandSetDesc desc{};
        desc.pipelineTemplate = 0;
        desc.targetCount = 1;
        desc.targets = targets;
        desc.depthTarget = m_depth;
        desc.flags = flags;
        return desc;
    }
    // The calls recorded into the list by the translation alone.
    uint64_t RunCounted(Graphics::CommandStream* stream)
    {
        std::vector<Graphics::SubmissionEntry> entries;
        for (uint32_t i = 0; i < stream->GetSetCount(); ++i)
            entries.push_back({&stream->GetSets()[i], stream});
        uint64_t calls = 0;
        Run([&](CmdList& list) {
            // Throws away the calls counted so far, such as those that began the list. Reading the
            // counter again right after the translation keeps the calls that finish the list out
            // of the result too.
            D3D12Test::TakeRecordedCallCount();
            m_translator->TranslateRange(list, Root(), entries.data(), 0, uint32_t(entries.size()) - 1);
            calls = D3D12Test::TakeRecordedCallCount();
        });
        return calls;
    }

    uint16_t m_target = 0, m_other = 0, m_depth = 0, m_pixelOnly = 0, m_bothStages = 0, m_shaderSet = 0;
    uint32_t m_state = 0;
};

TEST_F(DrawTranslationTest, DrawSetsBindTheirStateOnceAndDrawIntoTheirTargets)
{
    GraphicsTest::RendererLogCapture log;
    Graphics::CommandStream* stream = MakeStream();
    const uint16_t targets[] = {m_target};
    const uint16_t others[] = {m_other};
    // The flag asks for the target to be cleared at the start of the set, so the clear is part of
    // this translation.
    stream->BeginCommandSet(Set(targets, Graphics::kSetClearTargets), "First");
    stream->Draw(m_state, m_shaderSet, 0);
    stream->Draw(m_state, m_shaderSet, 0);
    stream->EndCommandSet();
    // Format 87 matches no configuration of the template: a line, and no draw (before, it drew
    // into the first set's target).
    stream->BeginCommandSet(Set(others), "NoConfiguration");
    stream->Draw(m_state, m_shaderSet, 0);
    stream->EndCommandSet();
    Graphics::CommandSetDesc withUavs = Set(targets);
    // The target list is used again as the list of unordered-access views. One view is enough to
    // have the set refused.
    withUavs.uavCount = 1;
    withUavs.uavs = targets;
    stream->BeginCommandSet(withUavs, "Uavs");
    stream->Draw(m_state, m_shaderSet, 0);
    stream->EndCommandSet();
    // A target handle without a resource (a released back buffer): a line, and no draw.
    const uint16_t missing[] = {20000};
    stream->BeginCommandSet(Set(missing), "Missing");
    stream->Draw(m_state, m_shaderSet, 0);
    stream->EndCommandSet();
    RunSets(stream);

    const std::vector<D3D12Test::DrawLogEntry> draws = D3D12Test::TakeDrawLog();
    // Five draws were recorded in four sets, and the two of the first set must be the only ones to
    // reach the device.
    ASSERT_EQ(draws.size(), 2u)
        << "the sets with unordered-access views, no matching configuration or a missing target draw nothing";
    // Every refused set has to say why, in a line with its own name or reason, so that a missing
    // picture can be traced.
    EXPECT_EQ(log.CountContaining("Command set NoConfiguration: no configuration of pipeline"), 1u);
    EXPECT_EQ(log.CountContaining("matches its targets (1 colour: 87; depth format "), 1u);
    EXPECT_EQ(log.CountContaining("Command-set UAVs not implemented in DX12"), 1u);
    EXPECT_EQ(log.CountContaining("Command set Missing: render target 0 (handle 20000) has no resource"), 1u);
    const Graphics::FrameDescriptorHeap& heap = ThisFrameHeap();
    const Graphics::Internal::MethodPipelineRange& range = Graphics::Internal::GetMethodPipelineRange(69, 0);
    // Index 0 stands for no pipeline. Without this check the comparison of pipelines below could
    // succeed between two missing ones.
    ASSERT_NE(range.first, 0u);
    EXPECT_EQ(Graphics::Internal::GetPipelineKey(range.first) >> 56, 64u) << "no vertex buffer: format 64";
    for (const D3D12Test::DrawLogEntry& draw : draws)
    {
        EXPECT_EQ(draw.kind, D3D12Test::DrawLogEntry::Draw);
        // 2 primitives * 3 vertices.
        EXPECT_EQ(draw.count, 6u);
        EXPECT_EQ(draw.instanceCount, 1u);
        EXPECT_EQ(draw.pipeline, Graphics::Internal::GetGraphicsPipeline(range.first));
        EXPECT_EQ(draw.topology, D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        // The state names no vertex or index buffer, and an address of 0 shows that none was left
        // bound.
        EXPECT_EQ(draw.vertexBuffer.BufferLocation, 0u);
        EXPECT_EQ(draw.indexBuffer.BufferLocation, 0u);
        ASSERT_EQ(draw.targetCount, 1u);
        EXPECT_EQ(draw.targets[0], Texture(m_target));
        // Viewport and scissor are not set by the test; they must follow the size of the 16 x 8
        // target.
        EXPECT_EQ(draw.viewport.Width, 16.0f);
        EXPECT_EQ(draw.scissor.right, 16);
        // The root signature's null tables and the first sampler pair came first.
        EXPECT_EQ(draw.tables[1], heap.nullUAVTable.ptr);
        // The sampler table stays at the pair set with the root signature, since the state asks
        // for no other.
        EXPECT_EQ(draw.tables[5], Graphics::Internal::GetSamplerPair(0, 0, 0).ptr);
        EXPECT_NE(draw.tables[3], 0u);
        EXPECT_NE(draw.tables[4], 0u);
    }
    // The texture table: both slots the method reads hold their views, the rest null views.
    const uint64_t table = draws[0].tables[2];
    // Must not be the shared null table, or the view checks below would read entries that belong
    // to no draw.
    ASSERT_NE(table, heap.nullSRVTable.ptr);
    EXPECT_TRUE(D3D12Test::IsViewOf(TableEntry(table, 0), Texture(m_pixelOnly)));
    EXPECT_TRUE(D3D12Test::IsViewOf(TableEntry(table, 1), Texture(m_bothStages)));
    EXPECT_FALSE(D3D12Test::IsViewOf(TableEntry(table, 2), Texture(m_bothStages)));
    EXPECT_EQ(draws[1].tables[2], table) << "equal state, package and method: the table stays";
    // A texture both stages read ends the list in both shader-resource states.
    EXPECT_EQ(Graphics::GetTextureSlot(m_bothStages).record->nodeState[0], 0xC0u);
    // With root signature 1.1 even a texture read by one stage is put in both states, 0x40 and
    // 0x80 together. Otherwise it gets just the 0x80 of the pixel stage.
    EXPECT_EQ(Graphics::GetTextureSlot(m_pixelOnly).record->nodeState[0],
              Graphics::UseRootSignature11() ? 0xC0u : 0x80u);
    // The first set cleared its target (to the stream's clear colour, black by default).
    EXPECT_EQ(D3D12Test::GetResourceState(Texture(m_target), 0), uint32_t(D3D12_RESOURCE_STATE_RENDER_TARGET));
}

TEST_F(DrawTranslationTest, EqualConsecutiveDrawsIssueOnlyTheDraw)
{
    const uint16_t targets[] = {m_target};
    // Holds the number of device calls for one, two and three equal draws.
    uint64_t calls[3] = {};
    for (uint32_t draws = 1; draws <= 3; ++draws)
    {
        // A new stream and a new list for each round, so that the first draw has to bind
        // everything again.
        Graphics::CommandStream* stream = MakeStream();
        stream->BeginCommandSet(Set(targets), "Draws");
        for (uint32_t i = 0; i < draws; ++i)
            stream->Draw(m_state, m_shaderSet, 0);
        stream->EndCommandSet();
        calls[draws - 1] = RunCounted(stream);
        EXPECT_EQ(D3D12Test::TakeDrawLog().size(), draws);
    }
    // The cost of starting a list and binding the first draw is in both numbers and cancels out.
    // What remains is what one more equal draw costs, a single call.
    EXPECT_EQ(calls[1] - calls[0], 1u);
    EXPECT_EQ(calls[2] - calls[1], 1u);

    // Without the cache every draw binds everything again.
    m_translator->bindCache = false;
    Graphics::CommandStream* stream = MakeStream();
    stream->BeginCommandSet(Set(targets), "Uncached");
    stream->Draw(m_state, m_shaderSet, 0);
    stream->Draw(m_state, m_shaderSet, 0);
    stream->EndCommandSet();
    // calls[1] is the cost of the same two draws with the cache, so the second draw must cost more
    // than four further calls when its bindings are repeated.
    EXPECT_GT(RunCounted(stream), calls[1] + 4);
    EXPECT_EQ(D3D12Test::TakeDrawLog().size(), 2u);
    m_translator->bindCache = true;
}

// A draw whose pipeline key misses must not reach the device with the pipeline an earlier draw
// of the list set.
TEST_F(DrawTranslationTest, ADrawWithoutAPipelineDrawsNothing)
{
    GraphicsTest::RendererLogCapture log;
    const uint16_t targets[] = {m_target};
    // Run with and without the cache, because the two ways remember the last pipeline differently
    // and the draw has to be dropped in both.
    for (const bool cached : {true, false})
    {
        m_translator->bindCache = cached;
        Graphics::CommandStream* stream = MakeStream();
        stream->BeginCommandSet(Set(targets), "Mixed");
        stream->Draw(m_state, m_shaderSet, 0);
        stream->Draw(m_state, m_shaderSet, 1); // no pipeline for method 1
        // The same miss twice in a row: a cache that finds the key unchanged must remember that it
        // had no pipeline.
        stream->Draw(m_state, m_shaderSet, 1);
        // Has to draw again after the misses, with the pipeline the first draw used.
        stream->Draw(m_state, m_shaderSet, 0);
        stream->EndCommandSet();
        RunCounted(stream);
        const std::vector<D3D12Test::DrawLogEntry> draws = D3D12Test::TakeDrawLog();
        ASSERT_EQ(draws.size(), 2u) << (cached ? "cached" : "uncached");
        for (const D3D12Test::DrawLogEntry& draw : draws)
            EXPECT_EQ(draw.pipeline,
                      Graphics::Internal::GetGraphicsPipeline(Graphics::Internal::GetMethodPipelineRange(69, 0).first));
    }
    m_translator->bindCache = true;
    // The number of lines is left open, since the same key misses several times; one line must be
    // there.
    EXPECT_GE(log.CountContaining("Unable to locate appropriate Pipeline State Object"), 1u);
    // A draw sent without a valid pipeline would show up here as a device error.
    EXPECT_TRUE(D3D12Test::TakeDeviceErrors().empty());
}

TEST_F(DrawTranslationTest, ANodeRangeFromDraw4096RunsEveryDrawThatPassesItsMasks)
{
    Graphics::CommandStreamNode* node = Graphics::Renderer::CreateCommandStreamNode({16, 4096, 0});
    ASSERT_NE(node, nullptr);
    struct Case
    {
        uint32_t maskA, maskB;
    };
    // Tested against masks 1 and 3: {1, 1} passes, {2, 1} fails on mask A since 2 & 1 = 0, {3, 2}
    // passes, and {1, 4} fails on mask B since 4 & 3 = 0.
    const Case records[] = {{1, 1}, {2, 1}, {3, 2}, {1, 4}};
    for (const Case& c : records)
        ASSERT_TRUE(node->AddDraw(m_state, m_shaderSet, 0, c.maskA, c.maskB, 0));
    Graphics::CommandStream* stream = MakeStream();
    const uint16_t targets[] = {m_target};
    stream->BeginCommandSet(Set(targets), "Node");
    // The splice gives no draw numbers, so the range is stored as starting at draw 4096, which
    // stands for the whole node.
    stream->AddNodeDraws(node->GetSlot(), 1, 3); // records 0 and 2 pass both masks
    stream->EndCommandSet();
    RunSets(stream);
    EXPECT_EQ(D3D12Test::TakeDrawLog().size(), 2u);
    Graphics::Renderer::ReleaseCommandStreamNode(node);
}

// The reads of a range are required at the first draw of each state and method, not walked
// draw by draw: a state between two runs of another still has its reads required, a draw the
// masks filter out has none, and a later range requires again what a command in between moved.
TEST_F(DrawTranslationTest, EveryStateOfARangeHasItsReadsRequired)
{
    const uint16_t unread = Graphics::Renderer::CreateRenderTexture({.width = 4, .height = 4}, "Unread", 0);
    ASSERT_NE(unread, 0u);
    // Makes a state that differs from the others just in its two texture slots; a slot of 0 reads
    // nothing.
    const auto makeState = [](uint16_t slot0, uint16_t slot1) {
        Graphics::DrawState state{};
        state.shaderPackage = 69;
        state.primitiveType = 4;
        state.primitiveCount = 1;
        state.textureCount = 2;
        state.textures[0] = slot0; // the method reads slot 0 in the pixel stage
        state.textures[1] = slot1; // and slot 1 in both
        return Graphics::Renderer::CreateStateBlock(state);
    };
    // Each state is alone in what it reads: a needs the pixel-only texture, b the shared one and c
    // the one that must stay untouched.
    const uint32_t a = makeState(m_pixelOnly, 0), b = makeState(0, m_bothStages), c = makeState(unread, unread);
    ASSERT_TRUE(a && b && c);
    Graphics::CommandStreamNode* node = Graphics::Renderer::CreateCommandStreamNode({16, 4096, 0});
    ASSERT_NE(node, nullptr);
    // State b sits between two runs of a, so looking at the first or the last draw alone would
    // miss it. The draw with mask A 3 still passes mask 1, and the last, with 2, does not.
    const struct
    {
        uint32_t state, maskA;
    } records[] = {{a, 1}, {a, 1}, {b, 1}, {a, 1}, {a, 3}, {c, 2}};
    for (const auto& r : records)
        ASSERT_TRUE(node->AddDraw(r.state, m_shaderSet, 0, r.maskA, 1, 0));
    // Taken before recording, since the check is that the state does not change, whatever it is to
    // begin with.
    const uint32_t unreadBefore = Graphics::GetTextureSlot(unread).record->nodeState[0];

    Graphics::CommandStream* stream = MakeStream();
    const uint16_t targets[] = {m_target};
    stream->BeginCommandSet(Set(targets), "Runs");
    stream->AddNodeDraws(node->GetSlot(), 1, 1); // every draw but the last passes
    stream->EndCommandSet();
    const float black[4] = {};
    stream->ClearRT(m_pixelOnly, black); // leaves it a render target
    stream->BeginCommandSet(Set(targets), "Again");
    // Uses state a again. If its reads were remembered from the first range, the texture would be
    // left as the render target the clear made of it.
    stream->Draw(a, m_shaderSet, 0);
    stream->EndCommandSet();
    RunSets(stream);

    // Five of the six node draws pass the masks, and the second set adds one.
    EXPECT_EQ(D3D12Test::TakeDrawLog().size(), 6u);
    const uint32_t pixelRead = Graphics::UseRootSignature11() ? 0xC0u : 0x80u;
    EXPECT_EQ(Graphics::GetTextureSlot(m_pixelOnly).record->nodeState[0], pixelRead)
        << "read again after the clear, by a draw of the state the range before required";
    EXPECT_EQ(Graphics::GetTextureSlot(m_bothStages).record->nodeState[0], 0xC0u)
        << "the state between the runs of another";
    EXPECT_EQ(Graphics::GetTextureSlot(unread).record->nodeState[0], unreadBefore) << "filtered out: not required";
    Graphics::Renderer::ReleaseCommandStreamNode(node);
    for (uint32_t state : {a, b, c})
        Graphics::Renderer::ReleaseStateBlock(state);
}
} // namespace

namespace
{
// Must be the same hash the script prints for a level, since just the hashes are compared.
uint32_t MipBytesHash(const std::vector<uint8_t>& bytes)
{
    return Platform::HashBytesFNV1a(bytes.data(), bytes.size());
}

TEST_F(TranslatorTest, GeneratedMipsEqualABoxFilterOnBothPaths)
{
    // Seven mips take 64 x 32 all the way down to 1 x 1. The height reaches 1 one level before the
    // width does, so a level of 2 x 1 is covered too.
    constexpr uint32_t kWidth = 64, kHeight = 32, kMips = 7;
    CommandTranslator& compute = CommandTranslator::Get(D3D12_COMMAND_LIST_TYPE_COMPUTE, 3);
    ASSERT_TRUE(compute.CreateAllocators(Graphics::GetRenderContext().device, D3D12_COMMAND_LIST_TYPE_COMPUTE));
    struct Case
    {
        const char* what;
        uint32_t format;
        uint32_t listType;
        // Bytes per texel, as each channel is one byte. The first four cases leave it at 4.
        uint32_t channels = 4;
    };
    const Case cases[] = {
        {"graphics", 28, D3D12_COMMAND_LIST_TYPE_DIRECT},
        {"compute", 28, D3D12_COMMAND_LIST_TYPE_COMPUTE},
        {"graphics, sRGB", 29, D3D12_COMMAND_LIST_TYPE_DIRECT},
        {"compute, sRGB through format 28", 29, D3D12_COMMAND_LIST_TYPE_COMPUTE},
        {"graphics, two channels", 49, D3D12_COMMAND_LIST_TYPE_DIRECT, 2},
        {"graphics, one channel", 61, D3D12_COMMAND_LIST_TYPE_DIRECT, 1},
    };
    // A ramp, and flat rows the way cleared and bare targets come (see mip_box_filter.py):
    // flat pairs, flat rows of two values, and rows flat but for their last texel.
    const auto byteAt = [](uint32_t x, uint32_t y, uint32_t ch, bool bands) {
        // The ramp varies with column, row and channel, so neighbours that are swapped or skipped
        // change the average.
        const uint32_t ramp = (x * 7 + y * 13 + ch * 61 + x * y) & 0xFF;
        const uint32_t band = y % 8;
        // Rows 4 and 5 of each eight keep the ramp, and rows 6 and 7 take it in their last texel
        // only. The remaining rows are flat within a channel.
        if (!bands || band == 4 || band == 5 || ((band == 6 || band == 7) && x == kWidth - 1))
            return uint8_t(ramp);
        // Rows 0 and 1 share the value 17, a flat pair, while rows 2 and 3 hold 40 and 90, flat
        // rows whose average lies between them.
        const uint32_t flat = band < 2 ? 17 : band == 2 ? 40 : band == 3 ? 90 : 130;
        return uint8_t((ch * 61 + flat) & 0xFF);
    };
    for (const Case& c : cases)
    {
        for (const bool bands : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (bands ? ", flat rows" : ", ramp"));
            const Graphics::TextureHandle texture = Graphics::Renderer::CreateRenderTexture(
                {.width = kWidth, .height = kHeight, .mipCount = kMips, .format = c.format}, "Mips", 0);
            ASSERT_NE(texture, 0);
            // Rows are stored without padding, at the number of channels in bytes per texel.
            std::vector<uint8_t> level0(kWidth * kHeight * c.channels);
            for (uint32_t y = 0; y < kHeight; ++y)
                for (uint32_t x = 0; x < kWidth; ++x)
                    for (uint32_t ch = 0; ch < c.channels; ++ch)
                        level0[(y * kWidth + x) * c.channels + ch] = byteAt(x, y, ch, bands);
            ASSERT_TRUE(D3D12Test::WriteResourceBytes(Texture(texture), 0, level0.data(), level0.size()));
            CommandSet mips = SingleCommand(CommandKind::GenerateMips);
            mips.mips.texture = texture;
            CommandTranslator& translator = c.listType == D3D12_COMMAND_LIST_TYPE_COMPUTE ? compute : *m_translator;
            Run([&](CmdList& list) { translator.TranslateCommands(list, Root(), &mips, 1); }, c.listType);

            // Every level after the first is one dispatch or draw; width-1 levels still one group.
            const std::vector<D3D12Test::DrawLogEntry> log = D3D12Test::TakeDrawLog();
            // Seven levels need six steps, because level 0 is the input.
            ASSERT_EQ(log.size(), kMips - 1);
            const bool isCompute = c.listType == D3D12_COMMAND_LIST_TYPE_COMPUTE;
            // One group covers 8 x 8 texels of the level written, rounded up: level 1 is 32 x 16
            // and takes 4 x 2 groups, level 2 is 16 x 8 and takes 2 x 1, and the smaller ones take
            // one.
            const uint32_t groups[kMips - 1][2] = {{4, 2}, {2, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}};
            for (uint32_t m = 0; m + 1 < kMips; ++m)
            {
                if (isCompute)
                {
                    EXPECT_EQ(log[m].kind, D3D12Test::DrawLogEntry::Dispatch);
                    EXPECT_EQ(log[m].groups[0], groups[m][0]) << m;
                    EXPECT_EQ(log[m].groups[1], groups[m][1]) << m;
                    // The compute shader writes format 29 through a view of format 28, so it has
                    // to be told by this constant to do the sRGB conversion itself.
                    EXPECT_EQ(log[m].constants[0], c.format == 29 ? 1u : 0u);
                }
                else
                {
                    EXPECT_EQ(log[m].kind, D3D12Test::DrawLogEntry::DrawIndexed);
                    EXPECT_EQ(log[m].count, 6u);
                    // Each level is drawn as a quad of 6 indices, with a viewport the size of that
                    // level and not below 1.
                    EXPECT_EQ(log[m].viewport.Width, float(std::max(1u, kWidth >> (m + 1))));
                }
            }

            // The arguments in order: width, height, mips, the sRGB switch, channels and the
            // flat-rows switch. The script is not sent the pixels, so it has to build the same
            // pattern as byteAt from these.
            const std::string command = std::string("python3 ") + GRAPHICS_TESTS_DIR + "/mip_box_filter.py " +
                                        std::to_string(kWidth) + " " + std::to_string(kHeight) + " " +
                                        std::to_string(kMips) + (c.format == 29 ? " 1 " : " 0 ") +
                                        std::to_string(c.channels) + (bands ? " 1" : " 0");
            FILE* pipe = popen(command.c_str(), "r");
            ASSERT_NE(pipe, nullptr);
            uint32_t mip = 0, levels = 0;
            size_t size = 0;
            unsigned hash = 0;
            uint64_t offset = 0;
            // The script prints one line per level with its number, size and hash in hex. The loop
            // ends at the end of the output or at the first line that does not parse.
            while (std::fscanf(pipe, "%u %zu %x", &mip, &size, &hash) == 3)
            {
                EXPECT_EQ(MipBytesHash(Bytes(Texture(texture), offset, size)), hash) << "mip " << mip;
                // The levels follow one another without gaps, so the printed sizes add up to the
                // next offset.
                offset += size;
                ++levels;
            }
            EXPECT_EQ(pclose(pipe), 0);
            // Without this a script that printed nothing would pass, since the loop would have
            // compared nothing.
            EXPECT_EQ(levels, kMips);
        }
    }

    // One mip: the root signature and pipeline are set, nothing is dispatched or drawn.
    const Graphics::TextureHandle single = Graphics::Renderer::CreateRenderTexture({.width = 8, .height = 8}, "One", 0);
    CommandSet mips = SingleCommand(CommandKind::GenerateMips);
    mips.mips.texture = single;
    // Both ways have to cope with a texture that has no second level to write.
    for (uint32_t type : {uint32_t(D3D12_COMMAND_LIST_TYPE_DIRECT), uint32_t(D3D12_COMMAND_LIST_TYPE_COMPUTE)})
    {
        CommandTranslator& translator = type == D3D12_COMMAND_LIST_TYPE_COMPUTE ? compute : *m_translator;
        uint64_t calls = 0;
        Run(
            [&](CmdList& list) {
                D3D12Test::TakeRecordedCallCount();
                translator.TranslateCommands(list, Root(), &mips, 1);
                calls = D3D12Test::TakeRecordedCallCount();
            },
            type);
        EXPECT_TRUE(D3D12Test::TakeDrawLog().empty());
        EXPECT_GE(calls, 3u) << "root signature, heaps and pipeline state";
    }
    // The compute translator was set up by this test, so the fixture does not shut it down.
    compute.Shutdown();
}
} // namespace

namespace
{
// 10:10:10:2 targets (the minimap's): every field of a level's texel is the rounded mean of
// the four texels under it, on both paths; the 2-bit alpha too.
TEST_F(TranslatorTest, GeneratedMipsOfTenBitTexturesAverageEachField)
{
    // Packs one texel, red in the lowest ten bits and alpha in the top two. The values are not
    // masked, so one that is too large would spill into the next field.
    const auto word = [](uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 10 | b << 20 | a << 30; };
    // A 2 x 2 level 0: the mean of red is (0 + 1023 + 100 + 101) / 4 = 306, green 1, blue 512
    // and alpha (3 + 3 + 0 + 1) / 4 = 1.75, rounded to 2.
    const uint32_t level0[4] = {word(0, 0, 512, 3), word(1023, 1, 512, 3), word(100, 2, 512, 0), word(101, 1, 512, 1)};
    ExpectSecondMipOfTwoByTwo(24, level0, sizeof level0, [&](const uint8_t* level1) {
        uint32_t texel;
        // Copied instead of read through a cast, since a pointer into bytes promises no alignment
        // for a 32-bit read.
        std::memcpy(&texel, level1, 4);
        // The whole word is compared, so an error in one field, or a carry from one field into the
        // next, shows.
        EXPECT_EQ(texel, word(306, 1, 512, 2));
    });
}
} // namespace

namespace
{
// Four half floats a texel (the leader's bloom chain): each channel of a level's texel is the
// mean of the four under it, past 1 and below 0 as well, on both paths.
TEST_F(TranslatorTest, GeneratedMipsOfHalfFloatTexturesAverageEachChannel)
{
    // Halves: 0, 1, 2, 4, 8, 20, -1; red (0 + 4 + 8 + 20) / 4 = 8, green (1 + 1 + 1 + 2) / 4 =
    // 1.25, blue (-1 + 1 + 0 + 0) / 4 = 0, alpha (1 + 1 + 1 + 0) / 4 = 0.75.
    const uint16_t level0[4][4] = {{0x0000, 0x3C00, 0xBC00, 0x3C00},
                                   {0x4400, 0x3C00, 0x3C00, 0x3C00},
                                   {0x4800, 0x3C00, 0x0000, 0x3C00},
                                   {0x4D00, 0x4000, 0x0000, 0x0000}};
    // The means as half floats: 8, 1.25, 0 and 0.75. The values can be held exactly, so comparing
    // bits allows no rounding error.
    const uint16_t expected[4] = {0x4800, 0x3D00, 0x0000, 0x3A00};
    // Level 0 is 4 texels of 8 bytes, from which the helper works out 8 bytes for the one texel of
    // level 1.
    ExpectSecondMipOfTwoByTwo(10, level0, sizeof level0, [&](const uint8_t* level1) {
        uint16_t texel[4];
        std::memcpy(texel, level1, 8);
        for (uint32_t c = 0; c < 4; ++c)
            EXPECT_EQ(texel[c], expected[c]) << "channel " << c;
    });
}
} // namespace

namespace
{
using ReadbackTest = TranslatorTest;

TEST_F(ReadbackTest, TexturesComeBackMipByMipPerFaceAndFailuresLeaveNothing)
{
    // Handles let go wait in this list. Its pending count shows whether a call made a resource and
    // released it again.
    Graphics::ResourceList& textures = Graphics::ResourceList::Get(Graphics::ResourceKind::Texture);

    // A cube of three mips: 18 subresources, mip-major within each face.
    const Graphics::TextureHandle cube = Graphics::Renderer::CreateRenderTextureCube(8, 3, 28, "Cube", 1, 0);
    ASSERT_NE(cube, 0);
    ID3D12Resource* resource = Texture(cube);
    ASSERT_EQ(resource->GetDesc().DepthOrArraySize, 6u);
    // The sizes of one face's levels, 8, 4 and 2 texels wide at four bytes per texel.
    const uint32_t levelBytes[3] = {8 * 8 * 4, 4 * 4 * 4, 2 * 2 * 4};
    std::vector<uint8_t> stored((levelBytes[0] + levelBytes[1] + levelBytes[2]) * 6);
    // Adding i / 256 keeps the pattern from repeating every 256 bytes, so a face or a mip read
    // from the wrong offset does not compare equal.
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = uint8_t(i * 31 + i / 256);
    ASSERT_TRUE(D3D12Test::WriteResourceBytes(resource, 0, stored.data(), stored.size()));
    const uint32_t pendingBefore = textures.GetPendingCount();
    // Has an allocator but no memory yet; the readback makes the room it needs.
    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
    Texture::ImageDesc image{};
    ASSERT_TRUE(Graphics::Renderer::ReadbackTexture(image, buffer, cube));
    EXPECT_EQ(textures.GetPendingCount(), pendingBefore + 1) << "the read-back buffer's handle is let go";
    EXPECT_EQ(image.type, 2u);
    EXPECT_EQ(image.mipCount, 3u);
    // Walks the stored bytes in the order of the subresources, the mips of a face before the next
    // face.
    size_t offset = 0;
    for (uint32_t face = 0; face < 6; ++face)
    {
        for (uint32_t mip = 0; mip < 3; ++mip)
        {
            ASSERT_NE(image.GetData(face, mip), nullptr);
            EXPECT_EQ(std::memcmp(image.GetData(face, mip), stored.data() + offset, levelBytes[mip]), 0)
                << "face " << face << " mip " << mip;
            offset += levelBytes[mip];
        }
    }

    // A block-compressed texture copies its block rows.
    uint8_t blocks[4 * 8];
    // Counts down from 200 so that each of the 32 bytes is different and the order of the blocks
    // matters.
    for (uint32_t i = 0; i < sizeof(blocks); ++i)
        blocks[i] = uint8_t(200 - i);
    Texture::ImageDesc compressed{};
    // 8 x 8 texels are 2 x 2 blocks of 8 bytes, which is the 4 * 8 bytes above. Treating texel
    // rows as rows would ask for twice as many.
    compressed.Init(blocks, 0, 71, 8, 8, 1, 1);
    const Graphics::TextureHandle bc1 = Graphics::Renderer::CreateTextureFromImage(compressed, "Blocks");
    ASSERT_NE(bc1, 0);
    Graphics::Renderer::IncFrame(); // the image's upload runs at the frame end
    Platform::MemoryBuffer blockBuffer(Platform::GetDefaultAllocator(), 0);
    Texture::ImageDesc blockImage{};
    ASSERT_TRUE(Graphics::Renderer::ReadbackTexture(blockImage, blockBuffer, bc1));
    EXPECT_EQ(std::memcmp(blockImage.GetData(0, 0), blocks, sizeof(blocks)), 0);

    // Handle 0 and a 3-D texture fail before anything is made.
    uint8_t volumeTexels[4 * 4 * 4 * 4] = {};
    Texture::ImageDesc volume{};
    volume.Init(volumeTexels, 1, 28, 4, 4, 4, 1);
    const Graphics::TextureHandle solid = Graphics::Renderer::CreateTextureFromImage(volume, "Volume");
    ASSERT_NE(solid, 0);
    // Counted again after the textures were made, so that it measures the refused calls alone.
    const uint32_t pendingNow = textures.GetPendingCount();
    for (Graphics::TextureHandle refused : {Graphics::TextureHandle(0), solid})
    {
        Platform::MemoryBuffer untouched(Platform::GetDefaultAllocator(), 0);
        Texture::ImageDesc none{};
        EXPECT_FALSE(Graphics::Renderer::ReadbackTexture(none, untouched, refused)) << refused;
        // A capacity of 0 shows that the refusal came before memory was taken for the image.
        EXPECT_EQ(untouched.Capacity(), 0u) << refused;
    }
    // No read-back buffer was made and dropped either, otherwise the count would have gone up as
    // it did for the cube.
    EXPECT_EQ(textures.GetPendingCount(), pendingNow);

    // Without memory for the image nothing is made either.
    Platform::MemoryBuffer noAllocator;
    Texture::ImageDesc none{};
    EXPECT_FALSE(Graphics::Renderer::ReadbackTexture(none, noAllocator, cube));
    EXPECT_EQ(textures.GetPendingCount(), pendingNow);
}
} // namespace

namespace
{
TEST_F(TranslatorTest, DispatchSetsBindTheirViewsAndDispatchWithTheKernelsPipeline)
{
    GraphicsTest::RendererLogCapture log;
    const Graphics::TextureHandle source = Graphics::Renderer::CreateRenderTexture({.width = 8, .height = 8}, "In", 0);
    // The last argument, 2, gives the texture the unordered-access view that the dispatch writes
    // through.
    const Graphics::TextureHandle target = Graphics::Renderer::CreateRenderTexture({.width = 8, .height = 8}, "Out", 2);
    const uint16_t programSet = Graphics::Renderer::CreateComputePackageInstance(nullptr, 0, 0);
    ASSERT_TRUE(source && target && programSet);
    Graphics::DispatchDesc desc{};
    desc.textureCount = 1;
    desc.uavCount = 1;
    desc.groups[0] = 3;
    desc.groups[1] = 2;
    desc.groups[2] = 1;
    desc.samplers[0] = 1;
    desc.textures[0] = source;
    desc.uavs[0] = target;
    Graphics::CommandStream* stream = MakeStream();
    // The index returned carries the stream's tag in bit 15. Masking it off below turns it into an
    // index of the global table, where no description is found.
    const uint16_t own = stream->AddDispatchDesc(desc);
    stream->BeginDispatchSet("Compute");
    stream->Dispatch(own, programSet, 0);
    stream->Dispatch(own, programSet, 0);
    stream->Dispatch(own & 0x7FFF, programSet, 0); // no global descriptions: skipped
    stream->Dispatch(own, programSet, 5);          // no such kernel: skipped
    stream->EndDispatchSet();
    RunSets(stream);

    const std::vector<D3D12Test::DrawLogEntry> dispatches = D3D12Test::TakeDrawLog();
    // The two skipped dispatches leave just a log line each, and the good ones recorded before
    // them are not affected.
    ASSERT_EQ(dispatches.size(), 2u);
    EXPECT_EQ(log.CountContaining("no such description"), 1u);
    EXPECT_EQ(log.CountContaining("has no pipeline for kernel 5"), 1u);
    ID3D12PipelineState* kernel =
        Graphics::Internal::GetComputePipeline(Graphics::Internal::GetComputePipelineIndex(0, 0));
    // Guards the comparison below, which would also hold if both pipelines were missing.
    ASSERT_NE(kernel, nullptr);
    for (const D3D12Test::DrawLogEntry& dispatch : dispatches)
    {
        EXPECT_EQ(dispatch.kind, D3D12Test::DrawLogEntry::Dispatch);
        EXPECT_EQ(dispatch.pipeline, kernel);
        EXPECT_EQ(dispatch.groups[0], 3u);
        EXPECT_EQ(dispatch.groups[1], 2u);
        EXPECT_EQ(dispatch.groups[2], 1u);
        EXPECT_TRUE(D3D12Test::IsViewOf(TableEntry(dispatch.tables[2], 0), Texture(source)));
        EXPECT_TRUE(D3D12Test::IsViewOf(TableEntry(dispatch.tables[1], 0), Texture(target)));
        EXPECT_EQ(dispatch.tables[5], Graphics::Internal::GetSamplerPair(0, 1, 0).ptr);
        // No constants were allocated on this stream, so the dispatch has to bind address 0.
        EXPECT_EQ(dispatch.constantBuffers[0], 0u);
    }
    // The two tables behave differently on purpose: the output views are reused when they are
    // equal, while the input views get a new table for each dispatch.
    EXPECT_EQ(dispatches[1].tables[1], dispatches[0].tables[1]) << "equal views stay bound";
    EXPECT_NE(dispatches[1].tables[2], dispatches[0].tables[2]) << "textures are written anew per dispatch";
    EXPECT_EQ(Graphics::GetTextureSlot(target).record->nodeState[0], uint32_t(D3D12_RESOURCE_STATE_UNORDERED_ACCESS));
    EXPECT_EQ(Graphics::GetTextureSlot(source).record->nodeState[0], 0x40u);

    // With compute off, dispatch sets record nothing.
    m_translator->noCompute = true;
    // Translating does not use up a stream, so the same sets can be run again with compute
    // switched off.
    RunSets(stream);
    EXPECT_TRUE(D3D12Test::TakeDrawLog().empty());
    // The switch lives on the translator and not on the test, so it has to be put back.
    m_translator->noCompute = false;
    Graphics::Renderer::ReleaseComputePackageInstance(programSet);
}
} // namespace

namespace
{
TEST_F(TranslatorTest, TransitionToCommonLeavesTheResourceInThePresentState)
{
    const Graphics::TextureHandle texture = Graphics::Renderer::CreateRenderTexture({.width = 4, .height = 4}, "P", 0);
    ASSERT_NE(texture, 0);
    Graphics::TrackedResource& record = *Graphics::GetTextureSlot(texture).record;
    // The texture must not start in state 0, or the call would have nothing to do and the checks
    // below would pass without it.
    ASSERT_NE(record.nodeState[0], 0u);
    Run([&](CmdList& list) { m_translator->TransitionToCommon(list, record); });
    EXPECT_EQ(record.nodeState[0], 0u);
    // Checks the device as well as the record: a change to the tracking alone, without a barrier,
    // would fail here.
    EXPECT_EQ(D3D12Test::GetResourceState(Texture(texture), 0), 0u);
}

// Hybrid mode: ranges prepared ahead of recording and replayed draw what direct translation of
// the same ranges draws.
class PreparedDrawTest : public DrawTranslationTest
{
protected:
    // Adds a second state with one texture and three triangles. It differs from the first in its
    // vertex count, 9 against 6, and in its texture table.
    void SetUp() override
    {
        DrawTranslationTest::SetUp();
        if (HasFatalFailure())
            return;
        Graphics::DrawState state{};
        state.shaderPackage = 69;
        state.primitiveType = 4;
        state.primitiveCount = 3;
        state.textureCount = 1;
        state.textures[0] = m_bothStages;
        m_otherState = Graphics::Renderer::CreateStateBlock(state);
        ASSERT_NE(m_otherState, 0u);
    }
    void TearDown() override
    {
        // The records come from this fixture's allocator and are given back to it before the
        // fixture is torn down.
        for (void* record : m_records)
            m_allocator.Release(record);
        if (m_otherState)
            Graphics::Renderer::ReleaseStateBlock(m_otherState);
        DrawTranslationTest::TearDown();
    }
    // Every range of every set prepared (as the preparation jobs would), the records in the
    // stream's slots.
    void Prepare(Graphics::CommandStream* stream)
    {
        // The chunk takes its descriptors from the heap of the current frame, so a stream has to
        // be prepared and run within the same frame.
        Graphics::DescriptorChunk chunk;
        chunk.frameHeap = &Graphics::GetNodeDescriptorHeaps(0)
                               .frameHeaps[Graphics::GetRenderContext().frameSlot % Graphics::kFrameSlots];
        auto* own = static_cast<Graphics::CommandStreamD3D12*>(stream);
        for (uint32_t s = 0; s < stream->GetSetCount(); ++s)
        {
            // A set names its ranges by their index in the whole stream, with the end exclusive.
            // The same index picks the slot, which is how the translation finds the record again.
            const CommandSet& set = stream->GetSets()[s];
            for (uint32_t r = set.surface.firstRange; r < set.surface.endRange; ++r)
            {
                Graphics::PreparedRecord* record =
                    m_translator->PrepareDrawCommand(stream->GetRanges()[r], stream, set, m_allocator, chunk, 0);
                ASSERT_NE(record, nullptr);
                // Noted before anything else is done with it, so that TearDown releases it even if
                // the test fails later.
                m_records.push_back(record);
                own->SetPreparedRecord(r, 0, record);
            }
        }
    }
    // Records a number of equal draws, and after them, if asked, one with the other state. The
    // direct and the prepared run build their streams here, so both get the same draws.
    Graphics::CommandStream* Draws(const uint16_t* targets, uint32_t equalDraws, bool other)
    {
        Graphics::CommandStream* stream = MakeStream();
        stream->BeginCommandSet(Set(targets), "Draws");
        for (uint32_t i = 0; i < equalDraws; ++i)
            stream->Draw(m_state, m_shaderSet, 0);
        if (other)
            stream->Draw(m_otherState, m_shaderSet, 0);
        stream->EndCommandSet();
        return stream;
    }

    // Owns the memory of the records, and so must outlive the runs that replay them.
    Graphics::PreparedChunkAllocator m_allocator;
    // Every record made by Prepare, in order; tests look at the first or the last one to check its
    // draw count.
    std::vector<void*> m_records;
    uint32_t m_otherState = 0;
};

TEST_F(PreparedDrawTest, ReplayedRangesDrawWhatDirectTranslationDraws)
{
    const uint16_t targets[] = {m_target};
    RunSets(Draws(targets, 2, true));
    const std::vector<D3D12Test::DrawLogEntry> direct = D3D12Test::TakeDrawLog();
    // Kept before the second run, which uses the same texture and changes the tracked state again.
    const uint32_t directState = Graphics::GetTextureSlot(m_pixelOnly).record->nodeState[0];

    Graphics::CommandStream* stream = Draws(targets, 2, true);
    Prepare(stream);
    ASSERT_FALSE(HasFatalFailure());
    // The three draws lie in one range, so the first record must hold all of them.
    ASSERT_EQ(static_cast<Graphics::PreparedRecord*>(m_records[0])->drawCount, 3u);
    RunSets(stream);
    const std::vector<D3D12Test::DrawLogEntry> replayed = D3D12Test::TakeDrawLog();

    ASSERT_EQ(direct.size(), 3u);
    ASSERT_EQ(replayed.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const D3D12Test::DrawLogEntry& a = direct[i];
        const D3D12Test::DrawLogEntry& b = replayed[i];
        EXPECT_EQ(b.pipeline, a.pipeline) << i;
        EXPECT_EQ(b.topology, a.topology) << i;
        EXPECT_EQ(b.count, a.count) << i;
        EXPECT_EQ(b.instanceCount, a.instanceCount) << i;
        EXPECT_EQ(b.start, a.start) << i;
        // Compares address, size and the remaining field of the view together.
        EXPECT_EQ(std::memcmp(&b.indexBuffer, &a.indexBuffer, sizeof(a.indexBuffer)), 0) << i;
        EXPECT_EQ(std::memcmp(&b.vertexBuffer, &a.vertexBuffer, sizeof(a.vertexBuffer)), 0) << i;
        EXPECT_EQ(b.targets[0], a.targets[0]) << i;
        EXPECT_EQ(b.viewport.Width, a.viewport.Width) << i;
        EXPECT_EQ(b.tables[1], a.tables[1]) << i;
        EXPECT_EQ(b.tables[5], a.tables[5]) << i;
        EXPECT_EQ(b.constantBuffers[0], a.constantBuffers[0]) << i;
        // The constant tables have to be bound but are not compared with the direct run, since the
        // test does not expect the same addresses there.
        ASSERT_NE(b.tables[3], 0u) << i;
        ASSERT_NE(b.tables[4], 0u) << i;
    }
    // 2 * 3 vertices for the first state and 3 * 3 for the other, so the draws kept their order.
    EXPECT_EQ(direct[0].count, 6u);
    EXPECT_EQ(direct[2].count, 9u);
    // The texture tables hold the same views, entry by entry (entry 1 of the second state is a
    // null view: the state has one slot).
    for (size_t i = 0; i < 3; ++i)
    {
        // The tables lie at different places in the heap, so their contents are compared through
        // what each entry is a view of.
        for (uint32_t entry = 0; entry < 2; ++entry)
        {
            for (uint16_t texture : {m_pixelOnly, m_bothStages})
                EXPECT_EQ(D3D12Test::IsViewOf(TableEntry(replayed[i].tables[2], entry), Texture(texture)),
                          D3D12Test::IsViewOf(TableEntry(direct[i].tables[2], entry), Texture(texture)))
                    << i << ", " << entry;
        }
    }
    EXPECT_EQ(replayed[1].tables[2], replayed[0].tables[2]) << "equal state and method: the table is reused";
    // The other state has another set of textures, and reusing the table here would show the wrong
    // ones.
    EXPECT_NE(replayed[2].tables[2], replayed[0].tables[2]);
    // The same transitions: both stages' texture in 0xC0, the other as on the direct path.
    EXPECT_EQ(Graphics::GetTextureSlot(m_bothStages).record->nodeState[0], 0xC0u);
    EXPECT_EQ(Graphics::GetTextureSlot(m_pixelOnly).record->nodeState[0], directState);
}

TEST_F(PreparedDrawTest, EqualPreparedDrawsReplayOnlyTheDrawAndUnusableRangesDrawNothing)
{
    const uint16_t targets[] = {m_target};
    uint64_t calls[2] = {};
    for (uint32_t draws = 1; draws <= 2; ++draws)
    {
        Graphics::CommandStream* stream = Draws(targets, draws, false);
        Prepare(stream);
        ASSERT_FALSE(HasFatalFailure());
        calls[draws - 1] = RunCounted(stream);
        EXPECT_EQ(D3D12Test::TakeDrawLog().size(), draws);
    }
    // As in direct translation, the second equal draw adds one call, so the comparison of bindings
    // must have been made when the range was prepared or replayed.
    EXPECT_EQ(calls[1] - calls[0], 1u);

    // No render target and no depth texture: no sample count, the range draws nothing.
    GraphicsTest::RendererLogCapture log;
    Graphics::CommandStream* stream = MakeStream();
    Graphics::CommandSetDesc none = Set(targets);
    // Both have to go: with either a target or a depth texture left, a sample count could be
    // found.
    none.targetCount = 0;
    none.depthTarget = 0;
    stream->BeginCommandSet(none, "NoTargets");
    stream->Draw(m_state, m_shaderSet, 0);
    stream->EndCommandSet();
    Prepare(stream);
    ASSERT_FALSE(HasFatalFailure());
    // The range still gets a record, one with no draws in it, and not a null pointer.
    EXPECT_EQ(static_cast<Graphics::PreparedRecord*>(m_records.back())->drawCount, 0u);
    EXPECT_EQ(log.CountContaining("Couldn't determine render target AA level"), 1u);
    RunSets(stream);
    EXPECT_TRUE(D3D12Test::TakeDrawLog().empty());
}

TEST(PreparedChunkAllocatorTest, ChunksAreMultiplesOf64KiBAndReleasedOnesAreReused)
{
    Graphics::PreparedChunkAllocator allocator;
    void* small = allocator.Allocate(100);
    // One byte over a chunk, so it is rounded up to two chunks, 128 KiB, which the reuse check
    // below relies on.
    void* large = allocator.Allocate(Graphics::PreparedChunkAllocator::kChunkBytes + 1);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    allocator.Release(large);
    allocator.Release(small);
    allocator.Release(small); // twice: ignored
    // Two and not three: if the second release of the small chunk counted, the same memory could
    // be handed out twice.
    EXPECT_EQ(allocator.GetFreeCount(), 2u);
    // A request that fits the first free chunk gets it; one larger than every free chunk a new one.
    EXPECT_EQ(allocator.Allocate(2 * Graphics::PreparedChunkAllocator::kChunkBytes), large)
        << "the large chunk was rounded up to 128 KiB";
    // The small chunk is the only free one left and is too small for 192 KiB, so it must be passed
    // over and stay free for the next request.
    void* bigger = allocator.Allocate(3 * Graphics::PreparedChunkAllocator::kChunkBytes);
    EXPECT_NE(bigger, small);
    EXPECT_EQ(allocator.Allocate(10), small);
    allocator.Release(bigger);
    // Gives up the free chunks, among them the one just released, which leaves the free count at
    // 0.
    allocator.FreeAll();
    EXPECT_EQ(allocator.GetFreeCount(), 0u);
}

// Split-screen reconstruct on one node (two nodes: ReconstructTests.cpp): the flag makes no
// staging, and the reconstruct copies nothing and writes no line.
TEST_F(TranslatorTest, ReconstructOnOneNodeDoesNothing)
{
    GraphicsTest::RendererLogCapture log;
    const Graphics::TextureHandle target = Graphics::Renderer::CreateRenderTexture({.width = 16, .height = 8}, "T", 0);
    const Graphics::TextureHandle shared = Graphics::Renderer::CreateRenderTexture(
        {.width = 16, .height = 8}, "S", Graphics::kTextureFlagSplitScreenReconstruct);
    ASSERT_NE(target, 0);
    ASSERT_NE(shared, 0);
    // With one node there is nothing to exchange, so the flag on the texture must not cost a
    // staging resource.
    EXPECT_EQ(Graphics::GetCrossNodeStaging(shared), nullptr);
    CommandSet clear = SingleCommand(CommandKind::ClearRT);
    // Made white so that a copy would show: the target is expected to stay 0 throughout.
    clear.clearRT = {shared, {1.0f, 1.0f, 1.0f, 1.0f}};
    CommandSet reconstruct = SingleCommand(CommandKind::ReconstructResource);
    reconstruct.reconstruct = {target, shared};
    RunCommands({clear, reconstruct});
    EXPECT_EQ(Bytes(Texture(target), 0, 16 * 4 * 8), std::vector<uint8_t>(16 * 4 * 8, 0));
    // The missing staging is normal on one node and must not be reported as an error.
    EXPECT_EQ(log.CountContaining("GPU Staging buffer missing for RT"), 0u);
}

// Two shader sets of one package under one state: each draw binds its own set's constant table.
TEST_F(DrawTranslationTest, AnotherShaderSetUnderTheSameStateBindsItsOwnConstants)
{
    const uint16_t constants = Graphics::Renderer::CreateConstantSet(2, 16);
    ASSERT_NE(constants, 0u);
    // The same package as the fixture's shader set but with a constant set of its own, so the
    // pipeline and the state stay equal and just the constants differ.
    const uint16_t other = Graphics::Renderer::CreateShaderPackageInstance(&constants, 1, 69);
    ASSERT_NE(other, 0u);
    const uint16_t targets[] = {m_target};
    Graphics::CommandStream* stream = MakeStream();
    stream->BeginCommandSet(Set(targets), "Sets");
    stream->Draw(m_state, m_shaderSet, 0);
    stream->Draw(m_state, other, 0);
    // Repeats the second set, so that its table is seen to be reused as well and not written anew
    // for each draw.
    stream->Draw(m_state, other, 0);
    stream->EndCommandSet();
    RunSets(stream);
    const std::vector<D3D12Test::DrawLogEntry> draws = D3D12Test::TakeDrawLog();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_NE(draws[1].tables[3], draws[0].tables[3]) << "the second set's table";
    EXPECT_EQ(draws[2].tables[3], draws[1].tables[3]);
    // The textures come from the state, not from the shader set, so a change of set alone must not
    // write a new texture table.
    EXPECT_EQ(draws[1].tables[2], draws[0].tables[2]) << "the same state keeps its texture table";
    Graphics::Renderer::ReleaseShaderPackageInstance(other);
}
} // namespace

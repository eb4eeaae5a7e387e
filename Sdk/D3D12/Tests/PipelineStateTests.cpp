// Pipeline states of the software device: the stand-in shader blob, and what the device
// refuses when a description and its shaders or root signature do not fit together.
#include "D3D12/D3D12.h"
#include "D3D12/D3D12PipelineState.h"
#include "D3D12/D3D12RootSignature.h"
#include "D3D12/ExpectNoDeviceErrors.h"
#include "D3D12/ShaderBlob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Builds the smallest shader description the tests need, which Write then turns into bytes.
// rootParameters is a bit mask of the root parameters the shader reads, so 0x5 means parameters 0
// and 2. The inputs are pairs of semantic name and index and keep the order given. Whatever is not
// set here keeps its default until a test changes it.
D3D12ShaderBlob::Shader MakeShader(uint8_t stage, std::vector<std::pair<const char*, uint8_t>> inputs = {},
                                   uint32_t rootParameters = 0)
{
    D3D12ShaderBlob::Shader shader;
    shader.stage = stage;
    shader.outputCount = 1;
    shader.rootParameters = rootParameters;
    for (const auto& [name, index] : inputs)
    {
        D3D12ShaderBlob::InputElement element{};
        // The element starts zeroed and at most size minus one characters are copied, so the last
        // byte stays zero and the name is terminated even when a long one is cut.
        std::strncpy(element.semantic, name, sizeof(element.semantic) - 1);
        element.semanticIndex = index;
        element.mask = 0x7;
        shader.inputs.push_back(element);
    }
    return shader;
}

TEST(ShaderBlobTest, WriteReadRoundTripAndRefusals)
{
    D3D12ShaderBlob::Shader shader = MakeShader(D3D12ShaderBlob::kVertex, {{"POSITION", 0}, {"TEXCOORD", 3}}, 0x5);
    shader.behaviour = 9;
    const std::vector<uint8_t> blob = D3D12ShaderBlob::Write(shader);
    // With no texture reads and no reflection or source, the blob is exactly a header and two
    // input records. The offsets used by the spoiled cases and by the trailer checks below build
    // on this layout.
    ASSERT_EQ(blob.size(), D3D12ShaderBlob::kHeaderBytes + 2 * D3D12ShaderBlob::kInputBytes);
    D3D12ShaderBlob::Shader read;
    ASSERT_TRUE(D3D12ShaderBlob::Read(blob.data(), blob.size(), read));
    EXPECT_EQ(read.stage, D3D12ShaderBlob::kVertex);
    EXPECT_EQ(read.behaviour, 9);
    EXPECT_EQ(read.rootParameters, 0x5u);
    ASSERT_EQ(read.inputs.size(), 2u);
    EXPECT_STREQ(read.inputs[1].semantic, "TEXCOORD");
    EXPECT_EQ(read.inputs[1].semanticIndex, 3);
    EXPECT_EQ(read.inputs[1].mask, 0x7);

    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    // Each entry breaks one rule of the layout. Byte 4 holds the stage and byte 5 the input count:
    // with 3 there, the blob promises one more record than its two. The name case fills 16 bytes
    // from offset 12, so the first input's semantic loses its terminating zero. The length must
    // match exactly, hence one byte more is refused as well as one less.
    const Case cases[] = {
        {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
        {"stage 6", [](std::vector<uint8_t>& b) { b[4] = 6; }},
        {"one byte short", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"one byte long", [](std::vector<uint8_t>& b) { b.push_back(0); }},
        {"input count past the end", [](std::vector<uint8_t>& b) { b[5] = 3; }},
        {"unterminated name", [](std::vector<uint8_t>& b) { std::memset(b.data() + 12, 'A', 16); }},
        {"header only, cut", [](std::vector<uint8_t>& b) { b.resize(11); }},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for each case keeps the damage of one from hiding what the next is meant to
        // show.
        std::vector<uint8_t> spoiled = blob;
        c.spoil(spoiled);
        // The blob holds a vertex shader, so the output starts as a pixel shader: a refused Read
        // that had already stored the stage would show in the second check.
        D3D12ShaderBlob::Shader untouched = MakeShader(D3D12ShaderBlob::kPixel);
        EXPECT_FALSE(D3D12ShaderBlob::Read(spoiled.data(), spoiled.size(), untouched)) << c.what;
        EXPECT_EQ(untouched.stage, D3D12ShaderBlob::kPixel) << c.what;
    }
    // A length that would do for a header does not help when the pointer is null. The refusal must
    // also leave read as the first round trip filled it, because the texture check that follows
    // looks at that result.
    EXPECT_FALSE(D3D12ShaderBlob::Read(nullptr, 12, read));

    // Texture reads ride in a trailer; a blob without them stays as it was.
    EXPECT_EQ(read.textureEntries, 0u);
    shader.textureTable = 3;
    // Bits 0 and 15 are set, so an entry mask that lost its second byte on the way through Write
    // and Read would come back as 0x0001 and fail.
    shader.textureEntries = 0x8001;
    std::vector<uint8_t> textured = D3D12ShaderBlob::Write(shader);
    ASSERT_EQ(textured.size(), blob.size() + D3D12ShaderBlob::kTextureBytes);
    ASSERT_TRUE(D3D12ShaderBlob::Read(textured.data(), textured.size(), read));
    EXPECT_EQ(read.textureTable, 3);
    EXPECT_EQ(read.textureEntries, 0x8001u);
    EXPECT_EQ(read.inputs.size(), 2u);
    // The trailer begins where the plain blob ended, and its first byte is the root parameter of
    // the texture table.
    textured[blob.size()] = 32; // no root signature has that many parameters
    EXPECT_FALSE(D3D12ShaderBlob::Read(textured.data(), textured.size(), read));
    // The valid table index goes back first, so that the next refusal can only come from the empty
    // entry mask, the four bytes at offset 4 of the trailer.
    textured[blob.size()] = 3;
    std::memset(textured.data() + blob.size() + 4, 0, 4); // a trailer that reads nothing
    EXPECT_FALSE(D3D12ShaderBlob::Read(textured.data(), textured.size(), read));
}

// The extension (reflection and source) comes back whole when copied, and is only checked when
// skipped: the header fields read the same either way, and a spoiled extension is refused by both.
TEST(ShaderBlobTest, ExtensionIsCopiedOrOnlyChecked)
{
    // This shader fills each optional part, texture record, reflection and source, so the
    // extension has to be found behind both the input and the texture record.
    D3D12ShaderBlob::Shader shader = MakeShader(D3D12ShaderBlob::kPixel, {{"COLOR", 2}}, 0x3);
    shader.textureTable = 1;
    shader.textureEntries = 0x1;
    shader.reflection = {1, 2, 3, 4, 5};
    shader.source = "float4 main() : SV_Target { return 1; }";
    const std::vector<uint8_t> blob = D3D12ShaderBlob::Write(shader);

    D3D12ShaderBlob::Shader copied, checked;
    ASSERT_TRUE(D3D12ShaderBlob::Read(blob.data(), blob.size(), copied));
    // Skipping still has to walk and check the extension; it only leaves the two members empty.
    // That is why the spoiled cases below run in both modes.
    ASSERT_TRUE(D3D12ShaderBlob::Read(blob.data(), blob.size(), checked, D3D12ShaderBlob::Extension::Skipped));
    EXPECT_EQ(copied.reflection, shader.reflection);
    EXPECT_EQ(copied.source, shader.source);
    EXPECT_TRUE(checked.reflection.empty());
    EXPECT_TRUE(checked.source.empty());
    for (const D3D12ShaderBlob::Shader* read : {&copied, &checked})
    {
        EXPECT_EQ(read->stage, D3D12ShaderBlob::kPixel);
        EXPECT_EQ(read->rootParameters, 0x3u);
        ASSERT_EQ(read->inputs.size(), 1u);
        EXPECT_STREQ(read->inputs[0].semantic, "COLOR");
        EXPECT_EQ(read->inputs[0].semanticIndex, 2);
        EXPECT_EQ(read->textureTable, 1);
        EXPECT_EQ(read->textureEntries, 0x1u);
    }

    // The extension header sits after the header, one input and the texture record.
    const size_t extension =
        D3D12ShaderBlob::kHeaderBytes + D3D12ShaderBlob::kInputBytes + D3D12ShaderBlob::kTextureBytes;
    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    // Offsets count from the extension header: its version is at 4 and the reflection size at 8.
    // Writing 0xFF there turns a size of 5 into at least 255, far more than the 5 bytes of
    // reflection and 39 of source that follow. The last case keeps 8 bytes of the header and ends
    // just before that size.
    const Case cases[] = {
        {"one byte short", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"one byte long", [](std::vector<uint8_t>& b) { b.push_back(0); }},
        {"another version", [extension](std::vector<uint8_t>& b) { b[extension + 4] = 2; }},
        {"reflection size past the end", [extension](std::vector<uint8_t>& b) { b[extension + 8] = 0xFF; }},
        {"cut inside the extension header", [extension](std::vector<uint8_t>& b) { b.resize(extension + 8); }},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> spoiled = blob;
        c.spoil(spoiled);
        for (const D3D12ShaderBlob::Extension mode :
             {D3D12ShaderBlob::Extension::Copied, D3D12ShaderBlob::Extension::Skipped})
        {
            // The stage differs from the blob's pixel stage, so a partial write by a refused Read
            // is visible in either mode.
            D3D12ShaderBlob::Shader untouched = MakeShader(D3D12ShaderBlob::kVertex);
            EXPECT_FALSE(D3D12ShaderBlob::Read(spoiled.data(), spoiled.size(), untouched, mode)) << c.what;
            EXPECT_EQ(untouched.stage, D3D12ShaderBlob::kVertex) << c.what;
        }
    }
}

// Holds one set of parts that fit together: a device, two root signatures, three shader blobs and
// an input layout. Graphics() assembles them into a description the device accepts, and a test
// then changes one thing at a time. SetUp has to create the device before the root signatures,
// which are made through it.
class PipelineStateTest : public ExpectNoDeviceErrors
{
public: // the case table reaches in
    void SetUp() override
    {
        ExpectNoDeviceErrors::SetUp();
        ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &m_device), S_OK);
        D3D12_ROOT_PARAMETER parameter{};
        parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
        parameter.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
        m_root = RootSignature(&parameter, 1, D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);
        // Same parameter as m_root and only the input layout flag left out, so a refusal under
        // this signature can be blamed on the flag alone.
        m_rootWithoutLayout = RootSignature(&parameter, 1, D3D12_ROOT_SIGNATURE_FLAGS(0));
        // The mask 1 names root parameter 0, the constant buffer view that both root signatures
        // declare. The two inputs match m_elements below.
        m_vertex = D3D12ShaderBlob::Write(MakeShader(D3D12ShaderBlob::kVertex, {{"POSITION", 0}, {"TEXCOORD", 1}}, 1));
        m_pixel = D3D12ShaderBlob::Write(MakeShader(D3D12ShaderBlob::kPixel));
        m_compute = D3D12ShaderBlob::Write(MakeShader(D3D12ShaderBlob::kCompute, {}, 1));
        // The name is in lower case while the shader asks for POSITION: semantic names match
        // without regard to case, and each description the device accepts here relies on that. The
        // second element starts at byte 16, after the four floats of the first.
        m_elements[0] = {
            "position", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0};
        m_elements[1] = {
            "TEXCOORD", 1, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0};
    }
    void TearDown() override
    {
        // SetUp may have stopped at a failed assertion, so each pointer is tested before it is
        // released. The root signatures go before the device that made them, and the base class
        // finishes after all releases.
        for (IUnknown* object : {static_cast<IUnknown*>(m_root), static_cast<IUnknown*>(m_rootWithoutLayout),
                                 static_cast<IUnknown*>(m_device)})
            if (object)
                object->Release();
        ExpectNoDeviceErrors::TearDown();
    }
    // Serialises the description and creates the signature from the bytes. The blob is released
    // once the device has read it; the signature comes back with one reference, which the caller
    // owns and TearDown gives up.
    ID3D12RootSignature* RootSignature(const D3D12_ROOT_PARAMETER* parameters, uint32_t count,
                                       D3D12_ROOT_SIGNATURE_FLAGS flags)
    {
        const D3D12_ROOT_SIGNATURE_DESC desc{count, parameters, 0, nullptr, flags};
        ID3DBlob* blob = nullptr;
        EXPECT_EQ(D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr), S_OK);
        ID3D12RootSignature* root = nullptr;
        EXPECT_EQ(m_device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), &root), S_OK);
        blob->Release();
        return root;
    }
    // Returns a valid description, new at each call, so changes made to one do not leak into the
    // next. Its shader and layout pointers refer to the fixture's own members: they hold only
    // while the vectors are not resized, and a later edit of m_elements shows through a
    // description already made.
    D3D12_GRAPHICS_PIPELINE_STATE_DESC Graphics()
    {
        D3D12_GRAPHICS_PIPELINE_STATE_DESC desc{};
        desc.pRootSignature = m_root;
        desc.VS = {m_vertex.data(), m_vertex.size()};
        desc.PS = {m_pixel.data(), m_pixel.size()};
        desc.InputLayout = {m_elements, 2};
        desc.SampleMask = 0xFFFFFFFF;
        desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
        desc.NumRenderTargets = 1;
        desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc = {4, 0};
        desc.NodeMask = 1;
        return desc;
    }

    ID3D12Device* m_device = nullptr;
    ID3D12RootSignature* m_root = nullptr;
    ID3D12RootSignature* m_rootWithoutLayout = nullptr;
    std::vector<uint8_t> m_vertex, m_pixel, m_compute;
    D3D12_INPUT_ELEMENT_DESC m_elements[2];
};

TEST_F(PipelineStateTest, DeviceKeepsTheDescriptionWithoutItsPointers)
{
    ID3D12PipelineState* state = nullptr;
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = Graphics();
    ASSERT_EQ(m_device->CreateGraphicsPipelineState(&desc, &state), S_OK);
    D3D12Test::PipelineStateCopy copy{};
    ASSERT_TRUE(D3D12Test::GetPipelineStateCopy(state, copy));
    EXPECT_FALSE(copy.compute);
    // One bit per stage, here vertex and pixel together. The compute state below has the single
    // bit at the position of its stage number.
    EXPECT_EQ(copy.stageMask, 0x3u);
    EXPECT_EQ(copy.rootSignature, m_root);
    // The pointers are cleared because the caller's memory need not outlive the creation call,
    // while sizes and counts stay for inspection. The root signature is reported in a field of its
    // own.
    EXPECT_EQ(copy.graphics.pRootSignature, nullptr);
    EXPECT_EQ(copy.graphics.VS.pShaderBytecode, nullptr);
    EXPECT_EQ(copy.graphics.VS.BytecodeLength, m_vertex.size());
    EXPECT_EQ(copy.graphics.InputLayout.pInputElementDescs, nullptr);
    EXPECT_EQ(copy.graphics.InputLayout.NumElements, 2u);
    EXPECT_EQ(copy.graphics.SampleDesc.Count, 4u);
    EXPECT_EQ(copy.graphics.RTVFormats[0], DXGI_FORMAT_R8G8B8A8_UNORM);
    state->Release();

    D3D12_COMPUTE_PIPELINE_STATE_DESC compute{m_root, {m_compute.data(), m_compute.size()}, 1, {}, 0};
    ASSERT_EQ(m_device->CreateComputePipelineState(&compute, &state), S_OK);
    ASSERT_TRUE(D3D12Test::GetPipelineStateCopy(state, copy));
    EXPECT_TRUE(copy.compute);
    EXPECT_EQ(copy.stageMask, 1u << D3D12ShaderBlob::kCompute);
    state->Release();

    // The injected failure: out of memory, nothing made, no device error.
    D3D12Test::SetFailure(D3D12Test::Failure::CreatePipelineState, true);
    // state still holds the address of the compute state released above, so the null check proves
    // that the failing call overwrites its output.
    EXPECT_EQ(m_device->CreateGraphicsPipelineState(&desc, &state), E_OUTOFMEMORY);
    EXPECT_EQ(state, nullptr);
    D3D12Test::SetFailure(D3D12Test::Failure::CreatePipelineState, false);
}

TEST_F(PipelineStateTest, MismatchedDescriptionsAreRefused)
{
    const std::vector<uint8_t> pixelAsVertex = m_pixel;
    // Bit 3 asks for a fourth root parameter, while m_root declares only parameter 0.
    const std::vector<uint8_t> readsParameter3 =
        D3D12ShaderBlob::Write(MakeShader(D3D12ShaderBlob::kPixel, {}, 1u << 3));
    const std::vector<uint8_t> notABlob(20, 0x11);
    struct Case
    {
        const char* what;
        std::function<void(D3D12_GRAPHICS_PIPELINE_STATE_DESC&)> spoil;
        const char* error;
    };
    // Each entry makes one change to a valid description and names a piece of the message expected
    // for it, so a refusal for some other reason does not pass. The values sit next to the
    // accepted ones: nine targets where D3D12 allows eight, and three samples, which is no power
    // of two.
    const Case cases[] = {
        {"no root signature", [](auto& d) { d.pRootSignature = nullptr; }, "no root signature"},
        {"no vertex shader", [](auto& d) { d.VS = {}; }, "no vertex shader"},
        {"pixel blob as vertex",
         [&](auto& d) {
             d.VS = {pixelAsVertex.data(), pixelAsVertex.size()};
         },
         "of another stage"},
        {"bytes that are no blob",
         [&](auto& d) {
             d.PS = {notABlob.data(), notABlob.size()};
         },
         "is not a shader blob"},
        {"input the layout lacks", [](auto& d) { d.InputLayout.NumElements = 1; }, "reads TEXCOORD1"},
        {"element without name", [&](auto&) { m_elements[1].SemanticName = nullptr; }, "no semantic name"},
        {"root parameter missing",
         [&](auto& d) {
             d.PS = {readsParameter3.data(), readsParameter3.size()};
         },
         "root parameter 3"},
        {"layout under a denying root signature", [&](auto& d) { d.pRootSignature = m_rootWithoutLayout; },
         "denies one"},
        {"nine render targets", [](auto& d) { d.NumRenderTargets = 9; }, "9 render targets"},
        {"three samples", [](auto& d) { d.SampleDesc.Count = 3; }, "3 samples"},
        {"no samples", [](auto& d) { d.SampleDesc.Count = 0; }, "0 samples"},
        {"undefined topology", [](auto& d) { d.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_UNDEFINED; },
         "topology type 0"},
        {"second node", [](auto& d) { d.NodeMask = 2; }, "node mask 0x2"},
    };
    for (const Case& c : cases)
    {
        // The case of the element without a name changes the fixture's array and not the
        // description, so the name is put back before each case. It has to happen before spoil,
        // which would otherwise be undone.
        m_elements[1].SemanticName = "TEXCOORD";
        D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = Graphics();
        c.spoil(desc);
        // Any address that is not null will do, and it is never followed. It shows that a refused
        // call stores null in place of leaving the output alone.
        ID3D12PipelineState* state = reinterpret_cast<ID3D12PipelineState*>(this);
        EXPECT_EQ(m_device->CreateGraphicsPipelineState(&desc, &state), E_INVALIDARG) << c.what;
        EXPECT_EQ(state, nullptr) << c.what;
        // Taking the errors also empties the list, so the count of one belongs to this case alone,
        // and a description with one fault must be reported once.
        const std::vector<std::string> errors = TakeExpectedErrors();
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_NE(errors[0].find("CreateGraphicsPipelineState"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << c.what << ": " << errors[0];
    }

    // A vertex blob in the compute slot, then an empty slot. Both errors are taken together, so
    // the order of the messages below is the order of the two calls.
    D3D12_COMPUTE_PIPELINE_STATE_DESC compute{m_root, {m_vertex.data(), m_vertex.size()}, 1, {}, 0};
    ID3D12PipelineState* state = nullptr;
    EXPECT_EQ(m_device->CreateComputePipelineState(&compute, &state), E_INVALIDARG);
    compute.CS = {};
    EXPECT_EQ(m_device->CreateComputePipelineState(&compute, &state), E_INVALIDARG);
    const std::vector<std::string> errors = TakeExpectedErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("of another stage"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("no compute shader"), std::string::npos) << errors[1];
}
} // namespace

namespace
{
TEST(FormatSupportTest, KindsOfFormatAnswerTheirSupport)
{
    ID3D12Device* device = nullptr;
    ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &device), S_OK);
    constexpr UINT kTex = D3D12_FORMAT_SUPPORT1_TEXTURE2D, kLoad = D3D12_FORMAT_SUPPORT1_SHADER_LOAD,
                   kSample = D3D12_FORMAT_SUPPORT1_SHADER_SAMPLE, kTarget = D3D12_FORMAT_SUPPORT1_RENDER_TARGET,
                   kDepth = D3D12_FORMAT_SUPPORT1_DEPTH_STENCIL;
    struct Case
    {
        uint32_t format;
        UINT support;
    };
    // An unsigned integer format can be loaded but not filtered, a depth format is no colour
    // target, a typeless one offers only the texture, and a block-compressed one cannot be drawn
    // to. Format 0 and the number 200 get no support bits, yet the query itself still succeeds.
    const Case cases[] = {
        {28, kTex | kLoad | kSample | kTarget}, // R8G8B8A8_UNORM
        {2, kTex | kLoad | kSample | kTarget},  // R32G32B32A32_FLOAT
        {42, kTex | kLoad | kTarget},           // R32_UINT: no filtering
        {45, kTex | kDepth},                    // D24_UNORM_S8_UINT
        {27, kTex},                             // R8G8B8A8_TYPELESS
        {71, kTex | kLoad | kSample},           // BC1_UNORM
        {0, 0},
        {200, 0},
    };
    for (const Case& c : cases)
    {
        // Both answers start with bits set, so a field the device failed to write, or only added
        // bits to, would not compare equal.
        D3D12_FEATURE_DATA_FORMAT_SUPPORT data{DXGI_FORMAT(c.format), 0xFFFF, 0xFFFF};
        ASSERT_EQ(device->CheckFeatureSupport(D3D12_FEATURE_FORMAT_SUPPORT, &data, sizeof(data)), S_OK) << c.format;
        EXPECT_EQ(data.Support1, c.support) << c.format;
        EXPECT_EQ(data.Support2, 0u) << c.format;
    }
    D3D12_FEATURE_DATA_FORMAT_SUPPORT data{};
    // The structure's size must match exactly; one byte less is refused before the format matters.
    EXPECT_EQ(device->CheckFeatureSupport(D3D12_FEATURE_FORMAT_SUPPORT, &data, sizeof(data) - 1), E_INVALIDARG);
    device->Release();
}

TEST(FormatSupportTest, SamplersAreWrittenOnlyIntoSamplerHeaps)
{
    ID3D12Device* device = nullptr;
    ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &device), S_OK);
    ID3D12DescriptorHeap* samplers = nullptr;
    ID3D12DescriptorHeap* views = nullptr;
    D3D12_DESCRIPTOR_HEAP_DESC desc{D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, 2, 0, 0};
    ASSERT_EQ(device->CreateDescriptorHeap(&desc, &samplers), S_OK);
    desc.Type = D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV;
    ASSERT_EQ(device->CreateDescriptorHeap(&desc, &views), S_OK);
    D3D12_SAMPLER_DESC sampler{};
    sampler.Filter = D3D12_FILTER_ANISOTROPIC;
    // Errors left by earlier tests are dropped, so the counts below belong to the two
    // CreateSampler calls. The call returns nothing, which makes this list the only sign of a
    // refusal.
    D3D12Test::TakeDeviceErrors();
    device->CreateSampler(&sampler, samplers->GetCPUDescriptorHandleForHeapStart());
    EXPECT_TRUE(D3D12Test::TakeDeviceErrors().empty());
    device->CreateSampler(&sampler, views->GetCPUDescriptorHandleForHeapStart());
    EXPECT_EQ(D3D12Test::TakeDeviceErrors().size(), 1u);
    views->Release();
    samplers->Release();
    device->Release();
}
} // namespace

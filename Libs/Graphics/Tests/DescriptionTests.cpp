/*
 * Checks the builders that turn plain texture, buffer and depth descriptions into D3D12 resource
 * and view descriptions, together with the subresource, readback, upload and debug-name helpers.
 * The format, view and subresource tests only build structures and compare fields, mostly from
 * tables with one row per case. The readback, layout, upload and naming tests also use the
 * fixture's device. The expected upload layouts come from a separate Python script, while the
 * upload test takes its layouts from the device and reads the mapped buffer back byte by byte.
 */
#include "Graphics/D3D12/Descriptions.h"

#include "D3D12/D3D12.h"
#include "D3D12/ExpectNoDeviceErrors.h"
#include "Texture/Texture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace Graphics;

// GoogleTest constructs a new fixture for each test, so every test gets its own device and no
// resource or error state carries over through m_device.
class DescriptionTest : public ExpectNoDeviceErrors
{
protected:
    void SetUp() override
    {
        // The base set-up runs before the device exists and the base tear-down after its release,
        // so the device's whole life lies between the two. Keep this order when adding resources
        // to the fixture.
        ExpectNoDeviceErrors::SetUp();
        // A fatal failure here makes GoogleTest skip the test body, so the tests use m_device
        // without checking it. The null adapter asks for the default one.
        ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &m_device), S_OK);
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp failed, and the device may then still be null.
        if (m_device)
            m_device->Release();
        m_device = nullptr;
        ExpectNoDeviceErrors::TearDown();
    }
    // Returns a resource holding one reference, which the caller must release before TearDown. The
    // check is an EXPECT because ASSERT can only be used in functions returning void, so after a
    // failed creation the function carries on and returns whatever the pointer holds.
    ID3D12Resource* MakeUpload(const D3D12_RESOURCE_DESC& desc)
    {
        D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_UPLOAD, 0, 0, 1, 1};
        ID3D12Resource* resource = nullptr;
        // D3D12 requires resources on an upload heap to start in the generic-read state, and they
        // stay in it.
        EXPECT_EQ(
            m_device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, &resource),
            S_OK);
        return resource;
    }
    // D3D12 describes a buffer as a one-row texture: the width is the byte count, height, depth,
    // mips and samples are 1, the format is unknown and the layout is row-major.
    static D3D12_RESOURCE_DESC BufferOf(uint64_t bytes)
    {
        return {D3D12_RESOURCE_DIMENSION_BUFFER, 0, bytes, 1, 1, 1, DXGI_FORMAT_UNKNOWN, {1, 0},
                D3D12_TEXTURE_LAYOUT_ROW_MAJOR,  0};
    }

    ID3D12Device* m_device = nullptr;
};

// Only a 3-D texture gets a depth above 1. For the cube kinds arraySize counts cubes, not faces: 2
// stands for twelve slices in the resource. Fields not set here stay zero, renderTarget among
// them.
TextureDesc MakeTexture(uint32_t kind, uint16_t arraySize, uint8_t mips, uint8_t samples = 1)
{
    TextureDesc texture{};
    texture.sampleCount = samples;
    texture.mipCount = mips;
    texture.width = 64;
    texture.height = 32;
    texture.depth = kind == kTexture3D ? 8 : 1;
    texture.arraySize = arraySize;
    texture.format = 28;
    texture.kind = kind;
    return texture;
}

TEST_F(DescriptionTest, BufferViews)
{
    const struct
    {
        uint32_t kind;
        // The offset is in bytes, but the view wants elements: 64 bytes at a stride of 16 start at
        // element 4.
        uint64_t offset;
        DXGI_FORMAT format;
        uint32_t stride;
        uint64_t firstElement;
    } cases[] = {
        {kTypedBuffer, 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0},
        {kStructuredBuffer, 0, DXGI_FORMAT_UNKNOWN, 16, 0},
        {kStructuredBuffer, 64, DXGI_FORMAT_UNKNOWN, 16, 4},
    };
    for (const auto& test : cases)
    {
        // 100 elements of 16 bytes in DXGI format 2, which is R32G32B32A32_FLOAT. The typed view
        // must carry that format and no stride, the structured view the stride and no format.
        BufferDesc buffer{100, 16, 2, test.kind};
        D3D12_SHADER_RESOURCE_VIEW_DESC view = BuildBufferSRVDesc(buffer, test.offset);
        EXPECT_EQ(view.ViewDimension, D3D12_SRV_DIMENSION_BUFFER);
        EXPECT_EQ(view.Format, test.format);
        EXPECT_EQ(view.Buffer.StructureByteStride, test.stride);
        EXPECT_EQ(view.Buffer.NumElements, 100u);
        EXPECT_EQ(view.Buffer.FirstElement, test.firstElement);
        // The identity swizzle, D3D12's default: components 0 to 3 in three bits each, plus the
        // marker bit 0x1000, so 0x8 + 0x80 + 0x600 + 0x1000 = 0x1688.
        EXPECT_EQ(view.Shader4ComponentMapping, 0x1688u);
        D3D12_UNORDERED_ACCESS_VIEW_DESC uav = BuildBufferUAVDesc(buffer);
        EXPECT_EQ(uav.Format, DXGI_FORMAT(2));
        EXPECT_EQ(uav.Buffer.StructureByteStride, 16u);
        EXPECT_EQ(uav.Buffer.NumElements, 100u);
    }
    EXPECT_EQ(BuildBufferSRVDesc({10, 0, 2, kStructuredBuffer}, 64).Buffer.FirstElement, 0u); // no divide by 0
}

TEST_F(DescriptionTest, TextureResourcesAndViews)
{
    const struct
    {
        const char* name;
        TextureDesc texture;
        uint32_t usage;
        D3D12_RESOURCE_DIMENSION dimension;
        // The expected DepthOrArraySize: the depth for 3-D (8), six per cube for the cube kinds (6
        // and 12), otherwise the array size.
        uint16_t slices;
        // The flags expected besides the render-target one. Only the row with kUsageDepthStencil
        // adds unordered access.
        UINT flags;
        D3D12_SRV_DIMENSION srv;
        // Render target views have no cube dimension, so cubes are expected as 2-D arrays of their
        // faces.
        D3D12_RTV_DIMENSION rtv;
    } cases[] = {
        {"2-D", MakeTexture(kTexture2D, 1, 3), 0, D3D12_RESOURCE_DIMENSION_TEXTURE2D, 1, 0,
         D3D12_SRV_DIMENSION_TEXTURE2D, D3D12_RTV_DIMENSION_TEXTURE2D},
        {"2-D multisampled", MakeTexture(kTexture2D, 1, 1, 4), kUsageDepthStencil, D3D12_RESOURCE_DIMENSION_TEXTURE2D,
         1, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS, D3D12_SRV_DIMENSION_TEXTURE2DMS,
         D3D12_RTV_DIMENSION_TEXTURE2DMS},
        {"3-D", MakeTexture(kTexture3D, 1, 2), 0, D3D12_RESOURCE_DIMENSION_TEXTURE3D, 8, 0,
         D3D12_SRV_DIMENSION_TEXTURE3D, D3D12_RTV_DIMENSION_TEXTURE3D},
        {"cube", MakeTexture(kTextureCube, 1, 5), 0, D3D12_RESOURCE_DIMENSION_TEXTURE2D, 6, 0,
         D3D12_SRV_DIMENSION_TEXTURECUBE, D3D12_RTV_DIMENSION_TEXTURE2DARRAY},
        {"two cubes", MakeTexture(kTextureCubeArray, 2, 1), 0, D3D12_RESOURCE_DIMENSION_TEXTURE2D, 12, 0,
         D3D12_SRV_DIMENSION_TEXTURECUBEARRAY, D3D12_RTV_DIMENSION_TEXTURE2DARRAY},
        {"array", MakeTexture(kTexture2DArray, 4, 1), 0, D3D12_RESOURCE_DIMENSION_TEXTURE2D, 4, 0,
         D3D12_SRV_DIMENSION_TEXTURE2DARRAY, D3D12_RTV_DIMENSION_TEXTURE2DARRAY},
        {"array multisampled", MakeTexture(kTexture2DArray, 4, 1, 2), 0, D3D12_RESOURCE_DIMENSION_TEXTURE2D, 4, 0,
         D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY, D3D12_RTV_DIMENSION_TEXTURE2DMSARRAY},
    };
    // Taken by value because the table is const and renderTarget is set on the copy.
    for (auto test : cases)
    {
        SCOPED_TRACE(test.name);
        test.texture.renderTarget = 1;
        D3D12_RESOURCE_DESC resource = BuildTextureResourceDesc(test.texture, test.usage);
        EXPECT_EQ(resource.Dimension, test.dimension);
        EXPECT_EQ(resource.DepthOrArraySize, test.slices);
        EXPECT_EQ(resource.MipLevels, test.texture.mipCount);
        EXPECT_EQ(resource.SampleDesc.Count, test.texture.sampleCount);
        EXPECT_EQ(resource.Flags, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET | test.flags);
        EXPECT_EQ(resource.Layout, D3D12_TEXTURE_LAYOUT_UNKNOWN);

        D3D12_SHADER_RESOURCE_VIEW_DESC srv = BuildTextureSRVDesc(test.texture);
        EXPECT_EQ(srv.ViewDimension, test.srv);
        EXPECT_EQ(srv.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
        if (test.srv == D3D12_SRV_DIMENSION_TEXTURECUBE)
        {
            EXPECT_EQ(srv.TextureCube.MipLevels, 5u);
        }
        if (test.srv == D3D12_SRV_DIMENSION_TEXTURECUBEARRAY)
        {
            // The view counts cubes although the resource has 12 slices. Passing the slice count
            // on would claim 72 faces.
            EXPECT_EQ(srv.TextureCubeArray.NumCubes, 2u);
        }
        if (test.srv == D3D12_SRV_DIMENSION_TEXTURE2DARRAY)
        {
            EXPECT_EQ(srv.Texture2DArray.ArraySize, 4u);
        }

        D3D12_RENDER_TARGET_VIEW_DESC rtv = BuildRTVDesc(test.texture, resource);
        EXPECT_EQ(rtv.ViewDimension, test.rtv);
        if (test.rtv == D3D12_RTV_DIMENSION_TEXTURE2DARRAY)
        {
            EXPECT_EQ(rtv.Texture2DArray.ArraySize, test.slices); // every slice of the resource
        }
        if (test.rtv == D3D12_RTV_DIMENSION_TEXTURE3D)
        {
            EXPECT_EQ(rtv.Texture3D.WSize, 0u);
        }

        D3D12_UNORDERED_ACCESS_VIEW_DESC uav = BuildTextureUAVDesc(test.texture, resource);
        // The expected dimension follows from the resource's dimension and slice count alone. A
        // cube with its 6 slices becomes a 2-D array, and the sample count plays no part.
        D3D12_UAV_DIMENSION expectedUav =
            test.dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D
                ? D3D12_UAV_DIMENSION_TEXTURE3D
                : (test.slices > 1 ? D3D12_UAV_DIMENSION_TEXTURE2DARRAY : D3D12_UAV_DIMENSION_TEXTURE2D);
        EXPECT_EQ(uav.ViewDimension, expectedUav);
        if (expectedUav == D3D12_UAV_DIMENSION_TEXTURE3D)
        {
            // The view spans the full depth of 8.
            EXPECT_EQ(uav.Texture3D.WSize, 8u);
        }
    }
}

TEST_F(DescriptionTest, DepthFormatsAndViews)
{
    const struct
    {
        // DXGI format numbers. The resource is made typeless so that both a depth view and a
        // shader view can be created on it: 40 (D32_FLOAT) is stored as 39 (R32_TYPELESS) and read
        // as 41 (R32_FLOAT). The last row, 28, is a colour format, for which the lookups give 0.
        uint32_t depthFormat, typeless, shaderFormat;
    } formats[] = {{20, 19, 21}, {40, 39, 41}, {45, 44, 46}, {55, 53, 56}, {28, 0, 0}};
    for (const auto& test : formats)
    {
        DepthTextureDesc depth{128, 64, 1, 1, 0, test.depthFormat};
        D3D12_RESOURCE_DESC resource = BuildDepthResourceDesc(depth, 0);
        EXPECT_EQ(resource.Format, DXGI_FORMAT(test.typeless));
        EXPECT_EQ(resource.Flags, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL);
        EXPECT_EQ(resource.MipLevels, 1u);
        // For the colour row the typeless format is 0, and looking up 0 must give 0 again instead
        // of some depth format.
        EXPECT_EQ(GetDepthViewFormat(test.typeless), test.typeless ? test.depthFormat : 0u);
        EXPECT_EQ(GetDepthShaderFormat(test.typeless), test.shaderFormat);
        EXPECT_EQ(IsDepthFormat(test.depthFormat), test.typeless != 0);
        // The depth view carries the concrete depth format, not the resource's typeless one. A
        // format that is no depth format passes through unchanged.
        EXPECT_EQ(BuildDSVDesc(depth).Format, DXGI_FORMAT(test.depthFormat));
    }
    // With usage 0, as in the loop above, the depth-stencil flag stands alone. This usage bit adds
    // unordered access to it.
    EXPECT_EQ(BuildDepthResourceDesc({8, 8, 1, 1, 0, 45}, kUsageDepthStencil).Flags,
              D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL | D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS);
    const struct
    {
        uint16_t arraySize;
        uint32_t samples;
        // Array size and sample count choose the dimension independently, so the four rows cover
        // every combination of one or several slices with one or several samples.
        D3D12_DSV_DIMENSION dimension;
    } views[] = {{1, 1, D3D12_DSV_DIMENSION_TEXTURE2D},
                 {1, 4, D3D12_DSV_DIMENSION_TEXTURE2DMS},
                 {3, 1, D3D12_DSV_DIMENSION_TEXTURE2DARRAY},
                 {3, 4, D3D12_DSV_DIMENSION_TEXTURE2DMSARRAY}};
    for (const auto& test : views)
        EXPECT_EQ(BuildDSVDesc({8, 8, test.arraySize, test.samples, 0, 45}).ViewDimension, test.dimension);
}

TEST_F(DescriptionTest, FormatFamiliesAndInitialStates)
{
    // Pairs of a DXGI format number and its expected typeless family. 29 (sRGB RGBA8) gives 27,
    // the typeless format it shares with 28. 26 (R11G11B10_FLOAT) has no typeless form and is its
    // own family. 0 means no family, which 19, 44 and 94 must also give.
    const std::pair<uint32_t, uint32_t> families[] = {{1, 1},
                                                      {4, 1},
                                                      {8, 5},
                                                      {14, 9},
                                                      {18, 15},
                                                      {19, 0},
                                                      {23, 23},
                                                      {89, 23},
                                                      {26, 26},
                                                      {29, 27},
                                                      {38, 33},
                                                      {43, 39},
                                                      {44, 0},
                                                      {52, 48},
                                                      {59, 53},
                                                      {65, 60},
                                                      {87, 90},
                                                      {90, 90},
                                                      {88, 92},
                                                      {91, 92},
                                                      {93, 92},
                                                      {94, 0},
                                                      {0, 0},
                                                      // Block-compressed: an sRGB chain's views share it.
                                                      {71, 70},
                                                      {72, 70},
                                                      {83, 82},
                                                      {99, 97}};
    for (const auto& [format, family] : families)
        EXPECT_EQ(GetTypelessFamily(format), family) << format;
    for (uint32_t format : {29u, 72u, 75u, 78u, 91u, 93u, 99u})
        EXPECT_TRUE(IsSRGBFormat(format)) << format;
    // The plain counterparts of 29, 72, 91 and 99 above: each pair shares a family, so the family
    // cannot tell sRGB from linear.
    for (uint32_t format : {28u, 71u, 87u, 98u})
        EXPECT_FALSE(IsSRGBFormat(format)) << format;

    const struct
    {
        uint32_t usage;
        bool receivesData, copyOnly;
        // D3D12 state bits: 0x4 render target, 0x10 depth write, 0x400 copy destination. Usage 3
        // with data gives 0x4 + 0x10 + 0x400 = 0x414. With copyOnly the usage bits are dropped and
        // 0x400 remains.
        uint32_t state;
    } states[] = {{0, false, false, 0x0},
                  {0, true, false, 0x400},
                  {kUsageRenderTarget, false, false, 0x4},
                  {kUsageDepthStencil, false, false, 0x10},
                  {3, true, false, 0x414},
                  {3, true, true, 0x400}};
    for (const auto& test : states)
        EXPECT_EQ(uint32_t(GetInitialResourceState(test.usage, test.receivesData, test.copyOnly)), test.state);
}

TEST_F(DescriptionTest, ReadbackBuffers)
{
    D3D12_RESOURCE_DESC out{};
    // A 3-D texture is refused through the return value, so callers must test that before using
    // the description.
    EXPECT_FALSE(BuildReadbackBufferDesc(m_device, {16, 16, 1, 4, 28, kTexture3D}, out));
    // A row is 100 * 4 = 400 bytes, rounded up to D3D12's 256-byte pitch alignment: 512.
    ASSERT_TRUE(BuildReadbackBufferDesc(m_device, {100, 30, 1, 1, 28, kTexture2D}, out));
    EXPECT_EQ(out.Dimension, D3D12_RESOURCE_DIMENSION_BUFFER);
    EXPECT_EQ(out.Width, 65536u); // 30 rows of 512 bytes, in one 64 KiB step
    EXPECT_EQ(out.Layout, D3D12_TEXTURE_LAYOUT_ROW_MAJOR);
    EXPECT_EQ(out.Format, DXGI_FORMAT_UNKNOWN);
    // Rows of 1024 bytes already meet the pitch alignment, and the total of 3 MiB is a whole
    // number of 64 KiB steps, so neither rounding adds anything.
    ASSERT_TRUE(BuildReadbackBufferDesc(m_device, {256, 256, 1, 2, 28, kTextureCube}, out));
    EXPECT_EQ(out.Width, 12u * 256 * 256 * 4); // two cubes: twelve 256 KiB faces
}

TEST_F(DescriptionTest, SubresourceLists)
{
    // Twelve slices of three mips. A subresource's index is mip + slice * 3, which all the numbers
    // below follow from, the multisampled ones excepted.
    D3D12_RESOURCE_DESC resource{D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0,      64, 64, 12, 3,
                                 DXGI_FORMAT_R8G8B8A8_UNORM,         {1, 0}, 0,  0};
    // Shrinks the vector to the returned count, so the comparisons check both how many indices
    // were written and which.
    auto list = [&](const D3D12_SHADER_RESOURCE_VIEW_DESC& view, uint32_t capacity = 128) {
        std::vector<uint32_t> out(capacity);
        out.resize(ListSRVSubresources(view, resource, out.data(), capacity));
        return out;
    };
    D3D12_SHADER_RESOURCE_VIEW_DESC view{};
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DARRAY;
    // Mips 0 to 2 of slices 1 and 2: slice 1 starts at 1 * 3 = 3 and slice 2 ends at 2 * 3 + 2 =
    // 8.
    view.Texture2DArray = {0, 3, 1, 2, 0, 0.0f};
    EXPECT_EQ(list(view), (std::vector<uint32_t>{3, 4, 5, 6, 7, 8}));
    // Too small a capacity cuts the list off and returns the shortened count, with no sign that
    // indices are missing.
    EXPECT_EQ(list(view, 4), (std::vector<uint32_t>{3, 4, 5, 6}));
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    view.Texture2D = {1, 2, 0, 0.0f};
    EXPECT_EQ(list(view), (std::vector<uint32_t>{1, 2}));
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURECUBE;
    // Mip 2 of each of the six faces: 2 + face * 3, up to 2 + 5 * 3 = 17.
    view.TextureCube = {2, 1, 0.0f};
    EXPECT_EQ(list(view), (std::vector<uint32_t>{2, 5, 8, 11, 14, 17}));
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURECUBEARRAY;
    // Mip 0 of two cubes is twelve faces, the last at 11 * 3 = 33.
    view.TextureCubeArray = {0, 1, 0, 2, 0.0f};
    EXPECT_EQ(list(view).size(), 12u);
    EXPECT_EQ(list(view).back(), 33u);
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY;
    // Multisampled textures have one mip, so the index is the slice itself: three slices from
    // slice 2. The resource's mip count of 3 is not applied.
    view.Texture2DMSArray = {2, 3};
    EXPECT_EQ(list(view), (std::vector<uint32_t>{2, 3, 4}));
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE3D;
    // A 3-D view lists nothing.
    EXPECT_TRUE(list(view).empty());

    uint32_t first, count, stride;
    D3D12_RENDER_TARGET_VIEW_DESC rtv{};
    rtv.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DARRAY;
    // Mip 1 of five slices from slice 2. One mip across slices is evenly spaced, so a first index,
    // a count and a stride describe it: 1 + 2 * 3 = 7, then 10, 13, 16 and 19.
    rtv.Texture2DArray = {1, 2, 5, 0};
    GetRTVSubresourceRange(rtv, resource, first, count, stride);
    EXPECT_EQ(first, 7u);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(stride, 3u);
    rtv.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
    rtv.Texture2D = {2, 0};
    GetRTVSubresourceRange(rtv, resource, first, count, stride);
    EXPECT_EQ(first, 2u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(GetResourceMipCount(resource), 3u);
    EXPECT_EQ(GetResourceMipCount(BufferOf(16)), 1u);
}

// The layouts of the device against the script's own computation of the same rules.
std::vector<std::vector<uint64_t>> ScriptLayout(const std::string& arguments)
{
    std::string command = std::string("python3 ") + GRAPHICS_TESTS_DIR + "/upload_layout.py " + arguments;
    std::vector<std::vector<uint64_t>> rows;
    FILE* pipe = popen(command.c_str(), "r");
    // An empty result means failure. A script that cannot run also ends up here as no rows, since
    // popen only starts the shell, and the caller asserts that the result is not empty.
    if (!pipe)
        return rows;
    // A line must fit in 255 characters, or fgets would split it into two rows and shift the ones
    // after it.
    char line[256];
    while (std::fgets(line, sizeof(line), pipe))
    {
        std::vector<uint64_t> values;
        const char* p = line;
        // The script's last line carries a label before its number. Without skipping its six
        // characters the parse would stop at once and leave an empty row.
        if (std::string(line).rfind("total ", 0) == 0)
            p += 6;
        char* end = nullptr;
        // strtoull skips leading blanks and leaves end equal to p when it finds no number, which
        // ends the loop at the newline.
        for (uint64_t value = std::strtoull(p, &end, 10); end != p; value = std::strtoull(p, &end, 10))
        {
            values.push_back(value);
            p = end;
        }
        rows.push_back(values);
    }
    pclose(pipe);
    return rows;
}

TEST_F(DescriptionTest, DeviceLayoutsMatchTheRules)
{
    if (std::system("python3 -c pass >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not available";
    const struct
    {
        D3D12_RESOURCE_DESC desc;
        // Must describe the same texture as desc: bytes per texel or block, block edge, width,
        // height, slices or depth, mips, dimension and base offset. Format 71 is BC1 with 8 bytes
        // per 4x4 block, so 70 texels make 18 blocks, a row of 144 bytes.
        const char* arguments;
    } cases[] = {
        {{D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0, 37, 13, 2, 3, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, 0, 0},
         "4 1 37 13 2 3 2d 1024"},
        {{D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0, 70, 30, 1, 4, DXGI_FORMAT(71), {1, 0}, 0, 0}, "8 4 70 30 1 4 2d 1024"},
        {{D3D12_RESOURCE_DIMENSION_TEXTURE3D, 0, 20, 9, 5, 2, DXGI_FORMAT(10), {1, 0}, 0, 0}, "8 1 20 9 5 2 3d 1024"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.arguments);
        std::vector<std::vector<uint64_t>> expected = ScriptLayout(test.arguments);
        ASSERT_FALSE(expected.empty());
        // The last row is the total and each row before it one subresource. The first case has 2
        // slices * 3 mips = 6.
        UINT count = UINT(expected.size() - 1);
        std::vector<D3D12_PLACED_SUBRESOURCE_FOOTPRINT> layouts(count);
        std::vector<UINT> rows(count);
        std::vector<UINT64> rowSizes(count);
        UINT64 total = 0;
        // The base offset of 1024 must match the script's last argument, because the returned
        // offsets include it.
        m_device->GetCopyableFootprints(&test.desc, 0, count, 1024, layouts.data(), rows.data(), rowSizes.data(),
                                        &total);
        for (UINT i = 0; i < count; ++i)
        {
            // Fatal, since the lines below index five columns: offset, row pitch, row count, row
            // size and depth.
            ASSERT_EQ(expected[i].size(), 5u);
            EXPECT_EQ(layouts[i].Offset, expected[i][0]) << i;
            EXPECT_EQ(layouts[i].Footprint.RowPitch, expected[i][1]) << i;
            EXPECT_EQ(rows[i], expected[i][2]) << i;
            EXPECT_EQ(rowSizes[i], expected[i][3]) << i;
            EXPECT_EQ(layouts[i].Footprint.Depth, expected[i][4]) << i;
        }
        EXPECT_EQ(total, expected.back().at(0));
    }
}

TEST_F(DescriptionTest, UploadBufferFilledAtTheDeviceLayout)
{
    // Two slices of three mips each, with rows that do not fill a 256-byte pitch.
    constexpr uint32_t kWidth = 37, kHeight = 13, kMips = 3, kSlices = 2;
    D3D12_RESOURCE_DESC texture{D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0,      kWidth, kHeight, kSlices, kMips,
                                DXGI_FORMAT_R8G8B8A8_UNORM,         {1, 0}, 0,      0};
    constexpr UINT kCount = kMips * kSlices;
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT layouts[kCount];
    UINT rows[kCount];
    UINT64 required = 0;
    // The base offset is 0 here, so the layouts can be used directly as positions in the upload
    // buffer.
    m_device->GetCopyableFootprints(&texture, 0, kCount, 0, layouts, rows, nullptr, &required);
    uint64_t surface = Texture::GetSurfaceSize(28, kWidth, kHeight, 1, kMips);
    std::vector<uint8_t> pixels(surface * kSlices);
    // i * 7 alone repeats every 256 bytes in a byte, the same step as the pitch alignment. The i /
    // 251 term shifts the pattern, so rows copied from the wrong place are more likely to differ.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7 + i / 251);
    Texture::ImageDesc images[kSlices];
    for (uint32_t s = 0; s < kSlices; ++s)
        images[s].Init(pixels.data() + s * surface, 0, 28, kWidth, kHeight, 1, kMips);

    ID3D12Resource* upload = MakeUpload(BufferOf(required));
    // Success is reported as the required size and refusal as 0.
    ASSERT_EQ(FillUploadBuffer(upload, kCount, required, layouts, rows, images, kSlices), required);
    void* mapped = nullptr;
    ASSERT_EQ(upload->Map(0, nullptr, &mapped), S_OK);
    const auto* bytes = static_cast<const uint8_t*>(mapped);
    for (UINT i = 0; i < kCount; ++i)
    {
        // Mips vary fastest within a slice: subresource 4 is mip 1 of slice 1.
        uint32_t mip = i % kMips, slice = i / kMips;
        // Rows are packed without padding in the source: 148, 72 and 36 bytes for widths 37, 18
        // and 9. In the buffer each row starts at a multiple of the pitch, so the two sides step
        // differently, and padding bytes are not compared.
        uint64_t rowSize = uint64_t(std::max(kWidth >> mip, 1u)) * 4;
        const uint8_t* source = images[slice].GetData(0, mip);
        for (UINT row = 0; row < rows[i]; ++row)
            ASSERT_EQ(std::memcmp(bytes + layouts[i].Offset + row * layouts[i].Footprint.RowPitch,
                                  source + row * rowSize, rowSize),
                      0)
                << "subresource " << i << " row " << row;
    }
    upload->Release();

    // A texture, or a buffer too small, takes nothing.
    D3D12_RESOURCE_DESC uploadTexture = texture;
    uploadTexture.DepthOrArraySize = 1;
    uploadTexture.MipLevels = 1;
    ID3D12Resource* wrong = MakeUpload(uploadTexture);
    EXPECT_EQ(FillUploadBuffer(wrong, kCount, required, layouts, rows, images, kSlices), 0u);
    wrong->Release();
    // One byte short, the smallest shortfall that must be refused.
    ID3D12Resource* small = MakeUpload(BufferOf(required - 1));
    EXPECT_EQ(FillUploadBuffer(small, kCount, required, layouts, rows, images, kSlices), 0u);
    void* smallBytes = nullptr;
    ASSERT_EQ(small->Map(0, nullptr, &smallBytes), S_OK);
    // Looks at the second subresource because the first source byte is 0 by the pattern, so offset
    // 0 would read 0 even after a copy. New committed resources start zeroed.
    EXPECT_EQ(static_cast<uint8_t*>(smallBytes)[layouts[1].Offset], 0); // nothing written
    small->Release();
    // An image smaller than its layout says is refused, not read past.
    Texture::ImageDesc tiny[kSlices];
    // A 4x4 image has rows of 16 bytes where the layout expects 148. Both images can share the
    // same pixels, since nothing may be copied.
    for (uint32_t s = 0; s < kSlices; ++s)
        tiny[s].Init(pixels.data(), 0, 28, 4, 4, 1, kMips);
    ID3D12Resource* target = MakeUpload(BufferOf(required));
    EXPECT_EQ(FillUploadBuffer(target, kCount, required, layouts, rows, tiny, kSlices), 0u);
    target->Release();
}

TEST_F(DescriptionTest, DebugNamesAreUtf16)
{
    ID3D12Resource* resource = MakeUpload(BufferOf(256));
    // The name goes in as UTF-8: two bytes for U+00E9 and three for U+20AC, nine bytes in all.
    // Each becomes a single UTF-16 unit, so six units come out.
    SetDebugName(resource, "Caf\xc3\xa9 \xe2\x82\xac");
    EXPECT_EQ(std::u16string(resource->GetName()), u"Caf\u00e9 \u20ac");
    // A null name is ignored and the earlier one stays.
    SetDebugName(resource, nullptr);
    EXPECT_EQ(std::u16string(resource->GetName()), u"Caf\u00e9 \u20ac");
    resource->Release();
}
} // namespace

// Big-data file headers written and applied by the resource entries, the shared-data hand-over
// and the texture entry's image description over its loaded block.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "BLP/Package/BigDataHeader.h"
#include "BLP/Package/BigDataStorage.h"
#include "BLP/Package/ResourceEntries.h"
#include "Platform/MemoryBuffer.h"
#include "Texture/Texture.h"

namespace BigDataTests
{
// Copies raw bytes, so `at` needs no alignment, but at + sizeof(T) must lie inside the vector.
// Callers name the type because it fixes how many bytes are written.
template <class T> void Put(std::vector<uint8_t>& bytes, size_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof(value));
}

// Lays out the part that both header kinds share: six bytes of magic, two zero bytes, the data
// size at 8 and the word at 12. headerSize must be at least 16.
std::vector<uint8_t> Header(uint32_t headerSize, uint32_t word, const char* magic = "VLQBIG")
{
    std::vector<uint8_t> bytes(headerSize, 0);
    std::memcpy(bytes.data(), magic, 6);
    Put<uint32_t>(bytes, 8, 1234);
    Put<uint32_t>(bytes, 12, word);
    return bytes;
}

// Bytes 44 to 47 stay zero. The round trip compares them too, so the writer has to leave them zero
// as well.
std::vector<uint8_t> TextureHeader()
{
    std::vector<uint8_t> bytes = Header(48, BLP::kTextureBigDataHeaderWord);
    const float scales[4] = {0.5f, 1.0f, 2.0f, -3.0f};
    std::memcpy(bytes.data() + 16, scales, sizeof(scales));
    Put<uint16_t>(bytes, 32, 2);   // array size
    bytes[34] = 5;                 // mips
    bytes[35] = 2;                 // cube
    Put<uint16_t>(bytes, 36, 71);  // format
    Put<uint16_t>(bytes, 38, 256); // width
    Put<uint16_t>(bytes, 40, 128); // height
    Put<uint16_t>(bytes, 42, 1);   // depth
    return bytes;
}

// Returns a copy, as the buffer ends with this call. The write must report success even for an
// entry without a header, and the result is then empty.
std::vector<uint8_t> Written(const BLP::BigDataEntry& entry, uint32_t dataSize)
{
    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
    EXPECT_TRUE(entry.WriteBigDataHeader(buffer, dataSize));
    return {buffer.Data(), buffer.Data() + buffer.Size()};
}

TEST(BigDataHeaders, AppliedHeadersWriteBackTheSameBytes)
{
    BLP::TextureEntry texture;
    const std::vector<uint8_t> textureBytes = TextureHeader();
    ASSERT_TRUE(texture.ApplyBigDataHeader(textureBytes.data(), textureBytes.size()));
    EXPECT_EQ(texture.m_nSize, 1234u);
    EXPECT_EQ(texture.m_nArraySize, 2u);
    EXPECT_EQ(texture.m_nMips, 5u);
    EXPECT_EQ(texture.m_eType, 2u);
    EXPECT_EQ(texture.m_eFormat, 71u);
    EXPECT_EQ(texture.m_nWidth, 256u);
    EXPECT_EQ(texture.m_nHeight, 128u);
    EXPECT_EQ(texture.m_nDepth, 1u);
    EXPECT_FLOAT_EQ(texture.m_vChannelScales.w, -3.0f);
    // Comparing the 48 bytes covers what the checks above leave out, such as the first three
    // scales and the header word.
    EXPECT_EQ(Written(texture, texture.m_nSize), textureBytes);

    BLP::AnimationEntry animation;
    const std::vector<uint8_t> animationBytes = Header(16, BLP::kBigDataHeaderWord);
    ASSERT_TRUE(animation.ApplyBigDataHeader(animationBytes.data(), animationBytes.size()));
    EXPECT_EQ(animation.m_nSize, 1234u);
    EXPECT_EQ(Written(animation, 1234), animationBytes);

    // The other kinds have no header: they write none and take none.
    BLP::VertexBufferEntry vb;
    // 7 differs from both the 1234 in the bytes offered and the 99 passed to the writer, so taking
    // over either one would show. Having no header does not count as a failure.
    vb.m_nSize = 7;
    EXPECT_TRUE(Written(vb, 99).empty());
    EXPECT_TRUE(vb.ApplyBigDataHeader(textureBytes.data(), textureBytes.size()));
    EXPECT_EQ(vb.m_nSize, 7u);
}

TEST(BigDataHeaders, HeadersThatDoNotFitTheClassAreRefused)
{
    std::vector<uint8_t> wrongMagic = TextureHeader();
    std::memcpy(wrongMagic.data(), "XXXBIG", 6);
    const std::vector<uint8_t> texture = TextureHeader();
    const std::vector<uint8_t> animation = Header(16, BLP::kBigDataHeaderWord);
    const std::vector<uint8_t> longOnAnimation = Header(48, BLP::kTextureBigDataHeaderWord);
    const struct
    {
        // The size is given apart from the vector. The 10- and 47-byte cases point at a good
        // 48-byte header, so the length alone gets them refused. In the null case the length is
        // right and the pointer is the reason.
        bool textureEntry;
        const std::vector<uint8_t>* bytes;
        size_t size;
        const char* what;
    } cases[] = {
        {true, &texture, 10, "10 bytes"},
        {true, &texture, 47, "one byte short"},
        {false, &animation, 15, "one byte short"},
        {true, &wrongMagic, 48, "magic XXXBIG"},
        {false, &longOnAnimation, 48, "header size 48 on an animation"},
        {true, &animation, 16, "header size 16 on a texture"},
        {true, nullptr, 48, "no bytes"},
    };
    for (const auto& c : cases)
    {
        BLP::TextureEntry textureEntry;
        BLP::AnimationEntry animationEntry;
        // The cast on one side gives both branches the common base type. Without it the
        // conditional would mix two different entry classes and not compile.
        BLP::BigDataEntry& entry = c.textureEntry ? static_cast<BLP::BigDataEntry&>(textureEntry) : animationEntry;
        // A mark unlike the 1234 in the headers: a refused header must leave the entry as it was,
        // not half applied.
        entry.m_nSize = 7;
        EXPECT_FALSE(entry.ApplyBigDataHeader(c.bytes ? c.bytes->data() : nullptr, c.size)) << c.what;
        EXPECT_EQ(entry.m_nSize, 7u) << c.what;
        EXPECT_EQ(textureEntry.m_nWidth, 0u) << c.what;
    }
}

TEST(BigDataHeaders, CopyFromTakesTheLoadedDescription)
{
    BLP::TextureEntry loaded;
    const std::vector<uint8_t> bytes = TextureHeader();
    ASSERT_TRUE(loaded.ApplyBigDataHeader(bytes.data(), bytes.size()));
    // Neither this handle nor the offset is part of the written header, so the byte comparison
    // below cannot see them and they are checked one by one.
    loaded.m_hGraphicsHandle = 77;
    loaded.m_nOffset = 5;
    BLP::TextureEntry user;
    user.CopyFrom(loaded);
    EXPECT_EQ(Written(user, user.m_nSize), bytes);
    EXPECT_EQ(user.m_hGraphicsHandle, 77u);
    EXPECT_EQ(user.m_nOffset, 0u) << "where the block lies is the entry's own";

    int animationObject = 0;
    BLP::AnimationEntry source;
    source.m_pAnimationFile = &animationObject;
    source.m_nSize = 9;
    BLP::AnimationEntry copy;
    copy.CopyFrom(source);
    EXPECT_EQ(copy.m_pAnimationFile, &animationObject);
    EXPECT_EQ(copy.m_nSize, 9u);
}

// A texture entry over an exact-size heap block that it borrows.
struct TextureOverBlock
{
    TextureOverBlock(uint8_t type, uint16_t format, uint16_t width, uint16_t height, uint16_t depth, uint8_t mips,
                     uint64_t bytes)
        : block(new uint8_t[bytes ? bytes : 1])
    {
        entry.m_eType = type;
        entry.m_eFormat = format;
        entry.m_nWidth = width;
        entry.m_nHeight = height;
        entry.m_nDepth = depth;
        entry.m_nMips = mips;
        entry.m_nSize = uint32_t(bytes);
        // The unique_ptr keeps ownership and frees the block. `block` is declared before `entry`,
        // so it is ready first and outlives the entry that points at it.
        BLP::BigDataStorage::Set(entry, block.get(), nullptr);
    }
    std::unique_ptr<uint8_t[]> block;
    BLP::TextureEntry entry;
};

TEST(TextureEntryImage, SlicesAreWholeSurfacesInsideTheBlock)
{
    // A cube array of three slices: slice 2 starts twelve surfaces in.
    const uint64_t surface = 64 + 16 + 4;
    // One face with its three mips takes 84 bytes, so the block is 3 * 6 * 84 = 1512 bytes. Slice
    // 2 starts at 12 * 84 = 1008 and its second face at 1092. Slice 3 would start at 1512, the end
    // of the block.
    TextureOverBlock cubes(2, 28, 4, 4, 1, 3, 3 * 6 * surface);
    Texture::ImageDesc image;
    ASSERT_TRUE(cubes.entry.GetImageDesc(2, image));
    EXPECT_EQ(image.GetData(0, 0), cubes.block.get() + 12 * surface);
    EXPECT_EQ(image.GetData(1, 0), cubes.block.get() + 13 * surface);
    EXPECT_EQ(image.GetTotalSize(), 6 * surface);
    EXPECT_FALSE(cubes.entry.GetImageDesc(3, image)) << "past the last slice";

    // Every class of format and shape, walked to the block's last byte.
    const struct
    {
        uint8_t type;
        uint16_t format;
        uint16_t width, height, depth;
        uint8_t mips;
    } shapes[] = {{0, 28, 300, 20, 1, 9}, {0, 71, 5, 5, 1, 3}, {0, 2, 7, 3, 1, 1}, {1, 28, 8, 4, 4, 4},
                  {2, 77, 16, 16, 1, 5},  {0, 61, 1, 1, 1, 1}, {0, 98, 4, 4, 1, 3}};
    for (const auto& s : shapes)
    {
        const uint64_t faces = s.type == 2 ? 6 : 1;
        // Room for two slices. The factor 2 keeps the halves exact, so slice 0 must end where
        // slice 1 starts and slice 1 at the end of the block.
        const uint64_t bytes = 2 * faces * Texture::GetSurfaceSize(s.format, s.width, s.height, s.depth, s.mips);
        TextureOverBlock texture(s.type, s.format, s.width, s.height, s.depth, s.mips, bytes);
        for (uint32_t slice = 0; slice < 2; ++slice)
        {
            ASSERT_TRUE(texture.entry.GetImageDesc(slice, image)) << s.format << " slice " << slice;
            uint8_t* first = image.GetData(0, 0);
            EXPECT_EQ(first, texture.block.get() + slice * bytes / 2);
            std::memset(first, 0x5A, size_t(image.GetTotalSize())); // ASan: stays inside the block
            EXPECT_EQ(first + image.GetTotalSize(), texture.block.get() + (slice + 1) * bytes / 2);
        }
    }
}

TEST(TextureEntryImage, DescriptionsTheBlockCannotHoldAreRefused)
{
    // Three mips at 4 bytes a pixel, 84 bytes in total. The cube row offers 420 of the 504 bytes
    // it needs, while the row for type 3 gets the full 504 so that a lack of bytes cannot be the
    // reason.
    const uint64_t fourByFour = 64 + 16 + 4;
    // In the first row the top mip alone needs 65535 * 65535 * 4 = 17179344900 bytes, more than 32
    // bits can hold. In the last row 65535 halves down to 1 in 16 levels, so a 17th is refused
    // although 1 MiB would hold the chain.
    const struct
    {
        uint8_t type;
        uint16_t format;
        uint16_t width, height, depth;
        uint8_t mips;
        uint64_t bytes;
        const char* what;
    } cases[] = {
        {0, 28, 65535, 65535, 1, 16, 64, "65535 x 65535 with 16 mips over 64 bytes"},
        {0, 28, 4, 4, 1, 3, fourByFour - 1, "one byte short"},
        {2, 28, 4, 4, 1, 3, 5 * fourByFour, "a cube over five faces"},
        {3, 28, 4, 4, 1, 3, 6 * fourByFour, "image type 3"},
        {0, 0, 4, 4, 1, 3, fourByFour, "format 0"},
        {0, 1000, 4, 4, 1, 3, fourByFour, "format 1000"},
        {0, 1500, 4, 4, 1, 3, fourByFour, "format 1500"},
        {0, 28, 0, 4, 1, 3, fourByFour, "width 0"},
        {0, 28, 4, 4, 0, 3, fourByFour, "depth 0"},
        {0, 28, 4, 4, 1, 0, fourByFour, "no mips"},
        {0, 28, 4, 4, 1, 4, 2 * fourByFour, "a mip past the chain"},
        {0, 28, 65535, 1, 1, 17, 1 << 20, "17 mips"},
    };
    for (const auto& c : cases)
    {
        TextureOverBlock texture(c.type, c.format, c.width, c.height, c.depth, c.mips, c.bytes);
        Texture::ImageDesc image;
        // Filled with junk so that the null data and zero mip count below prove that a refused
        // call resets the description itself.
        std::memset(&image, 0xCD, sizeof(image));
        EXPECT_FALSE(texture.entry.GetImageDesc(0, image)) << c.what;
        EXPECT_EQ(image.GetData(0, 0), nullptr) << c.what;
        EXPECT_EQ(image.mipCount, 0u) << c.what;
    }
    // 1 x 1 with one mip needs exactly the 4 bytes stated, so the description fits and the missing
    // block is what gets it refused.
    BLP::TextureEntry unloaded;
    unloaded.m_eFormat = 28;
    unloaded.m_nWidth = unloaded.m_nHeight = unloaded.m_nDepth = 1;
    unloaded.m_nMips = 1;
    unloaded.m_nSize = 4;
    Texture::ImageDesc image;
    EXPECT_FALSE(unloaded.GetImageDesc(0, image)) << "no block loaded";
}
} // namespace BigDataTests

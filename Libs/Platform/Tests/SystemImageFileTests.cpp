// The image reader on generated PE files, checked against objdump, and on truncated and
// corrupted copies (exact-size heap buffers, so AddressSanitizer sees any read past the end).
#include "Platform/System/ImageFile.h"
#include "Platform/Tests/CrashProgram/CommandOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Platform::ImageFile;

// Writes a minimal PE32 or PE32+ image: one ".rdata" section holding the debug directory
// (one CodeView entry) and its "RSDS" record.
// Arguments: output path, 32 or 64, GUID, age, program-database path.
const char* const kMakePe = R"PY(
import struct, sys, uuid
out, bits, guid, age, pdb = sys.argv[1], int(sys.argv[2]), uuid.UUID(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
pe64 = bits == 64
opt_size = (112 if pe64 else 96) + 16 * 8
nt = 0x80
dos = bytearray(64)
dos[0:2] = b"MZ"
struct.pack_into("<I", dos, 0x3C, nt)
image = bytearray(0x400)
image[0:64] = dos
fh = struct.pack("<HHIIIHH", 0x8664 if pe64 else 0x14C, 1, 0, 0, 0, opt_size, 0x22 if pe64 else 0x102)
if pe64:
    opt = struct.pack("<HBBIIIII", 0x20B, 14, 0, 0x200, 0x200, 0, 0x1000, 0x1000)
    opt += struct.pack("<QII", 0x140000000, 0x1000, 0x200)
else:
    opt = struct.pack("<HBBIIIIII", 0x10B, 14, 0, 0x200, 0x200, 0, 0x1000, 0x1000, 0x1000)
    opt += struct.pack("<III", 0x400000, 0x1000, 0x200)
opt += struct.pack("<HHHHHHI", 6, 0, 0, 0, 6, 0, 0)
opt += struct.pack("<IIIHH", 0x2000, 0x200, 0, 3, 0x8160 if pe64 else 0x8140)
opt += struct.pack("<QQQQ" if pe64 else "<IIII", 0x100000, 0x1000, 0x100000, 0x1000)
opt += struct.pack("<II", 0, 16)
dirs = [(0, 0)] * 16
dirs[6] = (0x1000, 28)
for rva, size in dirs:
    opt += struct.pack("<II", rva, size)
assert len(opt) == opt_size
section = struct.pack("<8sIIIIIIHHI", b".rdata", 0x200, 0x1000, 0x200, 0x200, 0, 0, 0, 0, 0x40000040)
headers = b"PE\0\0" + fh + opt + section
image[nt:nt + len(headers)] = headers
record = b"RSDS" + guid.bytes_le + struct.pack("<I", age) + pdb.encode() + b"\0"
entry = struct.pack("<IIHHIIII", 0, 0, 0, 0, 2, len(record), 0x1020, 0x220)
image[0x200:0x200 + 28] = entry
image[0x220:0x220 + len(record)] = record
open(out, "wb").write(bytes(image))
)PY";

// Gives each test a fresh temporary folder holding the generator script. Make runs the script
// there, and TearDown removes the folder together with the images.
class ImageFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "imagefile-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so the pattern must be writable and names the
        // folder only after this call.
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        m_folder = pattern;
        // The temporary stream closes at the end of the statement, so the script is complete on
        // disk before Make runs it.
        std::ofstream(m_folder / "make_pe.py") << kMakePe;
    }
    void TearDown() override
    {
        // With an error_code, remove_all reports a file system error instead of throwing, so a
        // failed cleanup does not fail the test.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    std::string Make(int bits)
    {
        const std::string path = (m_folder / ("image" + std::to_string(bits) + ".exe")).string();
        bool ok = false;
        CrashTests::CommandOutput(CrashTests::Python() + " " + (m_folder / "make_pe.py").string() + " " + path + " " +
                                      std::to_string(bits) + " " + kGuid + " 7 'C:\\build\\game.pdb'",
                                  &ok);
        // ASSERT macros return without a value and cannot be used in a function that returns a
        // string, so a failed run is only recorded here and the path is still returned.
        EXPECT_TRUE(ok);
        return path;
    }

    static std::vector<uint8_t> ReadBytes(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        // The empty braces make the end-of-stream iterator. A file that cannot be opened gives an
        // empty vector.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
    }

    static constexpr const char* kGuid = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";
    fs::path m_folder;
};

// The GUID of an RSDS record as objdump prints it: the canonical order, no dashes.
std::string RecordSignature(const uint8_t* record)
{
    // The GUID follows the 4-byte tag. Its first three fields are stored little-endian, so they
    // are loaded as numbers and printed from the top digit: bytes 3d 2c 1b 0a become 0a1b2c3d. The
    // last eight bytes print in memory order.
    uint32_t data1;
    uint16_t data2, data3;
    std::memcpy(&data1, record + 4, 4);
    std::memcpy(&data2, record + 8, 2);
    std::memcpy(&data3, record + 10, 2);
    char text[40];
    std::snprintf(text, sizeof(text), "%08x%04x%04x", data1, data2, data3);
    std::string result = text;
    for (int i = 12; i < 20; ++i)
    {
        std::snprintf(text, sizeof(text), "%02x", record[i]);
        result += text;
    }
    return result;
}

TEST_F(ImageFileTest, CodeViewRecordAgreesWithObjdump)
{
    // The data directories start 112 bytes into a PE32+ optional header and 96 bytes into a PE32
    // one, so both kinds are read.
    for (int bits : {64, 32})
    {
        SCOPED_TRACE(bits);
        const std::string path = Make(bits);
        bool ok = false;
        const std::string dump = CrashTests::CommandOutput("objdump -p '" + path + "'", &ok);
        ASSERT_TRUE(ok) << dump;
        // "(format RSDS signature <32 hex digits> age <n> pdb <path>)"
        const size_t start = dump.find("(format RSDS signature ");
        ASSERT_NE(std::string::npos, start) << dump;
        // 23 is the length of the text searched for above; the fields run from there to the next
        // closing parenthesis.
        std::istringstream fields(dump.substr(start + 23, dump.find(')', start) - start - 23));
        std::string signature, ageWord, ageText, pdbWord, pdb;
        fields >> signature >> ageWord >> ageText >> pdbWord;
        // Reads the rest of the line and not one word, so a path with blanks stays whole.
        std::getline(fields >> std::ws, pdb);
        ASSERT_EQ(32u, signature.size());
        ASSERT_EQ("age", ageWord);
        ASSERT_EQ("pdb", pdbWord);
        const bool objdump64 = dump.find("(PE32+)") != std::string::npos;

        ImageFile image;
        ASSERT_STREQ(Platform::kImageFileOk, Platform::MapImageFile(image, path.c_str()));
        EXPECT_EQ(objdump64, image.Is64());
        EXPECT_EQ(bits == 64, image.Is64());
        const uint8_t* record = image.FindCodeViewRecord();
        ASSERT_NE(nullptr, record);
        uint32_t age = 0;
        // The record holds the tag at 0, the GUID at 4, the age at 20 and the zero-terminated path
        // at 24.
        std::memcpy(&age, record + 20, 4);
        EXPECT_EQ(signature, RecordSignature(record));
        EXPECT_EQ(std::stoul(ageText), age);
        EXPECT_EQ(pdb, reinterpret_cast<const char*>(record + 24));
        uint32_t size = 0;
        EXPECT_NE(nullptr, image.GetDataDirectory(ImageFile::kDebugDirectory, &size));
        // One debug directory entry takes 28 bytes, and the generator writes one.
        EXPECT_EQ(28u, size);
        EXPECT_EQ(nullptr, image.GetDataDirectory(0, &size)) << "empty directory";
        EXPECT_EQ(nullptr, image.GetDataDirectory(16, &size)) << "past NumberOfRvaAndSizes";
        image.Close();
        // The second call checks that closing a closed image is allowed.
        image.Close();
    }
}

// The message tells which step failed: opening, mapping, the DOS header or the NT header. An empty
// file and a folder both get past opening and fail at mapping.
TEST_F(ImageFileTest, FilesThatAreNoImagesGiveTheirMessages)
{
    std::ofstream(m_folder / "text.txt") << "just some text, long enough to hold a DOS header if it were one......\n";
    std::ofstream(m_folder / "empty.bin");
    // The MZ tag gets this file past the DOS check, so the NT header offset is what stops it.
    std::vector<uint8_t> badNt(256, 0);
    badNt[0] = 'M';
    badNt[1] = 'Z';
    badNt[0x3C] = 0xF0; // e_lfanew 0xF0 + 26 bytes > 256
    std::ofstream(m_folder / "badnt.exe", std::ios::binary).write(reinterpret_cast<const char*>(badNt.data()), 256);

    struct Case
    {
        std::string path;
        const char* message;
    };
    const Case cases[] = {
        {(m_folder / "missing.exe").string(), "Failed to open file"},
        {(m_folder / "empty.bin").string(), "Failed to create file mapping"},
        {m_folder.string(), "Failed to create file mapping"},
        {(m_folder / "text.txt").string(), "File did not have a valid dos header"},
        {(m_folder / "badnt.exe").string(), "File did not have a valid NT header"},
    };
    for (const Case& entry : cases)
    {
        ImageFile image;
        EXPECT_STREQ(entry.message, Platform::MapImageFile(image, entry.path.c_str())) << entry.path;
        // After a failed open the lookup must give null.
        EXPECT_EQ(nullptr, image.FindCodeViewRecord());
        image.Close(); // safe on a partly opened image
    }
    ImageFile image;
    EXPECT_STREQ("Failed to open file", Platform::MapImageFile(image, nullptr));
}

// Runs every reader over an exact-size heap copy.
void Exercise(const std::vector<uint8_t>& bytes)
{
    // The buffer is exactly as long as the image, so a read one byte too far leaves the
    // allocation. Empty input still gets one byte, but Open is told length 0.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
    if (!bytes.empty())
        std::memcpy(copy.get(), bytes.data(), bytes.size());
    ImageFile image;
    // The results point into copy, which is declared before image and therefore outlives it.
    image.Open(copy.get(), bytes.size());
    // Indexes 16 and 17 lie past the sixteen directories of the generated image, which matters
    // when a corrupted count claims more.
    for (uint32_t index = 0; index < 18; ++index)
    {
        uint32_t size = 0;
        const uint8_t* data = image.GetDataDirectory(index, &size);
        if (data != nullptr)
        {
            // A directory that is handed out must lie wholly inside the buffer, start and end. A
            // failed ASSERT leaves only this function, and the calling loop goes on with the next
            // image.
            ASSERT_GE(data, copy.get());
            ASSERT_LE(static_cast<size_t>(data - copy.get()) + size, bytes.size());
        }
    }
    if (const uint8_t* record = image.FindCodeViewRecord())
    {
        // The path is read as a C string, so a returned record must have its terminator within the
        // bytes that remain.
        ASSERT_NE(nullptr, std::memchr(record + 24, 0, bytes.size() - static_cast<size_t>(record + 24 - copy.get())));
    }
}

// Writes four bytes in host order; the caller keeps offset + 4 within the vector.
void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

TEST_F(ImageFileTest, CorruptImagesNeverReadOutsideTheFile)
{
    const std::vector<uint8_t> good = ReadBytes(Make(64));
    ASSERT_EQ(0x400u, good.size());
    // These offsets mirror the generator. The signature and file header take 4 + 20 = 24 bytes and
    // the PE32+ optional header 112 + 16 * 8 = 240, which puts the section header at 0x188.
    const size_t nt = 0x80;
    const size_t optional = nt + 24;
    const size_t section = optional + 240;

    // Every truncation, including the one that cuts the path's terminator.
    for (size_t length = 0; length <= good.size(); ++length)
        Exercise(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)));

    struct Patch
    {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    // A patch covers four bytes, so it may span two 16-bit fields: 0xFFFF8664 keeps the machine
    // 0x8664 and makes the section count 0xFFFF, and 0x0022FFF0 keeps the flags 0x22 and makes the
    // optional size 0xFFF0. The last two change the file offset of the record, normally 0x220;
    // 0x3FF leaves it a single byte of the file.
    const Patch patches[] = {
        {"e_lfanew past the end", 0x3C, 0x400},
        {"e_lfanew huge", 0x3C, 0xFFFFFFF0u},
        {"directory count huge", optional + 108, 0xFFFFFFFFu},
        {"debug size huge", optional + 112 + 6 * 8 + 4, 0xFFFFFFF0u},
        {"debug address at the top", optional + 112 + 6 * 8, 0xFFFFFFF0u},
        {"section count huge", nt + 4, 0xFFFF8664u},
        {"optional size huge", nt + 20, 0x0022FFF0u},
        {"section raw data huge", section + 20, 0xFFFFFF00u},
        {"section virtual size huge", section + 8, 0xFFFFFFFFu},
        {"debug entry beyond the end", 0x200 + 24, 0x3FF},
        {"debug entry far beyond", 0x200 + 24, 0xFFFFFFF0u},
    };
    for (const Patch& patch : patches)
    {
        SCOPED_TRACE(patch.what);
        // Starts again from the good image, so each patch is tested alone.
        std::vector<uint8_t> bytes = good;
        Put32(bytes, patch.offset, patch.value);
        Exercise(bytes);
    }

    // A path running to the very end of the file, with no terminator.
    std::vector<uint8_t> open = good;
    // Cuts the image at 0x220 + 24 + 4 = 0x23C, right after the four path bytes written next.
    open.resize(0x220 + 24 + 4);
    std::memcpy(open.data() + 0x220 + 24, "abcd", 4);
    Exercise(open);
    ImageFile image;
    // Exercise accepts a missing record as well as a terminated one, so this second look pins the
    // result to null.
    image.Open(open.data(), open.size());
    EXPECT_EQ(nullptr, image.FindCodeViewRecord());

    // Random bit flips in the headers and the debug data.
    uint32_t seed = 12345;
    // The seed starts from a constant, so every run makes the same 3000 images and a failure can
    // be repeated.
    for (int round = 0; round < 3000; ++round)
    {
        std::vector<uint8_t> bytes = good;
        for (int flip = 0; flip < 3; ++flip)
        {
            seed = seed * 1664525u + 1013904223u;
            // Positions below 0x260 cover the headers, the debug entry at 0x200 and the record,
            // whose path ends before 0x24A. The position comes from the upper bits of the seed and
            // the bit to flip from the lowest three.
            const size_t at = (seed >> 8) % 0x260;
            bytes[at] ^= static_cast<uint8_t>(1u << (seed & 7));
        }
        Exercise(bytes);
    }
}
} // namespace
